// Float records: creation limits, caller buffers, markers, setters and rounding copies.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/alloc_fault.hpp"
#include "wexlan.h"

namespace {

// Sets f to the regular value sign * mant * 2^(e - p) with the mantissa in its low word(s).
void set_regular(wxl_float *f, int sign, std::int64_t e, std::uint64_t mant) {
    // Every word is cleared first so that higher words left from an earlier value cannot join the
    // new mantissa.
    for (std::uint32_t i = 0; i < f->word_count; ++i) f->words[i] = 0;
    // Only the low word is set, so the caller must pass a mantissa whose leading bit sits at bit
    // precision-1 within 64 bits; wider records are filled by hand instead.
    f->words[0] = mant;
    f->sign     = sign;
    f->exponent = e;
}

} // namespace

TEST(float_alloc, precision_limits) {
    EXPECT_EQ(wxl_float_alloc(0), nullptr);
    EXPECT_EQ(wxl_float_alloc(WXL_FLOAT_MAX_PRECISION + 1), nullptr);
    struct limit_case {
        std::uint32_t precision, words;
    };
    // The word count is the precision rounded up to whole 64-bit words: 65 bits take 2 words and
    // 32768 take 512.
    constexpr limit_case cases[] = {
        {1,     1  },
        {64,    1  },
        {65,    2  },
        {53,    1  },
        {32768, 512}
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.precision);
        wxl_float *f = wxl_float_alloc(c.precision);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->precision, c.precision);
        EXPECT_EQ(f->word_count, c.words);
        EXPECT_TRUE(f->owns_words);
        // A new record is positive zero with every word cleared.
        EXPECT_TRUE(wxl_float_is_zero(f));
        EXPECT_FALSE(wxl_float_is_neg(f));
        for (std::uint32_t i = 0; i < f->word_count; ++i) EXPECT_EQ(f->words[i], 0u);
        wxl_float_free(f);
    }
    // Freeing a null pointer must be a no-op.
    wxl_float_free(nullptr);
}

TEST(float_alloc, heap_exhaustion_leaks_nothing) {
    const unsigned rounds = wxl::test::sweep_alloc_faults(
        [] {
            wxl_float *f  = wxl_float_alloc(200);
            const bool ok = f != nullptr;
            // The record is freed even when the allocation failed, which relies on the null free
            // being allowed.
            wxl_float_free(f);
            return ok;
        },
        [](bool ok) { EXPECT_FALSE(ok); });
    EXPECT_EQ(rounds, 2u);
}

TEST(float_init_buf, sets_up_caller_record) {
    std::uint64_t buf[3] = {1, 2, 3};
    wxl_float f;
    // The caller's buffer is adopted rather than copied, so owns_words is false and the buffer
    // must outlive the record.
    wxl_float_init_buf(&f, 130, buf, 3);
    EXPECT_EQ(f.precision, 130u);
    EXPECT_EQ(f.sign, 1);
    EXPECT_EQ(f.exponent, WXL_FLOAT_EXP_ZERO);
    EXPECT_EQ(f.words, buf);
    EXPECT_EQ(f.word_count, 3u);
    EXPECT_FALSE(f.owns_words);
    // The old contents of the buffer are cleared.
    EXPECT_EQ(buf[0] | buf[1] | buf[2], 0u);
    wxl_float_init_buf(nullptr, 53, buf, 1);
}

TEST(float_markers, predicates_follow_the_exponent) {
    std::uint64_t w = 0;
    wxl_float f;
    wxl_float_init_buf(&f, 53, &w, 1);
    EXPECT_TRUE(wxl_float_is_zero(&f));
    EXPECT_FALSE(wxl_float_is_regular(&f));
    wxl_float_set_inf(&f, true);
    EXPECT_TRUE(wxl_float_is_inf(&f));
    EXPECT_TRUE(wxl_float_is_neg(&f));
    EXPECT_EQ(f.exponent, WXL_FLOAT_EXP_INF);
    f.sign = -1;
    wxl_float_set_nan(&f);
    EXPECT_TRUE(wxl_float_is_nan(&f));
    EXPECT_FALSE(wxl_float_is_neg(&f)); // a NaN is always made with sign +1
    EXPECT_EQ(f.exponent, WXL_FLOAT_EXP_NAN);
    set_regular(&f, 1, 1, std::uint64_t{1} << 52);
    EXPECT_TRUE(wxl_float_is_regular(&f));
    EXPECT_FALSE(wxl_float_is_zero(&f) || wxl_float_is_inf(&f) || wxl_float_is_nan(&f));
    wxl_float_set_zero(&f, true);
    EXPECT_TRUE(wxl_float_is_zero(&f));
    EXPECT_TRUE(wxl_float_is_neg(&f));
    // Setting zero clears the mantissa word written by set_regular, while infinity and NaN keep
    // the words (see the next test).
    EXPECT_EQ(w, 0u);
    // NULL records: false answers, nothing happens
    EXPECT_FALSE(wxl_float_is_nan(nullptr) || wxl_float_is_inf(nullptr) ||
                 wxl_float_is_zero(nullptr) || wxl_float_is_neg(nullptr) ||
                 wxl_float_is_regular(nullptr));
    wxl_float_set_nan(nullptr);
    wxl_float_set_inf(nullptr, false);
    wxl_float_set_zero(nullptr, false);
}

TEST(float_markers, special_values_keep_mantissa_words) {
    std::uint64_t w = 0;
    wxl_float f;
    wxl_float_init_buf(&f, 53, &w, 1);
    set_regular(&f, 1, 1, std::uint64_t{1} << 52);
    wxl_float_set_inf(&f, false);
    // set_inf changes only sign and exponent; the mantissa word stays as it was.
    EXPECT_EQ(w, std::uint64_t{1} << 52);
    wxl_float_set_nan(&f);
    EXPECT_EQ(w, std::uint64_t{1} << 52);
}

// A copy from from_p bits to to_p bits, with the mantissa and exponent the destination must hold
// afterwards.
struct copy_case {
    std::uint32_t from_p;
    std::uint64_t mant;
    std::int64_t e;
    std::uint32_t to_p;
    std::uint64_t want_mant;
    std::int64_t want_e;
};
constexpr std::uint64_t bit(unsigned i) {
    return std::uint64_t{1} << i;
}
// In the tie-up row, going from 53 to 24 bits drops 29 bits. Bit 29 becomes kept bit 0, so the
// kept mantissa is odd, and the dropped bit 28 is exactly half a unit, so the copy rounds up to
// bit(23) | 2. In the last row, 5 = 101b keeps its top bit, and the dropped bits 01 are below
// half, so the result is 1 * 2^(0-1) = 0.5.
constexpr copy_case copy_cases[] = {
    {53, bit(52) | 1,                 1,  24, bit(23),             1 }, // 1 + 2^-52 -> 1
    {53, bit(52) | bit(29) | bit(28), 1,  24, bit(23) | 2,         1 }, // 1 + 2^-23 + 2^-24 -> tie up
    {53, bit(52) | bit(28),           1,  24, bit(23),             1 }, // 1 + 2^-24 -> tie down to even
    {53, bit(52) | bit(28) | 1,       1,  24, bit(23) | 1,         1 }, // just above the tie
    {53, bit(53) - 1,                 5,  24, bit(23),             6 }, // carry into the next binade
    {24, bit(23) | 5,                 -3, 53, (bit(23) | 5) << 29, -3}, // widening is exact
    {53, bit(52) | 12345,             7,  53, bit(52) | 12345,     7 }, // same precision
    {2,  3,                           0,  1,  1,                   1 }, // 0.75 at one bit: tie -> 1
    {3,  5,                           0,  1,  1,                   0 }, // 0.625 -> 0.5
};

TEST(float_copy, rounds_to_destination_precision) {
    for (const auto &c : copy_cases) {
        SCOPED_TRACE(testing::Message() << c.from_p << " -> " << c.to_p << " mant " << c.mant);
        wxl_float *src = wxl_float_alloc(c.from_p);
        wxl_float *dst = wxl_float_alloc(c.to_p);
        // The source is negative, and the expected mantissas are those of the magnitude, so
        // rounding acts on the magnitude and the sign is carried over.
        set_regular(src, -1, c.e, c.mant);
        ASSERT_TRUE(wxl_float_copy(dst, src));
        EXPECT_EQ(dst->sign, -1);
        EXPECT_EQ(dst->exponent, c.want_e);
        EXPECT_EQ(dst->words[0], c.want_mant);
        wxl_float_free(src);
        wxl_float_free(dst);
    }
}

TEST(float_copy, wide_mantissa_crosses_words) {
    // 1 + 2^-100 + 2^-129 at 130 bits to 100 bits, whose last place is 2^-99: the dropped
    // part is half a unit plus 2^-129, so it rounds up to 1 + 2^-99.
    wxl_float *src = wxl_float_alloc(130);
    wxl_float *dst = wxl_float_alloc(100);
    src->sign      = 1;
    src->exponent  = 1;
    // With 130 bits the leading bit is bit 129, which is bit 1 of the third word.
    src->words[2]  = 2;           // bit 129: the leading 1
    src->words[0]  = bit(29) | 1; // bits 29 (2^-100) and 0 (2^-129)
    ASSERT_TRUE(wxl_float_copy(dst, src));
    EXPECT_EQ(dst->exponent, 1);
    // At 100 bits the leading bit 99 falls in words[1] at bit 35, and the rounded-up last place is
    // bit 0 of words[0].
    EXPECT_EQ(dst->words[1], bit(99 - 64));
    EXPECT_EQ(dst->words[0], 1u);
    wxl_float_free(src);
    wxl_float_free(dst);
}

TEST(float_copy, specials_and_refusals) {
    wxl_float *a = wxl_float_alloc(64);
    wxl_float *b = wxl_float_alloc(8);
    b->words[0]  = 0xff;
    wxl_float_set_inf(a, true);
    ASSERT_TRUE(wxl_float_copy(b, a));
    EXPECT_TRUE(wxl_float_is_inf(b));
    EXPECT_TRUE(wxl_float_is_neg(b));
    EXPECT_EQ(b->words[0], 0u); // special copies clear the destination words
    wxl_float_set_zero(a, true);
    ASSERT_TRUE(wxl_float_copy(b, a));
    EXPECT_TRUE(wxl_float_is_zero(b));
    EXPECT_TRUE(wxl_float_is_neg(b));
    EXPECT_FALSE(wxl_float_copy(nullptr, a));
    EXPECT_FALSE(wxl_float_copy(b, nullptr));
    wxl_float short_rec;
    std::uint64_t w = 0;
    wxl_float_init_buf(&short_rec, 65, &w, 1); // too few words for 65 bits
    // A destination with too few words is refused even when the source is a special value (here
    // negative zero) with no mantissa to copy.
    EXPECT_FALSE(wxl_float_copy(&short_rec, a));
    wxl_float_free(a);
    wxl_float_free(b);
}
