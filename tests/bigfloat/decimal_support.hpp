// Test helpers for the decimal interchange tests: the five layouts as the format tables give
// them, calls of the public encoders and decoders by layout, and an independent reading of
// patterns into sign, coefficient and biased exponent, with the cohort member that keeps the
// fewest trailing zeros (the canonical form the encoders produce).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "wexlan_bigfloat.h"

namespace wxl::test {

struct dec_layout {
    const char *name;
    unsigned bits, exp_bits, coef_bits;
    std::int64_t bias;
    unsigned digits;
    std::int64_t top; // largest biased exponent of a finite value
    bool bid;
    unsigned words; // 32-bit words of the pattern
};

inline constexpr dec_layout layouts[] = {
    {"dec16",  16,  6,  9,   24,     2,  47,      true,  1},
    {"dec32",  32,  8,  23,  101,    7,  191,     true,  1},
    {"dec64",  64,  10, 53,  398,    16, 767,     true,  2},
    {"dec128", 128, 14, 113, 6176,   34, 12287,   true,  4},
    {"dec256", 256, 20, 235, 611867, 70, 1048574, false, 8},
};
enum layout_index { i16, i32, i64, i128, i256 };

using pattern = std::array<std::uint32_t, 8>;

inline void encode(layout_index i, const wxl_float *f, pattern &out) {
    out = {};
    switch (i) {
    case i16: {
        std::uint16_t x = 0;
        wxl_float_to_dec16(f, &x);
        out[0] = x;
        break;
    }
    case i32:
        wxl_float_to_dec32(f, &out[0]);
        break;
    case i64: {
        std::uint64_t x = 0;
        wxl_float_to_dec64(f, &x);
        out[0] = static_cast<std::uint32_t>(x);
        out[1] = static_cast<std::uint32_t>(x >> 32);
        break;
    }
    case i128:
        wxl_float_to_dec128(f, out.data());
        break;
    case i256:
        wxl_float_to_dec256(f, out.data());
        break;
    }
}

inline bool decode(layout_index i, wxl_float *f, const pattern &in) {
    switch (i) {
    case i16:
        return wxl_float_from_dec16(f, static_cast<std::uint16_t>(in[0]));
    case i32:
        return wxl_float_from_dec32(f, in[0]);
    case i64:
        return wxl_float_from_dec64(f, in[0] | std::uint64_t{in[1]} << 32);
    case i128:
        return wxl_float_from_dec128(f, in.data());
    case i256:
        return wxl_float_from_dec256(f, in.data());
    }
    return false;
}

inline std::string hex(const pattern &p, unsigned words) {
    std::string s = "0x";
    char buf[12];
    for (unsigned j = words; j-- > 0;) {
        std::snprintf(buf, sizeof buf, "%08x", p[j]);
        s += buf;
        if (j) s += '_';
    }
    return s;
}

// A 256-bit unsigned integer for coefficients, least significant word first.
using coef_t = std::array<std::uint64_t, 4>;

inline bool is_zero(const coef_t &a) {
    return (a[0] | a[1] | a[2] | a[3]) == 0;
}
inline unsigned divmod10(coef_t &a) {
    unsigned __int128 rem = 0;
    for (int i = 3; i >= 0; --i) {
        const unsigned __int128 cur = (rem << 64) | a[i];
        a[i]                        = static_cast<std::uint64_t>(cur / 10);
        rem                         = cur % 10;
    }
    return static_cast<unsigned>(rem);
}
inline void mul10(coef_t &a) {
    unsigned __int128 carry = 0;
    for (auto &w : a) {
        const unsigned __int128 t = static_cast<unsigned __int128>(w) * 10 + carry;
        w                         = static_cast<std::uint64_t>(t);
        carry                     = t >> 64;
    }
}
inline std::string to_decimal(coef_t a) {
    if (is_zero(a)) return "0";
    std::string s;
    while (!is_zero(a)) s.insert(s.begin(), static_cast<char>('0' + divmod10(a)));
    return s;
}
inline unsigned digit_count(const coef_t &a) {
    return is_zero(a) ? 0 : static_cast<unsigned>(to_decimal(a).size());
}

struct dec_fields {
    enum kind_t { finite, infinite, nan } kind = finite;
    bool negative                              = false;
    coef_t coef                                = {};
    std::int64_t biased                        = 0;
    bool non_canonical = false; // a coefficient of more than P digits, read as zero

    bool operator==(const dec_fields &o) const {
        if (kind != o.kind) return false;
        if (kind == nan) return true; // payload and sign of a NaN carry no meaning here
        if (kind == infinite) return negative == o.negative;
        return negative == o.negative && coef == o.coef && biased == o.biased;
    }
    std::string str() const {
        if (kind == nan) return "nan";
        std::string s = negative ? "-" : "+";
        if (kind == infinite) return s + "inf";
        return s + to_decimal(coef) + " Eb " + std::to_string(biased);
    }
};

inline bool bit_of(const pattern &p, unsigned i) {
    return (p[i / 32] >> (i % 32)) & 1u;
}
inline std::uint64_t field(const pattern &p, unsigned pos, unsigned width) {
    std::uint64_t v = 0;
    for (unsigned i = width; i-- > 0;) v = v << 1 | (bit_of(p, pos + i) ? 1 : 0);
    return v;
}
inline coef_t low_bits(const pattern &p, unsigned width) {
    coef_t c{};
    for (unsigned i = 0; i < width; ++i)
        if (bit_of(p, i)) c[i / 64] |= std::uint64_t{1} << (i % 64);
    return c;
}

// Reads a pattern as the format tables describe it; a coefficient of more than P digits
// reads as zero.
inline dec_fields unpack(const dec_layout &l, const pattern &p) {
    dec_fields d;
    const unsigned k = l.bits, t = l.coef_bits;
    d.negative = bit_of(p, k - 1);
    if (l.bid) {
        const std::uint64_t top5 = field(p, k - 6, 5);
        if (top5 == 0x1f) d.kind = dec_fields::nan;
        if (top5 == 0x1e) d.kind = dec_fields::infinite;
        if (d.kind != dec_fields::finite) return d;
        if (field(p, k - 3, 2) == 3) {
            d.biased = static_cast<std::int64_t>(field(p, t - 2, l.exp_bits));
            d.coef   = low_bits(p, t - 2);
            d.coef[t / 64] |= std::uint64_t{1} << (t % 64);
        } else {
            d.biased = static_cast<std::int64_t>(field(p, t, l.exp_bits));
            d.coef   = low_bits(p, t);
        }
    } else {
        d.biased = static_cast<std::int64_t>(field(p, t, l.exp_bits));
        d.coef   = low_bits(p, t);
        if (d.biased == (std::int64_t{1} << l.exp_bits) - 1) {
            d.kind = is_zero(d.coef) ? dec_fields::infinite : dec_fields::nan;
            return d;
        }
    }
    if (digit_count(d.coef) > l.digits) {
        d.coef          = {};
        d.non_canonical = true;
    }
    return d;
}

// Writes finite fields as a pattern: the small form, or the BID large form for a
// coefficient of 2^T or more.
inline pattern pack(const dec_layout &l, const dec_fields &d) {
    pattern p{};
    auto put = [&](unsigned pos, std::uint64_t v, unsigned width) {
        for (unsigned i = 0; i < width; ++i)
            if ((v >> i) & 1) p[(pos + i) / 32] |= 1u << ((pos + i) % 32);
    };
    const unsigned t = l.coef_bits;
    bool large       = false;
    for (unsigned b = t; b < 256; ++b) large = large || ((d.coef[b / 64] >> (b % 64)) & 1);
    const unsigned coef_width = large ? t - 2 : t;
    for (unsigned b = 0; b < coef_width; ++b)
        if ((d.coef[b / 64] >> (b % 64)) & 1) p[b / 32] |= 1u << (b % 32);
    if (large) {
        put(l.bits - 3, 3, 2);
        put(t - 2, static_cast<std::uint64_t>(d.biased), l.exp_bits);
    } else {
        put(t, static_cast<std::uint64_t>(d.biased), l.exp_bits);
    }
    if (d.negative) put(l.bits - 1, 1, 1);
    return p;
}

// The member of the value's cohort with trailing zeros moved into the exponent as far as
// the largest exponent allows; zero with exponent 0.
inline dec_fields canonical(const dec_layout &l, dec_fields d) {
    if (d.kind != dec_fields::finite) return d;
    if (is_zero(d.coef)) {
        d.biased = 0;
        return d;
    }
    for (;;) {
        if (d.biased >= l.top) break;
        coef_t c             = d.coef;
        const unsigned digit = divmod10(c);
        if (digit != 0) break;
        d.coef = c;
        ++d.biased;
    }
    return d;
}

} // namespace wxl::test
