// Fixed-point interchange against exact rational rounding with GMP, and the range test of
// number texts: its shortcut against the reference path and against GMP. Fixed seeds; a
// mismatch prints seed, index and both sides.
#include <gtest/gtest.h>

#include <cstring>
#include <gmp.h>
#include <string>

#include "bigfloat/interchange.hpp"
#include "bigfloat/interchange_support.hpp"
#include "support/gmp_value.hpp"

using wxl::test::describe;
using wxl::test::hex_words;
using wxl::test::owned_float;

namespace {

// Fixed so that any failure can be replayed: the GMP test seeds its generator with this value, the
// from-fix test with this value ^ 1, and every assertion message prints it.
constexpr std::uint64_t seed = 0xF1CED0C0FFEEull;

using wxl::test::mpz;

// round(a / 2^s) to nearest, ties to even, for a >= 0 and s >= 0.
void round_shift(mpz_t r, const mpz_t a, unsigned long s) {
    // Also guards the half bit below: with s == 0, s - 1 would wrap around as an unsigned long.
    if (s == 0) {
        mpz_set(r, a);
        return;
    }
    mpz rem, half;
    // The quotient is truncated, the remainder is the low s bits, and half is 2^(s-1). For
    // example, a = 6 (110b) with s = 2 gives q 1, rem 2, a tie, and odd q rounds up to 2. With a =
    // 10 (1010b), q is 2, which is even and stays.
    mpz_tdiv_q_2exp(r, a, s);
    mpz_tdiv_r_2exp(rem.z, a, s);
    mpz_setbit(half.z, s - 1);
    const int c = mpz_cmp(rem.z, half.z);
    if (c > 0 || (c == 0 && mpz_odd_p(r))) mpz_add_ui(r, r, 1);
}

// The expected fixed-point count of a regular float: |value| * 2^F rounded, the range answer,
// and n (saturated when out of range) as a signed integer.
bool expected_fix(const wxl_float *f, long width, std::uint32_t frac_bits, mpz_t n) {
    // The mantissa words are imported low word first, as 8-byte native-endian words. The code then
    // treats the value as mant * 2^(exponent - precision).
    mpz mant, bound;
    mpz_import(mant.z, f->word_count, -1, 8, 0, 0, f->words);
    // Worked example with precision 24: 1.5 has exponent 1 and mant 3 << 22. At F 8 the shift is 1
    // + 8 - 24 = -15, and (3 << 22) >> 15 = 384, matching the 16-bit table.
    const long shift = static_cast<long>(f->exponent) + static_cast<long>(frac_bits) -
                       static_cast<long>(f->precision);
    if (shift >= 0)
        mpz_mul_2exp(n, mant.z, static_cast<unsigned long>(shift));
    else
        round_shift(n, mant.z, static_cast<unsigned long>(-shift));
    const bool is_negative = f->sign < 0;
    // Zero is in range for every width, including zero and negative ones, so the bound is only
    // built for W >= 1. A positive count must stay below 2^(W-1), while a negative magnitude may
    // equal it. At W 16, 32768 is out for +, in for -.
    bool in_range          = mpz_sgn(n) == 0;
    if (!in_range && width >= 1) {
        mpz_setbit(bound.z, static_cast<unsigned long>(width - 1));
        const int c = mpz_cmp(n, bound.z);
        in_range    = is_negative ? c <= 0 : c < 0;
    }
    // Saturates to 2^(W-1) - 1 for positive values and 2^(W-1) for negative ones, which become
    // INT_MAX and INT_MIN after the negation below.
    if (!in_range) {
        mpz_set(n, bound.z);
        if (!is_negative) mpz_sub_ui(n, n, 1);
    }
    if (is_negative) mpz_neg(n, n);
    return in_range;
}

// A two's-complement word pattern as a signed integer.
void signed_of(mpz_t n, const std::uint32_t *w, unsigned width) {
    // Reads width / 32 words, low first, and subtracts 2^width when the top bit is set. For
    // example, 0xFFFFFFFF at width 32 becomes -1. Callers pass 32 for 16-bit results, since 16 /
    // 32 would import nothing.
    mpz_import(n, width / 32, -1, 4, 0, 0, w);
    if (mpz_tstbit(n, width - 1)) {
        mpz full;
        mpz_setbit(full.z, width);
        mpz_sub(n, n, full.z);
    }
}

// Mixes F = 0, small F, F in 1000..1099 (far more fraction bits than any width here), and anything
// below 300.
std::uint32_t random_frac_bits(std::mt19937_64 &rng) {
    switch (rng() % 6) {
    case 0:
        return 0;
    case 1:
        return static_cast<std::uint32_t>(rng() % 16);
    case 2:
        return 1000 + static_cast<std::uint32_t>(rng() % 100);
    default:
        return static_cast<std::uint32_t>(rng() % 300);
    }
}

// A random float whose scaled magnitude |value| * 2^F lies around 2^(W-1), around the units,
// or anywhere.
void random_fix_value(std::mt19937_64 &rng, owned_float &f, long width, std::uint32_t frac_bits) {
    // scaled is aimed near W - 1 where saturation starts, near the units place, anywhere in
    // -2500..2499, or spread across the width.
    const std::uint32_t p = f.precision();
    std::int64_t scaled   = 0; // bit length of |value| * 2^F
    switch (rng() % 6) {
    case 0:
    case 1:
        scaled = width - 2 + static_cast<std::int64_t>(rng() % 4);
        break;
    case 2:
        scaled = static_cast<std::int64_t>(rng() % 4) - 2;
        break;
    case 3:
        scaled = static_cast<std::int64_t>(rng() % 5000) - 2500;
        break;
    default:
        scaled = static_cast<std::int64_t>(rng() % (width + 4)) - 2;
        break;
    }
    // With the value read as 0.1b... * 2^e, e = scaled - F makes |value| * 2^F exactly scaled bits
    // long. cut is clamped to 1..p before it is passed on.
    const std::int64_t e   = scaled - frac_bits;
    const std::int64_t cut = p - scaled; // bits below the units
    f.set(rng() % 2 ? -1 : 1, e,
          wxl::test::random_mantissa(rng, p,
                                     cut < 1   ? 1
                                     : cut > p ? p
                                               : static_cast<std::uint32_t>(cut)));
}

TEST(fixed_diff, to_fix_matches_gmp_rounding) {
    std::mt19937_64 rng(seed);
    const unsigned widths[] = {16, 32, 64, 128, 256};
    for (int i = 0; i < 20000; ++i) {
        const unsigned width          = widths[rng() % std::size(widths)];
        const std::uint32_t frac_bits = random_frac_bits(rng);
        owned_float f(1 + static_cast<std::uint32_t>(rng() % 300));
        random_fix_value(rng, f, width, frac_bits);
        mpz want, got;
        const bool in_range    = expected_fix(f.get(), width, frac_bits, want.z);
        // Eight words hold 256 bits. Narrower results fill only the low words, and the zeros above
        // keep signed_of's top-bit test at the right width.
        std::uint32_t words[8] = {};
        switch (width) {
        case 16:
            words[0] = static_cast<std::uint16_t>(wxl_float_to_fix16(f.get(), frac_bits));
            break;
        case 32:
            words[0] = static_cast<std::uint32_t>(wxl_float_to_fix32(f.get(), frac_bits));
            break;
        case 64: {
            const auto n = static_cast<std::uint64_t>(wxl_float_to_fix64(f.get(), frac_bits));
            words[0]     = static_cast<std::uint32_t>(n);
            words[1]     = static_cast<std::uint32_t>(n >> 32);
            break;
        }
        case 128:
            wxl_float_to_fix128(f.get(), frac_bits, words);
            break;
        default:
            wxl_float_to_fix256(f.get(), frac_bits, words);
            break;
        }
        // Widths below 32 are read as one 32-bit word, so the 16-bit case is then cut to 16 bits
        // and sign-extended by hand.
        signed_of(got.z, words, width < 32 ? 32 : width);
        if (width == 16) { // the 16-bit result travels in the low half of the word
            mpz_tdiv_r_2exp(got.z, got.z, 16);
            if (mpz_tstbit(got.z, 15)) mpz_sub_ui(got.z, got.z, 65536);
        }
        ASSERT_EQ(mpz_cmp(want.z, got.z), 0)
            << "seed " << seed << " index " << i << " W " << width << " F " << frac_bits
            << "\n  value " << describe(f.get()) << "\n  want " << wxl::test::text_of(want, 16)
            << "\n  got  " << wxl::test::text_of(got, 16);
        // The range answer for the tested width must be the one expected_fix derived alongside the
        // count.
        ASSERT_EQ(wxl_float_fix_in_range(f.get(), static_cast<std::int32_t>(width), frac_bits),
                  in_range)
            << "seed " << seed << " index " << i << " W " << width << " F " << frac_bits << " "
            << describe(f.get());

        // Any other width for the range test alone.
        const long other = static_cast<long>(rng() % 400) - 5;
        // other falls in -5..394, so zero, negative and odd widths reach the branch where
        // expected_fix skips the bound. The saturated count it writes is discarded.
        mpz ignored;
        ASSERT_EQ(wxl_float_fix_in_range(f.get(), static_cast<std::int32_t>(other), frac_bits),
                  expected_fix(f.get(), other, frac_bits, ignored.z))
            << "seed " << seed << " index " << i << " W " << other << " F " << frac_bits << " "
            << describe(f.get());
    }
}

TEST(fixed_diff, from_fix_matches_gmp_rounding) {
    std::mt19937_64 rng(seed ^ 1);
    const unsigned widths[] = {16, 32, 64, 128, 256};
    for (int i = 0; i < 20000; ++i) {
        const unsigned width          = widths[rng() % std::size(widths)];
        const std::uint32_t frac_bits = random_frac_bits(rng);
        const std::uint32_t p         = 1 + static_cast<std::uint32_t>(rng() % 300);
        // n: random bits, a boundary, or a tie for rounding to p bits.
        mpz n, mag, want;
        std::uint32_t words[8] = {};
        // For width 16, width / 32 is 0, so the (width < 32) term adds the one word that is
        // needed. Words past the width stay zero from the initializer.
        for (unsigned j = 0; j < width / 32 + (width < 32); ++j)
            words[j] = static_cast<std::uint32_t>(rng());
        mpz_import(n.z, 8, -1, 4, 0, 0, words);
        const unsigned len = 1 + static_cast<unsigned>(rng() % (width - 1));
        switch (rng() % 6) {
        case 0:
            mpz_tdiv_r_2exp(n.z, n.z, len);
            break; // shorter magnitudes
        case 1:
            mpz_set_ui(n.z, rng() % 3);
            break; // 0, 1, 2
        case 2:
            mpz_set_ui(n.z, 0);
            mpz_setbit(n.z, width - 1);
            break; // the minimum
        // Setting bit len-1 fixes the bit length at len. When len > p, the bits below the top p
        // are cleared and the bit just under them is set: exactly half a unit at p bits. For
        // example, len 6 and p 3 gives 1yz100.
        case 3:    // a tie at p bits
            mpz_tdiv_r_2exp(n.z, n.z, len);
            mpz_setbit(n.z, len - 1);
            if (len > p) {
                mpz_tdiv_q_2exp(n.z, n.z, len - p);
                mpz_mul_2exp(n.z, n.z, len - p);
                mpz_setbit(n.z, len - p - 1);
            }
            break;
        default:
            break;
        }
        // Reduced to W bits and read as two's complement: with the top bit set, the magnitude is
        // 2^W - n, so 0xFFFF at W 16 has magnitude 1.
        mpz_tdiv_r_2exp(n.z, n.z, width);
        // Clears first, because mpz_export writes only as many words as n needs and stale random
        // words would remain above.
        std::memset(words, 0, sizeof words);
        mpz_export(words, nullptr, -1, 4, 0, 0, n.z);
        mpz_set(mag.z, n.z);
        const bool is_negative = mpz_tstbit(n.z, width - 1);
        if (is_negative) {
            mpz full;
            mpz_setbit(full.z, width);
            mpz_sub(mag.z, full.z, n.z);
        }
        owned_float f(p);
        bool ok = false;
        switch (width) {
        case 16:
            ok = wxl_float_from_fix16(f.get(), static_cast<std::int16_t>(words[0]), frac_bits);
            break;
        case 32:
            ok = wxl_float_from_fix32(f.get(), static_cast<std::int32_t>(words[0]), frac_bits);
            break;
        case 64:
            ok = wxl_float_from_fix64(
                f.get(), static_cast<std::int64_t>(words[0] | std::uint64_t{words[1]} << 32),
                frac_bits);
            break;
        case 128:
            ok = wxl_float_from_fix128(f.get(), words, frac_bits);
            break;
        default:
            ok = wxl_float_from_fix256(f.get(), words, frac_bits);
            break;
        }
        ASSERT_TRUE(ok);
        SCOPED_TRACE(::testing::Message()
                     << "seed " << seed << " index " << i << " W " << width << " F " << frac_bits
                     << " n " << hex_words(words, 8) << " got " << describe(f.get()));
        // Zero must come out as positive zero, whatever the sign of the input pattern.
        if (mpz_sgn(mag.z) == 0) {
            ASSERT_TRUE(wxl_float_is_zero(f.get()));
            ASSERT_EQ(f->sign, 1);
            continue;
        }
        // Expected: |n| rounded to p bits, exponent bitlen - F (+1 on a carry).
        const long bits = static_cast<long>(mpz_sizeinbase(mag.z, 2));
        long e          = bits - static_cast<long>(frac_bits);
        // The expected mantissa is |n| widened or rounded to p bits, with exponent bitlen - F. A
        // carry to p+1 bits halves it and raises the exponent. For p 24, n = 2^25 - 1 rounds to
        // 2^24, which is cut to 2^23 with e 26.
        if (bits <= static_cast<long>(p)) {
            mpz_mul_2exp(want.z, mag.z, static_cast<unsigned long>(p - bits));
        } else {
            round_shift(want.z, mag.z, static_cast<unsigned long>(bits - p));
            if (mpz_sizeinbase(want.z, 2) > p) {
                mpz_tdiv_q_2exp(want.z, want.z, 1);
                ++e;
            }
        }
        mpz got;
        // The result mantissa is imported the same way expected_fix reads a float, so the two
        // integers compare directly.
        mpz_import(got.z, f->word_count, -1, 8, 0, 0, f->words);
        ASSERT_EQ(f->exponent, e);
        ASSERT_EQ(f->sign, is_negative ? -1 : 1);
        ASSERT_EQ(mpz_cmp(want.z, got.z), 0) << "want " << wxl::test::text_of(want, 16);
    }
}

} // namespace
