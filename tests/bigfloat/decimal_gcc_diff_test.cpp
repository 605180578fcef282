// Decimal interchange against GCC's own conversions between the binary and the decimal types
// (libgcc's BID routines on x86-64, correctly rounded): doubles and binary128 values encoded
// to decimal32, 64 and 128, and patterns decoded to double and binary128. GCC may store
// another member of a value's cohort, so both encodings are compared in the canonical form
// (trailing zeros in the exponent as far as it goes). Coefficients of more than P digits are
// non-canonical and read as zero (IEEE 754-2008 3.5.2); libgcc's conversions to double read
// them at face value instead, so those are compared only for binary128.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bigfloat/decimal_support.hpp"
#include "bigfloat/interchange_support.hpp"

typedef float gcc_d32 __attribute__((mode(SD)));
typedef float gcc_d64 __attribute__((mode(DD)));
typedef float gcc_d128 __attribute__((mode(TD)));
typedef __float128 quad;

namespace {

using namespace wxl::test;
using u128 = unsigned __int128;

constexpr std::uint64_t seed = 0x6dec0de5;
#ifdef WXL_LONG_RUN
constexpr int runs = 25; // values per generator, in multiples of the default
#else
constexpr int runs = 1;
#endif
constexpr layout_index gcc_layouts[] = {i32, i64, i128};

// ---- GCC's side -------------------------------------------------------------------------

template <class B> pattern gcc_encode(layout_index i, B x) {
    pattern p{};
    if (i == i32) {
        const gcc_d32 d = x;
        std::memcpy(p.data(), &d, sizeof d);
    } else if (i == i64) {
        const gcc_d64 d = x;
        std::memcpy(p.data(), &d, sizeof d);
    } else {
        const gcc_d128 d = x;
        std::memcpy(p.data(), &d, sizeof d);
    }
    return p;
}

template <class B> B gcc_decode(layout_index i, const pattern &p) {
    if (i == i32) {
        gcc_d32 d;
        std::memcpy(&d, p.data(), sizeof d);
        return static_cast<B>(d);
    }
    if (i == i64) {
        gcc_d64 d;
        std::memcpy(&d, p.data(), sizeof d);
        return static_cast<B>(d);
    }
    gcc_d128 d;
    std::memcpy(&d, p.data(), sizeof d);
    return static_cast<B>(d);
}

// ---- the library's side -----------------------------------------------------------------

void load(wxl_float *f, double x) {
    ASSERT_TRUE(wxl_float_from_double(f, x));
}
void load(wxl_float *f, quad x) {
    std::uint32_t w[4];
    std::memcpy(w, &x, sizeof w);
    ASSERT_TRUE(wxl_float_from_bin128(f, w));
}
std::uint64_t bits_of(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
std::string hex_of(double x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", x);
    return buf;
}
std::string hex_of(quad x) {
    std::uint32_t w[4];
    std::memcpy(w, &x, sizeof w);
    pattern p{};
    std::memcpy(p.data(), w, sizeof w);
    return hex(p, 4);
}
bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b);
}
bool same(quad a, quad b) {
    if (a != a && b != b) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}
template <class B> bool is_tiny(B x) {
    const B min_normal = sizeof(B) == 8 ? static_cast<B>(DBL_MIN) : static_cast<B>(0x1p-16382Q);
    return x != 0 && x < min_normal && -x < min_normal;
}
void to_binary(const wxl_float *f, double &out) {
    ASSERT_TRUE(wxl_float_to_double(f, &out));
}
void to_binary(const wxl_float *f, quad &out) {
    std::uint32_t w[4];
    wxl_float_to_bin128(f, w);
    std::memcpy(&out, w, sizeof out);
}

// ---- generators -------------------------------------------------------------------------

u128 pow10_u128(unsigned n) {
    u128 r = 1;
    while (n-- > 0) r *= 10;
    return r;
}
unsigned digits_of(u128 x) {
    unsigned n = 0;
    do {
        ++n;
        x /= 10;
    } while (x != 0);
    return n;
}
u128 random_u128(std::mt19937_64 &rng) {
    return static_cast<u128>(rng()) << 64 | rng();
}

// An odd m below 2^bits and j >= 1 with m * 5^j of exactly digits + 1 decimal digits: the
// exact decimal of m * 2^-j has digits + 1 significant digits, the last a 5, so it lies
// exactly halfway between two values of `digits` digits.
bool make_tie(std::mt19937_64 &rng, unsigned digits, unsigned bits, u128 &m, int &j) {
    const u128 cap = bits >= 128 ? ~u128{0} : (u128{1} << bits);
    for (int tries = 0; tries < 200; ++tries) {
        j         = 1 + static_cast<int>(rng() % 27);
        u128 pow5 = 1;
        for (int k = 0; k < j; ++k) pow5 *= 5;
        const u128 lo = pow10_u128(digits) / pow5 + 1;
        u128 hi       = pow10_u128(digits + 1) / pow5;
        if (hi > cap) hi = cap;
        if (lo >= hi) continue;
        m = (lo + random_u128(rng) % (hi - lo)) | 1;
        if (m >= hi || digits_of(m * pow5) != digits + 1) continue;
        return true;
    }
    return false;
}

// Random decimal text "d.ddd...e<x>" with x in [lo, hi].
std::string random_text(std::mt19937_64 &rng, int count, int lo, int hi) {
    std::string s(1, static_cast<char>('1' + rng() % 9));
    s += '.';
    for (int k = 1; k < count; ++k) s += static_cast<char>('0' + rng() % 10);
    return s + "e" + std::to_string(lo + static_cast<int>(rng() % (hi - lo + 1)));
}

std::vector<double> doubles(std::mt19937_64 &rng) {
    std::vector<double> out = {0.0,     -0.0,    INFINITY, -INFINITY, NAN,
                               DBL_MIN, DBL_MAX, 5e-324,   -DBL_MAX,  1.0};
    const int n             = 2000 * runs;
    auto push               = [&](double x) { out.push_back(rng() % 2 ? -x : x); };
    for (int k = 0; k < n; ++k) { // any finite double
        std::uint64_t b = rng() & ~(std::uint64_t{1} << 63);
        if ((b >> 52) == 0x7ff) b &= ~(std::uint64_t{1} << 62);
        double x;
        std::memcpy(&x, &b, sizeof x);
        push(x);
    }
    for (int k = 0; k < n; ++k) { // ties at 7, 16 and 34 digits, and their neighbours
        const unsigned digits[] = {7, 16, 34};
        u128 m;
        int j;
        if (!make_tie(rng, digits[k % 3], 53, m, j)) continue;
        const double x = std::ldexp(static_cast<double>(m), -j);
        push(x);
        push(std::nextafter(x, 0.0));
        push(std::nextafter(x, INFINITY));
    }
    for (int k = 0; k < n; ++k) { // integers with trailing zeros
        const double x = static_cast<double>(1 + rng() % 10000000) * std::pow(10.0, rng() % 9);
        push(x);
    }
    for (int k = 0; k < n; ++k) { // decimal32's underflow and overflow bands, and near 1
        const int bands[][2] = {
            {-110, -95},
            {85,   100},
            {-3,   3  }
        };
        const auto &b = bands[k % 3];
        push(std::strtod(random_text(rng, 1 + static_cast<int>(rng() % 17), b[0], b[1]).c_str(),
                         nullptr));
    }
    return out;
}

std::vector<quad> quads(std::mt19937_64 &rng) {
    std::vector<quad> out;
    const int n    = 2000 * runs;
    auto push      = [&](quad x) { out.push_back(rng() % 2 ? -x : x); };
    auto from_text = [&](const std::string &t) {
        owned_float f(113);
        EXPECT_TRUE(wxl_float_from_str(f.get(), t.c_str(), 10));
        std::uint32_t w[4];
        wxl_float_to_bin128(f.get(), w);
        quad x;
        std::memcpy(&x, w, sizeof x);
        return x;
    };
    for (int k = 0; k < n; ++k) { // any normal binary128
        u128 b       = random_u128(rng) & ~(u128{1} << 127);
        const u128 e = 1 + rng() % 32766;
        b            = (b & ((u128{1} << 112) - 1)) | e << 112;
        quad x;
        std::memcpy(&x, &b, sizeof x);
        push(x);
    }
    for (int k = 0; k < n; ++k) { // ties at 7, 16 and 34 digits, and their neighbours
        const unsigned digits[] = {7, 16, 34};
        u128 m;
        int j;
        if (!make_tie(rng, digits[k % 3], 113, m, j)) continue;
        quad x = static_cast<quad>(m);
        for (int s = 0; s < j; ++s) x /= 2;
        push(x);
        u128 b;
        std::memcpy(&b, &x, sizeof b);
        for (int d : {-1, 1}) {
            const u128 nb = b + static_cast<u128>(static_cast<__int128>(d));
            quad y;
            std::memcpy(&y, &nb, sizeof y);
            push(y);
        }
    }
    for (int k = 0; k < n; ++k) { // the underflow and overflow bands of decimal32 and 64
        const int bands[][2] = {
            {-110, -95 },
            {85,   100 },
            {-420, -380},
            {370,  390 }
        };
        const auto &b = bands[k % 4];
        push(from_text(random_text(rng, 1 + static_cast<int>(rng() % 36), b[0], b[1])));
    }
    return out;
}

template <class B> void check_encoding(const std::vector<B> &values, std::uint32_t precision) {
    owned_float f(precision);
    int failures = 0;
    for (layout_index i : gcc_layouts) {
        const dec_layout &l = layouts[i];
        for (std::size_t k = 0; k < values.size() && failures < 10; ++k) {
            load(f.get(), values[k]);
            pattern ours;
            encode(i, f.get(), ours);
            const pattern theirs = gcc_encode(i, values[k]);
            const dec_fields a = canonical(l, unpack(l, ours)), b = canonical(l, unpack(l, theirs));
            if (a == b) continue;
            ++failures;
            ADD_FAILURE() << l.name << " seed " << std::hex << seed << std::dec << " index " << k
                          << " value " << hex_of(values[k]) << "\n  ours " << hex(ours, l.words)
                          << " = " << a.str() << "\n  gcc  " << hex(theirs, l.words) << " = "
                          << b.str();
        }
    }
}

TEST(dec_gcc_diff, encodes_doubles_like_gcc) {
    std::mt19937_64 rng(seed);
    check_encoding(doubles(rng), 53);
}

TEST(dec_gcc_diff, encodes_binary128_like_gcc) {
    std::mt19937_64 rng(seed + 1);
    check_encoding(quads(rng), 113);
}

std::vector<pattern> patterns(std::mt19937_64 &rng, layout_index i) {
    const dec_layout &l = layouts[i];
    std::vector<pattern> out;
    const int n = 3000 * runs;
    for (int k = 0; k < n; ++k) { // any bits
        pattern p{};
        for (unsigned w = 0; w < l.words; ++w) p[w] = static_cast<std::uint32_t>(rng());
        out.push_back(p);
    }
    for (int k = 0; k < 2 * n; ++k) { // canonical values, with a bias to double's limits
        dec_fields d;
        d.negative            = rng() % 2;
        const unsigned digits = 1 + static_cast<unsigned>(rng() % l.digits);
        const u128 lo = pow10_u128(digits - 1), c = lo + random_u128(rng) % (9 * lo);
        d.coef[0]            = static_cast<std::uint64_t>(c);
        d.coef[1]            = static_cast<std::uint64_t>(c >> 64);
        const int bands[][2] = {
            {-330,  -300 },
            {295,   312  },
            {-5000, -4900},
            {4900,  4940 }
        };
        const auto &b          = bands[k % 4];
        const std::int64_t x10 = b[0] + static_cast<std::int64_t>(rng() % (b[1] - b[0] + 1));
        d.biased               = k % 2 ? static_cast<std::int64_t>(rng() % (l.top + 1))
                                       : x10 - static_cast<std::int64_t>(digits) + 1 + l.bias;
        if (d.biased < 0 || d.biased > l.top) continue;
        out.push_back(pack(l, d));
    }
    return out;
}

template <class B> void check_decoding(layout_index i, std::uint32_t precision) {
    const dec_layout &l = layouts[i];
    std::mt19937_64 rng(seed + 2 + i);
    owned_float f(precision);
    int failures = 0, compared = 0;
    const std::vector<pattern> ps = patterns(rng, i);
    for (std::size_t k = 0; k < ps.size() && failures < 10; ++k) {
        const pattern &p   = ps[k];
        const B theirs     = gcc_decode<B>(i, p);
        const dec_fields d = unpack(l, p);
        ASSERT_TRUE(decode(i, f.get(), p));
        B ours;
        to_binary(f.get(), ours);
        if (d.kind == dec_fields::finite && !is_zero(d.coef) && is_tiny(theirs))
            continue; // subnormal binary results: the float has no subnormals (see the GMP test)
        if (d.non_canonical && sizeof(B) == 8)
            continue; // libgcc's conversions to double read these at face value, not as zero
        ++compared;
        if (same(ours, theirs)) continue;
        ++failures;
        ADD_FAILURE() << l.name << " p " << precision << " seed " << std::hex << seed + 2 + i
                      << std::dec << " index " << k << " pattern " << hex(p, l.words) << " = "
                      << d.str() << "\n  ours " << hex_of(ours) << "\n  gcc  " << hex_of(theirs);
    }
    EXPECT_GT(compared, static_cast<int>(ps.size()) / 2);
}

TEST(dec_gcc_diff, decodes_to_double_like_gcc) {
    for (layout_index i : gcc_layouts) check_decoding<double>(i, 53);
}

TEST(dec_gcc_diff, decodes_to_binary128_like_gcc) {
    for (layout_index i : gcc_layouts) check_decoding<quad>(i, 113);
}

} // namespace
