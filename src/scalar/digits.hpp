// Digit alphabets of the number bases and the syntax checks built on them.
#pragma once

#include <array>
#include <cstdint>

namespace wxl::scalar {

inline constexpr std::uint8_t no_digit = 0xFF;

// Ordinary alphabet: "0"-"9" = 0..9, "a"-"z" = 10..35, "A"-"Z" = 10..35 (insensitive) or
// 36..61 (sensitive, bases from 37); no_digit elsewhere.
constexpr std::array<std::uint8_t, 256> make_ordinary_digits(bool case_sensitive) {
    std::array<std::uint8_t, 256> t{};
    for (auto &v : t) v = no_digit;
    for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = static_cast<std::uint8_t>(c - 'A' + (case_sensitive ? 36 : 10));
    return t;
}

// Base 64: "A"-"Z" = 0..25, "a"-"z" = 26..51, "0"-"9" = 52..61, "+" = 62, "/" = 63.
constexpr std::array<std::uint8_t, 256> make_base64_digits() {
    std::array<std::uint8_t, 256> t{};
    for (auto &v : t) v = no_digit;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<std::uint8_t>(c - 'A');
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<std::uint8_t>(c - 'a' + 26);
    for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<std::uint8_t>(c - '0' + 52);
    t['+'] = 62;
    t['/'] = 63;
    return t;
}

inline constexpr auto digits_insensitive = make_ordinary_digits(false);
inline constexpr auto digits_sensitive   = make_ordinary_digits(true);
inline constexpr auto digits_base64      = make_base64_digits();
static_assert(digits_insensitive['Z'] == 35 && digits_sensitive['Z'] == 61);
static_assert(digits_base64['/'] == 63 && digits_base64['='] == no_digit);

// Digit value of c in base; a result not below base means "not a digit".
constexpr std::uint32_t char_to_digit(std::uint32_t c, std::uint32_t base) noexcept {
    if (base == 85) return (c >= 0x21 && c <= 0x75) ? c - 0x21 : 85;
    if (c > 0xFF) return base == 64 ? 64 : base;
    if (base == 64) {
        std::uint8_t v = digits_base64[c];
        return v == no_digit ? 64 : v;
    }
    std::uint32_t v = base <= 36 ? digits_insensitive[c] : digits_sensitive[c];
    return v < base ? v : base;
}

bool is_special_number(const char *text) noexcept;
bool validate_digits_for_base(const char *text, std::uint32_t base) noexcept;
bool validate_number_in_base(const char *text, std::uint32_t base) noexcept;

} // namespace wxl::scalar
