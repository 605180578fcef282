// Quick checks of the texts most events carry: keys, string bytes and plain decimal numbers,
// read once in place without a NUL-terminated copy. Each gives the status the full check
// gives; the number check leaves the texts it does not cover to the full one.
#pragma once

#include <cstdint>

#include "scalar/lexical.hpp"
#include "scalar/utf8.hpp"
#include "wexlan_scalar.h"

namespace wxl::writer {

// The quick number check's answer for a text it leaves to the full check.
inline constexpr wxl_status number_undecided = 0xFFFFFFFFu;

// True when the len bytes are a key: a name the identifier validator accepts, with no NUL.
inline bool quick_identifier(const char *s, std::uint32_t len) noexcept {
    if (len == 0) return false;
    const auto *p = reinterpret_cast<const std::uint8_t *>(s);
    using scalar::name_classes;
    if ((name_classes[p[0]] & (scalar::class_letter | scalar::class_lead)) == 0) return false;
    std::uint8_t bytes = p[0];
    for (std::uint32_t i = 1; i < len; ++i) {
        if ((name_classes[p[i]] & scalar::class_tail) == 0) return false; // NUL included
        bytes |= p[i];
    }
    return (bytes & 0x80) == 0 || scalar::validate_utf8(p, len);
}

// The bytes of a string value: "unexpected_input_byte" for a control byte the reader
// refuses (all below 0x20 but 0x09 to 0x0D, and 0x7F), else "invalid_utf8_byte" for text
// that is not UTF-8, else none. is_plain tells whether nothing in it needs an escape.
wxl_status check_string_bytes(const char *s, std::uint32_t len, bool &is_plain) noexcept;

// A number text of type none, float_dec, or sint, uint and float in base 10: the status of
// a decimal number (the number validator's shape), with integers range-checked up to 64
// bits; number_undecided for any other text, type, width or base.
wxl_status quick_number(const char *s, std::uint32_t len, std::uint32_t type, std::uint32_t bits,
                        std::uint32_t param) noexcept;

// The full check of a number text; s is NUL-terminated after its len bytes.
wxl_status check_number(const char *s, std::uint32_t len, std::uint32_t type, std::uint32_t bits,
                        std::uint32_t param) noexcept;

} // namespace wxl::writer
