// Range test of fixed-point number texts: documented answers, the double rounding it
// defines, the texts it refuses to judge, and its use of the heap.
#include <gtest/gtest.h>

#include <string>

#include "bigfloat/interchange.hpp"
#include "support/alloc_fault.hpp"

namespace {

struct fits_case {
    const char *text;
    std::int32_t base, width;
    std::uint32_t frac_bits;
    bool fits;
};
constexpr fits_case fits_cases[] = {
    {"127.998",                                     10, 16,  8,   true }, // 32767.488 rounds to 32767
    {"127.999",                                     10, 16,  8,   false},
    {"-128.001",                                    10, 16,  8,   true },
    {"-128.002",                                    10, 16,  8,   false},
    {"127.998046875",                               10, 16,  8,   false}, // 32767.5: the tie goes to 32768
    {"-128.001953125",                              10, 16,  8,   true }, // -32768.5: the tie goes to -32768
    {"127.99804687499999",                          10, 16,  8,   true },
 // 2^-30 below the tie, so close that the float of 16 + 8 + 64 bits read first already
  // holds the tie itself: out of range.
    {"127.998046874999999999999999999999",          10, 16,  8,   false},
    {"127.99804687499999999999999",                 10, 16,  8,   true },
    {"  +1.27998e2xyz",                             10, 16,  8,   true },
    {"12799.8e-2",                                  10, 16,  8,   true },
    {"0.0000000000000000000000000000000001",        10, 1,   0,   true },
    {"9223372036854775807",                         10, 64,  0,   true },
    {"9223372036854775807.5",                       10, 64,  0,   false},
    {"-9223372036854775808.5",                      10, 64,  0,   true },
    {"-9223372036854775808.5000000000001",          10, 64,  0,   false},
 // 1e-20 above the tie, nearer to it than half an ulp of the 128-bit float read first:
  // read as the tie, which rounds to -2^63.
    {"-9223372036854775808.50000000000000000001",   10, 64,  0,   true },
    {"1e30",                                        10, 128, 0,   true },
    {"1.70141183460469231731687303715884105728e38", 10, 128, 0,   false}, // 2^127
    {"170141183460469231731687303715884105727.5",   10, 128, 0,   false},
    {"170141183460469231731687303715884105727.4",   10, 128, 0,   true },
    {"0.5",                                         10, 1,   0,   true }, // rounds to 0
    {"0.75",                                        10, 1,   0,   false}, // rounds to 1
    {"-1.4",                                        10, 1,   0,   true },
    {"-1.5",                                        10, 1,   0,   false},
    {"0x7f.ff",                                     16, 16,  8,   true },
    {"0x80",                                        16, 16,  8,   false},
    {"-0x80",                                       16, 16,  8,   true },
    {"inf",                                         10, 16,  8,   true }, // special values and non-numbers cannot be judged
    {"-Infinity",                                   10, 16,  8,   true },
    {"nan",                                         10, 16,  8,   true },
    {"abc",                                         10, 16,  8,   true },
    {"1e",                                          10, 16,  8,   true },
    {"",                                            10, 16,  8,   true },
    {"1e5",                                         7,  16,  8,   true }, // unsupported base
    {"1e5",                                         10, -64, 0,   true }, // W + F = -64
    {"1e5",                                         10, -60, 0,   false},
    {"0.2",                                         10, 0,   1,   true }, // 0.4 rounds to 0, which every width holds
    {"0.3",                                         10, 0,   1,   false}, // 0.6 rounds to 1
    {"1e9865",                                      10, 64,  0,   false}, // finite, beyond every float: out of range
    {"-1e99999999999999999999",                     10, 64,  0,   false},
    {"1e-9865",                                     10, 64,  0,   true },
    {"0e99999999999999999999",                      10, 64,  0,   true },
    {"1e-40",                                       10, 8,   200, false}, // 2^200 * 1e-40 is about 1.6e20
};

TEST(str_fits_fix, answers_documented_cases) {
    for (const auto &c : fits_cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" base " << c.base << " W " << c.width
                                        << " F " << c.frac_bits);
        EXPECT_EQ(wxl_float_str_fits_fix(c.text, c.base, c.width, c.frac_bits), c.fits);
        EXPECT_EQ(wxl::bigfloat::str_fits_fix_reference(c.text, c.base, c.width, c.frac_bits),
                  c.fits);
    }
    EXPECT_TRUE(wxl_float_str_fits_fix(nullptr, 10, 16, 8));
}

TEST(str_fits_fix, decides_common_texts_without_the_heap) {
    const char *texts[] = {"123.456",
                           "-32768",
                           "0.001",
                           "1.5e3",
                           "-42.125",
                           "7e-5",
                           "127.998",
                           "9223372036854775807.49",
                           "3.14159265358979323846264338327950288"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        wxl::test::alloc_fault probe{0};
        wxl_float_str_fits_fix(text, 10, 64, 16);
        wxl_float_str_fits_fix(text, 10, 16, 8);
        EXPECT_EQ(probe.calls(), 0u);
    }
}

// Texts the shortcut leaves open, for the widths and fraction bits of fixed-point annotations:
// long digit strings, tiny and huge exponents, digits right at a rounding boundary.
TEST(str_fits_fix, decides_annotation_widths_without_the_heap) {
    const std::string texts[] = {
        "200." + std::string(2000, '1'),
        std::string(900, '9'),
        "0." + std::string(5000, '3'),
        "1e-9500",
        "-1." + std::string(9500, '0') + "1",
        "3." + std::string(20000, '9'),
        "-128.001953125" + std::string(800, '0') + "1",
    };
    for (const auto &text : texts) {
        for (const std::int32_t width : {16, 64, 256}) {
            for (const std::uint32_t frac : {0u, 8u, 15u}) {
                SCOPED_TRACE(testing::Message()
                             << text.substr(0, 20) << "... W " << width << " F " << frac);
                wxl::test::alloc_fault probe{0};
                const bool fits = wxl_float_str_fits_fix(text.c_str(), 10, width, frac);
                EXPECT_EQ(probe.calls(), 0u);
                EXPECT_EQ(fits,
                          wxl::bigfloat::str_fits_fix_reference(text.c_str(), 10, width, frac));
            }
        }
    }
}

TEST(str_fits_fix, answers_true_when_memory_runs_out) {
    if (!wxl::core::testing::fault_injection_available()) GTEST_SKIP();
    // 2000 digits for a width no annotation gives: beyond the shortcut, read through a float.
    const std::string text = "2" + std::string(100, '0') + "." + std::string(2000, '1');
    EXPECT_FALSE(wxl_float_str_fits_fix(text.c_str(), 10, 300, 0));
    unsigned faults = wxl::test::sweep_alloc_faults(
        [&] { return wxl_float_str_fits_fix(text.c_str(), 10, 300, 0); },
        [](bool fits) { EXPECT_TRUE(fits); });
    EXPECT_GT(faults, 0u);
}

} // namespace
