// Kernels on arrays of 64-bit words: the exact integer arithmetic of the conversions.
#include <bit>
#include <cstring>

#include "bigfloat/bigfloat.hpp"

namespace wxl::bigfloat {

namespace {

using u128 = unsigned __int128;

// (hi:lo) / d for hi < d; one hardware division on x86-64.
inline word div_2by1(word hi, word lo, word d, word &rem) noexcept {
#if defined(__x86_64__)
    word q;
    __asm__("divq %[d]" : "=a"(q), "=d"(rem) : [d] "rm"(d), "a"(lo), "d"(hi));
    return q;
#else
    const u128 num = (static_cast<u128>(hi) << 64) | lo;
    rem            = static_cast<word>(num % d);
    return static_cast<word>(num / d);
#endif
}

} // namespace

std::uint64_t word_bitlen(const word *a, std::size_t n) noexcept {
    while (n > 0 && a[n - 1] == 0) --n;
    if (n == 0) return 0;
    return (n - 1) * std::uint64_t{word_bits} + static_cast<unsigned>(std::bit_width(a[n - 1]));
}

bool any_bit_below(const word *a, std::size_t n, std::uint64_t count) noexcept {
    const std::uint64_t full = count / word_bits;
    for (std::size_t i = 0; i < n && i < full; ++i)
        if (a[i] != 0) return true;
    const unsigned rest = static_cast<unsigned>(count % word_bits);
    return rest != 0 && full < n && (a[full] & ((word{1} << rest) - 1)) != 0;
}

void shift_left_into(word *out, std::size_t out_n, const word *in, std::size_t in_n,
                     std::uint64_t shift) noexcept {
    const std::uint64_t wshift = shift / word_bits;
    const unsigned bshift      = static_cast<unsigned>(shift % word_bits);
    for (std::size_t i = 0; i < out_n; ++i) {
        word v = 0;
        if (i >= wshift) {
            const std::uint64_t j = i - wshift;
            if (j < in_n) v = in[j] << bshift;
            if (bshift != 0 && j >= 1 && j - 1 < in_n) v |= in[j - 1] >> (word_bits - bshift);
        }
        out[i] = v;
    }
}

void shift_right_round(word *out, std::size_t out_n, const word *in, std::size_t in_n,
                       std::uint64_t shift, bool sticky) noexcept {
    if (shift == 0) {
        // Nothing is dropped: a sticky remainder below bit 0 is less than half a unit.
        for (std::size_t i = 0; i < out_n; ++i) out[i] = i < in_n ? in[i] : 0;
        return;
    }
    const unsigned round       = word_bit(in, in_n, shift - 1);
    const bool lower           = sticky || any_bit_below(in, in_n, shift - 1);
    const std::uint64_t wshift = shift / word_bits;
    const unsigned bshift      = static_cast<unsigned>(shift % word_bits);
    // Low to high, so out may be in: word i reads input words i + wshift and above only.
    for (std::size_t i = 0; i < out_n; ++i) {
        const std::uint64_t j = i + wshift;
        word v                = 0;
        if (j < in_n) v = in[j] >> bshift;
        if (bshift != 0 && j + 1 < in_n) v |= in[j + 1] << (word_bits - bshift);
        out[i] = v;
    }
    if (round != 0 && (lower || (out_n > 0 && (out[0] & 1) != 0))) {
        for (std::size_t i = 0; i < out_n; ++i)
            if (++out[i] != 0) break;
    }
}

word mul_1(word *r, const word *a, std::size_t n, word m, word c) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        const u128 t = static_cast<u128>(a[i]) * m + c;
        r[i]         = static_cast<word>(t);
        c            = static_cast<word>(t >> 64);
    }
    return c;
}

word submul_1(word *r, const word *a, std::size_t n, word m) noexcept {
    word borrow = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const u128 t  = static_cast<u128>(a[i]) * m + borrow;
        const word lo = static_cast<word>(t);
        borrow        = static_cast<word>(t >> 64) + (r[i] < lo ? 1 : 0);
        r[i] -= lo;
    }
    return borrow;
}

word add_n(word *r, const word *a, std::size_t n) noexcept {
    word carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const word s = r[i] + a[i];
        const word c = s < a[i] ? 1 : 0;
        r[i]         = s + carry;
        carry        = c | (r[i] < carry ? 1 : 0);
    }
    return carry;
}

word sub_n(word *r, const word *a, std::size_t n) noexcept {
    word borrow = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const word x  = r[i];
        const word d  = x - a[i];
        const word b1 = x < a[i] ? 1 : 0;
        r[i]          = d - borrow;
        borrow        = b1 | (d < borrow ? 1 : 0);
    }
    return borrow;
}

word div_1(word *a, std::size_t n, word d) noexcept {
    word rem = 0;
    for (std::size_t i = n; i-- > 0;) a[i] = div_2by1(rem, a[i], d, rem);
    return rem;
}

std::size_t divrem_work_words(std::size_t nu, std::size_t nv) noexcept {
    return nu + 1 + nv;
}

void divrem(word *q, word *r, const word *u, std::size_t nu, const word *v, std::size_t nv,
            word *work) noexcept {
    if (nv == 1) {
        std::memcpy(q, u, nu * sizeof(word));
        r[0] = div_1(q, nu, v[0]);
        return;
    }
    // Normalise so that the divisor's top bit is set; then each quotient word is found from
    // the top two remainder words, at most two too large (Knuth, Theorem 4.3.1B).
    const unsigned s = static_cast<unsigned>(std::countl_zero(v[nv - 1]));
    word *un         = work;          // nu + 1 words
    word *vn         = work + nu + 1; // nv words
    shift_left_into(vn, nv, v, nv, s);
    shift_left_into(un, nu + 1, u, nu, s);
    const word vtop  = vn[nv - 1];
    const word vnext = vn[nv - 2];
    for (std::size_t j = nu - nv + 1; j-- > 0;) {
        word qhat, rhat;
        bool rhat_fits = true;
        if (un[j + nv] >= vtop) {
            qhat = ~word{0};
            // rhat = (un[j+nv]:un[j+nv-1]) - qhat * vtop = un[j+nv-1] + vtop (un[j+nv] == vtop)
            rhat      = un[j + nv - 1] + vtop;
            rhat_fits = rhat >= vtop;
        } else {
            qhat = div_2by1(un[j + nv], un[j + nv - 1], vtop, rhat);
        }
        while (rhat_fits && static_cast<u128>(qhat) * vnext >
                                ((static_cast<u128>(rhat) << 64) | un[j + nv - 2])) {
            --qhat;
            rhat += vtop;
            rhat_fits = rhat >= vtop;
        }
        const word borrow = submul_1(un + j, vn, nv, qhat);
        const word top    = un[j + nv];
        un[j + nv]        = top - borrow;
        if (top < borrow) {
            --qhat;
            un[j + nv] += add_n(un + j, vn, nv);
        }
        q[j] = qhat;
    }
    if (s == 0) {
        std::memcpy(r, un, nv * sizeof(word));
    } else {
        for (std::size_t i = 0; i < nv; ++i)
            r[i] = (un[i] >> s) | (i + 1 < nv ? un[i + 1] << (word_bits - s) : 0);
        r[nv - 1] = (un[nv - 1] >> s) | (un[nv] << (word_bits - s));
    }
}

bool scratch_words::reset(std::size_t n) noexcept {
    heap_.reset();
    size_ = 0;
    if (n <= local_words) {
        std::memset(local_, 0, n * sizeof(word));
    } else {
        heap_.reset(core::mem_calloc_array<word>(n));
        if (!heap_) return false;
    }
    size_ = n;
    return true;
}

} // namespace wxl::bigfloat
