// Fast paths of text parsing, and the dispatch between them and the exact reference.
//
// A decimal text whose significant digits fit 19 digits is w * 10^q with w < 2^64. Three
// paths round it to binary64 exactly as the reference does, with integer arithmetic only
// (so the result never depends on the floating-point rounding mode):
//   - 0 <= q <= 27: w * 5^q is exact in 128 bits; the value is that times 2^q.
//   - -27 <= q < 0: one 128-by-64-bit division w * 2^k / 5^-q gives 64 quotient bits and
//     an exact remainder.
//   - otherwise the 128 leading bits P of 5^q (pow5_table.cpp) give a 192-bit product
//     W * P that is below the true W * (P + d) by less than 2^64 (W < 2^64, d < 1). When
//     the bits that decide the rounding are not within 2^64 of a rounding boundary, the
//     truncated product decides as the exact one would; otherwise the reference runs. This
//     is the product method of D. Lemire, "Number parsing at a gigabyte per second",
//     Software: Practice and Experience 51(8), 2021, with a full 128-bit power and the
//     ambiguity test written as an interval.
// A text with more than 19 significant digits lies strictly between w * 10^q and
// (w + 1) * 10^q for its first 19 digits w; when both round alike, so does the text.
#include <bit>
#include <cstring>

#include "bigfloat/bigfloat.hpp"
#include "bigfloat/pow5_table.hpp"
#include "bigfloat/small_powers.hpp"

namespace wxl::bigfloat {

namespace {

using u128 = unsigned __int128;


constexpr int mant_bits          = 52;
constexpr int exp_bias           = 1023;
constexpr int exp_all1           = 2047;
constexpr std::uint64_t inf_bits = std::uint64_t{exp_all1} << mant_bits;

inline std::uint64_t div_128_by_64(std::uint64_t hi, std::uint64_t lo, std::uint64_t d,
                                   std::uint64_t &rem) noexcept {
#if defined(__x86_64__)
    std::uint64_t q;
    __asm__("divq %[d]" : "=a"(q), "=d"(rem) : [d] "rm"(d), "a"(lo), "d"(hi));
    return q;
#else
    const u128 n = (static_cast<u128>(hi) << 64) | lo;
    rem          = static_cast<std::uint64_t>(n % d);
    return static_cast<std::uint64_t>(n / d);
#endif
}

// Rounds (x + s) * 2^sh to binary64, for x in [2^63, 2^64) and s in [0, 1) with sticky =
// (s != 0). Only for normal results: callers guarantee a value of at least 2^-1022.
std::uint64_t encode_normal_64(std::uint64_t x, bool sticky, int sh) noexcept {
    // keep 53 of the 64 bits
    std::uint64_t mant       = x >> 11;
    const std::uint64_t rest = x & 0x7ff;
    int e                    = 63 + sh + exp_bias; // biased exponent of the leading bit
    if (rest > 0x400 || (rest == 0x400 && (sticky || (mant & 1) != 0))) {
        ++mant;
        if (mant >> 53) {
            mant >>= 1;
            ++e;
        }
    }
    if (e >= exp_all1) return inf_bits;
    return (static_cast<std::uint64_t>(e) << mant_bits) | (mant & ((std::uint64_t{1} << 52) - 1));
}

// w * 10^q for 0 <= q <= 27: w * 5^q exact in 128 bits, times 2^q.
std::uint64_t small_positive(std::uint64_t w, int q) noexcept {
    const u128 x           = static_cast<u128>(w) * pow5_u64[q];
    const std::uint64_t hi = static_cast<std::uint64_t>(x >> 64);
    const std::uint64_t lo = static_cast<std::uint64_t>(x);
    if (hi == 0) {
        const int lz = std::countl_zero(lo);
        return encode_normal_64(lo << lz, false, q - lz);
    }
    const int lz = std::countl_zero(hi);
    // the top 64 bits of x, the rest as sticky
    const std::uint64_t head = lz == 0 ? hi : (hi << lz) | (lo >> (64 - lz));
    const bool sticky        = lz == 0 ? lo != 0 : (lo << lz) != 0;
    return encode_normal_64(head, sticky, 64 - lz + q);
}

// w * 10^q for -27 <= q < 0: W / D' scaled into one 64-bit quotient, both normalised.
std::uint64_t small_negative(std::uint64_t w, int q) noexcept {
    const int lz          = std::countl_zero(w);
    const std::uint64_t W = w << lz;
    const std::uint64_t d = pow5_u64[-q];
    const int dz          = std::countl_zero(d);
    const std::uint64_t D = d << dz;
    std::uint64_t rem, quot;
    int s;
    if (W < D) {
        quot = div_128_by_64(W, 0, D, rem); // W * 2^64 / D in [2^63, 2^64)
        s    = 64;
    } else {
        quot = div_128_by_64(W >> 1, W << 63, D, rem); // W * 2^63 / D in [2^63, 2^64)
        s    = 63;
    }
    // value = (W / D) * 2^(dz - lz + q) = (quot + rem / D) * 2^(dz - lz + q - s)
    return encode_normal_64(quot, rem != 0, dz - lz + q - s);
}

// The general case through the truncated power; false when the product leaves the rounding
// open.
bool general(std::uint64_t w, int q, std::uint64_t &bits) noexcept {
    const pow5_entry &p   = pow5(q);
    const int lz          = std::countl_zero(w);
    const std::uint64_t W = w << lz;
    // Y = W * (hi:lo), 192 bits y2:y1:y0
    const u128 a           = static_cast<u128>(W) * p.lo;
    const u128 b           = static_cast<u128>(W) * p.hi;
    const std::uint64_t y0 = static_cast<std::uint64_t>(a);
    const u128 mid         = (a >> 64) + static_cast<std::uint64_t>(b);
    const std::uint64_t y1 = static_cast<std::uint64_t>(mid);
    const std::uint64_t y2 =
        static_cast<std::uint64_t>(b >> 64) + static_cast<std::uint64_t>(mid >> 64);
    const bool exact = q >= 0 && q <= pow5_exact_q;
    // value = (Y + W d) * 2^g with 0 <= W d < 2^64 (0 when exact)
    const int g   = p.log2 - 127 + q - lz;
    const int top = (y2 >> 63) != 0 ? 191 : 190;
    // floor(log2 value) is top + g unless Y + 2^64 may reach the next power of two
    if (!exact && top == 191 && y2 == ~std::uint64_t{0} && y1 == ~std::uint64_t{0}) return false;
    if (!exact && top == 190 && y2 == (~std::uint64_t{0} >> 1) && y1 == ~std::uint64_t{0})
        return false;
    const int e0 = top + g;
    const int E  = e0 + exp_bias;
    if (E >= exp_all1) {
        bits = inf_bits;
        return true;
    }
    const int keep = E >= 1 ? mant_bits + 1 : mant_bits + E;
    if (keep < 0) { // below half the smallest subnormal
        bits = 0;
        return true;
    }
    const int drop           = top + 1 - keep; // 138 .. 192
    const int h              = drop - 128;     // bits of the dropped part in y2: 10 .. 64
    const std::uint64_t r_hi = h == 64 ? y2 : y2 & ((std::uint64_t{1} << h) - 1);
    const std::uint64_t kept = h == 64 ? 0 : y2 >> h;
    const std::uint64_t half = std::uint64_t{1} << (h - 1);
    const std::uint64_t all1 = h == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << h) - 1;
    bool up;
    if (exact) {
        if (r_hi != half)
            up = r_hi > half;
        else if ((y1 | y0) != 0)
            up = true;
        else
            up = (kept & 1) != 0; // a tie: to even
    } else if (r_hi < half - 1 || (r_hi == half - 1 && y1 != ~std::uint64_t{0})) {
        up = false; // even with the missing part below half
    } else if ((r_hi > half || (r_hi == half && (y1 | y0) != 0) ||
                (r_hi == half && y1 == 0 && y0 == 0)) &&
               (r_hi < all1 || (r_hi == all1 && y1 != ~std::uint64_t{0}))) {
        // above half (a dropped part of exactly half plus d > 0 included), and the missing
        // part cannot carry into the kept bits
        up = true;
    } else {
        return false;
    }
    std::uint64_t mant = kept + (up ? 1 : 0);
    if (E >= 1) {
        int e = E;
        if (mant >> (mant_bits + 1)) {
            mant >>= 1;
            ++e;
            if (e >= exp_all1) {
                bits = inf_bits;
                return true;
            }
        }
        bits =
            (static_cast<std::uint64_t>(e) << mant_bits) | (mant & ((std::uint64_t{1} << 52) - 1));
    } else {
        bits = mant; // a carry into bit 52 is the smallest normal number, the same pattern
    }
    return true;
}

// w * 10^q for w >= 1, rounded to binary64 (sign not included).
bool decide(std::uint64_t w, std::int64_t q, std::uint64_t &bits) noexcept {
    if (q > 308) { // w >= 1: at least 10^309
        bits = inf_bits;
        return true;
    }
    if (q < -342) { // w < 10^19: below 10^-324, less than half the smallest subnormal
        bits = 0;
        return true;
    }
    const int qi = static_cast<int>(q);
    if (qi >= 0 && qi <= 27) {
        bits = small_positive(w, qi);
        return true;
    }
    // The product is cheaper than a division; the division settles what it leaves open.
    if (general(w, qi, bits)) return true;
    if (qi < 0 && qi >= -27) {
        bits = small_negative(w, qi);
        return true;
    }
    return false;
}

} // namespace

bool binary64_from_chars_fast(const char *s, std::uint64_t &bits) noexcept {
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    const char *start = s;
    std::uint64_t w   = 0;
    for (unsigned d; (d = static_cast<unsigned>(*s - '0')) < 10; ++s) w = w * 10 + d;
    std::uint64_t digits = static_cast<std::uint64_t>(s - start), frac = 0;
    if (*s == '.') {
        const char *f = ++s;
        for (unsigned d; (d = static_cast<unsigned>(*s - '0')) < 10; ++s) w = w * 10 + d;
        frac = static_cast<std::uint64_t>(s - f);
        digits += frac;
    }
    if (digits == 0 || digits > 19) return false; // not a number, or long: the full scanner
    std::int64_t exponent = 0;
    if ((*s | 0x20) == 'e') {
        ++s;
        const bool exp_negative = *s == '-';
        if (*s == '-' || *s == '+') ++s;
        const char *e = s;
        for (unsigned d; (d = static_cast<unsigned>(*s - '0')) < 10 && s - e < 6; ++s)
            exponent = exponent * 10 + d;
        if (s == e || static_cast<unsigned>(*s - '0') < 10) return false; // bad or long
        if (exp_negative) exponent = -exponent;
    }
    std::uint64_t b = 0;
    if (w != 0 && !decide(w, exponent - static_cast<std::int64_t>(frac), b)) return false;
    bits = b | (negative ? std::uint64_t{1} << 63 : 0);
    return true;
}

bool binary64_from_text_fast(const number_text &t, std::uint64_t &bits) noexcept {
    if (t.kind != number_text::finite || t.base != 10) return false;
    std::uint64_t b = 0;
    if (!decide(t.w19, t.q19, b)) return false;
    if (t.truncated) {
        std::uint64_t b_next = 0;
        if (!decide(t.w19 + 1, t.q19, b_next) || b_next != b) return false;
    }
    bits = b | (t.negative ? std::uint64_t{1} << 63 : 0);
    return true;
}

bool store_binary64_at_53(wxl_float &f, std::uint64_t bits) noexcept {
    // A normal binary64 result is the float at 53 bits; others (zero, subnormal, infinite,
    // and the smallest binade, which may have been rounded as a subnormal) depend on
    // binary64's range and go the exact way.
    const int e = static_cast<int>((bits >> mant_bits) & exp_all1);
    if (f.precision != 53 || e < 2 || e >= exp_all1) return false;
    std::memset(f.words, 0, std::size_t{f.word_count} * sizeof(word));
    f.words[0] = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    f.exponent = e - 1022;
    f.sign     = (bits >> 63) != 0 ? -1 : 1;
    return true;
}

bool from_text(wxl_float &f, const number_text &t) noexcept {
    std::uint64_t bits;
    if (f.precision == 53 && binary64_from_text_fast(t, bits) && store_binary64_at_53(f, bits))
        return true;
    return from_text_reference(f, t);
}

void ieee_from_text(const number_text &t, std::uint32_t w, std::uint32_t m, std::int32_t bias,
                    std::uint32_t *out) noexcept {
    std::uint64_t bits;
    if (w == 11 && m == 52 && bias == exp_bias && binary64_from_text_fast(t, bits)) {
        out[0] = static_cast<std::uint32_t>(bits);
        out[1] = static_cast<std::uint32_t>(bits >> 32);
        return;
    }
    ieee_from_text_reference(t, w, m, bias, out);
}

} // namespace wxl::bigfloat
