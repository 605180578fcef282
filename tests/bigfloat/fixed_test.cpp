// Fixed-point interchange: the documented conversions, saturation and range answers.
#include <gtest/gtest.h>

#include <cmath>

#include "bigfloat/interchange_support.hpp"

using wxl::test::describe;
using wxl::test::owned_float;

namespace {

// One input double, its fraction bits, the expected 16-bit count after rounding and saturation,
// and the range answer.
struct fix16_case {
    double x;
    std::uint32_t frac_bits;
    std::int16_t n;
    bool in_range;
};
// For example, 0x1p-990 with F 1000 scales to 2^10 = 1024. Infinities and NaN give count 0 and are
// reported in range.
constexpr fix16_case fix16_cases[] = {
    {1.5,            8,    384,    true },
    {-1.5,           8,    -384,   true },
    {127.99609375,   8,    32767,  true },
    {127.998046875,  8,    32767,  false}, // halfway to 2^15: the tie goes to 32768
    {128.0,          8,    32767,  false}, // saturated
    {-128.0,         8,    -32768, true },
    {-128.001953125, 8,    -32768, true }, // halfway below -2^15: the tie goes to -32768
    {-129.0,         8,    -32768, false},
    {0x1p-9,         8,    0,      true }, // a tie: to even 0
    {0x3p-9,         8,    2,      true }, // a tie: to even 2
    {0x5p-9,         8,    2,      true },
    {-0x1.8p-9,      8,    -1,     true }, // 0.75 units rounds to 1
    {0x1p-10,        8,    0,      true },
    {-0.0,           8,    0,      true },
    {INFINITY,       8,    0,      true },
    {-INFINITY,      8,    0,      true },
    {NAN,            8,    0,      true },
    {1024.0,         0,    1024,   true },
    {0x1p-990,       1000, 1024,   true }, // more fraction bits than width
    {32767.5,        0,    32767,  false}, // rounds to 32768
    {-32768.5,       0,    -32768, true }, // rounds to -32768
    {1e300,          3,    32767,  false},
};

// A 53-bit float holds every double exactly, so only the fixed-point rounding is under test. Both
// the count and the range answer are checked per case.
TEST(to_fix16, rounds_and_saturates) {
    owned_float f(53);
    for (const auto &c : fix16_cases) {
        SCOPED_TRACE(testing::Message() << c.x << " F " << c.frac_bits);
        ASSERT_TRUE(wxl_float_from_double(f.get(), c.x));
        EXPECT_EQ(wxl_float_to_fix16(f.get(), c.frac_bits), c.n);
        EXPECT_EQ(wxl_float_fix_in_range(f.get(), 16, c.frac_bits), c.in_range);
    }
}

TEST(to_fix, saturates_every_width_for_huge_values) {
    owned_float f(64); // about 10^10000: more than 32768 bits before the point
    // Exponent 33220 makes the scaled value at least 2^33219, longer than 32768 bits, so even
    // width 32768 is out of range.
    f.set(1, 33220, {0xDDB3E2D7A8C2E5A1});
    EXPECT_EQ(wxl_float_to_fix16(f.get(), 0), INT16_MAX);
    EXPECT_EQ(wxl_float_to_fix32(f.get(), 0), INT32_MAX);
    EXPECT_EQ(wxl_float_to_fix64(f.get(), 0), INT64_MAX);
    std::uint32_t w8[8];
    wxl_float_to_fix256(f.get(), 0, w8);
    // The 256-bit maximum is seven all-ones low words and 0x7FFFFFFF on top.
    for (int j = 0; j < 7; ++j) EXPECT_EQ(w8[j], 0xFFFFFFFFu);
    EXPECT_EQ(w8[7], 0x7FFFFFFFu);
    for (std::int32_t width : {1, 64, 256, 32768})
        EXPECT_FALSE(wxl_float_fix_in_range(f.get(), width, 0)) << width;
    // Flipping the sign in place turns saturation into the minimum: zero low words and a top word
    // of 0x80000000.
    f->sign = -1;
    wxl_float_to_fix256(f.get(), 0, w8);
    for (int j = 0; j < 7; ++j) EXPECT_EQ(w8[j], 0u);
    EXPECT_EQ(w8[7], 0x80000000u);
    EXPECT_EQ(wxl_float_to_fix64(f.get(), 0), INT64_MIN);
}

// 2^63 is one past INT64_MAX but exactly INT64_MIN in magnitude. At width 63 the negative bound is
// 2^62, so -2^63 is out.
TEST(fix_in_range, takes_the_negative_bound) {
    owned_float f(64);
    ASSERT_TRUE(wxl_float_from_double(f.get(), 0x1p63));
    EXPECT_FALSE(wxl_float_fix_in_range(f.get(), 64, 0));
    EXPECT_EQ(wxl_float_to_fix64(f.get(), 0), INT64_MAX);
    ASSERT_TRUE(wxl_float_from_double(f.get(), -0x1p63));
    EXPECT_TRUE(wxl_float_fix_in_range(f.get(), 64, 0));
    EXPECT_EQ(wxl_float_to_fix64(f.get(), 0), INT64_MIN);
    EXPECT_FALSE(wxl_float_fix_in_range(f.get(), 63, 0));
    EXPECT_TRUE(wxl_float_fix_in_range(nullptr, 8, 0));
}

// Width 0 and negative widths hold only values that round to 0. Width 1 holds just -1 and 0.
TEST(fix_in_range, handles_narrow_and_empty_widths) {
    struct {
        double x;
        std::int32_t width;
        bool in_range;
    } const cases[] = {
        {0.5,   1,         true }, // rounds to 0
        {0.75,  1,         false}, // rounds to 1, above the largest 1-bit value 0
        {-1.0,  1,         true }, // -1 is the 1-bit minimum
        {-1.5,  1,         false}, // a tie: rounds to -2
        {-1.25, 1,         true },
        {0.25,  0,         true }, // rounds to 0, which every width holds
        {0.75,  0,         false},
        {-0.75, -5,        false},
        {1.0,   INT32_MIN, false},
    };
    owned_float f(53);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " W " << c.width);
        ASSERT_TRUE(wxl_float_from_double(f.get(), c.x));
        EXPECT_EQ(wxl_float_fix_in_range(f.get(), c.width, 0), c.in_range);
    }
}

TEST(to_fix, writes_wide_twos_complement) {
    owned_float f(100);
    ASSERT_TRUE(wxl_float_from_double(f.get(), -1.0));
    // The nonzero start values show that every one of the four words is overwritten.
    std::uint32_t w4[4] = {1, 2, 3, 4};
    wxl_float_to_fix128(f.get(), 0, w4);
    for (auto w : w4) EXPECT_EQ(w, 0xFFFFFFFFu);
    // With F 96, -1 scales to -2^96: three zero words below an all-ones top word.
    wxl_float_to_fix128(f.get(), 96, w4); // -2^96
    EXPECT_EQ(w4[0] | w4[1] | w4[2], 0u);
    EXPECT_EQ(w4[3], 0xFFFFFFFFu);
    ASSERT_TRUE(wxl_float_from_double(f.get(), 0x1p126));
    wxl_float_to_fix128(f.get(), 0, w4);
    EXPECT_EQ(w4[3], 0x40000000u);
    wxl_float_to_fix128(f.get(), 1, w4); // 2^127: saturated
    EXPECT_EQ(w4[3], 0x7FFFFFFFu);
    EXPECT_EQ(w4[0], 0xFFFFFFFFu);

    // A null output array is left untouched. A null float writes a zero count, as the next check
    // shows.
    wxl_float_to_fix128(f.get(), 0, nullptr); // nothing happens
    wxl_float_to_fix128(nullptr, 0, w4);
    EXPECT_EQ(w4[0] | w4[1] | w4[2] | w4[3], 0u);
    EXPECT_EQ(wxl_float_to_fix32(nullptr, 4), 0);
}

TEST(from_fix, converts_documented_values) {
    owned_float f(24);
    // -32768 at F 8 is -128 = -0.1b * 2^8. At precision 24 the leading mantissa bit is bit 23 of
    // word 0.
    ASSERT_TRUE(wxl_float_from_fix16(f.get(), -32768, 8));
    EXPECT_EQ(f->sign, -1);
    EXPECT_EQ(f->exponent, 8); // -128 = -0.1b * 2^8
    EXPECT_EQ(f->words[0], std::uint64_t{1} << 23);
    ASSERT_TRUE(wxl_float_from_fix16(f.get(), 1, 20));
    EXPECT_EQ(f->exponent, -19); // 2^-20
    EXPECT_EQ(f->sign, 1);
    // The stray word shows that converting zero clears the mantissa rather than just marking the
    // record.
    f->words[0] = 77;
    ASSERT_TRUE(wxl_float_from_fix16(f.get(), 0, 3));
    EXPECT_TRUE(wxl_float_is_zero(f.get()));
    EXPECT_EQ(f->sign, 1);
    EXPECT_EQ(f->words[0], 0u);

    ASSERT_TRUE(wxl_float_from_fix64(f.get(), INT64_MIN, 0));
    EXPECT_EQ(f->exponent, 64);
    EXPECT_EQ(f->words[0], std::uint64_t{1} << 23);
    // 2^24 + 3 needs 25 bits. Dropping one leaves 2^23 + 1 with remainder exactly half, and the
    // odd quotient rounds to 2^23 + 2, exponent 25.
    ASSERT_TRUE(wxl_float_from_fix32(f.get(), 0x1000003, 0)); // 2^24 + 3 ties up to 2^24 + 4
    EXPECT_EQ(f->exponent, 25);
    EXPECT_EQ(f->words[0], (std::uint64_t{1} << 23) + 2);
    ASSERT_TRUE(wxl_float_from_fix32(f.get(), 0x1FFFFFF, 0)); // 2^25 - 1 carries to 2^25
    EXPECT_EQ(f->exponent, 26);
    EXPECT_EQ(f->words[0], std::uint64_t{1} << 23);

    const std::uint32_t min256[8] = {0, 0, 0, 0, 0, 0, 0, 0x80000000};
    owned_float g(300);
    // At precision 300 the leading bit sits at bit 299, which is bit 43 of word 4. -2^255 gets
    // exponent 256.
    ASSERT_TRUE(wxl_float_from_fix256(g.get(), min256, 0));
    EXPECT_EQ(g->sign, -1);
    EXPECT_EQ(g->exponent, 256);
    EXPECT_EQ(g->words[4], std::uint64_t{1} << 43);
    const std::uint32_t minus_three[4] = {0xFFFFFFFD, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    // The words are -3 in two's complement. At F 2 this is -3/4 = -0.11b * 2^0, setting bits 43
    // and 42 of word 4.
    ASSERT_TRUE(wxl_float_from_fix128(g.get(), minus_three, 2)); // -3/4
    EXPECT_EQ(g->sign, -1);
    EXPECT_EQ(g->exponent, 0);
    EXPECT_EQ(g->words[4], std::uint64_t{3} << 42);
}

TEST(from_fix, refuses_null_and_unusable_records) {
    owned_float f(24);
    wxl_float_set_inf(f.get(), false);
    EXPECT_FALSE(wxl_float_from_fix128(f.get(), nullptr, 0));
    EXPECT_FALSE(wxl_float_from_fix16(nullptr, 1, 0));
    std::uint64_t word = 0;
    wxl_float bad{};
    // A 100-bit precision given a single 64-bit word. The conversion must fail and leave the
    // record zero, and the failed call above leaves the infinity unchanged.
    wxl_float_init_buf(&bad, 100, &word, 1);
    EXPECT_FALSE(wxl_float_from_fix32(&bad, 5, 0));
    EXPECT_TRUE(wxl_float_is_zero(&bad));
    EXPECT_TRUE(wxl_float_is_inf(f.get()));
    bad.exponent = 500; // regular, but without room for its mantissa: cannot be judged
    EXPECT_TRUE(wxl_float_fix_in_range(&bad, 8, 0));
    EXPECT_EQ(wxl_float_to_fix16(&bad, 0), 0);
}

// 256 bits hold any 64-bit count exactly, so each F, including 300, must round-trip. The cast to
// 32 bits keeps n's low 32 bits.
TEST(fixed_point, round_trips_every_width) {
    owned_float f(256);
    for (std::int64_t n :
         {INT64_MIN, INT64_C(-1), INT64_C(0), INT64_C(1), INT64_C(12345), INT64_MAX}) {
        SCOPED_TRACE(n);
        for (std::uint32_t frac_bits : {0u, 7u, 64u, 300u}) {
            ASSERT_TRUE(wxl_float_from_fix64(f.get(), n, frac_bits));
            EXPECT_EQ(wxl_float_to_fix64(f.get(), frac_bits), n) << describe(f.get());
            EXPECT_TRUE(wxl_float_fix_in_range(f.get(), 64, frac_bits));
            const auto n32 = static_cast<std::int32_t>(n);
            ASSERT_TRUE(wxl_float_from_fix32(f.get(), n32, frac_bits));
            EXPECT_EQ(wxl_float_to_fix32(f.get(), frac_bits), n32);
        }
    }
}

} // namespace
