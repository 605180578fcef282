// Kernels on arrays of 64-bit words: the exact integer arithmetic of the conversions.
#include <bit>
#include <cstring>

#include "bigfloat/bigfloat.hpp"
#include "bigint/bigint.hpp"

namespace wxl::bigfloat {

namespace wide = bigint::wide;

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

void shift_right_trunc(word *out, std::size_t out_n, const word *in, std::size_t in_n,
                       std::uint64_t shift) noexcept {
    const std::uint64_t wsh = shift / word_bits;
    const unsigned bsh      = static_cast<unsigned>(shift % word_bits);
    for (std::size_t i = 0; i < out_n; ++i) {
        const std::uint64_t j = wsh + i;
        word x                = j < in_n ? in[j] >> bsh : 0;
        if (bsh != 0 && j + 1 < in_n) x |= in[j + 1] << (word_bits - bsh);
        out[i] = x;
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
    return wide::mul_1c(r, a, n, m, c);
}

word submul_1(word *r, const word *a, std::size_t n, word m) noexcept {
    return wide::submul_1(r, a, n, m);
}

word add_n(word *r, const word *a, std::size_t n) noexcept {
    return wide::add_n(r, r, a, n);
}

word sub_n(word *r, const word *a, std::size_t n) noexcept {
    return wide::sub_n(r, r, a, n);
}

word div_1(word *a, std::size_t n, word d) noexcept {
    return wide::divrem_1(a, a, n, d);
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
    // Normalise so that the divisor's top bit is set, divide with the big-integer kernel,
    // and shift the remainder back.
    const unsigned s = static_cast<unsigned>(std::countl_zero(v[nv - 1]));
    word *un         = work;          // nu + 1 words
    word *vn         = work + nu + 1; // nv words
    shift_left_into(vn, nv, v, nv, s);
    shift_left_into(un, nu + 1, u, nu, s);
    wide::divrem_norm(q, un, nu, vn, nv); // Knuth D; leaves the shifted remainder in un
    if (s == 0) {
        std::memcpy(r, un, nv * sizeof(word));
    } else {
        // the shifted remainder is below the shifted divisor: it fits un[0 .. nv)
        for (std::size_t i = 0; i < nv; ++i)
            r[i] = (un[i] >> s) | (i + 1 < nv ? un[i + 1] << (word_bits - s) : 0);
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
