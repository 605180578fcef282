/*
 * Syntax checks on number text, built on the char_to_digit alphabets. Named specials are matched
 * exactly, plain digit strings are checked character by character, and full numbers run through a
 * small state machine of point, mantissa digits, exponent marker and exponent digits.
 */
#include "scalar/digits.hpp"

#include <cstring>

namespace wxl::scalar {

bool is_special_number(const char *text) noexcept {
    return text && (std::strcmp(text, "inf") == 0 || std::strcmp(text, "ninf") == 0 ||
                    std::strcmp(text, "nan") == 0);
}

bool validate_digits_for_base(const char *text, std::uint32_t base) noexcept {
    if (!text || *text == '\0') return false;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    // In bases 64 and 85 the sign characters are digits, so no sign is stripped there; elsewhere a
    // lone sign fails.
    if (base != 64 && base != 85 && (*p == '+' || *p == '-')) {
        ++p;
        if (*p == '\0') return false;
    }
    for (; *p; ++p)
        if (char_to_digit(*p, base) >= base) return false;
    return true;
}

bool validate_number_in_base(const char *text, std::uint32_t base) noexcept {
    if (!text || *text == '\0') return false;
    if (base == 64 || base == 85) return validate_digits_for_base(text, base);
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    if (*p == '+' || *p == '-') {
        ++p;
        if (*p == '\0') return false;
    }
    // 'e' is digit 14 from base 15 up, so only lower bases may read it as an exponent marker.
    const bool has_e = base <= 14;
    const bool has_p = base == 2 || base == 4 || base == 8 || base == 16;
    bool point = false, mantissa_digit = false, in_exponent = false, exponent_digit = false;
    for (; *p; ++p) {
        const unsigned c = *p;
        if (c == '.') {
            if (point || in_exponent) return false;
            point = true;
            continue;
        }
        // "e" marks an exponent only where it cannot be a digit (bases up to 14).
        const bool is_marker =
            ((c == 'e' || c == 'E') && has_e) || ((c == 'p' || c == 'P') && has_p);
        if (is_marker && !in_exponent) {
            if (!mantissa_digit) return false;
            in_exponent = true;
            // A sign is accepted only right after the marker: "1.5e-3" passes, while "1e" fails at
            // the end for lack of an exponent digit.
            if (p[1] == '+' || p[1] == '-') ++p;
            continue;
        }
        if (c == '+' || c == '-') return false;
        if (in_exponent) {
            if (c < '0' || c > '9') return false;
            exponent_digit = true;
            continue;
        }
        if (char_to_digit(c, base) >= base) return false;
        mantissa_digit = true;
    }
    return mantissa_digit && (!in_exponent || exponent_digit);
}

} // namespace wxl::scalar
