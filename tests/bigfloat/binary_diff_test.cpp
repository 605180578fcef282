// IEEE binary interchange against GCC's own conversions (_Float16, float, double, long double,
// __float128) and, where GCC has no type (binary256, other layouts, binary128 subnormals),
// against MPFR rounding. Fixed seeds; a mismatch prints seed, index and both values.
#include <gtest/gtest.h>

#include <cstring>
#include <gmp.h>
#include <mpfr.h>
#include <quadmath.h>

#include "bigfloat/interchange.hpp"
#include "bigfloat/interchange_support.hpp"
#include "support/gmp_value.hpp"

using wxl::bigfloat::ieee_format;
using wxl::test::describe;
using wxl::test::hex_words;
using wxl::test::owned_float;

namespace {

constexpr std::uint64_t seed = 0x1EEE754B1A5E5EEDull;

// ---- GMP and MPFR views of floats -----------------------------------------------------------

using wxl::test::mpz;

struct mpfr_value {
    mpfr_t x;
    explicit mpfr_value(mpfr_prec_t p) { mpfr_init2(x, p); }
    ~mpfr_value() { mpfr_clear(x); }
    mpfr_value(const mpfr_value &)            = delete;
    mpfr_value &operator=(const mpfr_value &) = delete;
};

void mantissa_of(mpz_t z, const wxl_float *f) {
    mpz_import(z, f->word_count, -1, sizeof(std::uint64_t), 0, 0, f->words);
}

// The exact value of a regular float.
void exact_value(mpfr_t x, const wxl_float *f) {
    mpz m;
    mantissa_of(m.z, f);
    mpfr_set_prec(x, f->precision);
    mpfr_set_z_2exp(x, m.z, f->exponent - f->precision, MPFR_RNDN); // exact
    if (f->sign < 0) mpfr_neg(x, x, MPFR_RNDN);
}

// Words from a GMP integer (n 32-bit words, least significant first).
void words_of(const mpz_t z, std::uint32_t *out, std::size_t n) {
    std::memset(out, 0, n * 4);
    std::size_t count = 0;
    mpz_export(out, &count, -1, 4, 0, 0, z);
    EXPECT_LE(count, n);
}

// The pattern of a regular value in layout fmt, rounded by MPFR (to nearest, ties to even)
// on the normal grid above 2^(1 - bias) and on the subnormal grid below.
void mpfr_encode(const wxl_float *f, const ieee_format &fmt, std::uint32_t *out) {
    const long m = fmt.frac_bits, bias = fmt.bias;
    mpfr_value v(f->precision), r(m + 2);
    exact_value(v.x, f);
    mpfr_abs(v.x, v.x, MPFR_RNDN);
    mpz pattern, t;
    long biased = 0;
    if (mpfr_cmp_si_2exp(v.x, 1, 1 - bias) >= 0) {
        mpfr_set_prec(r.x, m + 1);
        mpfr_set(r.x, v.x, MPFR_RNDN);
        const long e = mpfr_get_exp(r.x); // r in [2^(e-1), 2^e)
        biased       = e - 1 + bias;
        mpfr_mul_2si(r.x, r.x, m - (e - 1), MPFR_RNDN); // exact: an integer of m + 1 bits
        mpfr_get_z(t.z, r.x, MPFR_RNDN);
        mpz_clrbit(t.z, m);
    } else {
        mpfr_mul_2si(v.x, v.x, m + bias - 1, MPFR_RNDN); // units of the smallest subnormal
        mpfr_rint(r.x, v.x, MPFR_RNDN);                  // ties to even
        mpfr_get_z(t.z, r.x, MPFR_RNDN);
        if (mpz_tstbit(t.z, m)) { // rounded up to the smallest normal
            mpz_clrbit(t.z, m);
            biased = 1;
        }
    }
    if (biased >= (1L << fmt.exp_bits) - 1) {
        biased = (1L << fmt.exp_bits) - 1;
        mpz_set_ui(t.z, 0);
    }
    mpz_set_si(pattern.z, biased);
    mpz_mul_2exp(pattern.z, pattern.z, m);
    mpz_ior(pattern.z, pattern.z, t.z);
    if (f->sign < 0) mpz_setbit(pattern.z, fmt.exp_bits + m);
    words_of(pattern.z, out, fmt.word_count);
}

// The exact value of a finite pattern, and whether it is finite.
bool pattern_value(mpfr_t x, const std::uint32_t *in, const ieee_format &fmt) {
    mpz z, t;
    mpz_import(z.z, fmt.word_count, -1, 4, 0, 0, in);
    const unsigned long m = fmt.frac_bits;
    mpz_tdiv_r_2exp(t.z, z.z, m);
    mpz_tdiv_q_2exp(z.z, z.z, m);
    const bool is_negative = mpz_tstbit(z.z, fmt.exp_bits);
    mpz_clrbit(z.z, fmt.exp_bits);
    const long biased = static_cast<long>(mpz_get_ui(z.z));
    if (biased == (1L << fmt.exp_bits) - 1) return false;
    long scale = 1 - fmt.bias - static_cast<long>(m);
    if (biased != 0) {
        mpz_setbit(t.z, m);
        scale = biased - fmt.bias - static_cast<long>(m);
    }
    mpfr_set_prec(x, m + 1);
    mpfr_set_z_2exp(x, t.z, scale, MPFR_RNDN); // exact
    if (is_negative) mpfr_neg(x, x, MPFR_RNDN);
    return true;
}

// Compares a decoded float with x rounded to the float's precision by MPFR.
::testing::AssertionResult matches_rounded(const wxl_float *f, const mpfr_t exact) {
    mpfr_value r(f->precision);
    mpfr_set(r.x, exact, MPFR_RNDN);
    if (mpfr_zero_p(r.x)) {
        if (f->exponent == WXL_FLOAT_EXP_ZERO && f->sign == (mpfr_signbit(r.x) ? -1 : 1))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "want zero, got " << describe(f);
    }
    mpz want, got;
    mpfr_get_z_2exp(want.z, r.x);
    mpz_abs(want.z, want.z);
    mantissa_of(got.z, f);
    const long e = mpfr_get_exp(r.x);
    if (f->exponent == e && f->sign == mpfr_sgn(r.x) && mpz_cmp(want.z, got.z) == 0)
        return ::testing::AssertionSuccess();
    char *text   = mpz_get_str(nullptr, 16, want.z);
    auto failure = ::testing::AssertionFailure() << "want sign " << mpfr_sgn(r.x) << " exp " << e
                                                 << " mant 0x" << text << ", got " << describe(f);
    void (*freefunc)(void *, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(text, std::strlen(text) + 1);
    return failure;
}

// ---- random floats aimed at a layout -------------------------------------------------------

std::uint32_t random_precision(std::mt19937_64 &rng) {
    static constexpr std::uint32_t special[] = {1,   2,   10,  11,  12,  23,  24,  25,  52,
                                                53,  54,  63,  64,  65,  112, 113, 114, 225,
                                                226, 227, 236, 237, 238, 500, 1000};
    if (rng() % 3 == 0) return special[rng() % std::size(special)];
    return 1 + static_cast<std::uint32_t>(rng() % 300);
}

// An exponent e (value in [2^(e-1), 2^e)) in one of the regions that matter for the layout,
// between e_min and e_max when they are given.
std::int64_t random_exponent(std::mt19937_64 &rng, const ieee_format &fmt, std::int64_t e_min,
                             std::int64_t e_max) {
    const std::int64_t bias = fmt.bias, m = fmt.frac_bits;
    const std::int64_t lowest_normal = 2 - bias, above_max = bias + 2;
    const std::int64_t lowest_sub = lowest_normal - m - 1;
    auto in                       = [&](std::int64_t lo, std::int64_t hi) {
        if (hi < lo) std::swap(lo, hi); // odd biases can empty the normal range
        return lo + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
    };
    std::int64_t e = 0;
    switch (rng() % 8) {
    case 0:
        e = in(above_max - 3, above_max + 1);
        break; // around overflow
    case 1:
        e = in(lowest_normal - 2, lowest_normal + 2);
        break; // around the smallest normal
    case 2:
    case 3:
        e = in(lowest_sub - 2, lowest_normal - 1);
        break; // subnormal
    case 4:
        e = in(lowest_sub - 3, lowest_sub + 1);
        break; // around the smallest subnormal
    case 5:
        e = rng() % 2 ? above_max + in(0, 5000) : lowest_sub - in(0, 5000);
        break;
    default:
        e = in(lowest_normal, above_max - 1);
        break; // normal
    }
    if (e_min != 0 || e_max != 0) e = e < e_min ? e_min : e > e_max ? e_max : e;
    return e;
}

// Fills f with a random value for layout fmt; ties and near-ties sit at the bit where the
// layout rounds.
void random_value(std::mt19937_64 &rng, owned_float &f, const ieee_format &fmt,
                  std::int64_t e_min = 0, std::int64_t e_max = 0) {
    const std::uint32_t p     = f.precision();
    const std::int64_t e      = random_exponent(rng, fmt, e_min, e_max);
    const std::int64_t biased = e + fmt.bias - 1;
    const std::int64_t shift  = (biased < 1 ? 1 - biased : 0) + p - fmt.frac_bits - 1;
    const std::int64_t cut    = shift < 1 ? 1 : shift > p ? p : shift;
    f.set(rng() % 2 ? -1 : 1, e,
          wxl::test::random_mantissa(rng, p, static_cast<std::uint32_t>(cut)));
}

// ---- GCC references -------------------------------------------------------------------------

__float128 quad_from_words(std::uint64_t hi, std::uint64_t lo) {
    return static_cast<__float128>(hi) * 0x1p64Q + static_cast<__float128>(lo);
}

// The value rounded to odd at `bits` bits (exact when it has no more): top bits of the
// mantissa with the last one set when anything non-zero was dropped. Returns the shift.
std::uint32_t round_to_odd(mpz_t z, const wxl_float *f, std::uint32_t bits) {
    mantissa_of(z, f);
    if (f->precision <= bits) return 0;
    const std::uint32_t drop = f->precision - bits;
    const bool sticky        = mpz_scan1(z, 0) < drop;
    mpz_tdiv_q_2exp(z, z, drop);
    if (sticky) mpz_setbit(z, 0);
    return drop;
}

__float128 quad_of(const mpz_t z) { // z < 2^113
    mpz hi;
    mpz_tdiv_q_2exp(hi.z, z, 64);
    const std::uint64_t lo = mpz_getlimbn(z, 0);
    return quad_from_words(mpz_get_ui(hi.z), lo);
}

// The value rounded to odd at 113 bits, exactly as a __float128 (binary128 normal range).
// Rounding that to binary16, 32 or 64 with GCC's conversion equals a single correct rounding
// (round to odd at two or more extra bits: S. Boldo and G. Melquiond, "Emulation of FMA and
// correctly rounded sums: proved algorithms using rounding to odd", IEEE TC 57, 2008).
__float128 odd_quad(const wxl_float *f) {
    mpz z;
    const std::uint32_t drop = round_to_odd(z.z, f, 113);
    __float128 q = ldexpq(quad_of(z.z), static_cast<int>(f->exponent - f->precision + drop));
    return f->sign < 0 ? -q : q;
}

// The value correctly rounded to binary128 by GCC: round to odd at 226 bits, split into two
// exact binary128 halves, and add them (one IEEE addition, to nearest).
__float128 gcc_binary128(const wxl_float *f) {
    mpz z, hi, lo;
    const std::uint32_t drop = round_to_odd(z.z, f, 226);
    const std::int64_t p     = f->precision - drop; // bits in z
    const std::int64_t low   = p > 113 ? p - 113 : 0;
    mpz_tdiv_q_2exp(hi.z, z.z, low);
    mpz_tdiv_r_2exp(lo.z, z.z, low);
    const std::int64_t scale = f->exponent - p;
    __float128 q             = ldexpq(quad_of(hi.z), static_cast<int>(scale + low)) +
                   ldexpq(quad_of(lo.z), static_cast<int>(scale));
    return f->sign < 0 ? -q : q;
}

template <class T> std::uint64_t bits_of(T x) {
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof x);
    return b;
}

// ---- encoders -------------------------------------------------------------------------------

constexpr int rounds = 6000;

template <class Encode, class Reference>
void check_encoder(const char *name, const ieee_format &fmt, std::uint64_t salt, Encode encode,
                   Reference reference, std::int64_t e_min = 0, std::int64_t e_max = 0) {
    std::mt19937_64 rng(seed ^ salt);
    for (int i = 0; i < rounds; ++i) {
        owned_float f(random_precision(rng));
        random_value(rng, f, fmt, e_min, e_max);
        std::uint32_t got[8] = {}, want[8] = {};
        encode(f.get(), got);
        reference(f.get(), want);
        if (std::memcmp(got, want, sizeof got) != 0) {
            ADD_FAILURE() << name << " seed " << seed << " salt " << salt << " index " << i
                          << "\n  value " << describe(f.get()) << "\n  want  "
                          << hex_words(want, fmt.word_count) << "\n  got   "
                          << hex_words(got, fmt.word_count);
            return;
        }
    }
}

TEST(binary_diff, bin16_encoder_matches_gcc) {
    check_encoder(
        "bin16", wxl::bigfloat::binary16, 16,
        [](const wxl_float *f, std::uint32_t *out) {
            std::uint16_t h = 0;
            wxl_float_to_bin16(f, &h);
            out[0] = h;
        },
        [](const wxl_float *f, std::uint32_t *out) {
            out[0] = static_cast<std::uint32_t>(bits_of(static_cast<_Float16>(odd_quad(f))));
        });
}

TEST(binary_diff, bin32_encoder_matches_gcc) {
    check_encoder(
        "bin32", wxl::bigfloat::binary32, 32,
        [](const wxl_float *f, std::uint32_t *out) { wxl_float_to_bin32(f, out); },
        [](const wxl_float *f, std::uint32_t *out) {
            out[0] = static_cast<std::uint32_t>(bits_of(static_cast<float>(odd_quad(f))));
        });
}

TEST(binary_diff, bin64_encoder_matches_gcc) {
    check_encoder(
        "bin64", wxl::bigfloat::binary64, 64,
        [](const wxl_float *f, std::uint32_t *out) {
            std::uint64_t d = 0;
            wxl_float_to_bin64(f, &d);
            out[0]   = static_cast<std::uint32_t>(d);
            out[1]   = static_cast<std::uint32_t>(d >> 32);
            double x = 0;
            EXPECT_TRUE(wxl_float_to_double(f, &x));
            EXPECT_EQ(bits_of(x), d);
        },
        [](const wxl_float *f, std::uint32_t *out) {
            const std::uint64_t d = bits_of(static_cast<double>(odd_quad(f)));
            out[0]                = static_cast<std::uint32_t>(d);
            out[1]                = static_cast<std::uint32_t>(d >> 32);
        });
}

TEST(binary_diff, bin128_encoder_matches_gcc) {
    // Normal range and overflow; the subnormal range goes to MPFR below.
    check_encoder(
        "bin128", wxl::bigfloat::binary128, 128,
        [](const wxl_float *f, std::uint32_t *out) { wxl_float_to_bin128(f, out); },
        [](const wxl_float *f, std::uint32_t *out) {
            const __float128 q = gcc_binary128(f);
            std::memcpy(out, &q, 16);
        },
        -16000, 16390);
}

TEST(binary_diff, wide_layouts_match_mpfr) {
    struct {
        const char *name;
        ieee_format fmt;
        std::int64_t e_min, e_max;
    } const layouts[] = {
        {"bin128 subnormal", wxl::bigfloat::binary128, -16500, -16000},
        {"bin256",           wxl::bigfloat::binary256, 0,      0     },
    };
    std::uint64_t salt = 256;
    for (const auto &l : layouts)
        check_encoder(
            l.name, l.fmt, ++salt,
            [&](const wxl_float *f, std::uint32_t *out) {
                wxl_float_to_ieee_bin(f, l.fmt.exp_bits, l.fmt.frac_bits, l.fmt.bias, out,
                                      l.fmt.word_count);
            },
            [&](const wxl_float *f, std::uint32_t *out) { mpfr_encode(f, l.fmt, out); }, l.e_min,
            l.e_max);
}

// ---- decoders -------------------------------------------------------------------------------

// Random patterns of a layout: uniform bits, or a boundary pattern with random sign.
// A decoder to precision p rounds normal patterns at bit m + 1 - p: ties go there half the
// time.
void random_pattern(std::mt19937_64 &rng, const ieee_format &fmt, std::uint32_t *out,
                    std::uint32_t p = 0) {
    const std::uint32_t total = fmt.exp_bits + fmt.frac_bits + 1;
    for (std::uint32_t j = 0; j < fmt.word_count; ++j) out[j] = static_cast<std::uint32_t>(rng());
    mpz z, t;
    mpz_import(z.z, fmt.word_count, -1, 4, 0, 0, out);
    mpz_tdiv_r_2exp(z.z, z.z, total);
    const long exp_ones = (1L << fmt.exp_bits) - 1;
    long biased         = -1;
    switch (rng() % 8) {
    case 0:
        biased = 0;
        break; // subnormal or zero
    case 1:
        biased = 1;
        break; // smallest binade
    case 2:
        biased = exp_ones - 1;
        break; // largest binade
    case 3:
        biased = exp_ones;
        break; // infinity or NaN
    default:
        break;
    }
    if (rng() % 3 == 0) { // a tie, or a near-tie, below a random cut of the significand
        std::uint32_t cut = 1 + static_cast<std::uint32_t>(rng() % fmt.frac_bits);
        if (p != 0 && p <= fmt.frac_bits && rng() % 2) cut = fmt.frac_bits + 1 - p;
        for (std::uint32_t i = 0; i + 1 < cut; ++i) mpz_clrbit(z.z, i);
        mpz_setbit(z.z, cut - 1);
        if (rng() % 2) mpz_setbit(z.z, 0);
    }
    if (biased >= 0) {
        mpz_tdiv_r_2exp(t.z, z.z, fmt.frac_bits);
        if (rng() % 4 == 0) mpz_set_ui(t.z, rng() % 3); // 0, 1 or 2
        const bool is_negative = mpz_tstbit(z.z, total - 1);
        mpz_set_si(z.z, biased);
        mpz_mul_2exp(z.z, z.z, fmt.frac_bits);
        mpz_ior(z.z, z.z, t.z);
        if (is_negative) mpz_setbit(z.z, total - 1);
    }
    words_of(z.z, out, fmt.word_count);
}

// Decodes at precision p and checks against MPFR; checks the special values directly.
void check_decoded(const std::uint32_t *pattern, const ieee_format &fmt, std::uint32_t p,
                   const char *name, int index) {
    owned_float f(p);
    ASSERT_TRUE(wxl_float_from_ieee_bin(f.get(), fmt.exp_bits, fmt.frac_bits, fmt.bias, pattern,
                                        fmt.word_count));
    mpfr_value x(2);
    SCOPED_TRACE(::testing::Message()
                 << name << " seed " << seed << " index " << index << " pattern "
                 << hex_words(pattern, fmt.word_count) << " p " << p);
    if (pattern_value(x.x, pattern, fmt)) {
        EXPECT_TRUE(matches_rounded(f.get(), x.x));
        return;
    }
    mpz z;
    mpz_import(z.z, fmt.word_count, -1, 4, 0, 0, pattern);
    const bool is_nan = mpz_scan1(z.z, 0) < fmt.frac_bits;
    EXPECT_EQ(wxl_float_is_nan(f.get()), is_nan);
    EXPECT_EQ(wxl_float_is_inf(f.get()), !is_nan);
    EXPECT_EQ(f->sign, is_nan || !mpz_tstbit(z.z, fmt.exp_bits + fmt.frac_bits) ? 1 : -1);
}

TEST(binary_diff, decoders_match_mpfr) {
    const struct {
        const char *name;
        ieee_format fmt;
    } layouts[] = {
        {"bin16",  wxl::bigfloat::binary16 },
        {"bin32",  wxl::bigfloat::binary32 },
        {"bin64",  wxl::bigfloat::binary64 },
        {"bin128", wxl::bigfloat::binary128},
        {"bin256", wxl::bigfloat::binary256},
        {"e4m3",   {4, 3, 7, 1}            },
        {"e20m40", {20, 40, 1000, 2}       },
        {"e3m100", {3, 100, -5, 4}         }
    };
    std::mt19937_64 rng(seed ^ 0xDEC);
    for (const auto &l : layouts)
        for (int i = 0; i < 1500; ++i) {
            std::uint32_t pattern[8];
            const std::uint32_t p = random_precision(rng);
            random_pattern(rng, l.fmt, pattern, p);
            check_decoded(pattern, l.fmt, p, l.name, i);
            if (HasFailure()) return;
        }
}

TEST(binary_diff, random_layouts_match_mpfr) {
    std::mt19937_64 rng(seed ^ 0x1A);
    for (int i = 0; i < 300; ++i) {
        ieee_format fmt{};
        fmt.exp_bits   = 2 + static_cast<std::uint32_t>(rng() % 19);
        fmt.frac_bits  = 1 + static_cast<std::uint32_t>(rng() % 100);
        fmt.bias       = rng() % 4 == 0 ? static_cast<std::int32_t>(rng() % 300) - 150
                                        : (1 << (fmt.exp_bits - 1)) - 1;
        fmt.word_count = (fmt.exp_bits + fmt.frac_bits + 1 + 31) / 32;
        for (int j = 0; j < 20; ++j) {
            owned_float f(random_precision(rng));
            random_value(rng, f, fmt);
            std::uint32_t got[8] = {}, want[8] = {};
            wxl_float_to_ieee_bin(f.get(), fmt.exp_bits, fmt.frac_bits, fmt.bias, got,
                                  fmt.word_count);
            mpfr_encode(f.get(), fmt, want);
            ASSERT_EQ(0, std::memcmp(got, want, sizeof got))
                << "seed " << seed << " index " << i << "/" << j << " w " << fmt.exp_bits << " m "
                << fmt.frac_bits << " bias " << fmt.bias << "\n  value " << describe(f.get())
                << "\n  want  " << hex_words(want, fmt.word_count) << "\n  got   "
                << hex_words(got, fmt.word_count);
            check_decoded(got, fmt, random_precision(rng), "random layout", i); // and back
            if (HasFailure()) return;
        }
    }
}

// Rounds |x| (finite, non-zero) to the precision of T by GCC's conversion, after scaling into
// [0.5, 1) so that T's exponent range plays no part: the p-bit mantissa, and e adjusted.
template <class T> unsigned __int128 gcc_round(__float128 x, int &e, int p) {
    const __float128 fr = frexpq(fabsq(x), &e);
    __float128 r        = static_cast<__float128>(static_cast<T>(fr));
    if (r == 1) {
        r = 0.5Q;
        ++e;
    }
    return static_cast<unsigned __int128>(ldexpq(r, p));
}

template <class T> struct gcc_type;
template <> struct gcc_type<_Float16> { static constexpr int p = 11; };
template <> struct gcc_type<float> { static constexpr int p = 24; };
template <> struct gcc_type<double> { static constexpr int p = 53; };
template <> struct gcc_type<long double> { static constexpr int p = 64; };
template <> struct gcc_type<__float128> { static constexpr int p = 113; };

// Checks f, decoded at T's precision, against x rounded by GCC.
template <class T>::testing::AssertionResult matches_gcc(const wxl_float *f, __float128 x) {
    constexpr int p = gcc_type<T>::p;
    if (x == 0) {
        if (wxl_float_is_zero(f) && f->sign == (signbitq(x) ? -1 : 1))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "want zero, got " << describe(f);
    }
    int e                        = 0;
    const unsigned __int128 mant = gcc_round<T>(x, e, p);
    const std::uint64_t want[2]  = {static_cast<std::uint64_t>(mant),
                                    static_cast<std::uint64_t>(mant >> 64)};
    if (f->exponent == e && f->sign == (x < 0 ? -1 : 1) && f->words[0] == want[0] &&
        (p <= 64 || f->words[1] == want[1]))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "want exp " << e << " mant " << hex_words(want, 2) << ", got " << describe(f);
}

// A source layout: its GCC value and the library decoder at precision p.
struct gcc_source {
    const char *name;
    ieee_format fmt;
    __float128 (*value)(const std::uint32_t *);
    bool (*decode)(wxl_float *, const std::uint32_t *);
};

template <class T> __float128 gcc_value(const std::uint32_t *w) {
    T x;
    std::memcpy(&x, w, sizeof x);
    return static_cast<__float128>(x);
}

const gcc_source gcc_sources[] = {
    {"bin16",  wxl::bigfloat::binary16,  gcc_value<_Float16>,
     [](wxl_float *f, const std::uint32_t *w) {
         return wxl_float_from_bin16(f, static_cast<std::uint16_t>(w[0]));
     }                                                            },
    {"bin32",  wxl::bigfloat::binary32,  gcc_value<float>,
     [](wxl_float *f, const std::uint32_t *w) { return wxl_float_from_bin32(f, w[0]); }},
    {"bin64",  wxl::bigfloat::binary64,  gcc_value<double>,
     [](wxl_float *f, const std::uint32_t *w) {
         double x;
         std::memcpy(&x, w, 8);
         return wxl_float_from_double(f, x);
     }                                                            },
    {"bin128", wxl::bigfloat::binary128, gcc_value<__float128>,
     [](wxl_float *f, const std::uint32_t *w) { return wxl_float_from_bin128(f, w); }  },
};

template <class T> void check_gcc_decoders() {
    std::mt19937_64 rng(seed ^ static_cast<std::uint64_t>(gcc_type<T>::p));
    for (const auto &s : gcc_sources)
        for (int i = 0; i < 2000; ++i) {
            std::uint32_t pattern[8] = {};
            random_pattern(rng, s.fmt, pattern, gcc_type<T>::p);
            const __float128 x = s.value(pattern);
            if (isnanq(x) || isinfq(x)) continue; // checked against MPFR above
            owned_float f(gcc_type<T>::p);
            ASSERT_TRUE(s.decode(f.get(), pattern));
            ASSERT_TRUE(matches_gcc<T>(f.get(), x))
                << s.name << " to p " << gcc_type<T>::p << " seed " << seed << " index " << i
                << " pattern " << hex_words(pattern, s.fmt.word_count);
        }
}

TEST(binary_diff, decoders_round_like_gcc_binary16) {
    check_gcc_decoders<_Float16>();
}
TEST(binary_diff, decoders_round_like_gcc_binary32) {
    check_gcc_decoders<float>();
}
TEST(binary_diff, decoders_round_like_gcc_binary64) {
    check_gcc_decoders<double>();
}
// Whether long double arithmetic carries its 64-bit significand at run time. Emulators such
// as valgrind's compute x87 operations in double precision, and the peer is wrong there.
bool x87_arithmetic_is_extended() {
    volatile long double one = 1.0L, tiny = 0x1p-60L;
    return one + tiny != one;
}
TEST(binary_diff, decoders_round_like_gcc_x87) {
    if (!x87_arithmetic_is_extended()) GTEST_SKIP() << "long double is not extended here";
    check_gcc_decoders<long double>();
}
TEST(binary_diff, decoders_round_like_gcc_binary128) {
    check_gcc_decoders<__float128>();
}

// ---- one-word paths against the bit-by-bit ones ---------------------------------------------

TEST(binary_fast, matches_generic_paths) {
    const ieee_format layouts[] = {
        wxl::bigfloat::binary16, wxl::bigfloat::binary32, wxl::bigfloat::binary64, {4,  3,  7,      1},
        {11, 52, 1000,   2},
           {20, 43, 524287, 2}
    };
    std::mt19937_64 rng(seed ^ 0xFA57);
    for (int i = 0; i < 100000; ++i) {
        const ieee_format &fmt = layouts[rng() % std::size(layouts)];
        owned_float f(1 + static_cast<std::uint32_t>(rng() % 64));
        random_value(rng, f, fmt);
        std::uint32_t fast[2] = {}, slow[2] = {};
        wxl::bigfloat::encode_ieee(f.get(), fmt, fast);
        wxl::bigfloat::encode_ieee_generic(f.get(), fmt, slow);
        ASSERT_TRUE(fast[0] == slow[0] && fast[1] == slow[1])
            << "seed " << seed << " index " << i << " " << describe(f.get()) << " fast "
            << hex_words(fast, 2) << " generic " << hex_words(slow, 2);

        std::uint32_t pattern[8] = {};
        random_pattern(rng, fmt, pattern, f.precision());
        owned_float a(f.precision()), b(f.precision());
        ASSERT_TRUE(wxl::bigfloat::decode_ieee(a.get(), fmt, pattern));
        ASSERT_TRUE(wxl::bigfloat::decode_ieee_generic(b.get(), fmt, pattern));
        const bool special = !wxl_float_is_regular(a.get());
        ASSERT_TRUE(a->sign == b->sign && a->exponent == b->exponent &&
                    (special || a.mantissa() == b.mantissa()))
            << "seed " << seed << " index " << i << " pattern " << hex_words(pattern, 2) << " fast "
            << describe(a.get()) << " generic " << describe(b.get());
    }
}

} // namespace
