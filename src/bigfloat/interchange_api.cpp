// Exported shims of the big-float interchange functions: IEEE 754 binary patterns and
// two's-complement fixed point.
#include "wexlan_bigfloat.h"

#include "bigfloat/interchange.hpp"

using namespace wxl::bigfloat;

extern "C" {

// ---- IEEE 754 binary interchange ------------------------------------------------------------

WXL_API void wxl_float_to_ieee_bin(const wxl_float *f, uint32_t exp_bits, uint32_t mant_bits,
                                   int32_t bias, uint32_t *out, uint32_t word_count) noexcept {
    // Without out, or with zero words, there is nothing to write, so encode_ieee is not called and
    // out stays as it was; otherwise its result is dropped, and a failed encode leaves the words
    // holding +0.
    if (out && word_count > 0) encode_ieee(f, {exp_bits, mant_bits, bias, word_count}, out);
}

WXL_API bool wxl_float_from_ieee_bin(wxl_float *f, uint32_t exp_bits, uint32_t mant_bits,
                                     int32_t bias, const uint32_t *in,
                                     uint32_t word_count) noexcept {
    // No checks are needed here: decode_ieee returns false and leaves f unchanged for a null f or
    // in, or for a layout that format_usable rejects, such as too few words for exp_bits +
    // mant_bits + 1 bits.
    return decode_ieee(f, {exp_bits, mant_bits, bias, word_count}, in);
}

WXL_API void wxl_float_to_bin16(const wxl_float *f, uint16_t *out) noexcept {
    // to_bin takes the format from the pattern's width, so this 16-bit pattern gets binary16.
    to_bin(f, out);
}
WXL_API void wxl_float_to_bin32(const wxl_float *f, uint32_t *out) noexcept {
    to_bin(f, out);
}
WXL_API void wxl_float_to_bin64(const wxl_float *f, uint64_t *out) noexcept {
    to_bin(f, out);
}
WXL_API void wxl_float_to_bin128(const wxl_float *f, uint32_t out[4]) noexcept {
    // encode_ieee clears all four binary128 words first, so a failed encode leaves +0 in them.
    if (out) encode_ieee(f, binary128, out);
}
WXL_API void wxl_float_to_bin256(const wxl_float *f, uint32_t out[8]) noexcept {
    if (out) encode_ieee(f, binary256, out);
}

WXL_API bool wxl_float_from_bin16(wxl_float *f, uint16_t x) noexcept {
    return from_bin(f, x);
}
WXL_API bool wxl_float_from_bin32(wxl_float *f, uint32_t x) noexcept {
    return from_bin(f, x);
}
WXL_API bool wxl_float_from_bin64(wxl_float *f, uint64_t x) noexcept {
    return from_bin(f, x);
}
WXL_API bool wxl_float_from_bin128(wxl_float *f, const uint32_t in[4]) noexcept {
    return decode_ieee(f, binary128, in);
}
WXL_API bool wxl_float_from_bin256(wxl_float *f, const uint32_t in[8]) noexcept {
    return decode_ieee(f, binary256, in);
}

WXL_API bool wxl_float_from_double(wxl_float *f, double x) noexcept {
    return from_double(f, x);
}
WXL_API bool wxl_float_from_float(wxl_float *f, float x) noexcept {
    // Every float value is exact as a double, so widening x loses nothing before from_double.
    return from_double(f, x);
}
WXL_API bool wxl_float_to_double(const wxl_float *f, double *out) noexcept {
    // With a null out, the && skips to_double and the call answers false.
    return out && to_double(f, *out);
}
WXL_API bool wxl_float_to_float(const wxl_float *f, float *out) noexcept {
    // The result goes to a local first, so *out is written only after to_double succeeds.
    double x = 0;
    if (!out || !to_double(f, x)) return false;
    *out = static_cast<float>(x); // the platform's binary64 to binary32 rounding
    return true;
}

// ---- fixed point ----------------------------------------------------------------------------

WXL_API int16_t wxl_float_to_fix16(const wxl_float *f, uint32_t frac_bits) noexcept {
    return to_fix_native<int16_t>(f, frac_bits);
}
WXL_API int32_t wxl_float_to_fix32(const wxl_float *f, uint32_t frac_bits) noexcept {
    return to_fix_native<int32_t>(f, frac_bits);
}
WXL_API int64_t wxl_float_to_fix64(const wxl_float *f, uint32_t frac_bits) noexcept {
    return to_fix_native<int64_t>(f, frac_bits);
}
WXL_API void wxl_float_to_fix128(const wxl_float *f, uint32_t frac_bits, uint32_t out[4]) noexcept {
    // to_fix writes the rounded value into the four words, or the saturated bound when it is
    // outside the 128-bit range; its range answer is dropped.
    if (out) to_fix(f, 128, frac_bits, out, 4);
}
WXL_API void wxl_float_to_fix256(const wxl_float *f, uint32_t frac_bits, uint32_t out[8]) noexcept {
    if (out) to_fix(f, 256, frac_bits, out, 8);
}

WXL_API bool wxl_float_from_fix16(wxl_float *f, int16_t n, uint32_t frac_bits) noexcept {
    return from_fix_native(f, n, frac_bits);
}
WXL_API bool wxl_float_from_fix32(wxl_float *f, int32_t n, uint32_t frac_bits) noexcept {
    return from_fix_native(f, n, frac_bits);
}
WXL_API bool wxl_float_from_fix64(wxl_float *f, int64_t n, uint32_t frac_bits) noexcept {
    return from_fix_native(f, n, frac_bits);
}
WXL_API bool wxl_float_from_fix128(wxl_float *f, const uint32_t in[4],
                                   uint32_t frac_bits) noexcept {
    // A width of 128 makes from_fix read ceil(128 / 32) = 4 words, matching in[4].
    return from_fix(f, in, 128, frac_bits);
}
WXL_API bool wxl_float_from_fix256(wxl_float *f, const uint32_t in[8],
                                   uint32_t frac_bits) noexcept {
    return from_fix(f, in, 256, frac_bits);
}

WXL_API bool wxl_float_fix_in_range(const wxl_float *f, int32_t width,
                                    uint32_t frac_bits) noexcept {
    // With no output buffer, to_fix only answers the range test; zero, NaN, infinity and null
    // records count as in range, and a width below 1 admits only 0.
    return to_fix(f, width, frac_bits, nullptr, 0);
}

WXL_API bool wxl_float_str_fits_fix(const char *text, int32_t base, int32_t width,
                                    uint32_t frac_bits) noexcept {
    // str_fits_fix tries the non-allocating exact shortcut first and parses into a wider scratch
    // float only when the shortcut answers -1.
    return str_fits_fix(text, base, width, frac_bits);
}

} // extern "C"
