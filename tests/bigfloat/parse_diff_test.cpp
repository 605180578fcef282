// Text parsing against trusted parsers on generated inputs: MPFR (mpfr_strtofr, round to
// nearest) for wxl_float_from_str at many precisions and, with subnormal emulation, for
// binary16 and binary256 patterns; glibc strtod and strtof and libquadmath strtoflt128 for
// binary64, binary32 and binary128 patterns.
#include <gtest/gtest.h>

#include <gmp.h>
#include <mpfr.h>
#include <quadmath.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "wexlan.h"

namespace {

// Every generator starts from this seed, so each test sees the same stream from its start. The
// seed and index in a failure message are enough to regenerate the input.
constexpr std::uint64_t seed = 20240611;

// ---- input generators ---------------------------------------------------------------------

struct generator {
    std::mt19937_64 rng{seed};

    std::uint64_t below(std::uint64_t n) { return rng() % n; }
    // Inclusive at both ends: range(-30, 30) draws one of 61 values.
    int range(int lo, int hi) {
        return lo + static_cast<int>(below(static_cast<std::uint64_t>(hi - lo + 1)));
    }

    // Digits come from the first base characters of the alphabet, so base may be at most 16. The
    // first digit is forced non-zero, which fixes where the leading digit sits when the exponent
    // is chosen. count must be at least 1, since s[0] is read.
    std::string digits(std::size_t count, int base) {
        static const char alphabet[] = "0123456789abcdef";
        std::string s;
        for (std::size_t i = 0; i < count; ++i)
            s += alphabet[below(static_cast<std::uint64_t>(base))];
        if (s[0] == '0') s[0] = alphabet[1 + below(static_cast<std::uint64_t>(base - 1))];
        return s;
    }
    // Digit counts from 1 to 800, most of them short.
    std::size_t digit_count() {
        // The four bands are equally likely, so at least half the draws have 25 digits or fewer,
        // while some reach 800.
        switch (below(4)) {
        case 0:
            return 1 + below(8);
        case 1:
            return 1 + below(25);
        case 2:
            return 1 + below(120);
        default:
            return 1 + below(800);
        }
    }
    // A decimal text with a random point and exponent such that the value's decimal exponent
    // lies in [lo, hi].
    std::string decimal(int lo, int hi) {
        const std::size_t n     = digit_count();
        std::string d           = digits(n, 10);
        const int lead          = range(lo, hi);
        const std::size_t point = below(n + 1);
        std::string text        = below(2) ? "-" : "";
        // Point 0 writes a leading "0.", and point n leaves an empty fraction such as "12345.".
        // Example: digits 12345, point 2 and lead 3 give "12.345" and x = 3 - 2 + 1 = 2.
        // "12.345e2" is 1234.5, whose first digit sits at 10^3.
        if (point == 0)
            text += "0." + d;
        else
            text += d.substr(0, point) + "." + d.substr(point);
        // value = 0.d * 10^point * 10^x: lead = point - 1 + x
        const long x = lead - static_cast<long>(point) + 1;
        // A zero exponent is written only half the time, so texts with no exponent part are
        // generated too.
        if (x != 0 || below(2)) text += "e" + std::to_string(x);
        return text;
    }
    // A hexadecimal text with binary exponent of the value in [lo, hi].
    std::string hexadecimal(int lo, int hi) {
        // Half the texts have up to 20 hex digits, the other half up to 100.
        const std::size_t n     = 1 + below(below(2) ? 20 : 100);
        std::string d           = digits(n, 16);
        const std::size_t point = below(n + 1);
        std::string text        = below(2) ? "-0x" : "0x";
        // Unlike the decimal texts, the point is always written, even at either end, as in
        // "0x.abc" or "0xabc.".
        text += d.substr(0, point) + "." + d.substr(point);
        // With point digits before the point, the value is 0x0.d... * 2^r for the drawn r. A
        // non-zero first digit then puts its leading bit between 2^(r-1) and 2^(r-4).
        const long x = range(lo, hi) - 4 * static_cast<long>(point);
        text += "p" + std::to_string(x);
        return text;
    }
};

// The exact decimal text of (2k + 1) * 2^j, k taken from a random p-bit mantissa: a midpoint
// between two p-bit floats. nudge -1, 0 or +1 moves it by one unit in its last digit.
std::string midpoint_text(generator &g, unsigned p, int exp_lo, int exp_hi, int nudge) {
    mpz_t k;
    mpz_init(k);
    mpz_set_ui(k, 1);
    // Builds a random p-bit M with its top bit set, one random bit at a time from the top.
    for (unsigned i = 1; i < p; ++i) {
        mpz_mul_2exp(k, k, 1);
        if (g.below(2)) mpz_add_ui(k, k, 1);
    }
    mpz_mul_2exp(k, k, 1);
    mpz_add_ui(k, k, 1); // 2M + 1: p + 1 bits
    // The midpoint (2M + 1) * 2^j lies in [2^e, 2^(e+1)) for the drawn e, since 2M + 1 has p + 1
    // bits and j = e - p.
    const long j = g.range(exp_lo, exp_hi) - static_cast<long>(p);
    long dexp    = 0;
    if (j >= 0) {
        mpz_mul_2exp(k, k, static_cast<mp_bitcnt_t>(j));
    } else {
        mpz_t five;
        mpz_init(five);
        mpz_ui_pow_ui(five, 5, static_cast<unsigned long>(-j));
        mpz_mul(k, k, five);
        mpz_clear(five);
        dexp = j;
    }
    if (nudge > 0) mpz_add_ui(k, k, 1);
    // k is at least 3 before scaling, so the decrement never reaches zero.
    if (nudge < 0) mpz_sub_ui(k, k, 1);
    char *s          = mpz_get_str(nullptr, 10, k);
    std::string text = s;
    free(s);
    mpz_clear(k);
    // The text is digits plus an exponent with no point, and dexp is 0 whenever j >= 0.
    return text + "e" + std::to_string(dexp);
}

// ---- comparing floats ---------------------------------------------------------------------

struct mpfr_value {
    mpfr_t x;
    explicit mpfr_value(mpfr_prec_t p) { mpfr_init2(x, p); }
    ~mpfr_value() { mpfr_clear(x); }
};

// Empty when equal, else a description of both values.
std::string compare(const wxl_float *f, mpfr_srcptr x) {
    std::string ours, theirs;
    auto describe_ours = [&] {
        // NaN is compared without a sign on either side.
        if (wxl_float_is_nan(f)) return std::string("nan");
        std::string s = f->sign < 0 ? "-" : "+";
        if (wxl_float_is_inf(f)) return s + "inf";
        if (wxl_float_is_zero(f)) return s + "0";
        mpz_t z;
        mpz_init(z);
        mpz_import(z, f->word_count, -1, 8, 0, 0, f->words);
        char *m = mpz_get_str(nullptr, 16, z);
        s += std::string("0x") + m + " e" + std::to_string(f->exponent);
        free(m);
        mpz_clear(z);
        return s;
    };
    auto describe_theirs = [&] {
        if (mpfr_nan_p(x)) return std::string("nan");
        // mpfr_signbit keeps the sign of zero, so a "-0" text must give a negative zero on both
        // sides.
        std::string s = mpfr_signbit(x) ? "-" : "+";
        if (mpfr_inf_p(x)) return s + "inf";
        if (mpfr_zero_p(x)) return s + "0";
        mpz_t z;
        mpz_init(z);
        mpfr_get_z_2exp(z, x);
        mpz_abs(z, z);
        char *m = mpz_get_str(nullptr, 16, z);
        s += std::string("0x") + m + " e" + std::to_string(mpfr_get_exp(x));
        free(m);
        mpz_clear(z);
        return s;
    };
    ours   = describe_ours();
    theirs = describe_theirs();
    return ours == theirs ? std::string() : "ours " + ours + " vs mpfr " + theirs;
}

// Widens MPFR's exponent range to its limits for the life of a test and restores the earlier range
// afterwards. The comparison is then not cut off by whatever range was set before.
class mpfr_range_guard {
  public:
    mpfr_range_guard() {
        emin_ = mpfr_get_emin();
        emax_ = mpfr_get_emax();
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
    }
    ~mpfr_range_guard() {
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }

  private:
    mpfr_exp_t emin_, emax_;
};

// Parses text with both at precision p; returns a mismatch description or "".
std::string check_from_str(const std::string &text, int base, unsigned p) {
    wxl_float *f = wxl_float_alloc(p);
    mpfr_value x(p);
    std::string result;
    // A refusal counts as a mismatch without consulting MPFR, so every generated text must be
    // accepted.
    if (!wxl_float_from_str(f, text.c_str(), base)) {
        result = "wxl_float_from_str refused";
    } else {
        // MPFR rounds to nearest with ties to even at the same precision p, and the wxl result
        // must match it bit for bit.
        mpfr_strtofr(x.x, text.c_str(), nullptr, base, MPFR_RNDN);
        result = compare(f, x.x);
    }
    wxl_float_free(f);
    return result;
}

// The do/while makes the macro a single statement. The message carries the seed, index and
// precision so a failing case can be regenerated.
#define EXPECT_SAME_PARSE(text, base, p, index)                                                    \
    do {                                                                                           \
        const std::string diff_ = check_from_str(text, base, p);                                   \
        EXPECT_TRUE(diff_.empty()) << "seed " << seed << " index " << (index) << " p " << (p)      \
                                   << " text \"" << (text) << "\": " << diff_;                     \
    } while (0)

TEST(float_from_str_diff, random_decimal_texts_match_mpfr) {
    mpfr_range_guard range;
    generator g;
    for (int i = 0; i < 3000; ++i) {
        // One text in ten spans decimal exponents of ±9800, the rest ±400, at precisions of 1 to
        // 300 bits.
        const std::string text = g.decimal(i % 10 == 0 ? -9800 : -400, i % 10 == 0 ? 9800 : 400);
        EXPECT_SAME_PARSE(text, 10, 1 + static_cast<unsigned>(g.below(300)), i);
    }
}

TEST(float_from_str_diff, halfway_cases_match_mpfr) {
    mpfr_range_guard range;
    generator g;
    for (int i = 0; i < 1500; ++i) {
        const unsigned p       = 1 + static_cast<unsigned>(g.below(i % 3 == 0 ? 64 : 300));
        // i % 3 - 1 cycles the nudge through -1, 0 and +1, so a third of the texts are exact
        // midpoints decided by ties to even.
        const std::string text = midpoint_text(g, p, -1200, 1200, i % 3 - 1);
        EXPECT_SAME_PARSE(text, 10, p, i);
    }
}

TEST(float_from_str_diff, hexadecimal_texts_match_mpfr) {
    mpfr_range_guard range;
    generator g;
    for (int i = 0; i < 2000; ++i) {
        const std::string text = g.hexadecimal(-32000, 32000);
        EXPECT_SAME_PARSE(text, 16, 1 + static_cast<unsigned>(g.below(300)), i);
    }
}

TEST(float_from_str_diff, wide_precisions_match_mpfr) {
    mpfr_range_guard range;
    generator g;
    const unsigned precisions[] = {1000, 4096, 10000, 32768};
    for (int i = 0; i < 24; ++i) {
        const unsigned p = precisions[i % 4];
        const std::string text =
            i % 3 == 2 ? midpoint_text(g, p, -30000, 30000, i % 2 ? 1 : 0) : g.decimal(-9800, 9800);
        EXPECT_SAME_PARSE(text, 10, p, i);
    }
    // texts far longer than any rounding can depend on: the cut keeps a sticky digit
    for (const unsigned p : {53u, 300u, 32768u}) {
        std::string text = "0.";
        // Unlike generator digits, the first digit here may be 0.
        for (int k = 0; k < 120000; ++k) text += static_cast<char>('0' + g.below(10));
        EXPECT_SAME_PARSE(text + "e-5", 10, p, 0);
        // a tie in the leading digits, decided by a single 1 far behind
        std::string tie         = midpoint_text(g, p, -100, 100, 0);
        const std::size_t e_pos = tie.find('e');
        const long dexp         = std::stol(tie.substr(e_pos + 1));
        tie =
            tie.substr(0, e_pos) + std::string(100000, '0') + "1e" + std::to_string(dexp - 100001);
        EXPECT_SAME_PARSE(tie, 10, p, 1);
    }
    // the range ends, at the widest precision
    for (const char *text : {"1e-9864", "9.999999999999999999e9863", "1.4154610310449547e9864"})
        EXPECT_SAME_PARSE(std::string(text), 10, 32768u, 0);
}

// ---- IEEE patterns ------------------------------------------------------------------------

struct ieee_format {
    // w exponent bits and m stored fraction bits, so the pattern has w + m + 1 bits. words counts
    // the 32-bit words holding it: one for binary16 and binary32, two for binary64, four for
    // binary128, eight for binary256.
    unsigned w, m;
    int bias;
    unsigned words;
};
constexpr ieee_format binary16{5, 10, 15, 1}, binary32{8, 23, 127, 1}, binary64{11, 52, 1023, 2},
    binary128{15, 112, 16383, 4}, binary256{19, 236, 262143, 8};

std::vector<std::uint32_t> ours_ieee(const std::string &text, int base, const ieee_format &fmt) {
    // The output is pre-filled with a fixed non-zero value, so any word the function leaves
    // unwritten shows up as a difference. Its return value is ignored and only the pattern is
    // compared.
    std::vector<std::uint32_t> out(fmt.words, 0xa5a5a5a5u);
    wxl_float_strtoieee_bin(text.c_str(), base, fmt.w, fmt.m, fmt.bias, out.data(), fmt.words);
    return out;
}

// MPFR with the format's exponent range and subnormals, encoded into a pattern.
std::vector<std::uint32_t> mpfr_ieee(const std::string &text, int base, const ieee_format &fmt) {
    const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    // The smallest subnormal is 2^(1 - bias - m), whose MPFR exponent is one higher. For binary16
    // that is 2 - 15 - 10 = -23, the exponent of 2^-24.
    mpfr_set_emin(2 - fmt.bias - static_cast<int>(fmt.m));
    // The largest finite value is below 2^(bias + 1), so emax is bias + 1. For binary16, 65504 <
    // 2^16.
    mpfr_set_emax(fmt.bias + 1);
    mpfr_value x(fmt.m + 1);
    int inex = mpfr_strtofr(x.x, text.c_str(), nullptr, base, MPFR_RNDN);
    // mpfr_check_range turns out-of-range results into infinity or zero. mpfr_subnormalize then
    // re-rounds values below the normal range to the subnormal spacing, using the ternary value so
    // the result is not rounded twice.
    inex     = mpfr_check_range(x.x, inex, MPFR_RNDN);
    mpfr_subnormalize(x.x, inex, MPFR_RNDN);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);

    mpz_t pattern, tmp;
    mpz_init(pattern);
    mpz_init(tmp);
    const unsigned sign_bit = fmt.w + fmt.m;
    // Infinity and NaN both get an all-ones exponent field. NaN also sets the top fraction bit,
    // the quiet-NaN bit.
    if (mpfr_nan_p(x.x) || mpfr_inf_p(x.x)) {
        mpz_set_ui(tmp, 1);
        mpz_mul_2exp(tmp, tmp, fmt.w);
        mpz_sub_ui(tmp, tmp, 1);
        mpz_mul_2exp(pattern, tmp, fmt.m);
        if (mpfr_nan_p(x.x)) mpz_setbit(pattern, fmt.m - 1);
    } else if (!mpfr_zero_p(x.x)) {
        const long e  = mpfr_get_exp(x.x);
        // An MPFR exponent e puts the value in [2^(e-1), 2^e), so the IEEE exponent is e - 1. For
        // binary16 and 1.0, e = 1 gives be = 15.
        const long be = e - 1 + fmt.bias;
        mpz_t z;
        mpz_init(z);
        const long zexp = mpfr_get_z_2exp(z, x.x);
        mpz_abs(z, z);
        if (be >= 1) {
            // At precision m + 1 the integer z has exactly m + 1 bits, so clearing bit m leaves
            // the stored fraction, and the biased exponent is placed just above it.
            mpz_clrbit(z, fmt.m); // the hidden bit
            mpz_set_ui(tmp, static_cast<unsigned long>(be));
            mpz_mul_2exp(tmp, tmp, fmt.m);
            mpz_ior(pattern, z, tmp);
        } else {
            // significand in units of the smallest subnormal 2^(1 - bias - m)
            const long shift = zexp - (1 - fmt.bias - static_cast<long>(fmt.m));
            if (shift >= 0)
                mpz_mul_2exp(pattern, z, static_cast<mp_bitcnt_t>(shift));
            else
                mpz_tdiv_q_2exp(pattern, z, static_cast<mp_bitcnt_t>(-shift));
        }
        mpz_clear(z);
    }
    // strtofr keeps the sign of a NaN text only through the text; take it from there
    const bool negative =
        mpfr_nan_p(x.x) ? text.find('-') != std::string::npos : mpfr_signbit(x.x) != 0;
    // The sign bit is the top bit of the pattern, bit 15 for binary16.
    if (negative) mpz_setbit(pattern, sign_bit);
    std::vector<std::uint32_t> out(fmt.words, 0);
    // The least significant 32-bit word comes first, the same order hex_words reads. Words the
    // value does not reach stay zero.
    mpz_export(out.data(), nullptr, -1, 4, 0, 0, pattern);
    mpz_clear(pattern);
    mpz_clear(tmp);
    return out;
}

std::vector<std::uint32_t> glibc_ieee(const std::string &text, const ieee_format &fmt) {
    std::vector<std::uint32_t> out(fmt.words, 0);
    // The native parser is chosen by fraction width alone: 52 for strtod, 23 for strtof, and any
    // other width for strtoflt128. Its bits are copied into the 32-bit words as they lie in
    // memory.
    if (fmt.m == 52) {
        const double d = std::strtod(text.c_str(), nullptr);
        std::memcpy(out.data(), &d, 8);
    } else if (fmt.m == 23) {
        const float f = std::strtof(text.c_str(), nullptr);
        std::memcpy(out.data(), &f, 4);
    } else {
        const __float128 q = strtoflt128(text.c_str(), nullptr);
        std::memcpy(out.data(), &q, 16);
    }
    return out;
}

std::string hex_words(const std::vector<std::uint32_t> &w) {
    std::string s = "0x";
    char buf[16];
    // Prints the last, most significant word first, with no separators.
    for (std::size_t i = w.size(); i-- > 0;) {
        std::snprintf(buf, sizeof buf, "%08x", w[i]);
        s += buf;
    }
    return s;
}

#define EXPECT_SAME_PATTERN(ours, theirs, text, index)                                             \
    EXPECT_EQ(ours, theirs) << "seed " << seed << " index " << (index) << " text \"" << (text)     \
                            << "\": ours " << hex_words(ours) << " vs " << hex_words(theirs)

// Decimal texts around a format: ordinary values, its subnormal and overflow boundaries.
std::string ieee_text(generator &g, int i, int max_lead, int min_lead) {
    // i % 4 cycles through four kinds of text. max_lead and min_lead are the decimal exponents of
    // the format's largest and smallest values, for example 308 and -324 for binary64.
    switch (i % 4) {
    case 0:
        return g.decimal(-30, 30);
    case 1:
        return g.decimal(min_lead - 2, min_lead + 20); // subnormals and underflow
    case 2:
        return g.decimal(max_lead - 3, max_lead + 1); // overflow boundary
    default:
        return g.decimal(min_lead, max_lead);
    }
}

TEST(float_strtoieee_bin_diff, binary64_matches_strtod) {
    generator g;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = ieee_text(g, i, 308, -324);
        EXPECT_SAME_PATTERN(ours_ieee(text, 10, binary64), glibc_ieee(text, binary64), text, i);
    }
    for (int i = 0; i < 2000; ++i) {
        // Midpoints of 53-bit values reach down to binary exponent -1070. Below the normal range
        // these are no longer binary64 halfway points, which tests subnormal rounding instead.
        const std::string text = midpoint_text(g, 53, -1070, 1023, i % 3 - 1);
        EXPECT_SAME_PATTERN(ours_ieee(text, 10, binary64), glibc_ieee(text, binary64), text, i);
    }
    for (int i = 0; i < 3000; ++i) {
        const std::string text = g.hexadecimal(-1080, 1030);
        EXPECT_SAME_PATTERN(ours_ieee(text, 16, binary64), glibc_ieee(text, binary64), text, i);
    }
}

TEST(float_strtoieee_bin_diff, binary32_matches_strtof) {
    generator g;
    for (int i = 0; i < 10000; ++i) {
        const std::string text = ieee_text(g, i, 38, -45);
        EXPECT_SAME_PATTERN(ours_ieee(text, 10, binary32), glibc_ieee(text, binary32), text, i);
    }
    for (int i = 0; i < 1000; ++i) {
        const std::string text = midpoint_text(g, 24, -150, 127, i % 3 - 1);
        EXPECT_SAME_PATTERN(ours_ieee(text, 10, binary32), glibc_ieee(text, binary32), text, i);
    }
}

TEST(float_strtoieee_bin_diff, binary128_matches_strtoflt128) {
    generator g;
    for (int i = 0; i < 4000; ++i) {
        const std::string text = ieee_text(g, i, 4932, -4966);
        EXPECT_SAME_PATTERN(ours_ieee(text, 10, binary128), glibc_ieee(text, binary128), text, i);
    }
    for (int i = 0; i < 600; ++i) {
        const std::string text = midpoint_text(g, 113, -16490, 16380, i % 3 - 1);
        EXPECT_SAME_PATTERN(ours_ieee(text, 10, binary128), glibc_ieee(text, binary128), text, i);
    }
}

TEST(float_strtoieee_bin_diff, binary16_and_binary256_match_mpfr) {
    generator g;
    for (int i = 0; i < 6000; ++i) {
        const std::string text = ieee_text(g, i, 4, -8);
        EXPECT_SAME_PATTERN(ours_ieee(text, 10, binary16), mpfr_ieee(text, 10, binary16), text, i);
    }
    for (int i = 0; i < 1000; ++i) {
        const std::string text = midpoint_text(g, 11, -25, 15, i % 3 - 1);
        EXPECT_SAME_PATTERN(ours_ieee(text, 10, binary16), mpfr_ieee(text, 10, binary16), text, i);
    }
    for (int i = 0; i < 1000; ++i) {
        const std::string text = g.hexadecimal(-30, 20);
        EXPECT_SAME_PATTERN(ours_ieee(text, 16, binary16), mpfr_ieee(text, 16, binary16), text, i);
    }
    // binary256 reaches far beyond the parsers' range (10^-9864 .. 2^32768); compare inside it
    for (int i = 0; i < 2000; ++i) {
        const std::string text = i % 2 ? g.decimal(-9800, 9800) : g.decimal(-40, 40);
        EXPECT_SAME_PATTERN(ours_ieee(text, 10, binary256), mpfr_ieee(text, 10, binary256), text,
                            i);
    }
    for (int i = 0; i < 500; ++i) {
        const std::string text = midpoint_text(g, 237, -30000, 30000, i % 3 - 1);
        EXPECT_SAME_PATTERN(ours_ieee(text, 10, binary256), mpfr_ieee(text, 10, binary256), text,
                            i);
    }
    // 65504 is the largest finite binary16, whose last fraction bit is odd. 65520 is halfway to
    // 2^16, so ties to even sends it to infinity, while 65519.99 stays 65504.
    for (const char *text : {"nan", "-nan", "inf", "-inf", "-0", "65504", "65520", "65519.99"}) {
        EXPECT_SAME_PATTERN(ours_ieee(text, 10, binary16), mpfr_ieee(text, 10, binary16), text, 0);
    }
}

} // namespace
