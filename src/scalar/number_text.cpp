/*
 * Converts native 64-bit integers to and from text in bases 2 to 62, 64 or 85, and counts the
 * digits a typed integer needs. Formatting picks characters from one of three alphabets and fills
 * the caller's buffer most significant digit first. Parsing hands bases 2..36 to strtoll/strtoull
 * and reads the other bases with an overflow-checked accumulator over char_to_digit, which takes a
 * sign only where '+' and '-' are not digits of the base.
 */
#include "scalar/number_text.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "scalar/digits.hpp"
#include "wexlan_scalar.h"

namespace wxl::scalar {

namespace {

constexpr char ordinary_alphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char base64_alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// v must be below base. Bases up to 62 share the ordinary alphabet, so base 16 writes lowercase,
// and base 85 maps 0..84 onto '!'..'u'.
constexpr char digit_char(std::uint32_t v, std::uint32_t base) noexcept {
    if (base == 64) return base64_alphabet[v];
    if (base == 85) return static_cast<char>(v + 33);
    return ordinary_alphabet[v];
}

// Accumulates the digits of p in base with the overflow test done before each step.
bool accumulate(const unsigned char *p, std::uint32_t base, std::uint64_t &out) noexcept {
    std::uint64_t value = 0;
    for (; *p; ++p) {
        std::uint32_t d = char_to_digit(*p, base);
        if (d >= base) return false;
        // value * base + d passes UINT64_MAX exactly when value exceeds (UINT64_MAX - d) / base,
        // so this test cannot overflow itself.
        if (value > (UINT64_MAX - d) / base) return false;
        value = value * base + d;
    }
    out = value;
    return true;
}

bool is_strto_base(std::uint32_t base) noexcept {
    return base >= 2 && base <= 36;
}

} // namespace

std::int32_t format_uint64(char *buf, std::uint64_t size, std::uint64_t value, std::uint32_t base,
                           std::uint32_t min_digits) noexcept {
    if (!buf || size < 2 || !is_format_base(base)) return -1;
    char digits[WXL_FORMAT_INT_MAX_DIGITS];
    std::uint32_t count = 0;
    // The do-while makes 0 still write one digit; digits collect least significant first and are
    // reversed into buf below.
    do {
        digits[count++] = digit_char(static_cast<std::uint32_t>(value % base), base);
        value /= base;
    } while (value != 0);
    const std::uint32_t want =
        min_digits < WXL_FORMAT_INT_MAX_DIGITS ? min_digits : WXL_FORMAT_INT_MAX_DIGITS;
    while (count < want) digits[count++] = digit_char(0, base);
    // Checked only after the digits are built, so buf is untouched on this failure. Example: 255
    // in base 16 with min_digits 4 gives "00ff" and returns 4, needing size 5.
    if (size < std::uint64_t{count} + 1) return -1;
    for (std::uint32_t i = 0; i < count; ++i) buf[i] = digits[count - 1 - i];
    buf[count] = '\0';
    return static_cast<std::int32_t>(count);
}

std::int32_t format_int64(char *buf, std::uint64_t size, std::int64_t value, std::uint32_t base,
                          std::uint32_t min_digits) noexcept {
    if (value >= 0)
        return format_uint64(buf, size, static_cast<std::uint64_t>(value), base, min_digits);
    // If format_uint64 fails after this point, buf[0] already holds '-'. min_digits counts digits
    // only: -5 in base 10 with min_digits 3 gives "-005" and returns 4.
    if (!buf || size < 2 || base == 64 || base == 85) return -1;
    // 0 - (uint64)value is the magnitude, 2^63 for the smallest value, without overflow.
    const std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(value);
    buf[0]                        = '-';
    std::int32_t n                = format_uint64(buf + 1, size - 1, magnitude, base, min_digits);
    return n < 0 ? -1 : n + 1;
}

// Counts the digits of the largest magnitude, which is 2^bits - 1, or 2^(bits-1) - 1 for SINT.
// Example: a non-SINT 8-bit type in base 16 goes 255, then 15, for a count of 2; an 8-bit SINT in
// base 10 goes 127, 12, 1, for a count of 3.
std::uint32_t min_digits_for_type(const wxl_type_annotation &t) noexcept {
    if (t.type < WXL_TYPE_SINT || t.type > WXL_TYPE_FLOAT_DEC) return 0;
    if (t.bits < 1 || t.bits > 64) return 0;
    const bool decimal_only  = t.type == WXL_TYPE_FLOAT_FIX || t.type == WXL_TYPE_FLOAT_DEC;
    const std::uint32_t base = (t.param == 0 || decimal_only) ? 10 : t.param;
    if (base < 2) return 0; // no annotation names such a base; the count would not end
    const std::uint32_t bits = t.type == WXL_TYPE_SINT ? t.bits - 1 : t.bits;
    std::uint64_t largest    = bits >= 64 ? UINT64_MAX : (std::uint64_t{1} << bits) - 1;
    std::uint32_t count      = 1;
    while (largest >= base) {
        largest /= base;
        ++count;
    }
    return count;
}

bool parse_int64(const char *text, const wxl_type_annotation &t, std::int64_t &out) noexcept {
    if (!text) return false;
    const std::uint32_t base = parse_base(t);
    if (is_strto_base(base)) {
        char *end   = nullptr;
        // errno is cleared first so that only an overflow from this call reads as ERANGE.
        errno       = 0;
        long long v = std::strtoll(text, &end, static_cast<int>(base));
        // no conversion at all (an empty or sign-only text) is no number either
        if (end == text || *end != '\0' || errno == ERANGE) return false;
        out = v;
        return true;
    }
    // Bases 64 and 85 have no sign: there "+" and (in base 85) "-" are digits, as the
    // formatter writes them, so a sign would misread its output.
    const auto *p       = reinterpret_cast<const unsigned char *>(text);
    const bool negative = *p == '-' && base != 64 && base != 85;
    if (negative) ++p;
    if (*p == '\0') return false;
    std::uint64_t magnitude;
    if (!accumulate(p, base, magnitude)) return false;
    if (negative) {
        // 2^63 is allowed for a negative text, because 0 - magnitude wraps to the bit pattern of
        // INT64_MIN.
        if (magnitude > (std::uint64_t{1} << 63)) return false;
        out = static_cast<std::int64_t>(0 - magnitude);
    } else {
        if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return false;
        out = static_cast<std::int64_t>(magnitude);
    }
    return true;
}

bool parse_uint64(const char *text, const wxl_type_annotation &t, std::uint64_t &out) noexcept {
    if (!text) return false;
    const std::uint32_t base = parse_base(t);
    if (is_strto_base(base)) {
        char *end            = nullptr;
        errno                = 0;
        unsigned long long v = std::strtoull(text, &end, static_cast<int>(base));
        if (end == text || *end != '\0' || errno == ERANGE) return false;
        // strtoull negates a negative text into a huge value; a "-" before a non-zero
        // magnitude is refused instead.
        if (v != 0 && std::strchr(text, '-') != nullptr) return false;
        out = v;
        return true;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    if (*p == '+' && base != 64 && base != 85) ++p; // a digit there, not a sign
    if (*p == '\0') return false;
    std::uint64_t value;
    if (!accumulate(p, base, value)) return false;
    out = value;
    return true;
}

// Only looks for '.', 'e', 'E', 'p' or 'P' anywhere in the text, so "1e3" and "1.5" qualify while
// "ff" does not; a hex integer containing 'e' also qualifies.
bool looks_like_double(const char *text) noexcept {
    return text && std::strpbrk(text, ".eEpP") != nullptr;
}

} // namespace wxl::scalar
