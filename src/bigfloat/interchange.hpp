// IEEE 754 binary interchange and two's-complement fixed point for wxl_float: the generic
// encoders and decoders behind the wxl_float_to_bin*, wxl_float_from_bin*, wxl_float_to_fix*,
// wxl_float_from_fix* shims and the range tests of fixed-point values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bigfloat/bigfloat.hpp"

namespace wxl::bigfloat {

// ---- IEEE 754 binary interchange ------------------------------------------------------------

// A binary interchange layout: exp_bits (w) exponent bits above frac_bits (m) trailing
// significand bits, the sign above both, in word_count 32-bit words, least significant first.
struct ieee_format {
    std::uint32_t exp_bits;
    std::uint32_t frac_bits;
    std::int32_t bias;
    std::uint32_t word_count;
};
inline constexpr ieee_format binary16{5, 10, 15, 1};
inline constexpr ieee_format binary32{8, 23, 127, 1};
inline constexpr ieee_format binary64{11, 52, 1023, 2};
inline constexpr ieee_format binary128{15, 112, 16383, 4};
inline constexpr ieee_format binary256{19, 236, 262143, 8};

// w <= 31 and the words hold w + m + 1 bits.
bool format_usable(const ieee_format &fmt) noexcept;

// Encodes f into out[0 .. word_count), rounding to nearest, ties to even. The words are cleared
// first; false (the pattern left +0) when f is null or unusable, or the format
// unusable. Overflow gives infinity and underflow zero; both are successes.
bool encode_ieee(const wxl_float *f, const ieee_format &fmt, std::uint32_t *out) noexcept;
// Decodes in[0 .. word_count) into f at f's precision. False (f unchanged) when f or in is
// null, f or the format unusable.
bool decode_ieee(wxl_float *f, const ieee_format &fmt, const std::uint32_t *in) noexcept;

// The bit-by-bit paths that encode_ieee and decode_ieee leave for one-word arithmetic when the
// mantissa and the pattern fit 64 bits; exposed so that tests can compare the two.
bool encode_ieee_generic(const wxl_float *f, const ieee_format &fmt, std::uint32_t *out) noexcept;
bool decode_ieee_generic(wxl_float *f, const ieee_format &fmt, const std::uint32_t *in) noexcept;

// Native patterns of 16, 32 and 64 bits; the format follows from the pattern's width.
template <class T> void to_bin(const wxl_float *f, T *out) noexcept;
template <class T> bool from_bin(wxl_float *f, T pattern) noexcept;

bool from_double(wxl_float *f, double x) noexcept;
bool to_double(const wxl_float *f, double &out) noexcept;

// ---- fixed point ----------------------------------------------------------------------------

// Rounds |f| * 2^F to an integer, to nearest with ties to even, and tells whether the signed
// result is a width-bit two's-complement integer (any width; below 1 only 0 is). Zero, NaN,
// infinity, null and unusable records are in range as 0. With out, stores the result, or the
// saturated bound when out of range, into out[0 .. out_words) as two's complement; out_words
// must hold width bits.
bool to_fix(const wxl_float *f, std::int64_t width, std::uint32_t frac_bits, std::uint32_t *out,
            std::size_t out_words) noexcept;
// Reads the width-bit two's-complement pattern in[0 .. ceil(width / 32)) as n / 2^F into f.
// width is 16, 32, 64, 128 or 256. False when f is null or its mantissa unusable.
bool from_fix(wxl_float *f, const std::uint32_t *in, unsigned width,
              std::uint32_t frac_bits) noexcept;

// Native fixed-point integers of 16, 32 and 64 bits.
template <class T> T to_fix_native(const wxl_float *f, std::uint32_t frac_bits) noexcept;
template <class T> bool from_fix_native(wxl_float *f, T n, std::uint32_t frac_bits) noexcept;

// Whether the number in text, read in base 10 or 16, is in range for width and frac_bits.
// Texts that are not numbers, special values and bases other than 10 and 16 answer true.
bool str_fits_fix(const char *text, std::int32_t base, std::int32_t width,
                  std::uint32_t frac_bits) noexcept;
// The exact shortcut alone: 1 fits, 0 does not fit, -1 cannot tell (str_fits_fix then takes
// the reference). It never allocates.
int str_fits_fix_shortcut(const char *text, std::int32_t base, std::int32_t width,
                          std::uint32_t frac_bits) noexcept;
// The same answer by the long way: parse into a scratch float of width + frac_bits + 64 bits
// and round that. str_fits_fix takes it when its exact shortcut cannot decide.
bool str_fits_fix_reference(const char *text, std::int32_t base, std::int32_t width,
                            std::uint32_t frac_bits) noexcept;

} // namespace wxl::bigfloat
