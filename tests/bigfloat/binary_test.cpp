// IEEE binary interchange: the documented patterns, rounding corners and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bigfloat/interchange_support.hpp"

using wxl::test::describe;
using wxl::test::owned_float;

namespace {

// A float of precision p holding sign * mant * 2^(exponent - p), mant of at most 64 bits.
struct small_case {
    // The value is mant * 2^(exponent - p), so a mant of top(p) gives 2^(exponent - 1). For
    // example, p 8, exponent -23 and mant 128 give 128 * 2^-31 = 2^-24.
    std::uint32_t p;
    int sign;
    std::int64_t exponent;
    std::uint64_t mant;
};

// Stores the case as a single mantissa word, so this only serves precisions up to 64. f must
// already have been created with precision c.p.
void load(owned_float &f, const small_case &c) {
    f.set(c.sign, c.exponent, {c.mant});
}

// Returns the leading bit of a normalised p-bit mantissa: top(8) is 0x80 and top(53) is 2^52. p
// must lie in 1..64, because a shift by 64 or more is undefined.
constexpr std::uint64_t top(std::uint32_t p) {
    return std::uint64_t{1} << (p - 1);
}

struct bin16_case {
    small_case value;
    std::uint16_t pattern;
};
// Binary16 keeps 11 significant bits, so 65504 is 0xFFE0 at exponent 16. 65520 lies exactly
// halfway to 65536, and 65504's last kept bit is odd, so the tie goes up and overflows to
// infinity.
constexpr bin16_case bin16_cases[] = {
    {{16, 1, 16, 0xFFE0},                      0x7BFF}, // 65504, the largest finite
    {{16, 1, 16, 0xFFF0},                      0x7C00}, // 65520, halfway to 2^16: infinity
    {{16, -1, 16, 0xFFEF},                     0xFBFF}, // just below halfway stays finite
    {{8, 1, -23, top(8)},                      0x0001}, // 2^-24, the smallest subnormal
    {{8, 1, -24, top(8)},                      0x0000}, // 2^-25: tie to even gives 0
    {{8, -1, -24, top(8)},                     0x8000}, // -2^-25: -0
    {{8, 1, -23, 0xC0},                        0x0002}, // 3 * 2^-25: tie to even gives 2 * 2^-24
    {{8, 1, -22, 0xA0},                        0x0002}, // 5 * 2^-25: tie to even gives 2 * 2^-24
    {{8, 1, -22, 0xE0},                        0x0004}, // 7 * 2^-25: tie to even gives 4 * 2^-24
    {{12, 1, -14, 0xFFF},                      0x0400}, // rounds up into the smallest normal
    {{11, 1, 1, top(11)},                      0x3C00}, // 1
    {{53, 1, 1, (top(53) | 1)},                0x3C00}, // 1 + 2^-52 rounds to 1
    {{12, 1, 1, top(12) | 1},                  0x3C00}, // 1 + 2^-11, a tie: stays even
    {{12, 1, 1, top(12) | 3},                  0x3C02}, // 1 + 3 * 2^-11, a tie: goes to even
    {{1, 1, 100, 1},                           0x7C00}, // far beyond the range
    {{1, -1, -100, 1},                         0x8000}, // far below the range
    {{1, 1, INT64_C(4000000000000000000), 1},  0x7C00}, // exponents near the int64 limits
    {{1, 1, -INT64_C(4000000000000000000), 1}, 0x0000},
};

TEST(bin16, encodes_documented_patterns) {
    for (const auto &c : bin16_cases) {
        owned_float f(c.value.p);
        load(f, c.value);
        SCOPED_TRACE(describe(f.get()));
        // Starts at a non-zero pattern, so an encoder that never writes cannot pass the cases that
        // expect 0x0000.
        std::uint16_t got = 0xAAAA;
        wxl_float_to_bin16(f.get(), &got);
        EXPECT_EQ(got, c.pattern);
    }
}

TEST(bin16, decodes_documented_values) {
    owned_float f(24);
    ASSERT_TRUE(wxl_float_from_bin16(f.get(), 0x3C00));
    // The record holds 1 as 0.1b * 2^1: exponent 1 and only the top mantissa bit set.
    EXPECT_EQ(f->exponent, 1);
    EXPECT_EQ(f->words[0], top(24));
    // Binary16's subnormal 2^-24 comes back normalised: the top bit is set and the exponent is
    // lowered to -23, rather than being kept as a subnormal field.
    ASSERT_TRUE(wxl_float_from_bin16(f.get(), 0x0001)); // 2^-24
    EXPECT_EQ(f->exponent, -23);
    EXPECT_EQ(f->sign, 1);
    EXPECT_EQ(f->words[0], top(24));
    // Both signs and a payload other than the quiet bit all decode to a NaN with sign 1, so the
    // sign and payload of a NaN are not kept.
    for (std::uint16_t nan :
         {std::uint16_t{0x7E00}, std::uint16_t{0xFE00}, std::uint16_t{0x7C01}}) {
        ASSERT_TRUE(wxl_float_from_bin16(f.get(), nan));
        EXPECT_TRUE(wxl_float_is_nan(f.get()));
        EXPECT_EQ(f->sign, 1);
    }
    ASSERT_TRUE(wxl_float_from_bin16(f.get(), 0xFC00));
    EXPECT_TRUE(wxl_float_is_inf(f.get()));
    EXPECT_EQ(f->sign, -1);
    ASSERT_TRUE(wxl_float_from_bin16(f.get(), 0x8000));
    EXPECT_TRUE(wxl_float_is_zero(f.get()));
    EXPECT_EQ(f->sign, -1);
    EXPECT_EQ(f->words[0], 0u);
}

TEST(bin64, rounds_ties_to_even) {
    // Binary64 keeps 53 of 64 bits, so the low 11 bits are dropped. 0x400 is exactly half of 0x800
    // and the kept last bit is 0, so it stays. 0x408 is above half and rounds up. 0xC00 has an odd
    // kept bit, so the tie goes up to 2.
    struct {
        small_case value;
        std::uint64_t pattern;
    } const cases[] = {
        {{53, 1, 1, top(53) | 1},                0x3FF0000000000001}, // 1 + 2^-52
        {{64, 1, 1, top(64) | 0x400},            0x3FF0000000000000}, // 1 + 2^-53
        {{64, 1, 1, top(64) | 0x408},            0x3FF0000000000001}, // 1 + 2^-53 + 2^-60
        {{64, 1, 1, top(64) | 0xC00},            0x3FF0000000000002}, // 1 + 3 * 2^-53
        {{64, -1, 1025, ~std::uint64_t{0}},      0xFFF0000000000000}, // rounds to -infinity
        {{64, 1, 1024, ~std::uint64_t{0} << 11}, 0x7FEFFFFFFFFFFFFF}, // the largest finite
        {{53, 1, -1073, top(53)},                0x0000000000000001}, // 2^-1074
        {{53, 1, -1074, top(53) | 1},            0x0000000000000001}, // just above 2^-1075
        {{53, 1, -1074, top(53)},                0x0000000000000000}, // 2^-1075: tie to 0
    };
    for (const auto &c : cases) {
        owned_float f(c.value.p);
        load(f, c.value);
        SCOPED_TRACE(describe(f.get()));
        // Starts at 1, so the cases whose expected pattern is 0 prove that a write happened.
        std::uint64_t got = 1;
        wxl_float_to_bin64(f.get(), &got);
        EXPECT_EQ(got, c.pattern);
    }
}

TEST(from_double, normalises_subnormals_and_rounds) {
    owned_float f(53);
    ASSERT_TRUE(wxl_float_from_double(f.get(), 5e-324));
    EXPECT_EQ(f->exponent, -1073);
    EXPECT_EQ(f->words[0], top(53));
    // With precision 100 the leading bit is bit 99, which sits at bit 35 of words[1]. The words
    // hold the mantissa least significant word first.
    owned_float g(100);
    ASSERT_TRUE(wxl_float_from_double(g.get(), 5e-324));
    EXPECT_EQ(g->exponent, -1073);
    EXPECT_EQ(g->words[0], 0u);
    EXPECT_EQ(g->words[1], std::uint64_t{1} << 35);

    // With one bit of precision the kept bit is always 1, so every tie rounds up: 1.5 goes to 2,
    // -0.75 to -1 and 0.375 to 0.5. 2.5 and 3.5 are not ties and go to the nearer power of two, 2
    // and 4.
    owned_float one(1);
    struct {
        double x;
        std::int64_t exponent;
    } const cases[] = {
        {1.5,   2},
        {2.5,   2},
        {3.5,   3},
        {-0.75, 1},
        {0.375, 0}
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        ASSERT_TRUE(wxl_float_from_double(one.get(), c.x));
        EXPECT_EQ(one->exponent, c.exponent);
        EXPECT_EQ(one->words[0], 1u);
        EXPECT_EQ(one->sign, c.x < 0 ? -1 : 1);
    }
}

TEST(from_double, keeps_special_values) {
    owned_float f(53);
    f->words[0] = 12345;
    ASSERT_TRUE(wxl_float_from_double(f.get(), -INFINITY));
    EXPECT_TRUE(wxl_float_is_inf(f.get()));
    EXPECT_EQ(f->sign, -1);
    // Setting infinity changes only the exponent and sign, and the mantissa words keep their old
    // contents.
    EXPECT_EQ(f->words[0], 12345u); // untouched
    ASSERT_TRUE(wxl_float_from_double(f.get(), -NAN));
    EXPECT_TRUE(wxl_float_is_nan(f.get()));
    EXPECT_EQ(f->sign, 1);
    ASSERT_TRUE(wxl_float_from_double(f.get(), -0.0));
    EXPECT_TRUE(wxl_float_is_zero(f.get()));
    EXPECT_EQ(f->sign, -1);
    EXPECT_EQ(f->words[0], 0u);
    // A 53-bit record holds any binary32 value exactly, so converting back to double must give the
    // float's own value.
    ASSERT_TRUE(wxl_float_from_float(f.get(), 0.1f));
    double back = 0;
    ASSERT_TRUE(wxl_float_to_double(f.get(), &back));
    EXPECT_EQ(back, static_cast<double>(0.1f));
}

TEST(bin128, encodes_one_and_specials) {
    owned_float f(113);
    // words[1] bit 48 is overall bit 112, the top of a 113-bit mantissa, so this is 1.
    f.set(1, 1, {0, top(49)});
    std::uint32_t w4[4] = {9, 9, 9, 9};
    wxl_float_to_bin128(f.get(), w4);
    // The output words run least significant first, so the sign and exponent field land in w4[3],
    // and 1 has biased exponent 0x3FFF.
    const std::uint32_t one128[4] = {0, 0, 0, 0x3FFF0000};
    EXPECT_EQ(0, std::memcmp(w4, one128, sizeof w4));
    std::uint32_t w8[8];
    wxl_float_to_bin256(f.get(), w8);
    // Binary256 has a 19-bit exponent with bias 0x3FFFF, which fills the top word down to bit 12
    // for the value 1.
    const std::uint32_t one256[8] = {0, 0, 0, 0, 0, 0, 0, 0x3FFFF000};
    EXPECT_EQ(0, std::memcmp(w8, one256, sizeof w8));

    // The same NaN record encodes, in every width, as a positive quiet NaN with only the top
    // trailing bit set.
    wxl_float_set_nan(f.get());
    std::uint16_t h;
    std::uint32_t s;
    std::uint64_t d;
    wxl_float_to_bin16(f.get(), &h);
    wxl_float_to_bin32(f.get(), &s);
    wxl_float_to_bin64(f.get(), &d);
    EXPECT_EQ(h, 0x7E00);
    EXPECT_EQ(s, 0x7FC00000u);
    EXPECT_EQ(d, 0x7FF8000000000000u);
    wxl_float_set_inf(f.get(), true);
    wxl_float_to_bin256(f.get(), w8);
    EXPECT_EQ(w8[7], 0xFFFFF000u);
    wxl_float_set_zero(f.get(), true);
    wxl_float_to_bin128(f.get(), w4);
    // Negative zero keeps its sign bit and nothing else in any of the four words.
    EXPECT_EQ(w4[3], 0x80000000u);
    EXPECT_EQ(w4[0] | w4[1] | w4[2], 0u);
}

TEST(bin256, round_trips_through_the_decoder) {
    owned_float f(237), g(237);
    // Precision 237 equals binary256's significand, so decoding and re-encoding must reproduce
    // every pattern bit for bit, subnormals included.
    const std::uint32_t patterns[][8] = {
        {0,          0,          0,          0,          0,          0,          0,          0x3FFFF000}, // 1
        {1,          0,          0,          0,          0,          0,          0,          0         }, // smallest subnormal
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
         0xFFFFEFFF                                                                                    }, // -largest finite
        {0x12345678, 0x9ABCDEF0, 0,          0,          0,          0,          0x0000FFFF, 0x00000FFF}, // subnormal
    };
    for (const auto &p : patterns) {
        SCOPED_TRACE(wxl::test::hex_words(p, 8));
        ASSERT_TRUE(wxl_float_from_bin256(f.get(), p));
        std::uint32_t back[8];
        wxl_float_to_bin256(f.get(), back);
        EXPECT_EQ(0, std::memcmp(back, p, sizeof back));
    }
}

TEST(to_float, rounds_twice_unlike_bin32) {
    // 1 + 2^-24 + 2^-54: binary64 drops the 2^-54 (1 + 2^-24 exactly), which then ties to 1
    // in binary32; a single rounding to binary32 goes up.
    owned_float f(64);
    // Bit 39 stands for 2^-24 (63 - 39) and bit 9 for 2^-54 (63 - 9) below the leading 1.
    f.set(1, 1, {top(64) | std::uint64_t{1} << 39 | std::uint64_t{1} << 9});
    float x = 0;
    ASSERT_TRUE(wxl_float_to_float(f.get(), &x));
    EXPECT_EQ(x, 1.0f);
    std::uint32_t bits = 0;
    wxl_float_to_bin32(f.get(), &bits);
    EXPECT_EQ(bits, 0x3F800001u);
}

TEST(ieee_bin, refuses_bad_arguments) {
    owned_float f(53);
    ASSERT_TRUE(wxl_float_from_double(f.get(), 1.0));
    std::uint32_t out[4] = {7, 7, 7, 7};
    // On a layout it refuses, the encoder still clears all the output words it was given.
    wxl_float_to_ieee_bin(f.get(), 32, 10, 15, out, 4); // exponent too wide
    EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0u);
    out[0] = 7;
    // A sign bit, 8 exponent bits and 24 trailing bits make 33 bits, which do not fit in one
    // 32-bit word.
    wxl_float_to_ieee_bin(f.get(), 8, 24, 127, out, 1); // 33 bits in one word
    EXPECT_EQ(out[0], 0u);
    out[0] = 7;
    wxl_float_to_ieee_bin(nullptr, 8, 23, 127, out, 1);
    EXPECT_EQ(out[0], 0u);
    // With a null output or zero words there is nothing to clear, and the call must simply return.
    wxl_float_to_ieee_bin(f.get(), 8, 23, 127, nullptr, 1); // does nothing
    wxl_float_to_ieee_bin(f.get(), 8, 23, 127, out, 0);     // does nothing
    wxl_float_to_bin16(f.get(), nullptr);
    wxl_float_to_bin128(f.get(), nullptr);
    std::uint32_t s = 7;
    wxl_float_to_bin32(nullptr, &s);
    EXPECT_EQ(s, 0u);

    const std::uint32_t one32 = 0x3F800000;
    // f is set to infinity first, so the check after the refusals shows that none of the failing
    // decodes wrote into it.
    wxl_float_set_inf(f.get(), false);
    EXPECT_FALSE(wxl_float_from_ieee_bin(f.get(), 32, 10, 15, &one32, 1));
    EXPECT_FALSE(wxl_float_from_ieee_bin(f.get(), 8, 24, 127, &one32, 1));
    EXPECT_FALSE(wxl_float_from_ieee_bin(f.get(), 8, 23, 127, nullptr, 1));
    EXPECT_FALSE(wxl_float_from_ieee_bin(nullptr, 8, 23, 127, &one32, 1));
    EXPECT_FALSE(wxl_float_from_bin128(f.get(), nullptr));
    EXPECT_TRUE(wxl_float_is_inf(f.get())); // untouched by every refusal
    // A layout with binary32's parameters decodes 0x3F800000 as 1, giving exponent 1.
    EXPECT_TRUE(wxl_float_from_ieee_bin(f.get(), 8, 23, 127, &one32, 1));
    EXPECT_EQ(f->exponent, 1);

    // These are preset to 3, so the refusals must leave their outputs unchanged.
    double d = 3;
    float x  = 3;
    EXPECT_FALSE(wxl_float_to_double(nullptr, &d));
    EXPECT_FALSE(wxl_float_to_double(f.get(), nullptr));
    EXPECT_FALSE(wxl_float_to_float(nullptr, &x));
    EXPECT_EQ(d, 3);
    EXPECT_EQ(x, 3);
    EXPECT_FALSE(wxl_float_from_double(nullptr, 1.0));
}

TEST(ieee_bin, refuses_records_without_room) {
    std::uint64_t buf[2] = {top(64), 0};
    wxl_float bad{};
    // The record claims 65 bits of precision but its buffer has room for only one 64-bit word.
    wxl_float_init_buf(&bad, 65, buf, 1); // 65 bits in one word
    bad.exponent          = 1;
    bad.words[0]          = top(64);
    std::uint64_t pattern = 5;
    // A finite value in such a record encodes as 0 rather than reading past its buffer.
    wxl_float_to_bin64(&bad, &pattern);
    EXPECT_EQ(pattern, 0u);
    double d = 2;
    EXPECT_FALSE(wxl_float_to_double(&bad, &d));
    EXPECT_EQ(d, 2);
    // Decoding into the record is refused, and its exponent stays as it was.
    EXPECT_FALSE(wxl_float_from_bin64(&bad, 0x3FF0000000000000));
    EXPECT_EQ(bad.exponent, 1);
    wxl_float none{};
    wxl_float_init_buf(&none, 0, buf, 2); // precision 0
    EXPECT_FALSE(wxl_float_from_double(&none, 1.0));
    // A special value needs no mantissa and still encodes.
    bad.exponent = WXL_FLOAT_EXP_INF;
    wxl_float_to_bin64(&bad, &pattern);
    EXPECT_EQ(pattern, 0x7FF0000000000000u);
}

TEST(ieee_bin, handles_layouts_of_other_widths) {
    // An 8-bit layout (w 4, m 3, bias 7) and a 40-bit one spanning two words.
    owned_float f(53);
    // For the 8-bit layout, 1.0 has biased exponent 7, giving 0 0111 000 = 0x38. 240 = 1.111b *
    // 2^7 gives 0 1110 111 = 0x77. In the 40-bit layout, 0x7F << 31 spills into the second word as
    // 0x3F.
    struct {
        double x;
        std::uint32_t w, m;
        std::int32_t bias;
        std::uint32_t lo, hi;
    } const cases[] = {
        {1.0,    4, 3,  7,   0x38,       0   },
        {-1.75,  4, 3,  7,   0xBE,       0   },
        {240.0,  4, 3,  7,   0x77,       0   }, // the largest finite
        {248.0,  4, 3,  7,   0x78,       0   }, // halfway to 256: infinity
        {0x1p-9, 4, 3,  7,   0x01,       0   }, // the smallest subnormal
        {1.0,    8, 31, 127, 0x80000000, 0x3F}, // 1 in a 40-bit layout
        {NAN,    4, 3,  7,   0x7C,       0   },
        {NAN,    8, 0,  127, 0xFF,       0   }, // no trailing bits: NaN looks like infinity
        {1.0,    0, 5,  0,   0x00,       0   }, // no exponent bits: everything overflows
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " w " << c.w << " m " << c.m);
        ASSERT_TRUE(wxl_float_from_double(f.get(), c.x));
        // Both words start non-zero, so any word the encoder leaves unwritten shows up as a
        // mismatch.
        std::uint32_t out[2] = {0xdead, 0xbeef};
        wxl_float_to_ieee_bin(f.get(), c.w, c.m, c.bias, out, 2);
        EXPECT_EQ(out[0], c.lo);
        EXPECT_EQ(out[1], c.hi);
        // A NaN, a layout with no exponent bits and the overflow to infinity cannot come back as
        // the same double, so only the other cases are decoded again.
        if (std::isnan(c.x) || c.w == 0 || c.x == 248.0) continue;
        owned_float g(53);
        ASSERT_TRUE(wxl_float_from_ieee_bin(g.get(), c.w, c.m, c.bias, out, 2));
        double back = 0;
        ASSERT_TRUE(wxl_float_to_double(g.get(), &back));
        EXPECT_EQ(back, c.x);
    }
}

TEST(from_bin, rounds_to_narrow_precisions) {
    // 0x3FF8000000000000 is 1.5; 0x3FFC000000000000 is 1.75; 0x4004000000000000 is 2.5.
    struct {
        std::uint64_t pattern;
        std::uint32_t p;
        std::int64_t exponent;
        std::uint64_t mant;
    } const cases[] = {
        {0x3FF8000000000000, 1,  2,     1          }, // 1.5 ties to 2
        {0x4004000000000000, 1,  2,     1          }, // 2.5 ties to 2
        {0x3FFC000000000000, 2,  2,     2          }, // 1.75 at 2 bits: 1.1|1 rounds up to 10.0
        {0x3FF0000000000001, 52, 1,     top(52)    }, // 1 + 2^-52 ties to 1
        {0x3FF0000000000003, 52, 1,     top(52) | 2}, // 1 + 3 * 2^-52 ties up to even
        {0x000FFFFFFFFFFFFF, 51, -1021, top(51)    }, // the largest subnormal rounds up
    };
    // 1.75 at 2 bits is 1.1|1: above half, so it rounds to 10b at exponent 2, which is 2. The
    // largest subnormal, 2^-1022 - 2^-1074, rounds at 51 bits up to 2^-1022.
    for (const auto &c : cases) {
        owned_float f(c.p);
        SCOPED_TRACE(testing::Message() << std::hex << c.pattern << std::dec << " p " << c.p);
        ASSERT_TRUE(wxl_float_from_bin64(f.get(), c.pattern));
        EXPECT_EQ(f->exponent, c.exponent);
        EXPECT_EQ(f->words[0], c.mant);
    }
}

} // namespace
