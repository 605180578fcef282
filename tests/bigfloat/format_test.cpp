// Float text output: special values, exact hexadecimal, shortest decimal, buffer limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/alloc_fault.hpp"
#include "wexlan.h"

namespace {

// Parses text at precision p (the parser is tested on its own) and formats it in base.
std::string format(const char *text, int text_base, std::uint32_t p, int base) {
    // The float is freed before the length is checked, so a refusal still releases it. A refusal
    // comes back as the marker "<-1>", which then shows in the table test's failure message in
    // place of the expected text. The parse result is only expected, not asserted, so a parse
    // failure still goes on to format.
    wxl_float *f = wxl_float_alloc(p);
    EXPECT_TRUE(wxl_float_from_str(f, text, text_base)) << text;
    std::string out(wxl_float_str_bufsize(p, static_cast<std::uint32_t>(base)), '\0');
    const std::int32_t len = wxl_float_to_str(f, out.data(), out.size(), base);
    wxl_float_free(f);
    if (len < 0) return "<-1>";
    // The buffer starts all NUL, so this check catches output that runs past the returned length
    // rather than a missing terminator.
    EXPECT_EQ(out[static_cast<std::size_t>(len)], '\0');
    out.resize(static_cast<std::size_t>(len));
    return out;
}

// One table row: the input text and its base, the precision it is parsed at, the output base, and
// the text expected back.
struct format_case {
    const char *text;
    int text_base;
    std::uint32_t p;
    int base;
    const char *want;
};
// Base 10 rows expect the fewest significant digits that read back at p. Base 16 rows expect the
// exact mantissa after a leading 1. Exponents always carry a sign ("e+0", "p+0"). Worked hex case:
// 123.5 = 1.9296875 * 2^6, and 0.9296875 * 16 = 14.875 gives 'e', then 0.875 * 16 = 14 gives 'e'
// with nothing left, hence "1.eep+6".
const format_case format_cases[] = {
  // shortest decimal
    {"0.1",                    10, 53,  10, "1e-1"                   },
    {"1",                      10, 53,  10, "1e+0"                   },
    {"0x1.5555555555555p-2",   16, 53,  10, "3.333333333333333e-1"   }, // 1/3
    {"9007199254740992",       10, 53,  10, "9.007199254740992e+15"  },
    {"1e23",                   10, 53,  10, "1e+23"                  },
    {"123.5",                  10, 53,  10, "1.235e+2"               },
    {"-2.5",                   10, 53,  10, "-2.5e+0"                },
    {"3",                      10, 53,  10, "3e+0"                   },
    {"0.75",                   10, 53,  10, "7.5e-1"                 },
    {"0.1",                    10, 24,  10, "1e-1"                   },
    {"0x.abp-1",               16, 8,   10, "3.34e-1"                }, // 1/3 at 8 bits: 171 * 2^-9
    {"5e-324",                 10, 53,  10, "5e-324"                 },
    {"1.7976931348623157e308", 10, 53,  10, "1.7976931348623157e+308"},
    {"100",                    10, 1,   10, "1e+2"                   }, // 128 at one bit: 1e2 reads back to 128
    {"1e-300",                 10, 2,   10, "1e-300"                 },
    {"0.1",                    10, 200, 10, "1e-1"                   },
    {"-12345.678e-1000",       10, 300, 10, "-1.2345678e-996"        },
 // exact hexadecimal
    {"123.5",                  10, 53,  16, "1.eep+6"                },
    {"0.1",                    10, 53,  16, "1.999999999999ap-4"     },
    {"1",                      10, 53,  16, "1p+0"                   },
    {"2",                      10, 1,   16, "1p+1"                   },
    {"-2.5",                   10, 53,  16, "-1.4p+1"                },
    {"3",                      10, 53,  16, "1.8p+1"                 },
    {"0.75",                   10, 53,  16, "1.8p-1"                 },
    {"0.5",                    10, 7,   16, "1p-1"                   },
    {"0x1.fp-1000",            16, 5,   16, "1.fp-1000"              },
    {"0x1.8p0",                16, 2,   16, "1.8p+0"                 },
    {"0x1.4p0",                16, 3,   16, "1.4p+0"                 },
    {"0x1.2p0",                16, 4,   16, "1.2p+0"                 },
    {"0x1.1p0",                16, 5,   16, "1.1p+0"                 },
};

TEST(float_to_str, shortest_decimal_and_exact_hexadecimal) {
    for (const auto &c : format_cases) {
        // The table has no row index, so the trace names the input, precision and base of any
        // failing row.
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" p " << c.p << " base " << c.base);
        EXPECT_EQ(format(c.text, c.text_base, c.p, c.base), c.want);
    }
}

// Zero prints with a ".0" and negative infinity as "ninf". Each special text is the same in base
// 10 and base 16.
TEST(float_to_str, special_values_and_their_sizes) {
    struct special_case {
        const char *text;
        const char *want;
    };
    constexpr special_case cases[] = {
        {"0",    "0.0" },
        {"-0",   "-0.0"},
        {"inf",  "inf" },
        {"-inf", "ninf"},
        {"nan",  "nan" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        wxl_float *f = wxl_float_alloc(53);
        ASSERT_TRUE(wxl_float_from_str(f, c.text, 10));
        const std::size_t len = std::string(c.want).size();
        for (int base : {10, 16}) {
            // Eight bytes hold the longest special text, "-0.0" or "ninf", with its terminator.
            char buf[8] = {};
            // The size argument counts the terminating NUL: len + 1 bytes fit, and the return
            // value is the text length without it.
            EXPECT_EQ(wxl_float_to_str(f, buf, len + 1, base), static_cast<std::int32_t>(len));
            EXPECT_EQ(std::string(buf), c.want);
            // One byte short is refused with -1 instead of being truncated.
            EXPECT_EQ(wxl_float_to_str(f, buf, len, base), -1);
        }
        wxl_float_free(f);
    }
    // a NaN record with its sign set still prints "nan"
    wxl_float *f = wxl_float_alloc(8);
    wxl_float_set_nan(f);
    f->sign = -1;
    char buf[8];
    EXPECT_EQ(wxl_float_to_str(f, buf, sizeof buf, 10), 3);
    EXPECT_EQ(std::string(buf), "nan");
    wxl_float_free(f);
}

TEST(float_to_str, refusals) {
    wxl_float *f = wxl_float_alloc(53);
    ASSERT_TRUE(wxl_float_from_str(f, "-123.5", 10));
    char buf[32];
    EXPECT_EQ(wxl_float_to_str(nullptr, buf, sizeof buf, 10), -1);
    EXPECT_EQ(wxl_float_to_str(f, nullptr, sizeof buf, 10), -1);
    // A single byte leaves room only for the NUL, so any non-empty text is refused, and so is a
    // zero size.
    EXPECT_EQ(wxl_float_to_str(f, buf, 1, 10), -1);
    EXPECT_EQ(wxl_float_to_str(f, buf, 0, 10), -1);
    // Only bases 10 and 16 format; each other base listed here, including 2 and 8, returns -1.
    for (int base : {0, 2, 8, 36, -10}) EXPECT_EQ(wxl_float_to_str(f, buf, sizeof buf, base), -1);
    // "-1.235e+2" is 9 characters: 10 bytes fit, 9 do not; likewise "-1.eep+6"
    EXPECT_EQ(wxl_float_to_str(f, buf, 10, 10), 9);
    EXPECT_EQ(wxl_float_to_str(f, buf, 9, 10), -1);
    EXPECT_EQ(wxl_float_to_str(f, buf, 9, 16), 8);
    EXPECT_EQ(wxl_float_to_str(f, buf, 8, 16), -1);
    // a regular record without its leading bit, or with too few words
    f->words[0] = 1;
    EXPECT_EQ(wxl_float_to_str(f, buf, sizeof buf, 10), -1);
    // Precision 65 spans two 64-bit words, but the record is given only one, and even base 16
    // refuses it.
    wxl_float short_rec;
    std::uint64_t w = 1;
    wxl_float_init_buf(&short_rec, 65, &w, 1);
    short_rec.exponent = 1;
    EXPECT_EQ(wxl_float_to_str(&short_rec, buf, sizeof buf, 16), -1);
    wxl_float_free(f);
}

TEST(float_to_str, exponent_limits) {
    wxl_float *f = wxl_float_alloc(10);
    ASSERT_TRUE(wxl_float_from_str(f, "1", 10));
    char buf[128];
    // The value 1 has exponent 1 here, so exponent 300001 makes it 2^300000. Base 16 still writes
    // that exactly, while base 10 refuses it.
    f->exponent = 300001; // beyond every binary256 value: refused in base 10
    EXPECT_EQ(wxl_float_to_str(f, buf, sizeof buf, 10), -1);
    EXPECT_GT(wxl_float_to_str(f, buf, sizeof buf, 16), 0);
    EXPECT_EQ(std::string(buf), "1p+300000");
    // The negative side is not refused at this magnitude: 2^-300001 still formats in base 10.
    f->exponent = -300000;
    EXPECT_GT(wxl_float_to_str(f, buf, sizeof buf, 10), 0);
    // 2^262143 (the binary256 range) is written, though no text reads it back
    f->exponent = 262144;
    ASSERT_GT(wxl_float_to_str(f, buf, sizeof buf, 10), 0);
    EXPECT_EQ(std::string(buf).substr(0, 4), "8.05"); // 2^262143 = 8.0566...e78912
    EXPECT_NE(std::string(buf).find("e+78912"), std::string::npos);
    wxl_float_free(f);
}

TEST(float_str_bufsize, sizes) {
    // The size depends on both precision and base; at the same precision base 16 needs less than
    // base 10. Bases 2 and 1 still get a size here, though the formatter refuses them.
    EXPECT_EQ(wxl_float_str_bufsize(53, 10), 88u);
    EXPECT_EQ(wxl_float_str_bufsize(53, 16), 85u);
    EXPECT_EQ(wxl_float_str_bufsize(32768, 10), 9967u);
    EXPECT_EQ(wxl_float_str_bufsize(32768, 16), 8264u);
    EXPECT_EQ(wxl_float_str_bufsize(10, 2), 82u);
    EXPECT_EQ(wxl_float_str_bufsize(10, 1), 72u);
}

// Round trip at the widest precision in both bases. The output must fit the buffer from
// wxl_float_str_bufsize, and reading it back must restore the sign, the exponent and every
// mantissa word.
TEST(float_to_str, widest_precision_fits_bufsize_and_reads_back) {
    wxl_float *f = wxl_float_alloc(WXL_FLOAT_MAX_PRECISION);
    wxl_float *g = wxl_float_alloc(WXL_FLOAT_MAX_PRECISION);
    ASSERT_TRUE(wxl_float_from_str(f, "-0.1e-5000", 10));
    for (int base : {10, 16}) {
        std::string buf(
            wxl_float_str_bufsize(WXL_FLOAT_MAX_PRECISION, static_cast<std::uint32_t>(base)), '\0');
        const std::int32_t len = wxl_float_to_str(f, buf.data(), buf.size(), base);
        ASSERT_GT(len, 0);
        // Text is read back in the base it was written in, so base 16 output is parsed as
        // hexadecimal.
        ASSERT_TRUE(wxl_float_from_str(g, buf.c_str(), base));
        EXPECT_EQ(g->exponent, f->exponent);
        EXPECT_EQ(g->sign, f->sign);
        for (std::uint32_t i = 0; i < f->word_count; ++i) ASSERT_EQ(g->words[i], f->words[i]) << i;
    }
    wxl_float_free(f);
    wxl_float_free(g);
}

TEST(float_to_str, heap_exhaustion_fails_cleanly) {
    wxl_float *f = wxl_float_alloc(3000);
    ASSERT_TRUE(wxl_float_from_str(f, "2.718281828459045235360287471352662497757e-123", 10));
    char buf[1200];
    // The first lambda is the call run under failing allocations; the second checks each result,
    // which must be -1. Requiring at least one round keeps the test from passing without any fault
    // injected.
    const unsigned rounds =
        wxl::test::sweep_alloc_faults([&] { return wxl_float_to_str(f, buf, sizeof buf, 10); },
                                      [](std::int32_t len) { EXPECT_EQ(len, -1); });
    EXPECT_GT(rounds, 0u);
    wxl_float_free(f);
}

} // namespace
