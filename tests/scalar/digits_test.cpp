// Digit alphabets, number syntax in a base, and the range checks' documented edges.
#include <gtest/gtest.h>

#include <string>

#include "wexlan_scalar.h"

namespace {

// Table-driven checks of the scalar text helpers: digit values per alphabet, the lower-case words
// taken as special numbers, digit and number syntax per base, and the unsigned and signed range
// checks. The range checks are tried at their edges, including null text, zero width and limits
// past 9999 decimal digits. Each row runs through the matching function, and a failure is reported
// with the row's text, width and base.
struct digit_case {
    uint32_t c;
    uint32_t base;
    uint32_t value;
};
// Rows give character, base and expected value. In base 36 both cases are 35, while base 62 puts
// lower case at 10 to 35 and upper case at 36 to 61. Base 64 runs 'A'=0, 'a'=26, '0'=52, '+'=62,
// '/'=63. Any non-digit yields the base itself, e.g. '=' in 64, 'v' in 85 and 0x141 in every base.
constexpr digit_case digit_cases[] = {
    {'Z',   36, 35},
    {'z',   36, 35},
    {'Z',   62, 61},
    {'z',   62, 35},
    {'A',   62, 36},
    {'g',   16, 16}, // not a digit: clamped to the base
    {'9',   8,  8 },
    {'0',   2,  0 },
    {'1',   2,  1 },
    {'2',   2,  2 },
    {'v',   85, 85},
    {'!',   85, 0 },
    {'u',   85, 84},
    {'-',   85, 12},
    {'A',   64, 0 },
    {'a',   64, 26},
    {'0',   64, 52},
    {'+',   64, 62},
    {'/',   64, 63},
    {'=',   64, 64},
    {0x141, 62, 62},
    {0x141, 64, 64},
    {0x141, 85, 85}, // beyond a byte
};

TEST(char_to_digit, maps_every_alphabet) {
    for (const auto &c : digit_cases)
        EXPECT_EQ(wxl_char_to_digit(c.c, c.base), c.value) << c.c << " base " << c.base;
}

TEST(special_numbers, exact_lower_case_words_only) {
    // Only the three exact words pass; a sign, other case, a prefix or extra letters are refused,
    // and null gives false.
    for (const char *s : {"inf", "ninf", "nan"}) EXPECT_TRUE(wxl_is_special_number_string(s)) << s;
    for (const char *s : {"Inf", "-inf", "nanx", "", "in", "NAN", "+inf"})
        EXPECT_FALSE(wxl_is_special_number_string(s)) << s;
    EXPECT_FALSE(wxl_is_special_number_string(nullptr));
}

struct syntax_case {
    const char *text;
    uint32_t base;
    bool digits;
    bool number;
};
// A row can be a number without being all digits, as "1e5" in base 10 where e marks an exponent.
// The marker p works in base 16 and both markers in bases 2, 4 and 8. From base 15 on, e is itself
// a digit. In base 64 a sign or '=' makes the text no number, and in base 85 'v' is not a digit.
constexpr syntax_case syntax_cases[] = {
  // text      base  digits  number
    {"1e5",   10, false, true },
    {"1e5",   8,  false, true },
    {"1e5",   16, true,  true }, // three hexadecimal digits
    {"1p4",   16, false, true },
    {"1p4",   2,  false, true },
    {"1p4",   10, false, false},
    {"1e4",   2,  false, true }, // bases 2, 4, 8 take both markers
    {"1e",    10, false, false},
    {"e5",    10, false, false},
    {"1.2.3", 10, false, false},
    {"1e5.0", 10, false, false},
    {"1e+5",  10, false, true },
    {"1e5e5", 10, false, false},
    {"1e-",   10, false, false},
    {"1ea",   10, false, false}, // the exponent is decimal whatever the base
    {"1p1f",  16, false, false},
    {"-.5",   10, false, true },
    {"+5.",   10, false, true },
    {".",     10, false, false},
    {"-",     10, false, false},
    {"",      10, false, false},
    {"1-2",   10, false, false},
    {"-ff",   16, true,  true },
    {"zZ",    62, true,  true },
    {"1e5",   15, true,  true }, // e is a digit from base 15 on
    {"1e5",   14, false, true },
    {"ABC+/", 64, true,  true },
    {"AB=",   64, false, false},
    {"-AB",   64, false, false},
    {"!u-+",  85, true,  true },
    {"v",     85, false, false},
};

TEST(number_syntax, digits_and_numbers_in_bases) {
    for (const auto &c : syntax_cases) {
        // Labels every failure inside this loop iteration with its text and base.
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" base " << c.base);
        EXPECT_EQ(wxl_validate_digits_for_base(c.text, c.base), c.digits);
        EXPECT_EQ(wxl_validate_number_in_base(c.text, c.base), c.number);
    }
    EXPECT_FALSE(wxl_validate_digits_for_base(nullptr, 10));
    EXPECT_FALSE(wxl_validate_number_in_base(nullptr, 10));
}

struct range_case {
    const char *text;
    uint32_t width;
    uint32_t base;
    bool uint_ok;
    bool sint_ok;
};
// "-0" shows any minus is refused by the unsigned check. 8-bit signed takes -128 to 127, so "128"
// fits only as unsigned. Text of no digits, such as "+", counts as zero, and the special words
// pass at any width and base. Leading zeros do not count, so a 44-character 1 fits 128 bits.
constexpr range_case range_cases[] = {
  // text                      width base  uint   sint
    {"-0",                                           8,     10, false, true },
    {"-128",                                         8,     10, false, true },
    {"128",                                          8,     10, true,  false},
    {"127",                                          8,     10, true,  true },
    {"-129",                                         8,     10, false, false},
    {"-80",                                          8,     16, false, true },
    {"80",                                           8,     16, true,  false},
    {"18446744073709551615",                         64,    10, true,  false},
    {"18446744073709551616",                         64,    10, false, false},
    {"9223372036854775807",                          64,    10, true,  true },
    {"-9223372036854775808",                         64,    10, false, true },
    {"-9223372036854775809",                         64,    10, false, false},
    {"+",                                            16,    16, true,  true }, // no digits: zero
    {"12x",                                          32,    10, false, false},
    {"1",                                            1,     10, true,  false},
    {"-1",                                           1,     10, false, true },
    {"inf",                                          8,     10, true,  true },
    {"ninf",                                         32768, 85, true,  true },
    {"nan",                                          100,   2,  true,  true },
    {"-",                                            32,    85, true,  true }, // base 85: "-" is the digit 12 (uint)
    {"-A",                                           32,    64, false, true }, // base 64: "-" is no digit (uint)
    {"340282366920938463463374607431768211455",      128,   10, true,  false},
    {"340282366920938463463374607431768211456",      128,   10, false, false},
    {"99999999999999999999999999999999999999999",    128,   10, false, false}, // 41 digits
    {"9999999999999999999999999999999999999",        128,   10, true,  true }, // 37 digits
    {"00000000000000000000000000000000000000000001", 128,   10, true,  true },
    {"ffffffffffffffffffffffffffffffff",             128,   16, true,  false},
    {"100000000000000000000000000000000",            128,   16, false, false},
    {"-80000000000000000000000000000000",            128,   16, false, true },
    {"-80000000000000000000000000000001",            128,   16, false, false},
    {"12g",                                          100,   16, false, false},
};

TEST(range, documented_edges) {
    for (const auto &c : range_cases) {
        SCOPED_TRACE(testing::Message()
                     << '"' << c.text << "\" width " << c.width << " base " << c.base);
        // Both checks run on every row, so each edge is seen from the unsigned and the signed
        // side.
        EXPECT_EQ(wxl_validate_uint_range(c.text, c.width, c.base), c.uint_ok);
        EXPECT_EQ(wxl_validate_sint_range(c.text, c.width, c.base), c.sint_ok);
    }
}

TEST(range, null_text_and_zero_width_need_no_check) {
    // Null text and zero width both return true for either check.
    EXPECT_TRUE(wxl_validate_uint_range(nullptr, 8, 10));
    EXPECT_TRUE(wxl_validate_sint_range(nullptr, 8, 10));
    EXPECT_TRUE(wxl_validate_uint_range("999", 0, 10));
    EXPECT_TRUE(wxl_validate_sint_range("999", 0, 10));
}

TEST(range, limits_beyond_9999_digits) {
    // 2^33216 has 10000 decimal digits. A short value is settled by its length and fits; a
    // value long enough to need the limit cannot be shown to fit and is refused.
    EXPECT_TRUE(wxl_validate_uint_range("1", 33216, 10));
    EXPECT_TRUE(wxl_validate_uint_range("1", 33215, 2));
    const std::string long_value(10000, '1');
    EXPECT_FALSE(wxl_validate_uint_range(long_value.c_str(), 33216, 10));
    // a conversion that would reach 10000 decimal digits fails as well
    const std::string wide_hex(8400, 'f');
    EXPECT_FALSE(wxl_validate_uint_range(wide_hex.c_str(), 40000, 16));
    // 33215 bits is the widest limit of 9999 digits: 10^9999 - 1 lies beyond it, 2^33215 - 1
    // (all ones) at it. One bit wider, 9998 digits are settled by length, 9999 are not.
    const std::string nines_9999(9999, '9'), nines_9998(9998, '9');
    EXPECT_FALSE(wxl_validate_uint_range(nines_9999.c_str(), 33215, 10));
    EXPECT_TRUE(wxl_validate_uint_range(std::string(33215, '1').c_str(), 33215, 2));
    // 1 followed by 33215 zeros is 2^33215, one past the 33215-bit unsigned maximum.
    EXPECT_FALSE(wxl_validate_uint_range(("1" + std::string(33215, '0')).c_str(), 33215, 2));
    // Minus 2^33215 is the smallest 33216-bit signed value and is accepted.
    EXPECT_TRUE(wxl_validate_sint_range(("-1" + std::string(33215, '0')).c_str(), 33216, 2));
    EXPECT_TRUE(wxl_validate_uint_range(nines_9998.c_str(), 33216, 10));
    EXPECT_FALSE(wxl_validate_uint_range(nines_9999.c_str(), 33216, 10));
    // 33000 binary ones pass at 40000 bits, but 33216 ones, 2^33216 - 1 with 10000 decimal digits,
    // are refused though the width would hold them.
    EXPECT_TRUE(wxl_validate_uint_range(std::string(33000, '1').c_str(), 40000, 2));
    EXPECT_FALSE(wxl_validate_uint_range(std::string(33216, '1').c_str(), 40000, 2));
}

} // namespace
