// Two's-complement fixed point: a width-bit integer n standing for n / 2^F. Conversions from a
// float round |value| * 2^F once, to nearest with ties to even, straight from the mantissa
// bits; the range test of decimal texts decides common literals exactly without a big float.
#include <cstring>

#include "bigfloat/interchange.hpp"
#include "bigfloat/mantissa_bits.hpp"

namespace wxl::bigfloat {

namespace {

// A magnitude wider than this is out of range whatever the width.
constexpr std::int64_t max_magnitude_bits = max_prec;

// Two's-complement negation of count words.
void negate(std::uint32_t *words, std::size_t count) noexcept {
    for (std::size_t j = 0; j < count; ++j) words[j] = ~words[j];
    bits::increment(words, count);
}

} // namespace

bool to_fix(const wxl_float *f, std::int64_t width, std::uint32_t frac_bits, std::uint32_t *out,
            std::size_t out_words) noexcept {
    if (out) std::memset(out, 0, out_words * sizeof *out);
    if (!f || !is_regular(*f) || !usable(*f)) return true;
    const std::uint32_t p = f->precision;
    const bits::view<std::uint64_t> mant{f->words, p};
    const auto mant_len = static_cast<std::int64_t>(bits::bit_length(mant));
    if (mant_len == 0) return true;

    // |value| * 2^F = M * 2^d. Work out the bit length of the rounded magnitude and whether
    // it is a power of two, without forming it.
    std::int64_t e       = f->exponent;
    e                    = e < -exp_limit ? -exp_limit : e > exp_limit ? exp_limit : e;
    const std::int64_t d = e + frac_bits - p;
    std::int64_t len     = 0;
    bool is_pow2         = false;
    if (d >= 0) {
        len     = mant_len + d;
        is_pow2 = !bits::any_below(mant, mant_len - 1);
    } else if (-d <= mant_len) {
        const std::int64_t r = -d; // bits r .. mant_len - 1 stay, bit r - 1 rounds
        len                  = mant_len - r;
        if (bits::round_up(mant, r, bits::test(mant, r))) {
            if (bits::range_is(mant, r, mant_len, true)) { // all ones: carries to 2^len
                ++len;
                is_pow2 = true;
            }
        } else {
            is_pow2 = len > 0 && bits::range_is(mant, r, mant_len - 1, false);
        }
    } // else below one half: rounds to 0

    const bool is_negative = f->sign < 0;
    const bool in_range =
        len == 0 || (len <= max_magnitude_bits && width >= 1 &&
                     (len <= width - 1 || (is_negative && len == width && is_pow2)));
    if (!out) return in_range;

    // min(ceil(W / 32), out_words) words receive n; storing callers pass W >= 1.
    std::size_t count = 0;
    if (width > 0) {
        const auto need = static_cast<std::uint64_t>(width + 31) / 32;
        count           = need < out_words ? static_cast<std::size_t>(need) : out_words;
    }
    const auto room = static_cast<std::int64_t>(count * 32);
    if (in_range) {
        bits::shift_round(mant, -d, out, count);
    } else if (is_negative) { // -2^(W-1)
        if (width - 1 < room) bits::set_word_bit(out, static_cast<std::uint64_t>(width - 1));
    } else { // 2^(W-1) - 1
        for (std::int64_t i = 0; i < width - 1 && i < room; ++i)
            bits::set_word_bit(out, static_cast<std::uint64_t>(i));
    }
    if (is_negative) negate(out, count);
    return in_range;
}

bool from_fix(wxl_float *f, const std::uint32_t *in, unsigned width,
              std::uint32_t frac_bits) noexcept {
    if (!f || !in || !usable(*f)) return false;
    const std::size_t count = (width + 31) / 32;
    std::uint32_t mag[8];
    std::memcpy(mag, in, count * sizeof *mag);
    const unsigned top = width % 32;
    if (top != 0) mag[count - 1] &= (std::uint32_t{1} << top) - 1;
    const bool is_negative = bits::test_word_bit(mag, width - 1);
    if (is_negative) { // |n| in unsigned arithmetic, so -2^(W-1) gives 2^(W-1)
        negate(mag, count);
        if (top != 0) mag[count - 1] &= (std::uint32_t{1} << top) - 1;
    }
    const bits::view<std::uint32_t> v{mag, width};
    const auto len = static_cast<std::int64_t>(bits::bit_length(v));
    std::memset(f->words, 0, f->word_count * sizeof *f->words);
    if (len == 0) {
        f->sign     = 1;
        f->exponent = exp_zero;
        return true;
    }
    const std::uint32_t p   = f->precision;
    const std::size_t words = (p + 63) / 64;
    std::int64_t e          = len - static_cast<std::int64_t>(frac_bits);
    const bool carry        = bits::shift_round(v, len - p, f->words, words);
    if (carry || (p % 64 != 0 && bits::test_word_bit(f->words, p))) { // exactly 2^p
        std::memset(f->words, 0, words * sizeof *f->words);
        bits::set_word_bit(f->words, p - 1);
        ++e;
    }
    f->sign     = is_negative ? -1 : 1;
    f->exponent = e;
    return true;
}

template <class T> T to_fix_native(const wxl_float *f, std::uint32_t frac_bits) noexcept {
    std::uint32_t words[2] = {0, 0};
    to_fix(f, sizeof(T) * 8, frac_bits, words, sizeof(T) > 4 ? 2 : 1);
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(words[0] | static_cast<std::uint64_t>(words[1]) << 32));
}

template <class T> bool from_fix_native(wxl_float *f, T n, std::uint32_t frac_bits) noexcept {
    const auto wide = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(n));
    const std::uint32_t words[2] = {static_cast<std::uint32_t>(wide),
                                    static_cast<std::uint32_t>(wide >> 32)};
    return from_fix(f, words, sizeof(T) * 8, frac_bits);
}

template std::int16_t to_fix_native<std::int16_t>(const wxl_float *, std::uint32_t) noexcept;
template std::int32_t to_fix_native<std::int32_t>(const wxl_float *, std::uint32_t) noexcept;
template std::int64_t to_fix_native<std::int64_t>(const wxl_float *, std::uint32_t) noexcept;
template bool from_fix_native<std::int16_t>(wxl_float *, std::int16_t, std::uint32_t) noexcept;
template bool from_fix_native<std::int32_t>(wxl_float *, std::int32_t, std::uint32_t) noexcept;
template bool from_fix_native<std::int64_t>(wxl_float *, std::int64_t, std::uint32_t) noexcept;

} // namespace wxl::bigfloat
