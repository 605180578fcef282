// IEEE 754 decimal interchange for wxl_float: the encoders and decoders behind the
// wxl_float_to_dec* and wxl_float_from_dec* shims.
#pragma once

#include <cstdint>

#include "bigfloat/bigfloat.hpp"

namespace wxl::bigfloat {

// A decimal layout of `bits` bits: the sign on top, then exp_bits (E) exponent bits above
// coef_bits (T) coefficient bits, with bias B and P = `digits` decimal digits. The value of a
// finite pattern is (-1)^s * N * 10^(Eb - B).
struct decimal_format {
    std::uint32_t bits;
    std::uint32_t exp_bits;
    std::uint32_t coef_bits;
    std::int32_t bias;
    std::uint32_t digits;
};
inline constexpr decimal_format dec16{16, 6, 9, 24, 2};
inline constexpr decimal_format dec32{32, 8, 23, 101, 7};
inline constexpr decimal_format dec64{64, 10, 53, 398, 16};
inline constexpr decimal_format dec128{128, 14, 113, 6176, 34};
inline constexpr decimal_format dec256{256, 20, 235, 611867, 70};

// The binary integer decimal (BID) layouts of IEEE 754-2008 (3.5.2) have B = P + 3 * 2^(E-3)
// - 2, a combination field with a large form for coefficients of 2^T and more, and the
// infinity and NaN patterns 11110 and 11111 under the sign. dec256 is a plain layout of its
// own: exponent field, coefficient field, all-ones exponent for infinity and NaN.
constexpr bool is_bid(const decimal_format &fmt) noexcept {
    return fmt.bias == static_cast<std::int32_t>(fmt.digits + 3 * (1u << (fmt.exp_bits - 3)) - 2);
}
// The largest biased exponent of a finite value.
constexpr std::int64_t max_biased(const decimal_format &fmt) noexcept {
    return is_bid(fmt) ? 3 * (std::int64_t{1} << (fmt.exp_bits - 2)) - 1
                       : (std::int64_t{1} << fmt.exp_bits) - 2;
}
constexpr std::uint32_t pattern_words(const decimal_format &fmt) noexcept {
    return (fmt.bits + 31) / 32;
}

// How encode_decimal reaches the decimal digits; tests force each path and compare.
enum class decimal_path : std::uint8_t {
    any,   // the one-word fast path where it decides, else the exact expansion
    exact, // the exact expansion (the text of the shortest round trip when memory runs out)
    text,  // the text of the shortest round trip only
};

// Encodes f into out[0 .. pattern_words(fmt)), rounding to nearest with ties to even, with
// gradual underflow and clamping. Null f leaves out untouched; a regular value in a record
// with too few words gives +0; when neither the exact expansion nor the shortest text can
// get memory the pattern is +-0.
void encode_decimal(const wxl_float *f, const decimal_format &fmt, std::uint32_t *out,
                    decimal_path path = decimal_path::any) noexcept;

// Decodes in[0 .. pattern_words(fmt)) into f. False (f untouched) for null arguments or an
// unusable record; false (f unspecified) when memory runs out. With exact_only the value is
// rounded from N * 10^x with big integers instead of through decimal text, which is what
// happens anyway for values beyond the range of decimal text (about 10^+-9000).
bool decode_decimal(wxl_float *f, const decimal_format &fmt, const std::uint32_t *in,
                    bool exact_only = false) noexcept;

// Native patterns of 16, 32 and 64 bits; the format follows from the pattern's width.
template <class T> void to_dec(const wxl_float *f, T *out) noexcept;
template <class T> bool from_dec(wxl_float *f, T pattern) noexcept;

} // namespace wxl::bigfloat
