/*
 * Checks the text forms of names, dotted references and decimal numbers byte by byte against the
 * name_classes bits. Letters, '_' and bytes 0xC3..0xF4 may start a name, and bytes carrying
 * class_tail may continue one. Identifiers are then also passed whole to validate_utf8, which
 * decides whether their multi-byte sequences are well formed.
 */
#include "scalar/lexical.hpp"

#include <cstring>

#include "scalar/utf8.hpp"

namespace wxl::scalar {

namespace {

inline bool is_start(unsigned char c) noexcept {
    return (name_classes[c] & (class_letter | class_lead)) != 0;
}
inline bool is_tail(unsigned char c) noexcept {
    return (name_classes[c] & class_tail) != 0;
}
inline bool is_digit(unsigned char c) noexcept {
    return c >= '0' && c <= '9';
}

} // namespace

bool validate_identifier(const char *text) noexcept {
    if (!text || *text == '\0') return false;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    if (!is_start(p[0])) return false;
    std::size_t len = 1;
    for (; p[len]; ++len)
        if (!is_tail(p[len])) return false;
    return validate_utf8(p, len);
}

// Accepts one or more segments, each a '.', then a start byte, then tail bytes or [digits]
// subscripts: ".a[0][12].b" passes, while ".a.", ".a[]" and "a" fail.
bool validate_reference(const char *text) noexcept {
    if (!text) return false;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    if (*p != '.') return false;
    for (;;) {
        ++p; // past "."
        if (!is_start(*p)) return false;
        ++p;
        for (;;) {
            if (*p == '\0') return true;
            if (*p == '.') break;
            if (*p == '[') {
                ++p;
                if (!is_digit(*p)) return false;
                while (is_digit(*p)) ++p;
                if (*p != ']') return false;
                ++p;
                continue;
            }
            if (!is_tail(*p)) return false;
            ++p;
        }
    }
}

// Takes an optional '-', then digits with at most one '.', then an optional exponent. The exponent
// needs a mantissa digit before it and a digit after its optional sign: "-.5" and "1.e+3" pass,
// while "." and "1e+" fail.
bool validate_decimal_number(const char *text) noexcept {
    if (!text || *text == '\0') return false;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    if (*p == '-') ++p;
    bool point = false, mantissa_digit = false, in_exponent = false, exponent_digit = false;
    for (; *p; ++p) {
        const unsigned char c = *p;
        if (is_digit(c)) {
            (in_exponent ? exponent_digit : mantissa_digit) = true;
        } else if (c == '.' && !point && !in_exponent) {
            point = true;
        } else if ((c == 'e' || c == 'E') && mantissa_digit && !in_exponent) {
            in_exponent = true;
            if (p[1] == '+' || p[1] == '-') ++p;
        } else {
            return false;
        }
    }
    return mantissa_digit && (!in_exponent || exponent_digit);
}

} // namespace wxl::scalar
