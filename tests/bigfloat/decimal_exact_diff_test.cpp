// Decimal interchange against exact rational arithmetic (GMP): floats of many precisions,
// 237 bits for decimal256 among them, encoded to every decimal format and checked against a
// rounding of the exact value written here with mpq_t; every decimal16 pattern and random
// patterns of the other formats decoded and checked against an exact rounding to the float's
// precision. Ties, gradual underflow, overflow and clamping are generated on purpose.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bigfloat/decimal_support.hpp"
#include "bigfloat/interchange_support.hpp"
#include "support/gmp_value.hpp"

namespace {

using namespace wxl::test;

constexpr std::uint64_t seed = 0x6dec9a11;
#ifdef WXL_LONG_RUN
constexpr int runs = 10;
#else
constexpr int runs = 1;
#endif

// ---- GMP values -------------------------------------------------------------------------

using big = wxl::test::mpz;
struct rational {
    mpq_t z;
    rational() { mpq_init(z); }
    ~rational() { mpq_clear(z); }
    rational(const rational &)            = delete;
    rational &operator=(const rational &) = delete;
};

// 10^n as a rational, for any sign of n.
void pow10_q(rational &r, long n) {
    big p;
    mpz_ui_pow_ui(p.z, 10, static_cast<unsigned long>(n < 0 ? -n : n));
    mpq_set_ui(r.z, 1, 1);
    if (n >= 0)
        mpz_set(mpq_numref(r.z), p.z);
    else
        mpz_set(mpq_denref(r.z), p.z);
}

coef_t to_coef(const big &n) {
    coef_t c{};
    size_t count = 0;
    EXPECT_LE(mpz_sizeinbase(n.z, 2), 256u);
    mpz_export(c.data(), &count, -1, sizeof(std::uint64_t), 0, 0, n.z);
    return c;
}

// |f| as a rational: M * 2^(e - p).
void exact_value(rational &r, const wxl_float *f) {
    big m;
    mpz_import(m.z, f->word_count, -1, sizeof(std::uint64_t), 0, 0, f->words);
    mpq_set_z(r.z, m.z);
    const std::int64_t shift = f->exponent - static_cast<std::int64_t>(f->precision);
    if (shift >= 0)
        mpq_mul_2exp(r.z, r.z, static_cast<mp_bitcnt_t>(shift));
    else
        mpq_div_2exp(r.z, r.z, static_cast<mp_bitcnt_t>(-shift));
}

// ---- the reference encoder --------------------------------------------------------------

// f rounded to the format: the exponent q for P digits (no lower than -B), N = v / 10^q to
// nearest with ties to even, 10^P carried into the exponent; then the canonical member of
// the cohort, clamped by appending zeros when the exponent is too large.
dec_fields reference_encode(const dec_layout &l, const wxl_float *f) {
    dec_fields d;
    d.negative = f->sign < 0;
    if (wxl_float_is_nan(f)) {
        d.kind = dec_fields::nan;
        return d;
    }
    if (wxl_float_is_inf(f)) {
        d.kind = dec_fields::infinite;
        return d;
    }
    if (wxl_float_is_zero(f)) return d;
    rational v, p10, t, ten;
    exact_value(v, f);
    mpq_set_ui(ten.z, 10, 1);
    // k = floor(log10 v), from an estimate and one power of ten stepped by tens
    long k = static_cast<long>(std::floor(static_cast<double>(f->exponent - 1) * 0.30102999566398));
    pow10_q(p10, k);
    while (mpq_cmp(v.z, p10.z) < 0) {
        mpq_div(p10.z, p10.z, ten.z);
        --k;
    }
    for (;;) {
        mpq_mul(t.z, p10.z, ten.z);
        if (mpq_cmp(v.z, t.z) < 0) break;
        mpq_swap(p10.z, t.z);
        ++k;
    }
    const long digits = static_cast<long>(l.digits);
    long q            = std::max(k - digits + 1, -static_cast<long>(l.bias));
    rational scale;
    pow10_q(scale, k - q); // 10^q = 10^k / 10^(k - q)
    mpq_div(p10.z, p10.z, scale.z);
    mpq_div(t.z, v.z, p10.z);
    big n, r, twice, limit;
    mpz_tdiv_qr(n.z, r.z, mpq_numref(t.z), mpq_denref(t.z));
    mpz_mul_2exp(twice.z, r.z, 1);
    const int c = mpz_cmp(twice.z, mpq_denref(t.z));
    if (c > 0 || (c == 0 && mpz_odd_p(n.z))) mpz_add_ui(n.z, n.z, 1);
    mpz_ui_pow_ui(limit.z, 10, l.digits);
    if (mpz_cmp(n.z, limit.z) == 0) {
        mpz_divexact_ui(n.z, n.z, 10);
        ++q;
    }
    if (mpz_sgn(n.z) == 0) return d;
    while (q + l.bias < l.top && mpz_divisible_ui_p(n.z, 10)) {
        mpz_divexact_ui(n.z, n.z, 10);
        ++q;
    }
    std::int64_t biased = q + l.bias;
    mpz_ui_pow_ui(limit.z, 10, l.digits - 1);
    while (biased > l.top) {
        if (mpz_cmp(n.z, limit.z) >= 0) {
            d.kind = dec_fields::infinite;
            return d;
        }
        mpz_mul_ui(n.z, n.z, 10);
        --biased;
    }
    d.coef   = to_coef(n);
    d.biased = biased;
    return d;
}

// ---- the reference decoder --------------------------------------------------------------

// N * 10^x rounded to p bits: sign, exponent e (value = 0.1mmm... * 2^e) and the p-bit
// mantissa, as the float record holds them.
struct binary_value {
    int sign = 1;
    std::int64_t exponent;
    std::vector<std::uint64_t> mant;
};
binary_value reference_decode(const dec_fields &d, std::int64_t x, std::uint32_t p) {
    binary_value out;
    out.sign = d.negative ? -1 : 1;
    big num, den, a, b, q, r, twice;
    mpz_import(num.z, 4, -1, sizeof(std::uint64_t), 0, 0, d.coef.data());
    mpz_set_ui(den.z, 1);
    if (x >= 0) {
        big p10;
        mpz_ui_pow_ui(p10.z, 10, static_cast<unsigned long>(x));
        mpz_mul(num.z, num.z, p10.z);
    } else {
        mpz_ui_pow_ui(den.z, 10, static_cast<unsigned long>(-x));
    }
    // e0 = floor(log2 (num / den))
    long e0 =
        static_cast<long>(mpz_sizeinbase(num.z, 2)) - static_cast<long>(mpz_sizeinbase(den.z, 2));
    auto below = [&](long e) { // num / den < 2^e
        big l, rr;
        mpz_set(l.z, num.z);
        mpz_set(rr.z, den.z);
        if (e >= 0)
            mpz_mul_2exp(rr.z, rr.z, static_cast<mp_bitcnt_t>(e));
        else
            mpz_mul_2exp(l.z, l.z, static_cast<mp_bitcnt_t>(-e));
        return mpz_cmp(l.z, rr.z) < 0;
    };
    if (below(e0)) --e0;
    const long sh = static_cast<long>(p) - 1 - e0;
    mpz_set(a.z, num.z);
    mpz_set(b.z, den.z);
    if (sh >= 0)
        mpz_mul_2exp(a.z, a.z, static_cast<mp_bitcnt_t>(sh));
    else
        mpz_mul_2exp(b.z, b.z, static_cast<mp_bitcnt_t>(-sh));
    mpz_tdiv_qr(q.z, r.z, a.z, b.z);
    mpz_mul_2exp(twice.z, r.z, 1);
    const int c = mpz_cmp(twice.z, b.z);
    if (c > 0 || (c == 0 && mpz_odd_p(q.z))) mpz_add_ui(q.z, q.z, 1);
    if (mpz_sizeinbase(q.z, 2) > p) {
        mpz_tdiv_q_2exp(q.z, q.z, 1);
        ++e0;
    }
    out.exponent = e0 + 1;
    out.mant.assign((p + 63) / 64, 0);
    size_t count = 0;
    mpz_export(out.mant.data(), &count, -1, sizeof(std::uint64_t), 0, 0, q.z);
    return out;
}

// ---- generators -------------------------------------------------------------------------

const std::uint32_t precisions[] = {2, 8, 11, 24, 53, 64, 113, 237, 300};

// A float of precision p holding m * 2^(exp2) (m non-zero), exactly when m is below 2^p and
// truncated to p bits otherwise.
void set_exact(owned_float &f, int sign, const big &m, long exp2) {
    const long p    = static_cast<long>(f.precision());
    const long bits = static_cast<long>(mpz_sizeinbase(m.z, 2));
    big shifted;
    if (bits <= p)
        mpz_mul_2exp(shifted.z, m.z, static_cast<mp_bitcnt_t>(p - bits));
    else
        mpz_tdiv_q_2exp(shifted.z, m.z, static_cast<mp_bitcnt_t>(bits - p));
    std::vector<std::uint64_t> words((p + 63) / 64, 0);
    size_t count = 0;
    mpz_export(words.data(), &count, -1, sizeof(std::uint64_t), 0, 0, shifted.z);
    f.set(sign, bits + exp2, words);
}

// A random float whose value lies near 10^x10.
void set_near(owned_float &f, std::mt19937_64 &rng, long x10) {
    const std::uint32_t p = f.precision();
    f.set(rng() % 2 ? -1 : 1,
          static_cast<std::int64_t>(std::floor(static_cast<double>(x10) * 3.321928094887362)) +
              static_cast<std::int64_t>(rng() % 4) - 1,
          random_mantissa(rng, p, static_cast<std::uint32_t>(rng() % p)));
}

// An odd m below 2^p and j with m * 5^j of digits + 1 decimal digits: m * 2^-j lies
// exactly halfway between two values of `digits` digits.
bool set_tie(owned_float &f, std::mt19937_64 &rng, unsigned digits) {
    const std::uint32_t p = f.precision();
    bool found            = false;
    big m, pow5, lo, hi, span, prod, low10, high10, cap;
    mpz_ui_pow_ui(low10.z, 10, digits);
    mpz_ui_pow_ui(high10.z, 10, digits + 1);
    mpz_setbit(cap.z, p);
    for (int tries = 0; tries < 50 && !found; ++tries) {
        const unsigned long j = 1 + rng() % 40;
        mpz_ui_pow_ui(pow5.z, 5, j);
        mpz_cdiv_q(lo.z, low10.z, pow5.z);
        mpz_fdiv_q(hi.z, high10.z, pow5.z);
        if (mpz_cmp(hi.z, cap.z) > 0) mpz_set(hi.z, cap.z);
        if (mpz_cmp(lo.z, hi.z) >= 0) continue;
        mpz_sub(span.z, hi.z, lo.z);
        // uniform enough: 64 random bits more than the span has, reduced
        std::vector<std::uint64_t> bits(mpz_sizeinbase(span.z, 2) / 64 + 2);
        for (auto &w : bits) w = rng();
        mpz_import(m.z, bits.size(), -1, sizeof(std::uint64_t), 0, 0, bits.data());
        mpz_mod(m.z, m.z, span.z);
        mpz_add(m.z, m.z, lo.z);
        mpz_setbit(m.z, 0);
        mpz_mul(prod.z, m.z, pow5.z);
        if (mpz_cmp(m.z, cap.z) >= 0 || mpz_cmp(prod.z, low10.z) < 0 ||
            mpz_cmp(prod.z, high10.z) >= 0)
            continue;
        set_exact(f, rng() % 2 ? -1 : 1, m, -static_cast<long>(j));
        found = true;
    }
    return found;
}

// n * 10^j with a short n: exact when the precision holds it; near the largest exponent
// these need clamping.
void set_short_decimal(owned_float &f, std::mt19937_64 &rng, long j) {
    big m, p10;
    mpz_set_ui(m.z, 1 + rng() % 999);
    mpz_ui_pow_ui(p10.z, 5, static_cast<unsigned long>(j));
    mpz_mul(m.z, m.z, p10.z);
    set_exact(f, rng() % 2 ? -1 : 1, m, j); // n * 5^j * 2^j
}

// One unit in the last place up or down, when that needs no carry and keeps the top bit.
void nudge(owned_float &f, bool up) {
    const std::uint32_t p       = f.precision();
    std::uint64_t &w            = f->words[0];
    const std::uint64_t low     = p >= 64 ? ~0ull : (1ull << p) - 1;
    const std::uint64_t top_bit = p <= 64 ? 1ull << (p - 1) : 0;
    if (up && (w & low) != low) ++w;
    if (!up && (w & low) > top_bit) --w;
}

void check_encoding(layout_index i, const wxl_float *f, std::uint64_t index, int &failures) {
    const dec_layout &l = layouts[i];
    pattern got;
    encode(i, f, got);
    const dec_fields ours = unpack(l, got), want = reference_encode(l, f);
    if (ours == want) return;
    if (++failures > 10) return;
    ADD_FAILURE() << l.name << " seed " << std::hex << seed << std::dec << " index " << index
                  << " value " << describe(f) << "\n  ours " << hex(got, l.words) << " = "
                  << ours.str() << "\n  want " << want.str();
}

TEST(dec_exact_diff, encodes_like_exact_rounding) {
    std::mt19937_64 rng(seed);
    for (int li = i16; li <= i256; ++li) {
        const auto i        = static_cast<layout_index>(li);
        const dec_layout &l = layouts[i];
        SCOPED_TRACE(l.name);
        int failures        = 0;
        std::uint64_t index = 0;
        const long lowest   = -l.bias;                   // exponent of the smallest
        const long highest  = l.top - l.bias + l.digits; // 10^highest overflows
        const bool wide     = i == i256;
        const int n         = 300 * runs;
        for (std::uint32_t p : precisions) {
            owned_float f(p);
            // decimal256's extremes need integers of a million bits, 0.1 s each: a few
            const bool extreme_ok = !wide || p == 237;
            for (int k = 0; k < n; ++k, ++index) {
                if (wide && (k % 8 == 1 || k % 8 == 2 || k % 8 == 7) &&
                    (!extreme_ok || k >= 8 * runs))
                    continue;
                switch (k % 8) {
                case 0: // anywhere in the range (decimal256: within 10^+-3000)
                    set_near(f, rng,
                             wide ? static_cast<long>(rng() % 6000) - 3000
                                  : lowest - 3 + static_cast<long>(rng() % (highest - lowest + 6)));
                    break;
                case 1: // gradual underflow and below
                    set_near(f, rng, lowest - 2 + static_cast<long>(rng() % (l.digits + 4)));
                    break;
                case 2: // overflow
                    set_near(f, rng, highest - 3 + static_cast<long>(rng() % 5));
                    break;
                case 3: // ties and their neighbours
                case 4:
                case 5:
                    if (!set_tie(f, rng, l.digits)) continue;
                    if (k % 8 == 4) nudge(f, true);
                    if (k % 8 == 5) nudge(f, false);
                    break;
                case 6: // short exact decimals up to the clamping range
                    if (wide || 3.33 * static_cast<double>(highest + 3) > p) {
                        set_short_decimal(f, rng, rng() % (p / 3 + 1));
                    } else {
                        set_short_decimal(f, rng,
                                          highest - l.digits - 2 +
                                              static_cast<long>(rng() % (l.digits + 3)));
                    }
                    break;
                case 7: // far beyond both ends
                    set_near(f, rng,
                             rng() % 2 ? highest + 5 + static_cast<long>(rng() % 1000)
                                       : lowest - l.digits - 5 - static_cast<long>(rng() % 1000));
                    break;
                }
                check_encoding(i, f.get(), index, failures);
            }
        }
        // clamping needs exact short decimals near the largest exponent, which only wide
        // floats hold
        const long clamp_bits = static_cast<long>(3.33 * static_cast<double>(highest + 2)) + 16;
        if (clamp_bits <= 32768 && clamp_bits > 300) {
            owned_float f(static_cast<std::uint32_t>(clamp_bits));
            for (int k = 0; k < 8; ++k, ++index) {
                set_short_decimal(f, rng, highest - l.digits - 1 + k);
                check_encoding(i, f.get(), index, failures);
            }
        }
        EXPECT_LE(failures, 0);
    }
}

TEST(dec_exact_diff, encodes_specials_and_limits) {
    for (int li = i16; li <= i256; ++li) {
        const auto i = static_cast<layout_index>(li);
        int failures = 0;
        owned_float f(53);
        const char *texts[] = {"0", "-0", "inf", "-inf", "nan", "1", "-1"};
        for (const char *t : texts) {
            ASSERT_TRUE(wxl_float_from_str(f.get(), t, 10));
            check_encoding(i, f.get(), 0, failures);
        }
        EXPECT_EQ(failures, 0);
    }
}

void check_decoding(layout_index i, const pattern &p, std::uint32_t precision, int &failures,
                    std::uint64_t index) {
    const dec_layout &l = layouts[i];
    owned_float f(precision);
    ASSERT_TRUE(decode(i, f.get(), p));
    const dec_fields d = unpack(l, p);
    std::string want, got = describe(f.get());
    if (d.kind == dec_fields::nan) {
        want = "nan";
        got  = wxl_float_is_nan(f.get()) && f->sign == 1 ? "nan" : got;
    } else if (d.kind == dec_fields::infinite) {
        want = d.negative ? "-inf" : "+inf";
        got  = wxl_float_is_inf(f.get()) ? (f->sign < 0 ? "-inf" : "+inf") : got;
    } else if (is_zero(d.coef)) {
        want = d.negative ? "-0" : "+0";
        got  = wxl_float_is_zero(f.get()) ? (f->sign < 0 ? "-0" : "+0") : got;
    } else {
        const binary_value v = reference_decode(d, d.biased - l.bias, precision);
        owned_float ref(precision);
        ref.set(v.sign, v.exponent, v.mant);
        want = describe(ref.get());
    }
    if (got == want) return;
    if (++failures > 10) return;
    ADD_FAILURE() << l.name << " p " << precision << " index " << index << " pattern "
                  << hex(p, l.words) << " = " << d.str() << "\n  ours " << got << "\n  want "
                  << want;
}

TEST(dec_exact_diff, decodes_every_dec16_pattern) {
    int failures = 0;
    for (std::uint32_t x = 0; x < 0x10000; ++x) {
        pattern p{};
        p[0] = x;
        for (std::uint32_t precision : {11u, 53u}) check_decoding(i16, p, precision, failures, x);
    }
    EXPECT_EQ(failures, 0);
}

TEST(dec_exact_diff, decodes_random_patterns) {
    std::mt19937_64 rng(seed + 1);
    for (int li = i32; li <= i256; ++li) {
        const auto i        = static_cast<layout_index>(li);
        const dec_layout &l = layouts[i];
        int failures        = 0;
        for (int k = 0; k < 1500 * runs; ++k) {
            pattern p{};
            for (unsigned w = 0; w < l.words; ++w) p[w] = static_cast<std::uint32_t>(rng());
            if (i == i256) { // decimal text's range and beyond it, up to 10^+-12000
                const std::int64_t x = static_cast<std::int64_t>(rng() % 24000) - 12000;
                p[7] &= ~(0xFFFFFu << 11);
                p[7] |= static_cast<std::uint32_t>(l.bias + x) << 11;
            }
            if (k % 4 == 0) { // a shorter coefficient
                dec_fields d = unpack(l, p);
                if (d.kind == dec_fields::finite) {
                    const unsigned keep = static_cast<unsigned>(rng() % l.digits);
                    while (digit_count(d.coef) > keep + 1) divmod10(d.coef);
                    p = pack(l, d);
                }
            }
            const std::uint32_t precision = precisions[k % std::size(precisions)];
            check_decoding(i, p, precision, failures, static_cast<std::uint64_t>(k));
        }
        EXPECT_EQ(failures, 0) << l.name;
    }
}

} // namespace
