// Quick checks of keys, string bytes and decimal numbers: one pass over the bytes in place.
#include "writer/quick_checks.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wxl::writer {

namespace {

// Control bytes a string may hold (escaped on output): tab, line feed, vertical tab, form
// feed and carriage return. Every other byte below 0x20, and 0x7F, the reader refuses.
constexpr bool is_forbidden(std::uint8_t b) noexcept {
    return (b < 0x20 && (b < 0x09 || b > 0x0D)) || b == 0x7F;
}

constexpr bool is_special(std::uint8_t b) noexcept {
    return b < 0x20 || b == 0x22 || b == 0x5C || b == 0x7F;
}

// Looks at n bytes one at a time; false at a forbidden one.
bool bytes_one_by_one(const std::uint8_t *p, std::size_t n, bool &is_plain,
                      bool &is_ascii) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = p[i];
        if (b >= 0x80) {
            is_ascii = false;
        } else if (is_special(b)) {
            is_plain = false;
            if (is_forbidden(b)) return false;
        }
    }
    return true;
}

// A word of eight bytes: when it holds no byte above 0x7F and none to escape, it needs no
// closer look. The test may report a word falsely (a borrow runs into the byte above a
// hit), never miss one.
bool word_is_clean(const std::uint8_t *p) noexcept {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const std::uint64_t quote = w ^ (ones * 0x22), slash = w ^ (ones * 0x5C),
                        del = w ^ (ones * 0x7F);
    return ((((w - ones * 0x20) & ~w) | ((quote - ones) & ~quote) | ((slash - ones) & ~slash) |
             ((del - ones) & ~del) | w) &
            highs) == 0;
}

bool word_checked(const std::uint8_t *p, bool &is_plain, bool &is_ascii) noexcept {
    return word_is_clean(p) || bytes_one_by_one(p, 8, is_plain, is_ascii);
}

#if defined(__SSE2__)
// One block of sixteen bytes; false when it holds a forbidden byte.
bool block_checked(const std::uint8_t *p, bool &is_plain, bool &is_ascii) noexcept {
    const __m128i v    = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i low  = _mm_set1_epi8(0x1F);
    const __m128i ctl  = _mm_cmpeq_epi8(_mm_max_epu8(v, low), low); // up to 0x1F
    const __m128i del  = _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F));
    const __m128i four = _mm_set1_epi8(4);
    // 0x09 to 0x0D: the byte minus 9 is at most 4 (unsigned, wrapping)
    const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(9));
    const __m128i allowed = _mm_cmpeq_epi8(_mm_max_epu8(shifted, four), four);
    const __m128i bad     = _mm_or_si128(_mm_andnot_si128(allowed, ctl), del);
    const __m128i special =
        _mm_or_si128(_mm_or_si128(ctl, del), _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x22)),
                                                          _mm_cmpeq_epi8(v, _mm_set1_epi8(0x5C))));
    if (_mm_movemask_epi8(v) != 0) is_ascii = false;
    if (_mm_movemask_epi8(special) != 0) is_plain = false;
    return _mm_movemask_epi8(bad) == 0;
}
#endif

} // namespace

wxl_status check_string_bytes(const char *s, std::uint32_t len, bool &is_plain) noexcept {
    const auto *p = reinterpret_cast<const std::uint8_t *>(s);
    is_plain      = true;
    bool is_ascii = true, ok = true;
    // Blocks and words may overlap at the end: looking at a byte twice changes no answer.
    std::size_t i = 0;
#if defined(__SSE2__)
    if (len >= 16) {
        for (; i + 16 <= len && ok; i += 16) ok = block_checked(p + i, is_plain, is_ascii);
        if (ok && i < len) ok = block_checked(p + len - 16, is_plain, is_ascii);
        i = len;
    }
#endif
    if (i < len && len >= 8) {
        for (; i + 8 <= len && ok; i += 8) ok = word_checked(p + i, is_plain, is_ascii);
        if (ok && i < len) ok = word_checked(p + len - 8, is_plain, is_ascii);
    } else if (i < len) {
        ok = bytes_one_by_one(p, len, is_plain, is_ascii);
    }
    if (!ok) return WXL_STATUS_UNEXPECTED_INPUT_BYTE;
    if (!is_ascii && !scalar::validate_utf8(p, len)) return WXL_STATUS_INVALID_UTF8_BYTE;
    return WXL_STATUS_NONE;
}

wxl_status quick_number(const char *s, std::uint32_t len, std::uint32_t k, std::uint32_t bits,
                        std::uint32_t param) noexcept {
    const bool is_integer = k == WXL_TYPE_SINT || k == WXL_TYPE_UINT;
    const bool in_base_10 = param == 0 || param == 10;
    if (!(is_integer && in_base_10) && !(k == WXL_TYPE_FLOAT && in_base_10) && k != WXL_TYPE_NONE &&
        k != WXL_TYPE_FLOAT_DEC)
        return number_undecided;
    // The shape the number validator takes: "-"? digits with at most one "." and at least
    // one digit, then e or E, a sign and digits. The leading digits come first, in one
    // tight loop: most texts are integers.
    const bool negative       = len != 0 && s[0] == '-';
    const std::uint32_t start = negative ? 1 : 0;
    std::uint32_t i           = start;
    std::uint64_t value       = 0; // wraps past 19 digits; see overflow below
    for (; i < len; ++i) {
        const unsigned digit = static_cast<unsigned char>(s[i]) - static_cast<unsigned>('0');
        if (digit > 9) break;
        value = value * 10 + digit;
    }
    bool overflow = false;
    if (i - start > 19) { // may not fit: count again with a check at every digit
        value = 0;
        for (std::uint32_t j = start; j < i; ++j) {
            const unsigned digit = static_cast<unsigned char>(s[j]) - static_cast<unsigned>('0');
            overflow |= value > (UINT64_MAX - digit) / 10;
            value = value * 10 + digit;
        }
    }
    bool has_point = false, mantissa_digit = i != start, in_exponent = false,
         exponent_digit = false;
    for (; i < len; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            (in_exponent ? exponent_digit : mantissa_digit) = true;
        } else if (c == '.' && !has_point && !in_exponent) {
            has_point = true;
        } else if ((c == 'e' || c == 'E') && mantissa_digit && !in_exponent) {
            in_exponent = true;
            if (i + 1 < len && (s[i + 1] == '+' || s[i + 1] == '-')) ++i;
        } else {
            return number_undecided; // NUL, letters, inf, nan: the full check decides
        }
    }
    if (!mantissa_digit || (in_exponent && !exponent_digit)) return number_undecided;
    if (k == WXL_TYPE_UINT && negative) return WXL_STATUS_VALUE_OUT_OF_RANGE;
    if (!is_integer) return WXL_STATUS_NONE; // floats take any decimal number
    if (has_point || in_exponent) return WXL_STATUS_TYPE_VALUE_MISMATCH;
    const std::uint32_t width = bits == 0 ? 64 : bits;
    if (width > 64) return number_undecided;
    bool fits = !overflow;
    if (fits && k == WXL_TYPE_UINT) {
        fits = width == 64 || (value >> width) == 0;
    } else if (fits) {
        const std::uint64_t half = std::uint64_t{1} << (width - 1);
        fits                     = negative ? value <= half : value < half;
    }
    return fits ? WXL_STATUS_NONE : WXL_STATUS_VALUE_OUT_OF_RANGE;
}

} // namespace wxl::writer
