// SSE2 kernel for runs of plain string bytes: 16 bytes per step.
#include "reader/scan_kernels.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

namespace wxl::reader {

__attribute__((target("sse2"))) std::size_t plain_run_sse2(const std::uint8_t *p, std::size_t n,
                                                           std::uint8_t *dst) noexcept {
    const __m128i space  = _mm_set1_epi8(0x20);
    const __m128i quote  = _mm_set1_epi8('"');
    const __m128i bslash = _mm_set1_epi8('\\');
    const __m128i del    = _mm_set1_epi8(0x7F);
    std::size_t i        = 0;
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), v);
        // As signed bytes, 0x80 to 0xFF are negative: one compare finds them and the
        // controls below 0x20.
        __m128i special     = _mm_cmplt_epi8(v, space);
        special             = _mm_or_si128(special, _mm_cmpeq_epi8(v, quote));
        special             = _mm_or_si128(special, _mm_cmpeq_epi8(v, bslash));
        special             = _mm_or_si128(special, _mm_cmpeq_epi8(v, del));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
        i += 16;
    }
    return i + plain_run_scalar(p + i, n - i, dst + i);
}

} // namespace wxl::reader

#endif
