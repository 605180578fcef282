// Exported shims of the decimal interchange functions.
#include "wexlan_bigfloat.h"

#include "bigfloat/decimal_interchange.hpp"

using namespace wxl::bigfloat;

extern "C" {

// The 16-, 32- and 64-bit widths go through to_dec, which returns without writing when f or out is
// null and picks the format from the size of the pattern type.
WXL_API void wxl_float_to_dec16(const wxl_float *f, uint16_t *out) noexcept {
    to_dec(f, out);
}
WXL_API void wxl_float_to_dec32(const wxl_float *f, uint32_t *out) noexcept {
    to_dec(f, out);
}
WXL_API void wxl_float_to_dec64(const wxl_float *f, uint64_t *out) noexcept {
    to_dec(f, out);
}
// The pattern is an array of 32-bit words, least significant word first; a null f leaves out
// unwritten.
WXL_API void wxl_float_to_dec128(const wxl_float *f, uint32_t out[4]) noexcept {
    if (out) encode_decimal(f, dec128, out);
}
WXL_API void wxl_float_to_dec256(const wxl_float *f, uint32_t out[8]) noexcept {
    if (out) encode_decimal(f, dec256, out);
}

// Returns false when f is null or unusable; NaN, infinity, zero and non-canonical coefficients
// still give true.
WXL_API bool wxl_float_from_dec16(wxl_float *f, uint16_t pattern) noexcept {
    return from_dec(f, pattern);
}
WXL_API bool wxl_float_from_dec32(wxl_float *f, uint32_t pattern) noexcept {
    return from_dec(f, pattern);
}
WXL_API bool wxl_float_from_dec64(wxl_float *f, uint64_t pattern) noexcept {
    return from_dec(f, pattern);
}
// The words of in are read least significant first; a null in gives false.
WXL_API bool wxl_float_from_dec128(wxl_float *f, const uint32_t in[4]) noexcept {
    return decode_decimal(f, dec128, in);
}
WXL_API bool wxl_float_from_dec256(wxl_float *f, const uint32_t in[8]) noexcept {
    return decode_decimal(f, dec256, in);
}

} // extern "C"
