// Differential tests of the big integers against GMP, from a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "bigint/bigint.hpp"
#include "bigint/words.hpp"
#include "bigint/bigint_support.hpp"

namespace {

using namespace wxl::test;

// A fixed seed makes every run draw the same values, so a failure printed by DIFF_TRACE can be
// replayed; each test adds its own offset to get a separate stream.
constexpr std::uint64_t seed = 0x5EED000000000004u;

// A value of `count` random limbs with a random sign.
void random_int(std::mt19937_64 &rng, wxl_int *v, std::uint32_t count) {
    // random_limbs keeps the top limb non-zero, so the value is already in normal form, and the
    // sign is a coin toss.
    std::vector<std::uint32_t> limbs;
    random_limbs(rng, limbs, count);
    set_limbs(v, limbs, rng() % 2 == 0);
}

#define DIFF_TRACE(i)                                                                              \
    SCOPED_TRACE(testing::Message() << "seed " << std::hex << seed << std::dec << " index " << (i))

TEST(int_divrem, matches_gmp_truncating_division) {
    std::mt19937_64 rng(seed);
    auto a = make_int(), b = make_int(), q = make_int(), r = make_int();
    mpz za, zb, zq, zr;
    for (int i = 0; i < 400; ++i) {
        DIFF_TRACE(i);
        const std::uint32_t na = random_count(rng);
        // One divisor in eight has exactly the dividend's limb count; the rest may be up to two
        // limbs longer, capped at 1024, so quotients of zero are covered too.
        const std::uint32_t nb = rng() % 8 == 0 ? na : random_count(rng, std::min(na + 2, 1024u));
        random_int(rng, a.get(), na);
        random_int(rng, b.get(), nb);
        to_mpz(za, *a);
        to_mpz(zb, *b);
        // The divisor can never be zero, because random_count gives at least one limb and the top
        // limb is non-zero.
        ASSERT_TRUE(wxl_int_divrem(q.get(), r.get(), a.get(), b.get()));
        mpz_tdiv_qr(zq, zr, za, zb);
        ASSERT_TRUE(same(*q, zq) && same(*r, zr))
            << "a=" << hex(za) << "\nb=" << hex(zb) << "\nq=" << hex(*q) << " want " << hex(zq)
            << "\nr=" << hex(*r) << " want " << hex(zr);
    }
}

// Divisors and dividends built so that the first quotient estimate of the long division,
// already corrected with the second divisor word, is one too large: the add-back step must
// run. In base B = 2^64 with a normalised divisor v = (v1, v0, L) whose low part L is not
// zero, the window W = qhat * (v1, v0, 0...0) estimates to qhat exactly, while
// qhat * v = W + qhat * L > W, so the true digit is qhat - 1.
TEST(int_divrem, add_back_step_runs_and_is_right) {
    std::mt19937_64 rng(seed + 1);
    auto a = make_int(), b = make_int(), q = make_int(), r = make_int();
    mpz za, zb, zq, zr, top, low, window, tail;
    // The add-back counter is cumulative, so it is read before the loop and only the growth over
    // this test is checked.
    const std::uint64_t before = wxl::bigint::wide::testing::add_back_count();
    for (int i = 0; i < 200; ++i) {
        DIFF_TRACE(i);
        // nv counts 64-bit words of the divisor, at least 3 so the low part L has at least one
        // word; the last 50 cases allow up to 202 words.
        const unsigned nv = 3 + rng() % (i < 150 ? 6 : 200); // divisor words, L not empty
        const unsigned j  = rng() % 8;                       // dividend words below W
        // v: top bit set, low part non-zero.
        std::vector<std::uint32_t> limbs;
        random_limbs(rng, limbs, 2 * nv);
        // The set top bit makes the divisor already normalised, and the set low bit makes L
        // non-zero.
        limbs[2 * nv - 1] |= 0x80000000u;
        limbs[0] |= 1u;
        set_limbs(b.get(), limbs, rng() % 2 == 0);
        to_mpz(zb, *b);
        mpz_abs(top, zb);
        // Keeping the low nv - 2 words and subtracting them leaves only the top two words followed
        // by zeros; with nv 3, one 64-bit word is cleared.
        mpz_tdiv_r_2exp(low, top, 64 * (nv - 2));
        mpz_sub(top, top, low); // (v1, v0, 0...0)
        // A qhat of at least 2 keeps the true digit qhat - 1 at 1 or more.
        const std::uint64_t qhat = std::max<std::uint64_t>(2, rng());
        mpz_set_ui(window, static_cast<unsigned long>(qhat));
        mpz_mul(window, window, top);
        mpz_set_ui(tail, 0);
        for (unsigned k = 0; k < j; ++k) {
            mpz_mul_2exp(tail, tail, 64);
            mpz_add_ui(tail, tail, static_cast<unsigned long>(rng()));
        }
        // The window is moved up j words and the random tail fills those j words below it.
        mpz_mul_2exp(za, window, 64 * j);
        mpz_add(za, za, tail);
        if (rng() % 2) mpz_neg(za, za);
        ASSERT_TRUE(from_mpz(a.get(), za));
        ASSERT_TRUE(wxl_int_divrem(q.get(), r.get(), a.get(), b.get()));
        mpz_tdiv_qr(zq, zr, za, zb);
        ASSERT_TRUE(same(*q, zq) && same(*r, zr))
            << "a=" << hex(za) << "\nb=" << hex(zb) << "\nq=" << hex(*q) << " want " << hex(zq);
    }
    // Correctness is already checked above; only the count check is skipped when counters are not
    // built in.
    if (!wxl::bigint::wide::testing::counters_available()) GTEST_SKIP() << "no counters";
    // At least one add-back per constructed case.
    EXPECT_GE(wxl::bigint::wide::testing::add_back_count() - before, 200u);
}

TEST(int_div_u32, matches_gmp) {
    std::mt19937_64 rng(seed + 2);
    auto v = make_int();
    mpz z, zq;
    constexpr std::uint32_t fixed[] = {1, 2, 3, 10, 0x80000000u, 0xFFFFFFFFu, 1000000000u};
    for (int i = 0; i < 300; ++i) {
        DIFF_TRACE(i);
        random_int(rng, v.get(), random_count(rng));
        const bool negative = v->negative;
        const std::uint32_t d =
            i < 7 ? fixed[i] : static_cast<std::uint32_t>(rng() >> (rng() % 32)) | 1u;
        to_mpz(z, *v);
        // mpz_tdiv_q_ui returns the absolute remainder, the same kind of value div_u32 returns.
        const unsigned long want = mpz_tdiv_q_ui(zq, z, d);
        ASSERT_EQ(wxl_int_div_u32(v.get(), d), want) << "d=" << d << " v=" << hex(z);
        // div_u32 keeps the sign even when the quotient becomes zero, while `same` rejects a
        // negative zero, so the flag is cleared in that case.
        v->negative = v->negative && v->count > 0; // the sign is the caller's; compare magnitude
        ASSERT_TRUE(same(*v, zq)) << "d=" << d << " v=" << hex(z);
        ASSERT_EQ(v->negative, negative && v->count > 0);
    }
}

TEST(int_mul_u32, matches_gmp_or_fails_past_the_limit) {
    std::mt19937_64 rng(seed + 3);
    auto v = make_int();
    mpz z, zp;
    for (int i = 0; i < 300; ++i) {
        DIFF_TRACE(i);
        random_int(rng, v.get(), random_count(rng));
        // Every tenth multiplier is 0xFFFFFFFF; the others are forced odd so zero never appears.
        const std::uint32_t x = i % 10 == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(rng()) | 1u;
        to_mpz(z, *v);
        mpz_mul_ui(zp, z, x);
        // 32768 bits is 1024 limbs of 32 bits; when the product is longer, the call must fail and
        // leave v as it was.
        const bool fits = mpz_sizeinbase(zp, 2) <= 32768;
        ASSERT_EQ(wxl_int_mul_u32(v.get(), x), fits) << "x=" << x << " v=" << hex(z);
        ASSERT_TRUE(same(*v, fits ? zp : z)) << "x=" << x << " v=" << hex(z);
    }
}

TEST(int_mul_pow10, matches_gmp_or_fails_past_the_limit) {
    std::mt19937_64 rng(seed + 4);
    auto v = make_int();
    mpz z, zp, p10;
    for (int i = 0; i < 200; ++i) {
        DIFF_TRACE(i);
        random_int(rng, v.get(), random_count(rng, 1024));
        const auto n = static_cast<std::int32_t>(rng() % 400);
        to_mpz(z, *v);
        mpz_ui_pow_ui(p10, 10, static_cast<unsigned long>(n));
        mpz_mul(zp, z, p10);
        const bool fits = mpz_sizeinbase(zp, 2) <= 32768;
        ASSERT_EQ(wxl_int_mul_pow10(v.get(), n), fits) << "n=" << n << " v=" << hex(z);
        ASSERT_TRUE(same(*v, fits ? zp : z)) << "n=" << n << " v=" << hex(z);
    }
}

TEST(int_shift, matches_gmp_both_ways) {
    std::mt19937_64 rng(seed + 5);
    auto v = make_int();
    mpz z, zs;
    for (int i = 0; i < 400; ++i) {
        DIFF_TRACE(i);
        random_int(rng, v.get(), random_count(rng));
        auto n = static_cast<std::int32_t>(rng() % 33000);
        // Every third shift is a whole number of limbs, and since the parity alternates,
        // whole-limb shifts reach both directions.
        if (i % 3 == 0) n = 32 * (n / 32); // whole limbs
        to_mpz(z, *v);
        if (i % 2 == 0) {
            mpz_mul_2exp(zs, z, static_cast<mp_bitcnt_t>(n));
            const bool fits = mpz_sizeinbase(zs, 2) <= 32768;
            ASSERT_EQ(wxl_int_shl(v.get(), n), fits) << "shl " << n << " v=" << hex(z);
            ASSERT_TRUE(same(*v, fits ? zs : z)) << "shl " << n << " v=" << hex(z);
        } else {
            // mpz_tdiv_q_2exp truncates towards zero, which is the same as shifting the magnitude
            // while keeping the sign.
            mpz_tdiv_q_2exp(zs, z, static_cast<mp_bitcnt_t>(n));
            wxl_int_shr(v.get(), n);
            // shr can leave a negative zero when bits go but the limb stays, so the flag is
            // cleared before comparing.
            v->negative = v->negative && v->count > 0;
            ASSERT_TRUE(same(*v, zs)) << "shr " << n << " v=" << hex(z);
        }
    }
}

TEST(int_cmp, matches_gmp_sign_and_magnitude) {
    std::mt19937_64 rng(seed + 6);
    auto a = make_int(), b = make_int();
    mpz za, zb;
    for (int i = 0; i < 600; ++i) {
        DIFF_TRACE(i);
        const std::uint32_t na = random_count(rng);
        random_int(rng, a.get(), na);
        // The four patterns cover unrelated values, equal copies, equal magnitudes with a random
        // sign, and values one bit apart.
        switch (i % 4) {
        case 0:
            random_int(rng, b.get(), random_count(rng));
            break;
        case 1:
            wxl_int_copy(b.get(), a.get());
            break;
        case 2: // same limbs, maybe other sign
            wxl_int_copy(b.get(), a.get());
            b->negative = rng() % 2;
            break;
        default: // differs in one limb
            wxl_int_copy(b.get(), a.get());
            // Flipping a bit may clear the top limb, so norm is needed to restore normal form.
            b->limbs[rng() % na] ^= 1u << (rng() % 32);
            wxl_int_norm(b.get());
            break;
        }
        to_mpz(za, *a);
        to_mpz(zb, *b);
        // mpz_cmp only gives a sign, so it is reduced to -1, 0 or 1.
        const int want = (mpz_cmp(za, zb) > 0) - (mpz_cmp(za, zb) < 0);
        ASSERT_EQ(wxl_int_cmp(a.get(), b.get()), want) << hex(za) << " vs " << hex(zb);
    }
}

// The text GMP gives, in this library's alphabets.
std::string reference_text(mpz_srcptr z, unsigned base) {
    // Zero is the first digit of each alphabet: 'A' for base 64, '!' for base 85, '0' otherwise.
    if (mpz_sgn(z) == 0) return base == 64 ? "A" : base == 85 ? "!" : "0";
    if (base <= 62) {
        // mpz_sizeinbase can be one too large, and the two extra bytes hold a minus sign and the
        // terminator.
        std::vector<char> buf(mpz_sizeinbase(z, static_cast<int>(base)) + 2);
        mpz_get_str(buf.data(), static_cast<int>(base), z);
        std::string s(buf.data());
        if (base > 36) // GMP puts the upper-case letters first above base 36
            for (char &c : s)
                c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                    : std::islower(static_cast<unsigned char>(c))
                        ? static_cast<char>(std::toupper(c))
                        : c;
        return s;
    }
    static const char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    mpz t;
    // Bases 64 and 85 are only reached with non-negative values, so working on the magnitude loses
    // nothing.
    mpz_abs(t, z);
    std::string s;
    // Repeated division yields digits least significant first, hence the reverse at the end; a
    // base-85 digit d is the character d places after '!'.
    while (mpz_sgn(t.z) != 0) {
        const unsigned long d = mpz_tdiv_q_ui(t, t, base);
        s.push_back(base == 64 ? b64[d] : static_cast<char>('!' + d));
    }
    std::reverse(s.begin(), s.end());
    return s;
}

TEST(int_text, matches_gmp_in_every_base) {
    std::mt19937_64 rng(seed + 7);
    auto v = make_int(), back = make_int();
    mpz z;
    std::vector<unsigned> bases;
    for (unsigned b = 2; b <= 62; ++b) bases.push_back(b);
    bases.push_back(64);
    bases.push_back(85);
    std::vector<char> buf;
    int index = 0;
    for (unsigned base : bases) {
        for (int k = 0; k < 10; ++k, ++index) {
            DIFF_TRACE(index);
            // Each base gets one full 1024-limb value and one single-limb value, then eight of
            // random size.
            const std::uint32_t count = k == 0 ? 1024 : k == 1 ? 1 : random_count(rng);
            random_int(rng, v.get(), count);
            // The base-64 and base-85 reference text has no sign, so those values are made
            // non-negative.
            if (base == 64 || base == 85) v->negative = false;
            to_mpz(z, *v);
            const std::string want = reference_text(z, base);
            // The buffer size comes from the bit count, 32 per limb, and the base.
            buf.assign(wxl_int_str_bufsize(32 * v->count, base), '\0');
            const std::int32_t len = wxl_int_to_str(v.get(), buf.data(), buf.size(), base);
            // A non-positive length is read as empty text, so a failed conversion shows up as a
            // mismatch.
            ASSERT_EQ(std::string(buf.data(), len > 0 ? len : 0), want) << "base " << base;
            // The expected text must also parse back to exactly the same value.
            ASSERT_TRUE(wxl_int_from_str(back.get(), want.c_str(), base)) << "base " << base;
            ASSERT_TRUE(same(*back, z)) << "base " << base << " text " << want;
        }
    }
}

// Every operation that needs internal multiplication goes through the word kernels; check
// the product helper used by the big floats too.
TEST(int_mul, matches_gmp_or_fails_past_the_limit) {
    std::mt19937_64 rng(seed + 8);
    auto a = make_int(), b = make_int(), r = make_int();
    mpz za, zb, zr;
    for (int i = 0; i < 200; ++i) {
        DIFF_TRACE(i);
        // Operands of up to 600 limbs give products of up to 1200 limbs, so both fitting and
        // overflowing products occur.
        random_int(rng, a.get(), random_count(rng, 600));
        random_int(rng, b.get(), random_count(rng, 600));
        to_mpz(za, *a);
        to_mpz(zb, *b);
        mpz_mul(zr, za, zb);
        const bool fits = mpz_sizeinbase(zr, 2) <= 32768;
        ASSERT_EQ(wxl::bigint::mul(*r, *a, *b), fits);
        if (fits) { ASSERT_TRUE(same(*r, zr)) << hex(za) << " * " << hex(zb); }
    }
}

TEST(int_add_inplace, matches_gmp_on_magnitudes) {
    std::mt19937_64 rng(seed + 9);
    auto a = make_int(), b = make_int();
    mpz za, zb, zs;
    for (int i = 0; i < 300; ++i) {
        DIFF_TRACE(i);
        random_int(rng, a.get(), random_count(rng));
        random_int(rng, b.get(), random_count(rng));
        // Signs are cleared because add_inplace is checked on magnitudes only.
        a->negative = b->negative = false;
        to_mpz(za, *a);
        to_mpz(zb, *b);
        mpz_add(zs, za, zb);
        const bool fits = mpz_sizeinbase(zs, 2) <= 32768;
        ASSERT_EQ(wxl::bigint::add_inplace(*a, *b), fits);
        ASSERT_TRUE(same(*a, fits ? zs : za)) << hex(za) << " + " << hex(zb);
        // and back with the subtraction
        if (fits) {
            // Subtracting b again must give back the original a exactly.
            ASSERT_TRUE(wxl_int_sub_inplace(a.get(), b.get()));
            ASSERT_TRUE(same(*a, za));
        }
    }
}

} // namespace
