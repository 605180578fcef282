// The range test of fixed-point texts: its exact shortcut against the reference path (a float
// of W + F + 64 bits), and both against exact rational rounding with GMP wherever rounding
// to that float first cannot matter. Texts crowd around the bounds: the exact decimal of
// each tie, its truncations, and neighbours 10^-j away. Fixed seed; a mismatch prints seed,
// index, the text and the answers.
#include <gtest/gtest.h>

#include <gmp.h>
#include <random>
#include <string>

#include "bigfloat/interchange.hpp"
#include "support/gmp_value.hpp"

namespace {

constexpr std::uint64_t seed = 0x7E57F17500D5ull;

using wxl::test::mpz;

// A generated text with, when known, its exact value num / 10^k (num >= 0).
struct sample {
    std::string text;
    bool is_negative = false;
    bool exact_known = false;
    mpz num;
    long k = 0;
};

// num / 10^k as text, in one of several equivalent spellings.
std::string spell(std::mt19937_64 &rng, const mpz_t num, long k, bool is_negative) {
    std::string d = wxl::test::text_of(num, 10); // the value is d * 10^-k
    std::string body;
    switch (rng() % 4) {
    case 0: { // scientific: one digit before the point
        const long exp10 = static_cast<long>(d.size()) - 1 - k;
        body = d.substr(0, 1) + (d.size() > 1 ? "." + d.substr(1) : "") + (rng() % 2 ? "e" : "E") +
               std::to_string(exp10);
        break;
    }
    case 1: // an integer with an exponent
        body = d + "e" + std::to_string(-k);
        break;
    default: { // plain, with zeros around when asked
        if (k <= 0) {
            body = d + std::string(static_cast<std::size_t>(-k), '0');
            if (rng() % 3 == 0) body += ".000";
        } else {
            if (static_cast<long>(d.size()) <= k)
                d = std::string(static_cast<std::size_t>(k) - d.size() + 1, '0') + d;
            body = d.substr(0, d.size() - static_cast<std::size_t>(k)) + "." +
                   d.substr(d.size() - static_cast<std::size_t>(k));
        }
        if (rng() % 4 == 0) body = "00" + body;
        if (rng() % 4 == 0 && body.find('.') != std::string::npos) body += "00";
        break;
    }
    }
    std::string text = rng() % 8 == 0 ? " \t" : "";
    text += is_negative ? "-" : rng() % 4 == 0 ? "+" : "";
    text += body;
    if (rng() % 8 == 0) text += "xyz;";
    return text;
}

// Keeps a random number of the sample's fraction digits, perhaps one unit up.
void truncate_randomly(std::mt19937_64 &rng, sample &s) {
    mpz scale;
    const long keep = static_cast<long>(rng() % static_cast<std::uint64_t>(s.k + 1));
    mpz_ui_pow_ui(scale.z, 10, static_cast<unsigned long>(s.k - keep));
    mpz_tdiv_q(s.num.z, s.num.z, scale.z);
    if (rng() % 2) mpz_add_ui(s.num.z, s.num.z, 1);
    s.k = keep;
}

// Moves the sample 10^-(its digits + extra) up or down.
void step_away(std::mt19937_64 &rng, sample &s, long extra) {
    mpz scale;
    mpz_ui_pow_ui(scale.z, 10, static_cast<unsigned long>(extra));
    mpz_mul(s.num.z, s.num.z, scale.z);
    if (rng() % 2)
        mpz_add_ui(s.num.z, s.num.z, 1);
    else
        mpz_sub_ui(s.num.z, s.num.z, 1);
    s.k += extra;
}

// Texts around a bound of (W, F): N / 2^(F+1) with N = 2^W - 1 (positive) or 2^W + 1
// (negative), the ties between W-bit counts, exactly or nearly.
void near_bound(std::mt19937_64 &rng, sample &s, long width, unsigned long frac_bits) {
    mpz pow5;
    mpz_set_ui(s.num.z, 0);
    mpz_setbit(s.num.z, static_cast<unsigned long>(width));
    if (s.is_negative)
        mpz_add_ui(s.num.z, s.num.z, 1);
    else
        mpz_sub_ui(s.num.z, s.num.z, 1);
    switch (rng() % 4) { // another tie nearby: +-1 or +-2 units
    case 0:
        mpz_add_ui(s.num.z, s.num.z, 2);
        break;
    case 1:
        mpz_sub_ui(s.num.z, s.num.z, 2);
        break;
    default:
        break;
    }
    mpz_abs(s.num.z, s.num.z); // 2^1 - 1 - 2
    // num / 2^(F+1) = num * 5^(F+1) / 10^(F+1)
    mpz_ui_pow_ui(pow5.z, 5, frac_bits + 1);
    mpz_mul(s.num.z, s.num.z, pow5.z);
    s.k = static_cast<long>(frac_bits) + 1;
    switch (rng() % 5) {
    case 0:
        break; // the tie itself
    case 1:
    case 2: // truncated to fewer fraction digits, perhaps one unit up
        truncate_randomly(rng, s);
        break;
    default: // 10^-j away, j beyond the tie's own digits
        step_away(rng, s, 1 + static_cast<long>(rng() % 40));
        break;
    }
}

// Texts around the rounding boundary next to a bound T: the float of P = W + F + 64 bits
// read first turns everything within half an ulp of T into T, so the answer changes at
// B = T -+ 2^(floor(log2 T) - P) (below T for positive values, above it for negative ones).
// B itself, its truncations, neighbours 10^-j away, and tails of hundreds of digits.
void near_rounding_boundary(std::mt19937_64 &rng, sample &s, long width, unsigned long frac_bits) {
    const unsigned long p = static_cast<unsigned long>(width) + frac_bits + 64;
    const unsigned long l = static_cast<unsigned long>(width) + (s.is_negative ? 1 : 0);
    mpz scale;
    mpz_set_ui(s.num.z, 0);
    mpz_setbit(s.num.z, static_cast<unsigned long>(width)); // N = 2^W -+ 1
    if (s.is_negative)
        mpz_add_ui(s.num.z, s.num.z, 1);
    else
        mpz_sub_ui(s.num.z, s.num.z, 1);
    mpz_mul_2exp(s.num.z, s.num.z, p - l + 1); // M = N * 2^(P-L+1) -+ 1
    if (s.is_negative)
        mpz_add_ui(s.num.z, s.num.z, 1);
    else
        mpz_sub_ui(s.num.z, s.num.z, 1);
    const unsigned long b2 = p - l + frac_bits + 2; // B = M / 2^b2 = M * 5^b2 / 10^b2
    mpz_ui_pow_ui(scale.z, 5, b2);
    mpz_mul(s.num.z, s.num.z, scale.z);
    s.k = static_cast<long>(b2);
    switch (rng() % 5) {
    case 0:
        break; // B itself
    case 1:    // truncated, perhaps one unit up
        truncate_randomly(rng, s);
        break;
    default: // 10^-j away, j up to a tail far longer than the shortcut reads
        step_away(rng, s, 1 + static_cast<long>(rng() % (rng() % 2 ? 60 : 1200)));
        break;
    }
}

// Random digits with a random decimal point, around the bound's magnitude or anywhere.
void random_number(std::mt19937_64 &rng, sample &s, long width, unsigned long frac_bits) {
    const unsigned count = 1 + static_cast<unsigned>(rng() % (rng() % 4 == 0 ? 60 : 20));
    std::string d;
    for (unsigned i = 0; i < count; ++i) d += static_cast<char>('0' + rng() % 10);
    mpz_set_str(s.num.z, d.c_str(), 10);
    // Bound magnitude: about 2^(W-F-1), i.e. 10^((W-F-1) * 0.30103).
    const long bound10 = static_cast<long>((width - static_cast<long>(frac_bits) - 1) * 0.30103);
    const long exp10   = rng() % 3 == 0 ? static_cast<long>(rng() % 800) - 400
                                        : bound10 + static_cast<long>(rng() % 5) - 2;
    s.k                = static_cast<long>(count) - exp10;
}

// Direct rounding of num / 10^k * 2^F to an integer, ties to even, and the range answer.
bool exact_fits(const sample &s, long width, unsigned long frac_bits) {
    mpz scaled, den, q, r;
    mpz_mul_2exp(scaled.z, s.num.z, frac_bits);
    if (s.k >= 0) {
        mpz_ui_pow_ui(den.z, 10, static_cast<unsigned long>(s.k));
    } else {
        mpz_ui_pow_ui(den.z, 10, static_cast<unsigned long>(-s.k));
        mpz_mul(scaled.z, scaled.z, den.z);
        mpz_set_ui(den.z, 1);
    }
    mpz_tdiv_qr(q.z, r.z, scaled.z, den.z);
    mpz_mul_2exp(r.z, r.z, 1);
    const int c = mpz_cmp(r.z, den.z);
    if (c > 0 || (c == 0 && mpz_odd_p(q.z))) mpz_add_ui(q.z, q.z, 1);
    if (mpz_sgn(q.z) == 0) return true;
    mpz bound;
    mpz_setbit(bound.z, static_cast<unsigned long>(width - 1));
    const int b = mpz_cmp(q.z, bound.z);
    return s.is_negative ? b <= 0 : b < 0;
}

// Rounding to W + F + 64 bits first cannot change the answer for num / 10^k when
// 10^k < 2^(F+64) (see the shortcut's notes); k <= 19 always qualifies.
bool double_rounding_harmless(long k, unsigned long frac_bits) {
    return k <= 19 ||
           static_cast<double>(k) * 3.3219280948873623 < static_cast<double>(frac_bits) + 63.5;
}

long random_width(std::mt19937_64 &rng) {
    static constexpr long widths[] = {1, 2, 3, 8, 16, 32, 64, 128, 256};
    switch (rng() % 8) {
    case 0:
        return 1 + static_cast<long>(rng() % 300);
    case 1:
        return 600 + static_cast<long>(rng() % 800); // past the shortcut's exact range
    default:
        return widths[rng() % std::size(widths)];
    }
}

unsigned long random_frac(std::mt19937_64 &rng) {
    static constexpr unsigned long fracs[] = {0, 1, 8, 16, 32, 64};
    switch (rng() % 6) {
    case 0:
        return rng() % 200;
    case 1:
        return 300 + rng() % 1000;
    default:
        return fracs[rng() % std::size(fracs)];
    }
}

void run(int count, std::uint64_t salt) {
    std::mt19937_64 rng(seed ^ salt);
    int decided = 0, decided_fits = 0, compared_exact = 0;
    for (int i = 0; i < count; ++i) {
        const long width         = random_width(rng);
        const unsigned long frac = random_frac(rng);
        sample s;
        s.is_negative = rng() % 2;
        if (rng() % 3)
            near_bound(rng, s, width, frac);
        else
            random_number(rng, s, width, frac);
        s.text = spell(rng, s.num.z, s.k, s.is_negative);

        const auto w         = static_cast<std::int32_t>(width);
        const auto f         = static_cast<std::uint32_t>(frac);
        const bool reference = wxl::bigfloat::str_fits_fix_reference(s.text.c_str(), 10, w, f);
        const int shortcut   = wxl::bigfloat::str_fits_fix_shortcut(s.text.c_str(), 10, w, f);
        const bool answer    = wxl_float_str_fits_fix(s.text.c_str(), 10, w, f);
        ASSERT_EQ(answer, reference) << "seed " << seed << " salt " << salt << " index " << i
                                     << " W " << width << " F " << frac << " \"" << s.text << '"';
        if (shortcut >= 0) {
            ++decided;
            decided_fits += shortcut;
            ASSERT_EQ(shortcut == 1, reference)
                << "seed " << seed << " salt " << salt << " index " << i << " W " << width << " F "
                << frac << " \"" << s.text << '"';
        }
        if (double_rounding_harmless(s.k, frac)) {
            ++compared_exact;
            ASSERT_EQ(reference, exact_fits(s, width, frac))
                << "seed " << seed << " salt " << salt << " index " << i << " W " << width << " F "
                << frac << " \"" << s.text << '"';
        }
    }
    // These texts are crowded at the bounds, where the shortcut has to give up more often
    // than on everyday texts; it still settles most of them, both ways, and the exact
    // comparison checks most of them.
    EXPECT_GT(decided, count / 2);
    EXPECT_GT(decided_fits, count / 10);
    EXPECT_GT(decided - decided_fits, count / 10);
    EXPECT_GT(compared_exact, count / 2);
}

// Where the shortcut gives up, the answer must still be the reference's, for every width a
// fixed-point annotation can give (and a few odd ones).
TEST(fix_text_diff, rounding_boundaries_agree_with_the_reference) {
    std::mt19937_64 rng(seed ^ 3);
    static constexpr long widths[] = {2, 3, 16, 32, 64, 128, 256};
    int undecided                  = 0;
    for (int i = 0; i < 4000; ++i) {
        const long width =
            rng() % 4 ? widths[rng() % std::size(widths)] : 2 + static_cast<long>(rng() % 255);
        const unsigned long frac =
            rng() % 3 ? rng() % static_cast<unsigned long>(width) : rng() % 257;
        sample s;
        s.is_negative = rng() % 2;
        near_rounding_boundary(rng, s, width, frac);
        s.text = spell(rng, s.num.z, s.k, s.is_negative);

        const auto w         = static_cast<std::int32_t>(width);
        const auto f         = static_cast<std::uint32_t>(frac);
        const bool reference = wxl::bigfloat::str_fits_fix_reference(s.text.c_str(), 10, w, f);
        undecided += wxl::bigfloat::str_fits_fix_shortcut(s.text.c_str(), 10, w, f) < 0;
        ASSERT_EQ(wxl_float_str_fits_fix(s.text.c_str(), 10, w, f), reference)
            << "seed " << seed << " index " << i << " W " << width << " F " << frac << " \""
            << s.text << '"';
    }
    EXPECT_GT(undecided, 2000); // the texts do reach the boundary comparison
}

#ifdef WXL_LONG_RUN
TEST(fix_text_diff, agree_on_a_million_texts) {
    run(1000000, 2);
}
#else
TEST(fix_text_diff, shortcut_reference_and_gmp_agree) {
    run(30000, 1);
}
#endif

} // namespace
