// Fast path of shortest decimal formatting for precisions up to 53.
//
// The reference takes the D leading decimal digits S = floor(|v| * 10^h) and searches the
// shortest prefix T, or T plus one unit, that reads back to v. A decimal reads back exactly
// when it lies in v's rounding interval: v = M * 2^q, neighbours one unit of 2^q away (half
// a unit below when M = 2^(p-1)), the ends included when M is even (and the lower end
// always when M = 2^(p-1), whose lower tie rounds up to it). Scaled by 10^h in units of
// 2^(q-2), v, the upper end and the lower end are X * 2^(q-2) * 10^h for X = 4M, 4M + 2 and
// 4M - 2 (4M - 1). The 128 leading bits of 5^h give each as a fixed-point number with an
// error below 2^-57; the integer parts decide every comparison with integers, except when
// a value sits within the error of an integer: then divisibility by 2 and 5 tells exactly
// whether it is that integer, and when it is not the reference runs.
//
// With S and the acceptable integers [a, b] known exactly, the shortest length is the
// largest r with a multiple of 10^r in [a, b] (what the reference's search finds, because
// passing is monotonic in the length), and the choice between T and T + 1 follows the
// reference's rule on S's digits. This is the interval idea of Steele and White's
// "How to print floating-point numbers accurately" (PLDI 1990) and of Ryu (U. Adams, PLDI
// 2018), applied to the reference's own digit string.
#include <bit>
#include <cstring>

#include "bigfloat/bigfloat.hpp"
#include "bigfloat/pow5_table.hpp"
#include "bigfloat/small_powers.hpp"

namespace wxl::bigfloat {

namespace {

using u128 = unsigned __int128;



// Whether K * 2^a * 5^h is an integer, K odd and below 2^64.
bool is_integer(std::uint64_t k, std::int64_t a, int h) noexcept {
    if (a < 0) return false;
    if (h >= 0) return true;
    if (-h > 27) return false; // 5^28 > 2^64 > K
    return k % pow5_u64[-h] == 0;
}

// A 192-bit product y2:y1:y0.
struct u192 {
    std::uint64_t y0, y1, y2;
};

u192 mul_192(std::uint64_t x, const pow5_entry &p) noexcept {
    const u128 a   = static_cast<u128>(x) * p.lo;
    const u128 b   = static_cast<u128>(x) * p.hi;
    const u128 mid = (a >> 64) + static_cast<std::uint64_t>(b);
    return {static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(mid),
            static_cast<std::uint64_t>(b >> 64) + static_cast<std::uint64_t>(mid >> 64)};
}

// y + c * (hi:lo) for c = 2, -2 or -1 (the result stays within 192 bits by construction),
// in 64-bit words with explicit carries.
u192 add_multiple(const u192 &y, const pow5_entry &p, int c) noexcept {
    // c * P as three words (|c| <= 2: a shift)
    const unsigned sh      = c == 2 || c == -2 ? 1 : 0;
    const std::uint64_t p0 = p.lo << sh;
    const std::uint64_t p1 = (p.hi << sh) | (sh != 0 ? p.lo >> 63 : 0);
    const std::uint64_t p2 = sh != 0 ? p.hi >> 63 : 0;
    u192 r;
    if (c > 0) {
        unsigned long long c0, c1, t;
        const bool o0 = __builtin_uaddll_overflow(y.y0, p0, &c0);
        const bool o1 = __builtin_uaddll_overflow(y.y1, p1, &t);
        const bool o2 = __builtin_uaddll_overflow(t, o0 ? 1u : 0u, &c1);
        r.y0          = c0;
        r.y1          = c1;
        r.y2          = y.y2 + p2 + ((o1 || o2) ? 1 : 0);
    } else {
        unsigned long long c0, c1, t;
        const bool b0 = __builtin_usubll_overflow(y.y0, p0, &c0);
        const bool b1 = __builtin_usubll_overflow(y.y1, p1, &t);
        const bool b2 = __builtin_usubll_overflow(t, b0 ? 1u : 0u, &c1);
        r.y0          = c0;
        r.y1          = c1;
        r.y2          = y.y2 - p2 - ((b1 || b2) ? 1 : 0);
    }
    return r;
}

// Bits s .. s+127 of y (s = 1 .. 127), as (high, low) words.
struct u128_parts {
    std::uint64_t hi, lo;
};
u128_parts shift_192(const u192 &y, int s) noexcept {
    if (s >= 64) {
        const int t = s - 64; // 0 .. 63
        if (t == 0) return {y.y2, y.y1};
        return {y.y2 >> t, (y.y1 >> t) | (y.y2 << (64 - t))};
    }
    return {(y.y1 >> s) | (y.y2 << (64 - s)), (y.y0 >> s) | (y.y1 << (64 - s))};
}

constexpr int frac_bits          = 56;
constexpr std::uint64_t frac_one = std::uint64_t{1} << frac_bits;
// Within this many units of 2^-56 of an integer a value is "near" it; the products are off
// by less than 2^-63 and the cut fraction by less than 2^-56.
constexpr std::uint64_t near_margin = 16;

// A scaled value X * 2^(q-2) * 10^h': its floor, whether it is an integer, and its fraction
// in units of 2^-56 (truncated; 0 for integers).
struct scaled {
    std::uint64_t floor;
    std::uint64_t frac;
    bool integer;
};

// From the fixed-point value v (56 fraction bits) and the exact integer test of the same
// value, K * 2^a * 5^h'. false when the value sits too near an integer to tell.
inline bool settle(u128_parts v, std::uint64_t k, std::int64_t a, int h, scaled &out) noexcept {
    if ((v.hi >> frac_bits) != 0) return false; // the integer part must fit 64 bits
    const std::uint64_t ip   = (v.hi << (64 - frac_bits)) | (v.lo >> frac_bits);
    const std::uint64_t frac = v.lo & (frac_one - 1);
    if (frac >= frac_one - near_margin) {
        // just below an integer: exact only if it is that integer
        if (!is_integer(k, a, h) || ip == ~std::uint64_t{0}) return false;
        out = {ip + 1, 0, true};
        return true;
    }
    if (frac < near_margin) {
        if (is_integer(k, a, h)) {
            if (frac != 0) return false; // an integer is never approximated from above
            out = {ip, 0, true};
            return true;
        }
    }
    out = {ip, frac, false};
    return true;
}

unsigned decimal_length(std::uint64_t v) noexcept {
    // floor(log10 v) + 1 from the bit length, corrected once
    const unsigned guess = static_cast<unsigned>(std::bit_width(v | 1) * 1233) >> 12;
    return guess + (guess < 20 && v >= pow10_u64[guess] ? 1 : 0);
}

constexpr char digit_pairs[] = "00010203040506070809101112131415161718192021222324252627282930"
                               "31323334353637383940414243444546474849505152535455565758596061"
                               "62636465666768697071727374757677787980818283848586878889909192"
                               "93949596979899";
static_assert(sizeof digit_pairs == 201);

void write_digits(std::uint64_t v, unsigned len, char *out) noexcept {
    unsigned i = len;
    while (i >= 2) {
        const unsigned pair = static_cast<unsigned>(v % 100);
        v /= 100;
        i -= 2;
        std::memcpy(out + i, digit_pairs + 2 * pair, 2);
    }
    if (i == 1) out[0] = static_cast<char>('0' + v);
}

} // namespace

std::int32_t shortest_fast(const wxl_float &f, char *digits, std::int64_t &exp10) noexcept {
    const std::uint32_t p = f.precision;
    const std::int64_t e  = f.exponent;
    if (p > 53 || e < -1100 || e > 1100) return 0;
    const std::uint64_t m = f.words[0];
    const int n           = static_cast<int>((p * 302 + 999) / 1000);
    const int D           = n + 4; // 5 .. 21 digits in the reference's window
    const int k =
        static_cast<int>(e > 0 ? (e * 30103 + 69896) / 100000 : -(((1 - e) * 30103) / 100000));
    const int h = D - 1 - k; // the reference scales by 10^h
    // Work at 10^h' = 10^(h - r0), so that every integer fits 64 bits: S' = floor(S / 10^r0).
    const int r0 = D > 19 ? D - 19 : 0;
    const int hp = h - r0;
    if (hp < pow5_min_q || hp > pow5_max_q) return 0;
    const std::int64_t q  = e - p; // v = m * 2^q
    const bool pow2       = m == std::uint64_t{1} << (p - 1);
    const bool even       = (m & 1) == 0;
    const bool upper_incl = even;
    const bool lower_incl = even || pow2;

    // X * (P + d) * 2^(log2 - 127 + q - 2 + h'); v for X = 4m, the ends for 4m + 2 and
    // 4m - 2 (4m - 1 below a power of two)
    const pow5_entry &pw = pow5(hp);
    const int shift      = -(pw.log2 - 127 + static_cast<int>(q) - 2 + hp) - frac_bits;
    if (shift < 1 || shift > 127) return 0;
    const u192 yz = mul_192(4 * m, pw);
    const u192 yu = add_multiple(yz, pw, 2);
    const u192 yl = add_multiple(yz, pw, pow2 ? -1 : -2);
    const int tz  = std::countr_zero(m);
    scaled z, zu, zl;
    if (!settle(shift_192(yz, shift), m >> tz, q + hp + tz, hp, z) ||
        !settle(shift_192(yu, shift), 2 * m + 1, q - 1 + hp, hp, zu) ||
        !settle(shift_192(yl, shift), pow2 ? 4 * m - 1 : 2 * m - 1, pow2 ? q - 2 + hp : q - 1 + hp,
                hp, zl))
        return 0;
    const std::uint64_t s0 = z.floor; // S' = floor(S / 10^r0)
    std::uint64_t A        = zl.integer ? (lower_incl ? zl.floor : zl.floor + 1) : zl.floor + 1;
    std::uint64_t B        = zu.integer ? (upper_incl ? zu.floor : zu.floor - 1) : zu.floor;
    if (B < A) return 0;

    // S has D or D - 1 digits (the estimate k may be one too high): S' has that less r0
    const unsigned s0_len = decimal_length(s0);
    const int d_len       = static_cast<int>(s0_len) + r0;
    if (d_len != D && d_len != D - 1) return 0;
    const std::int64_t x = k + d_len - D; // decimal exponent of S's first digit

    // The largest r = r0 + rr with a multiple of 10^r in [a, b]. S' loses a digit with each
    // step: the last one removed leads the digits after T, the others only count when
    // non-zero.
    unsigned rr      = 0;
    std::uint64_t aq = A, bq = B, t = s0;
    unsigned lead        = 0; // the most significant removed digit
    bool nonzero_after   = false;
    const unsigned max_r = static_cast<unsigned>(d_len - 1);
    while (static_cast<unsigned>(r0) + rr < max_r) {
        const std::uint64_t a_next = aq / 10 + (aq % 10 != 0 ? 1 : 0);
        const std::uint64_t b_next = bq / 10;
        if (b_next < a_next) break;
        aq = a_next;
        bq = b_next;
        nonzero_after |= lead != 0;
        lead = static_cast<unsigned>(t % 10);
        t /= 10;
        ++rr;
    }
    const bool t_ok = t >= aq;
    const bool u_ok = t + 1 <= bq;
    if (!t_ok && !u_ok) return 0; // cannot happen: r was chosen with a candidate

    // S's digits after T against half a unit; below S' they continue with tail0 = S mod
    // 10^r0 = floor(frac(Z') * 10^r0).
    const unsigned r = static_cast<unsigned>(r0) + rr;
    auto tail0       = [&](std::uint64_t &out) {
        if (z.integer) {
            out = 0;
            return true;
        }
        const std::uint64_t scaled_frac = z.frac * pow10_u64[r0]; // < 2^63
        const std::uint64_t below       = scaled_frac & (frac_one - 1);
        if (is_integer(m >> tz, q + h + tz, h)) { // S' * 10^r0 + tail0 is exactly Z
            out = (scaled_frac + frac_one / 2) >> frac_bits;
            return true;
        }
        if (below >= frac_one - 64 * near_margin) return false; // too near the next integer
        out = scaled_frac >> frac_bits;
        return true;
    };
    int cmp = -1; // tail against half: -1 below, 0 equal, +1 above
    if (r > 0) {
        if (rr > 0) {
            if (lead != 5) {
                cmp = lead > 5 ? 1 : -1;
            } else if (nonzero_after) {
                cmp = 1;
            } else {
                std::uint64_t t0 = 0;
                if (r0 > 0 && !tail0(t0)) return 0;
                cmp = t0 != 0 ? 1 : 0;
            }
        } else {
            std::uint64_t t0 = 0;
            if (!tail0(t0)) return 0;
            const std::uint64_t half = 5 * pow10_u64[r0 - 1];
            cmp                      = t0 > half ? 1 : t0 < half ? -1 : 0;
        }
    }
    const bool prefer_u = cmp > 0 || (cmp == 0 && (t & 1) != 0);
    const bool take_u   = prefer_u ? (u_ok || !t_ok) : (!t_ok && u_ok);
    std::uint64_t out   = take_u ? t + 1 : t;
    const unsigned lo   = static_cast<unsigned>(d_len) - r;
    unsigned len        = decimal_length(out);
    exp10               = x + (len > lo ? 1 : 0);
    while (out % 10 == 0) {
        out /= 10;
        --len;
    }
    write_digits(out, len, digits);
    return static_cast<std::int32_t>(len);
}

} // namespace wxl::bigfloat
