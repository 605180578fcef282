// Decimal-string arithmetic behind the range checks of widths above 64 bits. Strings are
// ASCII digits, most significant first, NUL-terminated, in buffers of decimal_buffer_size
// bytes (one more for the incremented copy).
#pragma once

#include <cstddef>
#include <cstdint>

namespace wxl::scalar {

inline constexpr std::size_t decimal_buffer_size = 10000; // 9999 digits and a NUL

// Writes 2^n - 1 into out. Returns the digit count, or -1 when it needs 10000 or more
// digits or scratch memory cannot be had.
int decimal_pow2_minus_one(std::uint32_t n, char *out) noexcept;

// Converts digits of base (alphabet of char_to_digit) to decimal in out. Returns the digit
// count, or -1 for a non-digit, a result of 10000 or more digits, or missing scratch memory.
// An empty text gives "0".
int digits_to_decimal(const char *text, std::uint32_t base, char *out) noexcept;

// Compares two decimal strings by value (leading zeros ignored): -1, 0 or 1.
int decimal_compare(const char *a, const char *b) noexcept;

// Adds one in place; "999" becomes "1000" (the buffer must have room for one more digit).
void decimal_increment(char *s) noexcept;

} // namespace wxl::scalar
