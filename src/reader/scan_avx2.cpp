// AVX2 kernel for runs of plain string bytes: 32 bytes per step.
#include "reader/scan_kernels.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace wxl::reader {

__attribute__((target("avx2"))) std::size_t plain_run_avx2(const std::uint8_t *p, std::size_t n,
                                                           std::uint8_t *dst) noexcept {
    const __m256i space  = _mm256_set1_epi8(0x20);
    const __m256i quote  = _mm256_set1_epi8('"');
    const __m256i bslash = _mm256_set1_epi8('\\');
    const __m256i del    = _mm256_set1_epi8(0x7F);
    std::size_t i        = 0;
    while (i + 32 <= n) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i), v);
        // Signed compare: 0x80 to 0xFF are negative and fall below 0x20 with the controls.
        __m256i special     = _mm256_cmpgt_epi8(space, v);
        special             = _mm256_or_si256(special, _mm256_cmpeq_epi8(v, quote));
        special             = _mm256_or_si256(special, _mm256_cmpeq_epi8(v, bslash));
        special             = _mm256_or_si256(special, _mm256_cmpeq_epi8(v, del));
        const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(special));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
        i += 32;
    }
    return i + plain_run_sse2(p + i, n - i, dst + i);
}

} // namespace wxl::reader

#endif
