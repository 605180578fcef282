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

namespace wxl::bigfloat {

namespace {

using u128 = unsigned __int128;

constexpr std::uint64_t pow10_u64[20] = {
    1u,
    10u,
    100u,
    1000u,
    10000u,
    100000u,
    1000000u,
    10000000u,
    100000000u,
    1000000000u,
    10000000000u,
    100000000000u,
    1000000000000u,
    10000000000000u,
    100000000000000u,
    1000000000000000u,
    10000000000000000u,
    100000000000000000u,
    1000000000000000000u,
    10000000000000000000u,
};

constexpr std::uint64_t pow5_small[28] = {
    1u,
    5u,
    25u,
    125u,
    625u,
    3125u,
    15625u,
    78125u,
    390625u,
    1953125u,
    9765625u,
    48828125u,
    244140625u,
    1220703125u,
    6103515625u,
    30517578125u,
    152587890625u,
    762939453125u,
    3814697265625u,
    19073486328125u,
    95367431640625u,
    476837158203125u,
    2384185791015625u,
    11920928955078125u,
    59604644775390625u,
    298023223876953125u,
    1490116119384765625u,
    7450580596923828125u,
};

// Within this many units of 2^-64 of an integer, a fixed-point value is "near" it; the
// error of the products is below 2^-57 + 2^-64, far inside.
constexpr std::uint64_t near_margin = std::uint64_t{1} << 10;

// Whether K * 2^a * 5^h is an integer, K odd and below 2^64.
bool is_integer(std::uint64_t k, std::int64_t a, int h) noexcept {
    if (a < 0) return false;
    if (h >= 0) return true;
    if (-h > 27) return false; // 5^28 > 2^64 > K
    return k % pow5_small[-h] == 0;
}

// A scaled value X * 2^(q-2) * 10^h: floor and integer flag, or undecided.
struct scaled {
    u128 floor;
    bool integer;
};

// X * (hi:lo) * 2^-shift as integer part and 64 fraction bits (truncated).
bool fixed_point(std::uint64_t x, const pow5_entry &p, int shift, u128 &ip,
                 std::uint64_t &frac) noexcept {
    const u128 a           = static_cast<u128>(x) * p.lo;
    const u128 b           = static_cast<u128>(x) * p.hi;
    const std::uint64_t y0 = static_cast<std::uint64_t>(a);
    const u128 mid         = (a >> 64) + static_cast<std::uint64_t>(b);
    const std::uint64_t y1 = static_cast<std::uint64_t>(mid);
    const std::uint64_t y2 =
        static_cast<std::uint64_t>(b >> 64) + static_cast<std::uint64_t>(mid >> 64);
    // Y = y2:y1:y0; integer part Y >> shift, fraction the 64 bits below
    if (shift < 65 || shift > 191) return false;
    const int fs = shift - 64;                     // first fraction bit, 1 .. 127
    auto bits_at = [&](int pos) -> std::uint64_t { // 64 bits of Y from pos up
        const std::uint64_t w[4] = {y0, y1, y2, 0};
        const int i = pos / 64, s = pos % 64;
        return s == 0 ? w[i] : (w[i] >> s) | (w[i + 1] << (64 - s));
    };
    frac                  = bits_at(fs);
    const std::uint64_t l = bits_at(shift);
    const std::uint64_t h = shift + 64 <= 191 ? bits_at(shift + 64) : 0;
    ip                    = (static_cast<u128>(h) << 64) | l;
    return true;
}

// floor of X * 2^(q-2) * 10^h, with the exact integer test K * 2^a * 5^h for the same value.
bool scale(std::uint64_t x, const pow5_entry &p, int shift, std::uint64_t k, std::int64_t a, int h,
           scaled &out) noexcept {
    u128 ip;
    std::uint64_t frac;
    if (!fixed_point(x, p, shift, ip, frac)) return false;
    if (frac >= ~std::uint64_t{0} - near_margin) {
        // just below an integer: exact only if it is that integer
        if (!is_integer(k, a, h)) return false;
        out = {ip + 1, true};
        return true;
    }
    if (frac == 0 && is_integer(k, a, h)) {
        out = {ip, true};
        return true;
    }
    if (frac < near_margin && frac != 0 && is_integer(k, a, h)) return false; // cannot be
    out = {ip, false};
    return true;
}

unsigned decimal_length(std::uint64_t v) noexcept {
    unsigned n = 1;
    while (n < 20 && v >= pow10_u64[n]) ++n;
    return n;
}

// u128 / 10^r for r <= 2 and values below 2^71, with the remainder.
std::uint64_t div_small_pow10(u128 v, unsigned r, std::uint64_t &rem) noexcept {
    const std::uint64_t d  = pow10_u64[r];
    const std::uint64_t hi = static_cast<std::uint64_t>(v >> 64);
    const std::uint64_t lo = static_cast<std::uint64_t>(v);
#if defined(__x86_64__)
    std::uint64_t q;
    __asm__("divq %[d]" : "=a"(q), "=d"(rem) : [d] "rm"(d), "a"(lo), "d"(hi));
    return q;
#else
    rem = static_cast<std::uint64_t>(v % d);
    return static_cast<std::uint64_t>(v / d);
#endif
}

} // namespace

std::int32_t shortest_fast(const wxl_float &f, char *digits, std::int64_t &exp10) noexcept {
    const std::uint32_t p = f.precision;
    const std::int64_t e  = f.exponent;
    if (p > 53 || e < -1100 || e > 1100) return 0;
    const std::uint64_t m = f.words[0];
    const int n           = static_cast<int>((p * 302 + 999) / 1000);
    const int D           = n + 4; // 5 .. 21
    const int k =
        static_cast<int>(e > 0 ? (e * 30103 + 69896) / 100000 : -(((1 - e) * 30103) / 100000));
    const int h = D - 1 - k;
    if (h < pow5_min_q || h > pow5_max_q) return 0;
    const std::int64_t q  = e - p; // v = m * 2^q
    const bool pow2       = m == std::uint64_t{1} << (p - 1);
    const bool even       = (m & 1) == 0;
    const bool upper_incl = even;
    const bool lower_incl = even || pow2;

    // X * (P + d) * 2^(log2 - 127 + q - 2 + h): the shift is minus that exponent
    const pow5_entry &pw = pow5(h);
    const int shift      = -(pw.log2 - 127 + static_cast<int>(q) - 2 + h);
    scaled z, zu, zl;
    const int tz = std::countr_zero(m);
    if (!scale(4 * m, pw, shift, m >> tz, q + h + tz, h, z) ||
        !scale(4 * m + 2, pw, shift, 2 * m + 1, q - 1 + h, h, zu) ||
        !scale(pow2 ? 4 * m - 1 : 4 * m - 2, pw, shift, pow2 ? 4 * m - 1 : 2 * m - 1,
               pow2 ? q - 2 + h : q - 1 + h, h, zl))
        return 0;
    const u128 s = z.floor;
    const u128 a = zl.integer ? (lower_incl ? zl.floor : zl.floor + 1) : zl.floor + 1;
    const u128 b = zu.integer ? (upper_incl ? zu.floor : zu.floor - 1) : zu.floor;

    // S has D or D - 1 digits (the estimate k may be one too high)
    const u128 top    = static_cast<u128>(pow10_u64[19]) * pow10_u64[D - 19 > 0 ? D - 19 : 0];
    const u128 lim_hi = D <= 19 ? static_cast<u128>(pow10_u64[D]) : top;
    const u128 lim_lo = static_cast<u128>(pow10_u64[D - 2]);
    if (s >= lim_hi || s < lim_lo) return 0;
    const int d_len =
        s >= (D - 1 <= 19 ? static_cast<u128>(pow10_u64[D - 1]) : top / 10) ? D : D - 1;
    const std::int64_t x = k + d_len - D; // decimal exponent of S's first digit

    // Bring everything below 10^19 by dropping r0 digits, which the interval is known to
    // allow (it is wider than 10^r0 units).
    const unsigned r0   = d_len > 19 ? static_cast<unsigned>(d_len - 19) : 0;
    std::uint64_t tail0 = 0, rem_a = 0, rem_b = 0;
    const std::uint64_t s0 = div_small_pow10(s, r0, tail0);
    std::uint64_t A        = div_small_pow10(a, r0, rem_a);
    if (rem_a != 0) ++A; // ceil
    std::uint64_t B = div_small_pow10(b, r0, rem_b);
    if (B < A) return 0;
    // the largest r = r0 + rr with a multiple of 10^r in [a, b]
    unsigned rr      = 0;
    std::uint64_t aq = A, bq = B;
    const unsigned max_r = static_cast<unsigned>(d_len - 1);
    while (r0 + rr < max_r) {
        const std::uint64_t a_next = aq / 10 + (aq % 10 != 0 ? 1 : 0);
        const std::uint64_t b_next = bq / 10;
        if (b_next < a_next) break;
        aq = a_next;
        bq = b_next;
        ++rr;
    }
    const std::uint64_t t = s0 / pow10_u64[rr];
    const bool t_ok       = t >= aq;
    const bool u_ok       = t + 1 <= bq;
    // S's digits after T against half a unit: tail = (s0 mod 10^rr) * 10^r0 + tail0
    const unsigned r = r0 + rr;
    int cmp          = -1; // tail against half: -1 below, 0 equal, +1 above
    if (r > 0) {
        if (rr > 0) {
            const std::uint64_t tr   = s0 % pow10_u64[rr];
            const std::uint64_t half = 5 * pow10_u64[rr - 1];
            cmp                      = tr > half ? 1 : tr < half ? -1 : (tail0 != 0 ? 1 : 0);
        } else {
            const std::uint64_t half = 5 * pow10_u64[r0 - 1];
            cmp                      = tail0 > half ? 1 : tail0 < half ? -1 : 0;
        }
    }
    const bool prefer_u = cmp > 0 || (cmp == 0 && (t & 1) != 0);
    const bool take_u   = prefer_u ? (u_ok || !t_ok) : (!t_ok && u_ok);
    if (!t_ok && !u_ok) return 0; // cannot happen: r was chosen with a candidate
    std::uint64_t out = take_u ? t + 1 : t;
    const unsigned lo = static_cast<unsigned>(d_len) - r;
    exp10             = x + (decimal_length(out) > lo ? 1 : 0);
    while (out % 10 == 0) out /= 10;
    const unsigned len = decimal_length(out);
    for (unsigned i = len; i-- > 0;) {
        digits[i] = static_cast<char>('0' + out % 10);
        out /= 10;
    }
    return static_cast<std::int32_t>(len);
}

} // namespace wxl::bigfloat
