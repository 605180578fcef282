// Shortest decimal output against trusted references on generated values: at precision 53
// against std::to_chars (shortest round trip of the same binary64 value), at other
// precisions by the defining property, checked with MPFR: the text reads back to the value
// and no text with one digit fewer does.
#include <gtest/gtest.h>

#include <gmp.h>
#include <mpfr.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "wexlan.h"

namespace {

constexpr std::uint64_t seed = 424242;

struct decimal {
    std::string digits; // significant digits, no trailing zeros
    long exp10 = 0;     // exponent of the first digit
};

// Splits "d.ddde+x" (our form and to_chars' scientific form alike).
decimal split(const std::string &text) {
    decimal d;
    const std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] >= '0' && text[i] <= '9') d.digits += text[i];
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    d.exp10 = std::strtol(text.c_str() + e + 1, nullptr, 10);
    return d;
}

std::string to_str(const wxl_float *f) {
    std::string buf(wxl_float_str_bufsize(f->precision, 10), '\0');
    const std::int32_t len = wxl_float_to_str(f, buf.data(), buf.size(), 10);
    if (len < 0) return "<-1>";
    buf.resize(static_cast<std::size_t>(len));
    return buf;
}

// The exact decimal digits of |d| (a finite non-zero double) and the exponent of the first.
decimal exact_digits(double d) {
    int e2;
    const double fr = std::frexp(std::fabs(d), &e2); // d = fr * 2^e2, fr in [0.5, 1)
    mpz_t m;
    mpz_init(m);
    mpz_set_d(m, std::ldexp(fr, 53));
    long shift = e2 - 53, scale = 0;
    if (shift >= 0) {
        mpz_mul_2exp(m, m, static_cast<mp_bitcnt_t>(shift));
    } else {
        mpz_t five;
        mpz_init(five);
        mpz_ui_pow_ui(five, 5, static_cast<unsigned long>(-shift));
        mpz_mul(m, m, five);
        mpz_clear(five);
        scale = shift;
    }
    char *s = mpz_get_str(nullptr, 10, m);
    decimal out;
    out.digits = s;
    free(s);
    mpz_clear(m);
    out.exp10 = static_cast<long>(out.digits.size()) - 1 + scale;
    return out;
}

TEST(float_to_str_diff, precision53_matches_to_chars_except_window_ties) {
    std::mt19937_64 rng(seed);
    std::uint64_t words[1];
    wxl_float f;
    int differences     = 0;
    constexpr int count = 100000;
    for (int i = 0; i < count; ++i) {
        double d;
        if (i % 4 == 3) {
            // short decimals and integers, whose shortest text is short
            d = static_cast<double>(static_cast<long>(rng() % 2000000) - 1000000) /
                std::pow(10.0, static_cast<double>(rng() % 8));
            if (d == 0) continue;
        } else {
            const std::uint64_t bits = rng();
            std::memcpy(&d, &bits, sizeof d);
        }
        // normal doubles from 2^-1021 up: below, binary64 has subnormal spacing while a
        // 53-bit float keeps its full precision, so the round-trip sets differ
        if (!std::isfinite(d) || std::fabs(d) < 0x1p-1021) continue;
        int e2;
        const double fr = std::frexp(std::fabs(d), &e2);
        wxl_float_init_buf(&f, 53, words, 1);
        words[0]               = static_cast<std::uint64_t>(std::ldexp(fr, 53));
        f.exponent             = e2;
        f.sign                 = d < 0 ? -1 : 1;
        const std::string text = to_str(&f);
        char ref[64];
        const auto res     = std::to_chars(ref, ref + sizeof ref, d, std::chars_format::scientific);
        const decimal ours = split(text), theirs = split(std::string(ref, res.ptr));
        if (ours.digits == theirs.digits && ours.exp10 == theirs.exp10) continue;

        // Every difference must be a choice between two candidates of the same shortest
        // length that both read back, where the exact digits after that length, cut at the
        // reference digit window (D = 21 digits, one fewer when the exponent estimate
        // k = floor((e * 30103 + 69896) / 100000) is one too high), read "5000...": a tie
        // there, decided to the even digit, while the exact value lies above it.
        ++differences;
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), d) << text;
        EXPECT_EQ(ours.digits.size(), theirs.digits.size()) << text << " vs " << ref;
        const decimal exact = exact_digits(d);
        const long k = e2 > 0 ? (e2 * 30103L + 69896) / 100000 : -(((1L - e2) * 30103) / 100000);
        const long window     = 21 - (k - exact.exp10);
        const std::size_t len = theirs.digits.size();
        std::string after     = exact.digits.substr(len, static_cast<std::size_t>(window) - len);
        after.resize(static_cast<std::size_t>(window) - len, '0');
        EXPECT_EQ(after, "5" + std::string(after.size() - 1, '0'))
            << "seed " << seed << " index " << i << " " << text << " vs " << ref;
        EXPECT_GT(exact.digits.size(), static_cast<std::size_t>(window)); // not a true tie
        const std::uint64_t last = static_cast<std::uint64_t>(ours.digits.back() - '0');
        EXPECT_EQ(last % 2, 0u) << text;
        std::printf("tie in the digit window: %a  exact %s...e%ld  ours %s  to_chars %s\n", d,
                    exact.digits.substr(0, 30).c_str(), exact.exp10, text.c_str(),
                    std::string(ref, res.ptr).c_str());
    }
    // the window ties are rare: about 2 in 10^4 random doubles
    EXPECT_LT(differences, count / 1000);
}

// MPFR view of a float: exact value at its precision.
struct mpfr_value {
    mpfr_t x;
    explicit mpfr_value(mpfr_prec_t p) { mpfr_init2(x, p); }
    ~mpfr_value() { mpfr_clear(x); }
};

void load(mpfr_ptr x, const wxl_float *f) {
    mpz_t z;
    mpz_init(z);
    mpz_import(z, f->word_count, -1, 8, 0, 0, f->words);
    if (f->sign < 0) mpz_neg(z, z);
    mpfr_set_z_2exp(x, z, f->exponent - static_cast<long>(f->precision), MPFR_RNDN); // exact
    mpz_clear(z);
}

// Whether the decimal digits * 10^(exp10 - len + 1) reads back to x at its precision.
bool reads_back(const std::string &digits, long exp10, bool negative, mpfr_srcptr x) {
    const std::string text = (negative ? "-" : "") + digits + "e" +
                             std::to_string(exp10 - static_cast<long>(digits.size()) + 1);
    mpfr_value y(mpfr_get_prec(x));
    mpfr_strtofr(y.x, text.c_str(), nullptr, 10, MPFR_RNDN);
    return mpfr_equal_p(x, y.x) != 0;
}

// The two decimals of n digits next to x (rounded down and up), as digit strings with the
// exponent of their first digit.
decimal neighbour(mpfr_srcptr x, std::size_t n, mpfr_rnd_t rnd) {
    mpfr_exp_t e;
    char *s = mpfr_get_str(nullptr, &e, 10, n, x, rnd);
    decimal d;
    d.digits = s[0] == '-' ? s + 1 : s;
    d.exp10  = static_cast<long>(e) - 1;
    mpfr_free_str(s);
    return d;
}

void check_property(const wxl_float *f, std::uint64_t index) {
    mpfr_value x(f->precision);
    load(x.x, f);
    const std::string text = to_str(f);
    ASSERT_NE(text, "<-1>");
    const decimal ours  = split(text);
    const bool negative = f->sign < 0;
    EXPECT_TRUE(reads_back(ours.digits, ours.exp10, negative, x.x))
        << "seed " << seed << " index " << index << " p " << f->precision << " " << text;
    const std::size_t len = ours.digits.size();
    if (len > 1) {
        for (mpfr_rnd_t rnd : {MPFR_RNDZ, MPFR_RNDA}) {
            const decimal shorter = neighbour(x.x, len - 1, rnd);
            EXPECT_FALSE(reads_back(shorter.digits, shorter.exp10, negative, x.x))
                << "seed " << seed << " index " << index << " p " << f->precision << " " << text
                << " but " << shorter.digits << "e" << shorter.exp10 << " reads back";
        }
    }
}

TEST(float_to_str_diff, other_precisions_read_back_and_nothing_shorter_does) {
    const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    std::mt19937_64 rng(seed + 1);
    for (std::uint64_t i = 0; i < 3000; ++i) {
        const std::uint32_t p = 1 + static_cast<std::uint32_t>(rng() % (i % 2 ? 64 : 300));
        wxl_float *f          = wxl_float_alloc(p);
        for (std::uint32_t w = 0; w < f->word_count; ++w) f->words[w] = rng();
        if (p % 64 != 0) f->words[f->word_count - 1] &= (std::uint64_t{1} << (p % 64)) - 1;
        f->words[(p - 1) / 64] |= std::uint64_t{1} << ((p - 1) % 64);
        if (i % 5 == 0) { // powers of two: the narrower interval below
            for (std::uint32_t w = 0; w < f->word_count; ++w) f->words[w] = 0;
            f->words[(p - 1) / 64] = std::uint64_t{1} << ((p - 1) % 64);
        }
        f->exponent =
            static_cast<std::int64_t>(rng() % (i % 7 ? 2400 : 60000)) - (i % 7 ? 1200 : 30000);
        f->sign = rng() % 2 ? 1 : -1;
        check_property(f, i);
        wxl_float_free(f);
    }
    // a few wide ones
    for (std::uint32_t p : {1000u, 4000u, 32768u}) {
        wxl_float *f = wxl_float_alloc(p);
        for (std::uint32_t w = 0; w < f->word_count; ++w) f->words[w] = rng();
        f->words[(p - 1) / 64] |= std::uint64_t{1} << ((p - 1) % 64);
        if (p % 64 != 0) f->words[f->word_count - 1] &= (std::uint64_t{1} << (p % 64)) - 1;
        f->exponent = 777;
        check_property(f, p);
        wxl_float_free(f);
    }
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
}

} // namespace
