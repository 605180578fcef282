// Range checks of every width and base against GMP: values at, just inside and just outside
// the limits, and random values around them, written in the library's digit alphabets.
#include <gtest/gtest.h>
#include <gmp.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "wexlan_scalar.h"
#include "support/gmp_value.hpp"

namespace {

constexpr unsigned seed = 20261212;

using wxl::test::mpz;

const char base64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Magnitude of v in base, in the library's alphabets (no sign).
std::string magnitude_text(const mpz_t v, unsigned base, std::mt19937_64 &rng) {
    mpz m;
    mpz_abs(m.z, v);
    if (base == 64 || base == 85) {
        std::string out;
        mpz q;
        mpz_set(q.z, m.z);
        do {
            unsigned long d = mpz_tdiv_q_ui(q.z, q.z, base);
            out.push_back(base == 64 ? base64_alphabet[d] : static_cast<char>(d + 33));
        } while (mpz_sgn(q.z) != 0);
        return std::string(out.rbegin(), out.rend());
    }
    std::vector<char> buf(mpz_sizeinbase(m.z, static_cast<int>(base)) + 2);
    mpz_get_str(buf.data(), static_cast<int>(base), m.z);
    std::string out(buf.data());
    for (char &c : out) {
        if (base > 36) {
            // GMP writes 10..35 upper case and 36..61 lower case; the library the reverse.
            c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                            : static_cast<char>(std::toupper(c));
        } else if (rng() & 1) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c))); // any case
        }
    }
    return out;
}

std::vector<unsigned> test_bases() {
    std::vector<unsigned> b;
    for (unsigned i = 2; i <= 62; ++i) b.push_back(i);
    b.push_back(64);
    b.push_back(85);
    return b;
}

std::vector<unsigned> test_widths(std::mt19937_64 &rng) {
    std::vector<unsigned> w;
    for (unsigned i = 1; i <= 66; ++i) w.push_back(i);
    for (unsigned i : {96u, 127u, 128u, 129u, 200u, 255u, 256u, 257u, 1000u, 1023u, 4096u, 10000u,
                       32767u, 32768u, 33215u})
        w.push_back(i);
    for (int i = 0; i < 10; ++i) w.push_back(67 + static_cast<unsigned>(rng() % 32700));
    return w;
}

// Values around 2^bits: 0, 1, limit - 2 .. limit + 1, and random ones below and just above.
void candidates(unsigned bits, std::mt19937_64 &rng, gmp_randstate_t gr, std::vector<mpz *> &out) {
    auto add = [&](auto fill) {
        auto *m = new mpz;
        fill(m->z);
        mpz_abs(m->z, m->z); // magnitudes only; the test adds the sign
        out.push_back(m);
    };
    add([](mpz_t v) { mpz_set_ui(v, 0); });
    add([](mpz_t v) { mpz_set_ui(v, 1); });
    for (long d : {-2L, -1L, 0L, 1L}) {
        add([&](mpz_t v) {
            mpz_ui_pow_ui(v, 2, bits);
            if (d < 0)
                mpz_sub_ui(v, v, static_cast<unsigned long>(-d));
            else
                mpz_add_ui(v, v, static_cast<unsigned long>(d));
        });
    }
    for (int i = 0; i < 3; ++i) {
        unsigned len = 1 + static_cast<unsigned>(rng() % (bits + 2));
        add([&](mpz_t v) { mpz_urandomb(v, gr, len); });
    }
}

struct diff_failure {
    std::string what;
};

} // namespace

TEST(range_diff, checks_agree_with_gmp_around_every_limit) {
    std::mt19937_64 rng(seed);
    gmp_randstate_t gr;
    gmp_randinit_mt(gr);
    gmp_randseed_ui(gr, seed);
    const auto bases = test_bases();
    unsigned checked = 0, failures = 0;
    for (unsigned width : test_widths(rng)) {
        std::vector<unsigned> use = bases;
        if (width > 300) { // wide checks are slower: a sample of bases, always 2, 10, 64, 85
            use = {2, 10, 64, 85, bases[rng() % bases.size()], bases[rng() % bases.size()]};
        }
        for (unsigned base : use) {
            std::vector<mpz *> vals;
            candidates(width, rng, gr, vals);     // around 2^width: the unsigned limit
            candidates(width - 1, rng, gr, vals); // around 2^(width-1): the signed limits
            mpz limit_u, limit_s;
            mpz_ui_pow_ui(limit_u.z, 2, width);     // unsigned: v < 2^w
            mpz_ui_pow_ui(limit_s.z, 2, width - 1); // signed: -2^(w-1) <= v < 2^(w-1)
            for (mpz *m : vals) {
                for (int negative = 0; negative < 2; ++negative) {
                    mpz v;
                    mpz_set(v.z, m->z);
                    if (negative) mpz_neg(v.z, v.z);
                    std::string digits = magnitude_text(v.z, base, rng);
                    const bool special = base == 64 || base == 85;
                    // unsigned: a sign is text only outside the special alphabets
                    if (!negative || !special) {
                        std::string text = (negative                       ? "-"
                                            : (rng() % 4 == 0 && !special) ? "+"
                                                                           : "") +
                                           digits;
                        bool want = mpz_sgn(v.z) >= 0 && mpz_cmp(v.z, limit_u.z) < 0;
                        if (negative && mpz_sgn(v.z) == 0) want = false; // "-0": sign refused
                        bool got = wxl_validate_uint_range(text.c_str(), width, base);
                        ++checked;
                        if (got != want && ++failures <= 10)
                            ADD_FAILURE() << "uint seed " << seed << " width " << width << " base "
                                          << base << " value 0x" << wxl::test::text_of(v, 16)
                                          << " text " << text << " got " << got;
                    }
                    // signed: one leading sign in every base; the special alphabets always
                    // carry one so that a leading digit is never taken for a sign
                    std::string text = (negative ? "-" : special ? "+" : "") + digits;
                    mpz neg_limit;
                    mpz_neg(neg_limit.z, limit_s.z);
                    bool want = mpz_cmp(v.z, neg_limit.z) >= 0 && mpz_cmp(v.z, limit_s.z) < 0;
                    bool got  = wxl_validate_sint_range(text.c_str(), width, base);
                    ++checked;
                    if (got != want && ++failures <= 10)
                        ADD_FAILURE() << "sint seed " << seed << " width " << width << " base "
                                      << base << " value 0x" << wxl::test::text_of(v, 16)
                                      << " text " << text << " got " << got;
                }
            }
            for (mpz *m : vals) delete m;
        }
    }
    gmp_randclear(gr);
    EXPECT_EQ(failures, 0u);
    EXPECT_GT(checked, 50000u);
}

TEST(range_diff, leading_zeros_do_not_count_in_wide_decimal) {
    // 2^128 - 1 behind 50 zeros still fits 128 bits; 2^128 behind them does not.
    const std::string zeros(50, '0');
    EXPECT_TRUE(wxl_validate_uint_range((zeros + "340282366920938463463374607431768211455").c_str(),
                                        128, 10));
    EXPECT_FALSE(wxl_validate_uint_range(
        (zeros + "340282366920938463463374607431768211456").c_str(), 128, 10));
    EXPECT_TRUE(wxl_validate_sint_range(
        ("-" + zeros + "170141183460469231731687303715884105728").c_str(), 128, 10));
}
