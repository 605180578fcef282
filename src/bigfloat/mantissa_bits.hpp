// Bit-level access to float mantissas and to interchange patterns. The binary and fixed-point
// conversions only move bits and round once, so they work directly on the caller's words with
// these helpers: no big-integer temporaries, no heap, no failure paths.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace wxl::bigfloat::bits {

template <class W> inline constexpr unsigned word_bits = sizeof(W) * 8;

// The low `bits` bits of an array of words, least significant word first. Bits of the array
// at or above `bits` are ignored, so a view never reads past the words that hold its bits.
template <class W> struct view {
    const W *words;
    std::uint64_t bits;
};

// Word j of the view with the bits at or above `bits` masked off; 0 past the end.
template <class W> W word_at(view<W> v, std::uint64_t j) noexcept {
    constexpr unsigned wb = word_bits<W>;
    if (j >= (v.bits + wb - 1) / wb) return 0;
    W x                     = v.words[j];
    const std::uint64_t top = v.bits - j * wb; // bits of this word that belong to the view
    if (top < wb) x &= static_cast<W>((W{1} << top) - 1);
    return x;
}

// Bit i of the view; false outside [0, bits).
template <class W> bool test(view<W> v, std::int64_t i) noexcept {
    if (i < 0 || static_cast<std::uint64_t>(i) >= v.bits) return false;
    const auto u = static_cast<std::uint64_t>(i);
    return (v.words[u / word_bits<W>] >> (u % word_bits<W>)) & 1u;
}

// 64-bit chunk number j (bits 64j .. 64j + 63) of the view.
template <class W> std::uint64_t chunk(view<W> v, std::uint64_t j) noexcept {
    if constexpr (sizeof(W) == 8) {
        return word_at(v, j);
    } else {
        static_assert(sizeof(W) == 4);
        return word_at(v, 2 * j) | static_cast<std::uint64_t>(word_at(v, 2 * j + 1)) << 32;
    }
}

// Bits [pos, pos + 64) of the view as one word; positions outside [0, bits) read as 0.
template <class W> std::uint64_t get64(view<W> v, std::int64_t pos) noexcept {
    if (pos <= -64) return 0;
    if (pos < 0) return chunk(v, 0) << -pos;
    const auto u = static_cast<std::uint64_t>(pos);
    if (u >= v.bits) return 0;
    const std::uint64_t j  = u / 64;
    const unsigned s       = u % 64;
    const std::uint64_t lo = chunk(v, j);
    if (s == 0) return lo;
    return lo >> s | chunk(v, j + 1) << (64 - s);
}

// True when any bit in [0, min(i, bits)) is set.
template <class W> bool any_below(view<W> v, std::int64_t i) noexcept {
    if (i <= 0) return false;
    std::uint64_t n =
        static_cast<std::uint64_t>(i) < v.bits ? static_cast<std::uint64_t>(i) : v.bits;
    constexpr unsigned wb    = word_bits<W>;
    const std::uint64_t full = n / wb;
    for (std::uint64_t j = 0; j < full; ++j)
        if (v.words[j] != 0) return true;
    const unsigned rest = n % wb;
    return rest != 0 && (v.words[full] & static_cast<W>((W{1} << rest) - 1)) != 0;
}

// Number of significant bits of the view (0 for zero).
template <class W> std::uint64_t bit_length(view<W> v) noexcept {
    constexpr unsigned wb = word_bits<W>;
    for (std::uint64_t j = (v.bits + wb - 1) / wb; j-- > 0;) {
        const W x = word_at(v, j);
        if (x != 0) return j * wb + (wb - static_cast<unsigned>(std::countl_zero(x)));
    }
    return 0;
}

// True when every bit in [lo, hi) is set (ones) or every one is clear (!ones); bits outside
// [0, bits) count as clear.
template <class W> bool range_is(view<W> v, std::int64_t lo, std::int64_t hi, bool ones) noexcept {
    for (std::int64_t pos = lo; pos < hi; pos += 64) {
        const std::int64_t n     = hi - pos < 64 ? hi - pos : 64;
        const std::uint64_t mask = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
        const std::uint64_t x    = get64(v, pos) & mask;
        if (x != (ones ? mask : 0)) return false;
    }
    return true;
}

// dst[0 .. count) = floor(value / 2^shift), or value * 2^-shift for a negative shift,
// truncated to the destination's count words.
template <class W, class D>
void extract(view<W> src, std::int64_t shift, D *dst, std::size_t count) noexcept {
    constexpr unsigned db = word_bits<D>;
    for (std::size_t j = 0; j < count; ++j)
        dst[j] = static_cast<D>(get64(src, static_cast<std::int64_t>(j * db) + shift));
}

// Adds 1 to dst[0 .. count); returns the carry out of the top word.
template <class D> bool increment(D *dst, std::size_t count) noexcept {
    for (std::size_t j = 0; j < count; ++j)
        if (++dst[j] != 0) return false;
    return true;
}

template <class D> bool test_word_bit(const D *dst, std::uint64_t i) noexcept {
    return (dst[i / word_bits<D>] >> (i % word_bits<D>)) & 1u;
}
template <class D> void set_word_bit(D *dst, std::uint64_t i) noexcept {
    dst[i / word_bits<D>] |= static_cast<D>(D{1} << (i % word_bits<D>));
}
template <class D> void clear_word_bit(D *dst, std::uint64_t i) noexcept {
    dst[i / word_bits<D>] &= static_cast<D>(~(D{1} << (i % word_bits<D>)));
}

// Rounding of a right shift by `shift` > 0, to nearest with ties to even (IEEE 754-2008,
// 4.3.1): true when the truncated result, whose lowest bit is `odd`, must be increased by 1.
// The round bit is bit shift - 1; every bit below it is sticky.
template <class W> bool round_up(view<W> src, std::int64_t shift, bool odd) noexcept {
    if (shift <= 0 || !test(src, shift - 1)) return false;
    return odd || any_below(src, shift - 1);
}

// dst = value / 2^shift rounded to nearest, ties to even (exact for shift <= 0), over count
// words. `extra` >= 0 names one more set bit of the value above all of the view's bits (the
// hidden bit of an interchange pattern). Returns the carry out of the top word.
template <class W, class D>
bool shift_round(view<W> src, std::int64_t shift, D *dst, std::size_t count,
                 std::int64_t extra = -1) noexcept {
    extract(src, shift, dst, count);
    if (extra >= 0 && extra - shift >= 0 &&
        static_cast<std::uint64_t>(extra - shift) < count * word_bits<D>)
        set_word_bit(dst, static_cast<std::uint64_t>(extra - shift));
    if (count > 0 && round_up(src, shift, (dst[0] & 1u) != 0)) return increment(dst, count);
    return false;
}

} // namespace wxl::bigfloat::bits
