// Text parsing: the grammar, special values, limits and the IEEE pattern parser.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/alloc_fault.hpp"
#include "wexlan.h"

namespace {

// The regular value of f as a double when f has precision 53 (exact).
double as_double(const wxl_float *f) {
    // Special values are checked before the mantissa is read, because infinity and NaN can keep
    // whatever mantissa words the record held before they were set.
    if (wxl_float_is_nan(f)) return NAN;
    if (wxl_float_is_inf(f)) return f->sign < 0 ? -INFINITY : INFINITY;
    if (wxl_float_is_zero(f)) return f->sign < 0 ? -0.0 : 0.0;
    // The low word holds the whole mantissa with its leading bit at bit precision-1, so the value
    // is mant * 2^(exponent - precision); for "1" that is 2^52 * 2^(1-53) = 1. This is exact only
    // while the mantissa fits one word and a double, hence precision 53 in the callers.
    return f->sign * std::ldexp(static_cast<double>(f->words[0]),
                                static_cast<int>(f->exponent - f->precision));
}

// One parse expectation: when ok is false, wxl_float_from_str must return false and leave the
// record as it was.
struct text_case {
    int base;
    const char *text;
    bool ok;
    double value; // at precision 53; NaN for NaN
};

constexpr double inf         = INFINITY;
// Each row pins one grammar rule. A parse accepts the longest valid prefix and ignores the rest
// ("1.5xyz" gives 1.5), but an exponent marker must be followed by digits ("1e" fails rather than
// reading 1). In base 16, "e" is a digit, so "1e5" is 0x1e5 = 256 + 224 + 5 = 485. For the ties,
// 9007199254740993 lies halfway between 2^53 and 2^53 + 2 and goes to 2^53, whose mantissa is
// even. Exponents too large for 64 bits still give infinity or zero.
const text_case text_cases[] = {
  // decimal grammar
    {10, "0.1",                                        true,  0.1               },
    {10, "1",                                          true,  1.0               },
    {10, "  -1.5",                                     true,  -1.5              },
    {10, "\t\n\r 7",                                   true,  7.0               },
    {10, "1.5xyz",                                     true,  1.5               },
    {10, "+.5",                                        true,  0.5               },
    {10, "5.",                                         true,  5.0               },
    {10, "1e+5",                                       true,  1e5               },
    {10, "1E5",                                        true,  1e5               },
    {10, "12.5e-1",                                    true,  1.25              },
    {10, "000123.4500e2",                              true,  12345.0           },
    {10, "1.5.2",                                      true,  1.5               },
    {10, "1e5.5",                                      true,  1e5               },
    {10, ".",                                          false, 0                 },
    {10, "e5",                                         false, 0                 },
    {10, "1e",                                         false, 0                 },
    {10, "1e+",                                        false, 0                 },
    {10, "1ex",                                        false, 0                 },
    {10, "",                                           false, 0                 },
    {10, "-",                                          false, 0                 },
    {10, "+-1",                                        false, 0                 },
    {10, "\v1",                                        false, 0                 }, // only tab, line feed, carriage return and space are blanks
    {10, "abc",                                        false, 0                 },
    {10, "0x10",                                       true,  0.0               }, // base 10 reads the "0" and stops at "x"
  // signed zeros and special values
    {10, "-0",                                         true,  -0.0              },
    {10, "0.000",                                      true,  0.0               },
    {10, "-0e-5",                                      true,  -0.0              },
    {10, "-inf",                                       true,  -inf              },
    {10, "-INF",                                       true,  -inf              },
    {10, "-Infinity",                                  true,  -inf              },
    {10, "+iNfx",                                      true,  inf               },
    {10, "NaN",                                        true,  NAN               },
    {10, "-nan",                                       true,  NAN               },
    {10, "nanny",                                      true,  NAN               },
    {10, "in",                                         false, 0                 },
 // hexadecimal grammar
    {16, "0x1.8p1",                                    true,  3.0               },
    {16, "1.8p1",                                      true,  3.0               },
    {16, "0x.8",                                       true,  0.5               },
    {16, "0X1P-2",                                     true,  0.25              },
    {16, "-0xAbC.dp+4",                                true,  -0xabc.dp4        },
    {16, "1e5",                                        true,  485.0             }, // "e" is a digit
    {16, "1.e",                                        true,  1.875             },
    {16, "0xg",                                        true,  0.0               }, // "0x" stays: the "0" is read and "x" ends the number
    {16, "0x",                                         true,  0.0               },
    {16, "0x.",                                        false, 0                 }, // "0x" is skipped before ".", which then has no digits
    {16, "1p",                                         false, 0                 },
    {16, "0xinf",                                      true,  0.0               },
    {16, "-inf",                                       true,  -inf              },
 // ties at 53 bits go to the even mantissa
    {10, "9007199254740993",                           true,  9007199254740992.0},
    {10, "9007199254740995",                           true,  9007199254740996.0},
    {10, "9007199254740993.0000000000000000000000001", true,  9007199254740994.0},
    {16, "0x20000000000001",                           true,  9007199254740992.0},
    {16, "0x20000000000003",                           true,  9007199254740996.0},
 // exponents beyond the 64-bit range, and zero mantissas with huge exponents
    {10, "1e99999999999999999999",                     true,  inf               },
    {10, "-1e99999999999999999999",                    true,  -inf              },
    {10, "1e-99999999999999999999",                    true,  0.0               },
    {10, "0e99999999999999999999",                     true,  0.0               },
    {10, "1e9223372036854775807",                      true,  inf               },
    {10, "1e-9223372036854775808",                     true,  0.0               },
    {10, "0.001e-9223372036854775808",                 true,  0.0               },
    {16, "1p-99999999999999999999",                    true,  0.0               },
};

TEST(float_from_str, grammar_and_values) {
    for (const auto &c : text_cases) {
        SCOPED_TRACE(testing::Message() << "base " << c.base << " \"" << c.text << '"');
        // Precision 53 keeps every expected value exact under as_double.
        wxl_float *f = wxl_float_alloc(53);
        wxl_float_set_inf(f, true); // a failed parse must leave this untouched
        EXPECT_EQ(wxl_float_from_str(f, c.text, c.base), c.ok);
        if (!c.ok) {
            // A refused text must leave the negative infinity written just before the call.
            EXPECT_TRUE(wxl_float_is_inf(f) && wxl_float_is_neg(f));
        } else if (std::isnan(c.value)) {
            EXPECT_TRUE(wxl_float_is_nan(f));
            // from_str gives NaN sign +1 even for "-nan", unlike wxl_float_strtod.
            EXPECT_EQ(f->sign, 1);
        } else {
            const double got = as_double(f);
            EXPECT_EQ(got, c.value);
            // EXPECT_EQ treats -0.0 and 0.0 as equal, so only this sign check catches a lost minus
            // on "-0".
            EXPECT_EQ(std::signbit(got), std::signbit(c.value));
        }
        wxl_float_free(f);
    }
}

TEST(float_from_str, exact_record_fields) {
    wxl_float *f = wxl_float_alloc(53);
    ASSERT_TRUE(wxl_float_from_str(f, "0.1", 10));
    // 0.1 lies in [2^-4, 2^-3), so the exponent is -3 and 0x1999999999999A * 2^(-3-53) is the
    // nearest 53-bit value, with its last digit rounded up.
    EXPECT_EQ(f->exponent, -3);
    EXPECT_EQ(f->words[0], 0x1999999999999Au);
    ASSERT_TRUE(wxl_float_from_str(f, "1", 10));
    EXPECT_EQ(f->exponent, 1);
    EXPECT_EQ(f->words[0], std::uint64_t{1} << 52);
    ASSERT_TRUE(wxl_float_from_str(f, "0.75", 10));
    // 0.75 lies in [2^-1, 2^0), so the exponent is 0: a value in [2^(e-1), 2^e) has exponent e.
    EXPECT_EQ(f->exponent, 0);
    wxl_float_free(f);
}

TEST(float_from_str, refusals) {
    wxl_float *f = wxl_float_alloc(53);
    EXPECT_FALSE(wxl_float_from_str(nullptr, "1", 10));
    EXPECT_FALSE(wxl_float_from_str(f, nullptr, 10));
    // Each base in this list is refused; the tables above parse only in bases 10 and 16.
    for (int base : {0, 2, 8, 11, 15, 17, 36, -10}) EXPECT_FALSE(wxl_float_from_str(f, "1", base));
    wxl_float short_rec;
    std::uint64_t w = 0;
    // 100 bits need two 64-bit words, and this record has one, so the parse must refuse it rather
    // than write past w.
    wxl_float_init_buf(&short_rec, 100, &w, 1); // too few words
    EXPECT_FALSE(wxl_float_from_str(&short_rec, "1", 10));
    wxl_float_init_buf(&short_rec, 0, &w, 1); // precision 0
    EXPECT_FALSE(wxl_float_from_str(&short_rec, "1", 10));
    wxl_float_free(f);
}

// The finite range ends at 2^32768 above and at 10^-9864 (2^-32767 in hexadecimal) below.
struct limit_case {
    int base;
    const char *text;
    // Compared with the is_zero, is_regular and is_inf results, which must match exactly one kind.
    int kind; // 0 zero, 1 regular, 2 infinity
};
// Digit placement must not matter at the lower edge: "0.1e-9863" and "100e-9866" both spell
// 1e-9864 and stay regular. "9.99e-9865" is below 1e-9864 and becomes zero.
const limit_case limit_cases[] = {
    {10, "1e9864",          1},
    {10, "1e9865",          2},
    {10, "1.4154e9864",     1}, // just below 2^32768 = 1.41546...e9864
    {10, "1.4155e9864",     2},
    {10, "1e-9864",         1},
    {10, "1e-9865",         0},
    {10, "9.99e-9865",      0},
    {10, "1.5e-9864",       1},
    {10, "0.1e-9863",       1},
    {10, "100e-9866",       1},
    {16, "1p32767",         1},
    {16, "1p32768",         2},
    {16, "0x1.fffffp32767", 1},
    {16, "1p-32767",        1},
    {16, "1p-32768",        0},
    {16, "0x.8p-32766",     1},
};

TEST(float_from_str, range_limits) {
    // The same expected kind holds at each of these precisions, from one word to several, so the
    // range decision depends on the text's value and not on the record's precision.
    for (std::uint32_t p : {1u, 53u, 300u}) {
        for (const auto &c : limit_cases) {
            SCOPED_TRACE(testing::Message() << "p " << p << " \"" << c.text << '"');
            wxl_float *f = wxl_float_alloc(p);
            ASSERT_TRUE(wxl_float_from_str(f, c.text, c.base));
            EXPECT_EQ(wxl_float_is_zero(f), c.kind == 0);
            EXPECT_EQ(wxl_float_is_regular(f), c.kind == 1);
            EXPECT_EQ(wxl_float_is_inf(f), c.kind == 2);
            wxl_float_free(f);
        }
    }
}

TEST(float_from_str, many_digits_keep_their_value) {
    // Digit counts beyond what 32768 bits hold still give the value they spell.
    const std::string zeros(12000, '0');
    struct long_case {
        std::string text;
        double value;
    };
    // The long tails lie far below half a unit at 53 bits. "0." followed by 300 zeros and "1" is
    // 10^-301, and "e300" brings it back to 0.1. Likewise 10^-12001 * 10^12001 = 1.
    const long_case cases[] = {
        {"1." + zeros,          1.0               },
        {                                         "1" + zeros + "e-12000",                  1.0                  },
        {                  "0." + zeros + "1e12001",                     1.0                     },
        {                                      "1." + zeros + "1", 1.0        },
        {                                                 "2.5" + zeros + "e-1",       0.25},
        { "0." + std::string(300,                      '0') + "1e300",                                         0.1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        wxl_float *f = wxl_float_alloc(53);
        ASSERT_TRUE(wxl_float_from_str(f, c.text.c_str(), 10));
        EXPECT_EQ(as_double(f), c.value);
        wxl_float_free(f);
    }
    // 2^53 + 1 followed by many digits: the long tail decides the tie upwards
    const std::string tie = "9007199254740993." + zeros + "1";
    // The single nonzero digit 12001 places after the point lifts the value just above the halfway
    // point between 2^53 and 2^53 + 2, so it rounds up.
    EXPECT_EQ(wxl_float_strtod(tie.c_str()), 9007199254740994.0);
    const std::string exact_tie = "9007199254740993." + zeros;
    // Without that digit the value is an exact tie and goes to the even 2^53.
    EXPECT_EQ(wxl_float_strtod(exact_tie.c_str()), 9007199254740992.0);
}

TEST(float_from_str, heap_exhaustion_fails_cleanly) {
    // a long text and a wide precision need heap scratch
    const std::string text = "3." + std::string(2000, '7') + "e-300";
    wxl_float *f           = wxl_float_alloc(2000);
    const unsigned rounds  = wxl::test::sweep_alloc_faults(
        [&] { return wxl_float_from_str(f, text.c_str(), 10); }, [](bool ok) { EXPECT_FALSE(ok); });
    EXPECT_GT(rounds, 0u);
    wxl_float_free(f);
}

// ---- IEEE patterns ------------------------------------------------------------------------

std::uint32_t parse32(const char *text, int base = 10) {
    // A nonzero start value shows that the call overwrites the word even when the text is refused
    // ("abc" must read back as 0).
    std::uint32_t w = 0xdeadbeef;
    // 8 exponent bits, 23 mantissa bits and bias 127 in one 32-bit word: the binary32 layout.
    wxl_float_strtoieee_bin(text, base, 8, 23, 127, &w, 1);
    return w;
}

struct bin32_case {
    const char *text;
    std::uint32_t bits;
};
// A refused text gives the all-zero pattern. "-nan" keeps its sign bit here, and a NaN has a quiet
// top mantissa bit. 7.006492e-46 lies below half of 2^-149 (the smallest subnormal) and rounds to
// zero, while 7.006493e-46 lies above it and rounds up to 1.
constexpr bin32_case bin32_cases[] = {
    {"1",                      0x3F800000},
    {"-0",                     0x80000000},
    {"inf",                    0x7F800000},
    {"-Infinity",              0xFF800000},
    {"nan",                    0x7FC00000},
    {"-nan",                   0xFFC00000},
    {"3.4028236e38",           0x7F800000},
    {"3.4028235e38",           0x7F7FFFFF},
    {"1e-46",                  0x00000000},
    {"1.4e-45",                0x00000001},
    {"-1.4e-45",               0x80000001},
    {"abc",                    0x00000000},
    {"1e",                     0x00000000},
    {"0.1",                    0x3DCCCCCD},
    {"1.1754942e-38",          0x007FFFFF},
    {"1.17549435e-38",         0x00800000},
    {"7.006492e-46",           0x00000000}, // below half the smallest
    {"7.006493e-46",           0x00000001},
    {"1e99999999999999999999", 0x7F800000},
};

TEST(float_strtoieee_bin, binary32_patterns) {
    for (const auto &c : bin32_cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse32(c.text), c.bits);
    }
    EXPECT_EQ(parse32("0x1p-149", 16), 0x00000001u);
    EXPECT_EQ(parse32("1.fffffep127", 16), 0x7F7FFFFFu);
    // All 24 mantissa bits set sits halfway between the largest finite value and 2^128, and the
    // tie goes to the even neighbour, which overflows to infinity.
    EXPECT_EQ(parse32("1.ffffffp127", 16), 0x7F800000u);
}

TEST(float_strtoieee_bin, refusals_leave_zero) {
    std::uint32_t w[3];
    auto run = [&](const char *text, int base, std::uint32_t e, std::uint32_t m, std::uint32_t n) {
        // Every word starts as all ones, so any word the call clears or leaves alone shows up
        // afterwards.
        w[0] = w[1] = w[2] = 0xffffffff;
        wxl_float_strtoieee_bin(text, base, e, m, 127, w, n);
    };
    run(nullptr, 10, 8, 23, 1);
    EXPECT_EQ(w[0], 0u);
    run("1", 8, 8, 23, 1);
    EXPECT_EQ(w[0], 0u);
    // A 32-bit exponent field is refused even though two words would give room for it.
    run("1", 10, 32, 23, 2);
    EXPECT_EQ(w[0] | w[1], 0u);
    run("1", 10, 8, 24, 1); // 33 bits in one word
    EXPECT_EQ(w[0], 0u);
    run("1", 10, 0, 23, 1);
    EXPECT_EQ(w[0], 0u);
    // With a word count of zero the call writes nothing, not even the zero pattern written for the
    // other refusals.
    run("1", 10, 8, 23, 0); // no words: nothing is touched
    EXPECT_EQ(w[0], 0xffffffffu);
    // The pattern goes in w[0], the low word, and the words beyond the pattern's width are zeroed.
    run("1", 10, 8, 23, 3); // extra words are cleared
    EXPECT_EQ(w[0], 0x3F800000u);
    EXPECT_EQ(w[1] | w[2], 0u);
    // A null output pointer must return without writing.
    wxl_float_strtoieee_bin("1", 10, 8, 23, 127, nullptr, 1);
}

TEST(float_strtoieee_bin, odd_layouts) {
    // w 4, m 3, bias 7 (an 8-bit minifloat): 1 is 0x38, 240 the largest, 248 overflows
    struct mini_case {
        const char *text;
        std::uint32_t bits;
    };
    // 1 is exponent field 7 with mantissa 0, so 0x38. The largest value, 240, is 1.875 * 2^7
    // (0x77). 248 is the tie between 240 and 256 and goes to the even 256, which overflows to
    // infinity (0x78). The smallest subnormal is 2^-9 = 0.001953125. 2^-10 is half of it and ties
    // down to zero, while 1.5 * 2^-10 rounds up to it. 0.015625 = 2^-6 is the smallest normal
    // value (0x08).
    constexpr mini_case cases[] = {
        {"1",             0x38},
        {"240",           0x77},
        {"247.9",         0x77},
        {"248",           0x78},
        {"-0.001953125",  0x81},
        {"0.0009765625",  0x00},
        {"0.00146484375", 0x01},
        {"nan",           0x7C},
        {"0.015625",      0x08},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::uint32_t w = 0;
        wxl_float_strtoieee_bin(c.text, 10, 4, 3, 7, &w, 1);
        EXPECT_EQ(w, c.bits);
    }
}

TEST(float_strtoieee_bin, heap_exhaustion_gives_zero_or_infinity) {
    // Texts whose first 19 digits leave the rounding open, so the exact path runs.
    const std::string small = "-0.50000000000000005551" + std::string(3000, '1');
    // The large text starts at 2^53 + 1, a tie at 53 bits, and the long run of ones beyond it
    // decides the rounding only after exact arithmetic.
    const std::string large = "9007199254740993." + std::string(10, '0') + std::string(3000, '1');
    for (const std::string *text : {&small, &large}) {
        std::uint32_t w[2]    = {};
        const unsigned rounds = wxl::test::sweep_alloc_faults(
            [&] {
                // The binary64 pattern spans two 32-bit words, with the high word, which holds the
                // sign and exponent, in w[1].
                wxl_float_strtoieee_bin(text->c_str(), 10, 11, 52, 1023, w, 2);
                return w[1];
            },
            [&](std::uint32_t hi) {
                EXPECT_EQ(w[0], 0u);
                // Under a failed allocation the low word is zero. The negative small text yields
                // the negative zero pattern and the large one yields positive infinity.
                EXPECT_EQ(hi, text == &small ? 0x80000000u : 0x7FF00000u);
            });
        EXPECT_GT(rounds, 0u);
    }
}

TEST(float_strtod, binary64_values) {
    // A null or refused text gives positive zero, as the next check confirms.
    EXPECT_EQ(wxl_float_strtod(nullptr), 0.0);
    EXPECT_EQ(wxl_float_strtod("abc"), 0.0);
    EXPECT_FALSE(std::signbit(wxl_float_strtod("abc")));
    EXPECT_EQ(wxl_float_strtod("0.1"), 0.1);
    EXPECT_EQ(wxl_float_strtod("-42.125"), -42.125);
    EXPECT_EQ(wxl_float_strtod("4.9406564584124654e-324"), 4.9406564584124654e-324);
    // The smallest subnormal is 2^-1074 (about 4.94e-324). This text lies just below half of it,
    // so it rounds to zero, and the next text lies just above half, so it rounds up to 2^-1074.
    EXPECT_EQ(wxl_float_strtod("2.4703282292062327e-324"), 0.0); // exactly below half: 0
    EXPECT_EQ(wxl_float_strtod("2.4703282292062328e-324"), 4.9406564584124654e-324);
    EXPECT_EQ(wxl_float_strtod("1.7976931348623157e308"), 1.7976931348623157e308);
    // At or past the halfway point to 2^1024 the value overflows to infinity.
    EXPECT_EQ(wxl_float_strtod("1.7976931348623159e308"), INFINITY);
    EXPECT_TRUE(std::isnan(wxl_float_strtod("nan")));
    // Unlike wxl_float_from_str, which gives every NaN sign +1, strtod keeps the minus sign of
    // "-nan".
    EXPECT_TRUE(std::signbit(wxl_float_strtod("-nan")));
}

} // namespace
