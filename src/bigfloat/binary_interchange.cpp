// IEEE 754-2008 binary interchange (section 3.4): wxl_float to and from the bit patterns of
// binary16 ... binary256 and of any layout with an exponent of up to 31 bits. Every
// conversion rounds once, to nearest with ties to even, straight from the source bits; a
// mantissa and a pattern that both fit 64 bits take one-word arithmetic instead.
#include <bit>
#include <cstring>

#include "bigfloat/interchange.hpp"
#include "bigfloat/mantissa_bits.hpp"

namespace wxl::bigfloat {

namespace {

// Exponents beyond +-exp_limit give the same pattern as the bound (overflow or underflow in
// every layout); clamping keeps the exponent arithmetic far from int64 overflow.
std::int64_t clamped_exponent(std::int64_t e) noexcept {
    return e < -exp_limit ? -exp_limit : e > exp_limit ? exp_limit : e;
}

std::uint64_t low_mask(unsigned bits) noexcept {
    return bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
}

// ORs the low `width` (<= 32) bits of value into out at bit position pos.
void put_field(std::uint32_t *out, std::uint64_t pos, unsigned width,
               std::uint64_t value) noexcept {
    for (unsigned i = 0; i < width; ++i)
        if ((value >> i) & 1u) bits::set_word_bit(out, pos + i);
}

void clear_words(std::uint32_t *out, std::size_t count) noexcept {
    std::memset(out, 0, count * sizeof *out);
}

// Stores a one-word pattern into the layout's words.
void put_pattern(std::uint32_t *out, std::size_t count, std::uint64_t pattern) noexcept {
    out[0] = static_cast<std::uint32_t>(pattern);
    if (count > 1) out[1] = static_cast<std::uint32_t>(pattern >> 32);
}

bool encode(const wxl_float *f, const ieee_format &fmt, std::uint32_t *out, bool fast) noexcept {
    clear_words(out, fmt.word_count);
    if (!f || !format_usable(fmt)) return false;
    const unsigned w             = fmt.exp_bits;
    const std::uint32_t m        = fmt.frac_bits;
    const std::uint64_t sign_pos = std::uint64_t{w} + m;
    const std::int64_t exp_ones  = static_cast<std::int64_t>(low_mask(w));
    const bool is_negative       = f->sign < 0;
    auto finish                  = [&](std::int64_t biased) {
        put_field(out, m, w, static_cast<std::uint64_t>(biased));
        if (is_negative) bits::set_word_bit(out, sign_pos);
        return true;
    };
    auto infinity = [&] {
        clear_words(out, fmt.word_count);
        return finish(exp_ones);
    };

    if (f->exponent == exp_zero) return finish(0);
    if (f->exponent == exp_inf) return infinity();
    if (f->exponent == exp_nan) {
        if (m > 0) bits::set_word_bit(out, m - 1); // quiet NaN, no payload
        return finish(exp_ones);
    }
    if (!usable(*f)) return false;

    // value = 0.M * 2^e; biased exponent E = e + bias - 1. Below 1 the value is subnormal and
    // the significand moves s more places right.
    const std::uint32_t p = f->precision;
    std::int64_t biased   = clamped_exponent(f->exponent) + fmt.bias - 1;
    std::int64_t extra    = 0;
    if (biased < 1) {
        extra  = 1 - biased;
        biased = 0;
    }
    if (biased >= exp_ones) return infinity();    // rounding only raises it
    const std::int64_t shift = extra + p - m - 1; // brings the mantissa to m + 1 bits

    if (fast && p <= 64 && sign_pos < 64) {
        const std::uint64_t mant = f->words[0] & low_mask(p);
        std::uint64_t sig        = 0;
        bool up                  = false;
        if (shift <= 0) {
            sig = mant << -shift;
        } else if (shift <= 64) {
            sig               = shift == 64 ? 0 : mant >> shift;
            const bool half   = (mant >> (shift - 1)) & 1u;
            const bool sticky = (mant & low_mask(static_cast<unsigned>(shift - 1))) != 0;
            up                = half && (sticky || (sig & 1u));
        }
        sig += up;
        if (biased == 0) {
            if ((sig >> m) & 1u) biased = 1; // rounded up to the smallest normal
        } else if ((sig >> (m + 1)) & 1u) {
            sig >>= 1;
            if (++biased >= exp_ones) return infinity();
        }
        sig &= low_mask(m); // drops the hidden bit
        put_pattern(out, fmt.word_count,
                    sig | static_cast<std::uint64_t>(biased) << m |
                        static_cast<std::uint64_t>(is_negative) << sign_pos);
        return true;
    }

    // The result has at most m + 2 bits (m + 1 and a rounding carry), which the words hold
    // because w >= 1 here.
    bits::shift_round(bits::view<std::uint64_t>{f->words, p}, shift, out, fmt.word_count);
    if (biased == 0) {
        if (bits::test_word_bit(out, m)) { // rounded up to the smallest normal
            bits::clear_word_bit(out, m);
            biased = 1;
        }
    } else {
        if (bits::test_word_bit(out, std::uint64_t{m} + 1)) { // exactly 2^(m + 1)
            bits::clear_word_bit(out, std::uint64_t{m} + 1);
            if (++biased >= exp_ones) return infinity();
        }
        bits::clear_word_bit(out, m);
    }
    return finish(biased);
}

bool decode(wxl_float *f, const ieee_format &fmt, const std::uint32_t *in, bool fast) noexcept {
    if (!f || !in || !format_usable(fmt) || !usable(*f)) return false;
    const unsigned w             = fmt.exp_bits;
    const std::uint32_t m        = fmt.frac_bits;
    const std::uint64_t exp_ones = low_mask(w);
    const bits::view<std::uint32_t> pattern{in, std::uint64_t{w} + m + 1};
    const bits::view<std::uint32_t> trailing{in, m};
    const std::uint64_t biased = bits::get64(pattern, m) & exp_ones;
    const bool is_negative     = bits::test(pattern, static_cast<std::int64_t>(w) + m);

    if (biased == exp_ones) {
        if (bits::any_below(trailing, m)) { // NaN: neither sign nor payload is kept
            f->sign     = 1;
            f->exponent = exp_nan;
        } else {
            f->sign     = is_negative ? -1 : 1;
            f->exponent = exp_inf;
        }
        return true;
    }
    const std::uint64_t len = biased != 0 ? std::uint64_t{m} + 1 : bits::bit_length(trailing);
    std::memset(f->words, 0, f->word_count * sizeof *f->words);
    f->sign = is_negative ? -1 : 1;
    if (len == 0) {
        f->exponent = exp_zero;
        return true;
    }
    // Normal: S = 2^m + T, value = S * 2^(E - bias - m). Subnormal: S = T, value =
    // S * 2^(1 - bias - m). Either way value = 0.S * 2^e with e as below.
    const std::int64_t bias  = fmt.bias;
    std::int64_t e           = biased != 0 ? static_cast<std::int64_t>(biased) - bias + 1
                                           : 1 - bias - std::int64_t{m} + static_cast<std::int64_t>(len);
    const std::uint32_t p    = f->precision;
    const std::int64_t shift = static_cast<std::int64_t>(len) - p;

    if (fast && p <= 64 && m < 64) {
        const std::uint64_t sig =
            bits::get64(trailing, 0) | (biased != 0 ? std::uint64_t{1} << m : 0);
        std::uint64_t mant = 0;
        if (shift <= 0) {
            mant = sig << -shift;
        } else {
            mant              = sig >> shift;
            const bool half   = (sig >> (shift - 1)) & 1u;
            const bool sticky = (sig & low_mask(static_cast<unsigned>(shift - 1))) != 0;
            if (half && (sticky || (mant & 1u))) ++mant;
            if (p < 64 && (mant >> p) != 0) { // carried to p + 1 bits
                mant >>= 1;
                ++e;
            }
        }
        f->words[0] = mant;
        f->exponent = e;
        return true;
    }

    const std::size_t count = (p + 63) / 64;
    const bool carry        = bits::shift_round(trailing, shift, f->words, count,
                                         biased != 0 ? static_cast<std::int64_t>(m) : -1);
    if (carry || (p % 64 != 0 && bits::test_word_bit(f->words, p))) { // exactly 2^p
        std::memset(f->words, 0, count * sizeof *f->words);
        bits::set_word_bit(f->words, p - 1);
        ++e;
    }
    f->exponent = e;
    return true;
}

template <class T> constexpr ieee_format native_format() noexcept {
    if constexpr (sizeof(T) == 2)
        return binary16;
    else if constexpr (sizeof(T) == 4)
        return binary32;
    else
        return binary64;
}

} // namespace

bool format_usable(const ieee_format &fmt) noexcept {
    return fmt.exp_bits <= 31 && fmt.word_count >= 1 &&
           std::uint64_t{fmt.word_count} * 32 >= std::uint64_t{fmt.exp_bits} + fmt.frac_bits + 1;
}

bool encode_ieee(const wxl_float *f, const ieee_format &fmt, std::uint32_t *out) noexcept {
    return encode(f, fmt, out, true);
}
bool encode_ieee_generic(const wxl_float *f, const ieee_format &fmt, std::uint32_t *out) noexcept {
    return encode(f, fmt, out, false);
}
bool decode_ieee(wxl_float *f, const ieee_format &fmt, const std::uint32_t *in) noexcept {
    return decode(f, fmt, in, true);
}
bool decode_ieee_generic(wxl_float *f, const ieee_format &fmt, const std::uint32_t *in) noexcept {
    return decode(f, fmt, in, false);
}

template <class T> void to_bin(const wxl_float *f, T *out) noexcept {
    if (!out) return;
    std::uint32_t words[2] = {0, 0};
    encode_ieee(f, native_format<T>(), words);
    *out = static_cast<T>(words[0] | static_cast<std::uint64_t>(words[1]) << 32);
}

template <class T> bool from_bin(wxl_float *f, T pattern) noexcept {
    const auto wide              = static_cast<std::uint64_t>(pattern);
    const std::uint32_t words[2] = {static_cast<std::uint32_t>(wide),
                                    static_cast<std::uint32_t>(wide >> 32)};
    return decode_ieee(f, native_format<T>(), words);
}

template void to_bin<std::uint16_t>(const wxl_float *, std::uint16_t *) noexcept;
template void to_bin<std::uint32_t>(const wxl_float *, std::uint32_t *) noexcept;
template void to_bin<std::uint64_t>(const wxl_float *, std::uint64_t *) noexcept;
template bool from_bin<std::uint16_t>(wxl_float *, std::uint16_t) noexcept;
template bool from_bin<std::uint32_t>(wxl_float *, std::uint32_t) noexcept;
template bool from_bin<std::uint64_t>(wxl_float *, std::uint64_t) noexcept;

bool from_double(wxl_float *f, double x) noexcept {
    return from_bin(f, std::bit_cast<std::uint64_t>(x));
}

bool to_double(const wxl_float *f, double &out) noexcept {
    std::uint32_t words[2];
    if (!encode_ieee(f, binary64, words)) return false;
    out = std::bit_cast<double>(words[0] | static_cast<std::uint64_t>(words[1]) << 32);
    return true;
}

} // namespace wxl::bigfloat
