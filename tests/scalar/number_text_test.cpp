// Native integers as text in every base: documented cases, std::to_chars for bases 2 to 36,
// and round trips through the parsers in every base.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <vector>
#include <random>
#include <string>

#include "wexlan_scalar.h"

namespace {

// Fields not set here start zeroed. In these tests param carries the base, and bits the width.
wxl_type_annotation ann(uint32_t type, uint32_t bits, uint32_t param) {
    wxl_type_annotation t{};
    t.type  = type;
    t.bits  = bits;
    t.param = param;
    return t;
}

// min_digits is the least number of digits to write. Shorter values are padded on the left with
// the alphabet's zero digit.
struct format_case {
    uint64_t value;
    uint32_t base;
    uint32_t min_digits;
    const char *text;
};
// In base 62, 10..35 are 'a'..'z' and 36..61 are 'A'..'Z', so 35 is "z" and 61 is "Z". Base 64
// starts at 'A' and ends at '/', so 64 is "BA". Base 85 runs from '!' (0) to 'u' (84). Padding
// uses each alphabet's zero: 7 in base 64 at width 3 is "AAH". The last row shows that a
// min_digits of 100 still yields 64 digits.
constexpr format_case format_cases[] = {
    {255,        16, 0,   "ff"                                                              },
    {61,         62, 0,   "Z"                                                               },
    {36,         62, 0,   "A"                                                               },
    {35,         62, 0,   "z"                                                               },
    {0,          64, 0,   "A"                                                               },
    {63,         64, 0,   "/"                                                               },
    {64,         64, 0,   "BA"                                                              },
    {0,          85, 0,   "!"                                                               },
    {84,         85, 0,   "u"                                                               },
    {5,          2,  8,   "00000101"                                                        },
    {0,          10, 0,   "0"                                                               },
    {7,          64, 3,   "AAH"                                                             },
    {1,          85, 2,   "!\""                                                             },
    {UINT64_MAX, 2,  0,   "1111111111111111111111111111111111111111111111111111111111111111"},
    {1,          2,  100, "0000000000000000000000000000000000000000000000000000000000000001"},
};

// The return value is the text length without the terminator. An 80-byte buffer holds the longest
// text here, 64 binary digits, plus NUL.
TEST(format_uint64, documented_cases) {
    for (const auto &c : format_cases) {
        char buf[80];
        SCOPED_TRACE(testing::Message() << c.value << " base " << c.base);
        EXPECT_EQ(wxl_format_uint64(buf, sizeof buf, c.value, c.base, c.min_digits),
                  static_cast<int32_t>(std::strlen(c.text)));
        EXPECT_STREQ(buf, c.text);
    }
}

// The size counts the terminator. "ff" fits in 3 bytes, but "100" needs 4 and is refused, and size
// 1 has no room for a digit. Only bases 2..62, 64 and 85 are accepted.
TEST(format_uint64, refuses_bad_arguments_and_small_buffers) {
    char buf[3];
    EXPECT_EQ(wxl_format_uint64(buf, 3, 255, 16, 0), 2);
    EXPECT_EQ(wxl_format_uint64(buf, 3, 256, 16, 0), -1);
    EXPECT_EQ(wxl_format_uint64(buf, 1, 1, 10, 0), -1);
    EXPECT_EQ(wxl_format_uint64(nullptr, 3, 1, 10, 0), -1);
    for (uint32_t base : {0u, 1u, 63u, 65u, 84u, 86u, 1000u})
        EXPECT_EQ(wxl_format_uint64(buf, 3, 1, base, 0), -1) << base;
}

// INT64_MIN is written in full, 20 characters. Bases 64 and 85 have no sign character, so
// negatives are refused there while 42 still formats.
TEST(format_int64, signs_and_limits) {
    char buf[32];
    EXPECT_EQ(wxl_format_int64(buf, sizeof buf, -1, 10, 0), 2);
    EXPECT_STREQ(buf, "-1");
    EXPECT_EQ(wxl_format_int64(buf, sizeof buf, INT64_MIN, 10, 0), 20);
    EXPECT_STREQ(buf, "-9223372036854775808");
    EXPECT_EQ(wxl_format_int64(buf, sizeof buf, -5, 2, 4), 5);
    // Padding to 4 digits gives "0101", and the sign is added in front.
    EXPECT_STREQ(buf, "-0101"); // minimum digits count the digits only
    EXPECT_EQ(wxl_format_int64(buf, sizeof buf, 42, 64, 0), 1);
    EXPECT_EQ(wxl_format_int64(buf, sizeof buf, -1, 64, 0), -1);
    EXPECT_EQ(wxl_format_int64(buf, sizeof buf, -1, 85, 0), -1);
    // The text "-1" plus NUL needs three bytes, so size 2 fails and size 3 returns 2.
    EXPECT_EQ(wxl_format_int64(buf, 2, -1, 10, 0), -1); // "-1" needs three bytes
    EXPECT_EQ(wxl_format_int64(buf, 3, -1, 10, 0), 2);
}

// std::to_chars writes lower-case digits for 10..35, the same as the library in these bases, so
// the texts must match byte for byte.
TEST(format_int64, matches_to_chars_in_bases_2_to_36) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 20000; ++i) {
        // Shifting a random word right by 0..63 bits spreads the values over every bit length, so
        // both short and long texts occur.
        int64_t v = static_cast<int64_t>(rng() >> (rng() % 64));
        if (rng() & 1) v = -v;
        uint32_t base = 2 + static_cast<uint32_t>(rng() % 35);
        char want[80], got[80];
        auto r = std::to_chars(want, want + sizeof want, v, static_cast<int>(base));
        *r.ptr = '\0';
        ASSERT_EQ(wxl_format_int64(got, sizeof got, v, base, 0), r.ptr - want)
            << "seed 11 index " << i;
        ASSERT_STREQ(got, want) << "base " << base;
    }
}

// Format-then-parse must return the same value in each signed base 2..62.
TEST(parse_int64, round_trips_every_base) {
    std::mt19937_64 rng(12);
    std::vector<uint32_t> bases;
    for (uint32_t b = 2; b <= 62; ++b) bases.push_back(b);
    for (int i = 0; i < 20000; ++i) {
        uint32_t base = bases[rng() % bases.size()];
        int64_t v     = static_cast<int64_t>(rng() >> (rng() % 64));
        if (rng() & 1) v = -v;
        // Iterations 0 and 1 force INT64_MIN, and 2 and 3 force INT64_MAX, so both limits are
        // always covered.
        if (i < 4) v = i < 2 ? INT64_MIN : INT64_MAX;
        char buf[80];
        ASSERT_GT(wxl_format_int64(buf, sizeof buf, v, base, 0), 0);
        int64_t back = 0;
        ASSERT_TRUE(wxl_parse_int64(buf, ann(WXL_TYPE_SINT, 64, base), &back)) << buf;
        ASSERT_EQ(back, v) << buf << " base " << base;
    }
    // Bases 64 and 85 have no sign, so they round-trip only unsigned values through
    // wxl_parse_uint64.
    for (uint32_t base : {64u, 85u}) {
        for (int i = 0; i < 2000; ++i) {
            uint64_t v = rng() >> (rng() % 64);
            char buf[80];
            ASSERT_GT(wxl_format_uint64(buf, sizeof buf, v, base, 0), 0);
            uint64_t back = 0;
            ASSERT_TRUE(wxl_parse_uint64(buf, ann(WXL_TYPE_UINT, 64, base), &back)) << buf;
            ASSERT_EQ(back, v);
        }
    }
}

struct parse_case {
    const char *text;
    uint32_t base;
    bool ok;
    int64_t value;
};
// Up to base 36, parsing follows strtoll, so leading white space and "0x" in base 16 pass, but
// leftover text fails. Above base 36, a leading '-' is a sign and '+' is not. 2^63 overflows in
// decimal.
constexpr parse_case int64_cases[] = {
    {"-9223372036854775808", 10, true,  INT64_MIN},
    {"9223372036854775808",  10, false, 0        },
    {"9223372036854775807",  10, true,  INT64_MAX},
    {"  12",                 10, true,  12       }, // strtoll skips leading white space
    {"0x1f",                 16, true,  31       },
    {"12 ",                  10, false, 0        }, // left over
    {"",                     10, false, 0        }, // no digits
    {"-",                    10, false, 0        },
    {"Z",                    62, true,  61       },
    {"-z",                   62, true,  -35      },
    {"+z",                   62, false, 0        }, // "+" is no sign above base 36
    {"-",                    62, false, 0        },
    {"",                     62, false, 0        },
    {"Z",                    36, true,  35       },
};

TEST(parse_int64, documented_cases) {
    for (const auto &c : int64_cases) {
        // The value 77 detects any write: on failure the output must stay untouched.
        int64_t v = 77;
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" base " << c.base);
        EXPECT_EQ(wxl_parse_int64(c.text, ann(WXL_TYPE_SINT, 64, c.base), &v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : 77);
    }
    int64_t v;
    EXPECT_FALSE(wxl_parse_int64(nullptr, ann(WXL_TYPE_SINT, 64, 10), &v));
    EXPECT_FALSE(wxl_parse_int64("1", ann(WXL_TYPE_SINT, 64, 10), nullptr));
}

// Each limit is written by wxl_format_uint64, so both this test and the hand parser above base 36
// rely on the same alphabet.
TEST(parse_int64, limits_through_the_digit_path) {
    // bases above 36 are parsed by hand: 2^63 - 1 fits, 2^63 does not, -2^63 does (base 62)
    int64_t v;
    for (uint32_t base : {62u, 85u}) {
        char max_text[32], over[32];
        ASSERT_GT(wxl_format_uint64(max_text, sizeof max_text, INT64_MAX, base, 0), 0);
        // 1 << 63 is one more than INT64_MAX, the first value that must be refused.
        ASSERT_GT(wxl_format_uint64(over, sizeof over, uint64_t{1} << 63, base, 0), 0);
        EXPECT_TRUE(wxl_parse_int64(max_text, ann(WXL_TYPE_SINT, 64, base), &v)) << base;
        EXPECT_EQ(v, INT64_MAX);
        EXPECT_FALSE(wxl_parse_int64(over, ann(WXL_TYPE_SINT, 64, base), &v)) << base;
    }
    // The magnitude 2^63 is written after a "-" already in the buffer, giving exactly INT64_MIN.
    // 2^63 + 1 is one below it.
    char min_text[32] = "-";
    ASSERT_GT(wxl_format_uint64(min_text + 1, sizeof min_text - 1, uint64_t{1} << 63, 62, 0), 0);
    EXPECT_TRUE(wxl_parse_int64(min_text, ann(WXL_TYPE_SINT, 64, 62), &v));
    EXPECT_EQ(v, INT64_MIN);
    char below[32] = "-";
    ASSERT_GT(wxl_format_uint64(below + 1, sizeof below - 1, (uint64_t{1} << 63) + 1, 62, 0), 0);
    EXPECT_FALSE(wxl_parse_int64(below, ann(WXL_TYPE_SINT, 64, 62), &v));
}

// In base 64, '+' is digit 62, so "+B" is 62 * 64 + 1 = 3969 and "+" alone is 62. In base 85, "-!"
// is 12 * 85 + 0 = 1020.
TEST(parse_int64, special_alphabets_have_no_sign) {
    // "+B" in base 64 is 62 * 64 + 1 and "-!" in base 85 is 12 * 85: digits, not signs
    uint64_t u = 0;
    EXPECT_TRUE(wxl_parse_uint64("+B", ann(WXL_TYPE_UINT, 64, 64), &u));
    EXPECT_EQ(u, 62u * 64 + 1);
    EXPECT_TRUE(wxl_parse_uint64("+", ann(WXL_TYPE_UINT, 64, 64), &u));
    EXPECT_EQ(u, 62u);
    int64_t v = 0;
    EXPECT_TRUE(wxl_parse_int64("-!", ann(WXL_TYPE_UINT, 64, 85), &v));
    EXPECT_EQ(v, 12 * 85);
    EXPECT_FALSE(wxl_parse_int64("-A", ann(WXL_TYPE_UINT, 64, 64), &v)); // "-" no digit there
}

// Signs in unsigned parsing: '+' is accepted in base 62, and "-0" gives 0. "-1" is refused in
// every base. With param 0, this decimal text reads up to UINT64_MAX, and one more overflows.
TEST(parse_uint64, signs_and_bases) {
    uint64_t v = 0;
    EXPECT_TRUE(wxl_parse_uint64("+z", ann(WXL_TYPE_UINT, 64, 62), &v));
    EXPECT_EQ(v, 35u);
    EXPECT_TRUE(wxl_parse_uint64("18446744073709551615", ann(WXL_TYPE_UINT, 64, 0), &v));
    EXPECT_EQ(v, UINT64_MAX);
    EXPECT_FALSE(wxl_parse_uint64("18446744073709551616", ann(WXL_TYPE_UINT, 64, 0), &v));
    // strtoull would turn "-1" into 2^64 - 1: refused
    EXPECT_FALSE(wxl_parse_uint64("-1", ann(WXL_TYPE_UINT, 64, 10), &v));
    EXPECT_TRUE(wxl_parse_uint64("-0", ann(WXL_TYPE_UINT, 64, 10), &v));
    EXPECT_EQ(v, 0u);
    EXPECT_FALSE(wxl_parse_uint64("-1", ann(WXL_TYPE_UINT, 64, 62), &v));
    // float_fix, float_dec and datetime always read decimal
    EXPECT_TRUE(wxl_parse_uint64("19", ann(WXL_TYPE_FLOAT_FIX, 64, 16), &v));
    EXPECT_EQ(v, 19u);
    // Under a plain uint annotation, param 16 is the base, so "19" is 0x19 = 25.
    EXPECT_TRUE(wxl_parse_uint64("19", ann(WXL_TYPE_UINT, 64, 16), &v));
    EXPECT_EQ(v, 25u);
}

struct digits_case {
    uint32_t type, bits, param, digits;
};
// Digits needed for the largest magnitude of the width in the base. Examples: 255 needs 3 decimal
// digits; a signed 8-bit magnitude of at most 128 fits in 2 hex digits; 2^32 - 1 needs 6 base-64
// digits because 64^5 is only 2^30. Param 0 counts decimal, so 2^64 - 1 gives 20. Width 0 or 65,
// non-integer types and base 1 give 0.
constexpr digits_case min_digit_cases[] = {
    {WXL_TYPE_UINT,      8,  10, 3 },
    {WXL_TYPE_SINT,      8,  16, 2 },
    {WXL_TYPE_UINT,      64, 2,  64},
    {WXL_TYPE_UINT,      64, 0,  20},
    {WXL_TYPE_SINT,      64, 10, 19},
    {WXL_TYPE_SINT,      1,  10, 1 },
    {WXL_TYPE_FLOAT_FIX, 16, 2,  5 },
    {WXL_TYPE_UINT,      32, 85, 5 },
    {WXL_TYPE_UINT,      32, 64, 6 },
    {WXL_TYPE_UINT,      0,  10, 0 },
    {WXL_TYPE_UINT,      65, 10, 0 },
    {WXL_TYPE_UTF8,      8,  0,  0 },
    {WXL_TYPE_BOOL,      8,  0,  0 },
    {WXL_TYPE_DATETIME,  64, 0,  0 },
    {WXL_TYPE_UINT,      8,  1,  0 },
};

// The type, bits and param are streamed so a failing row identifies itself.
TEST(min_digits_for_type, largest_value_digit_counts) {
    for (const auto &c : min_digit_cases)
        EXPECT_EQ(wxl_min_digits_for_type(ann(c.type, c.bits, c.param)), c.digits)
            << c.type << " " << c.bits << " " << c.param;
}

// A text counts as a double when it holds a '.', 'e'/'E' or 'p'/'P' marker. Plain integers, "inf",
// the empty text and null do not.
TEST(looks_like_double, marker_characters) {
    for (const char *s : {"1.0", "1e5", "0x1p4", "1E5", "2P3"})
        EXPECT_TRUE(wxl_looks_like_double(s)) << s;
    for (const char *s : {"123", "inf", "", "-7"}) EXPECT_FALSE(wxl_looks_like_double(s)) << s;
    EXPECT_FALSE(wxl_looks_like_double(nullptr));
}

} // namespace
