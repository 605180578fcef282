// Exported shims of the lexical-scalar family.
#include "wexlan_scalar.h"

#include "scalar/digits.hpp"
#include "scalar/lexical.hpp"
#include "scalar/number_text.hpp"
#include "scalar/range.hpp"
#include "scalar/utf8.hpp"

using namespace wxl::scalar;

extern "C" {

// Callers treat any result not below base as a character that is no digit of that base.
WXL_API uint32_t wxl_char_to_digit(uint32_t c, uint32_t base) noexcept {
    return char_to_digit(c, base);
}

WXL_API bool wxl_is_special_number_string(const char *text) noexcept {
    return is_special_number(text);
}

WXL_API bool wxl_validate_digits_for_base(const char *text, uint32_t base) noexcept {
    return validate_digits_for_base(text, base);
}

WXL_API bool wxl_validate_number_in_base(const char *text, uint32_t base) noexcept {
    return validate_number_in_base(text, base);
}

// A null text or a width of 0 passes without a check.
WXL_API bool wxl_validate_uint_range(const char *text, uint32_t width, uint32_t base) noexcept {
    return validate_uint_range(text, width, base);
}

WXL_API bool wxl_validate_sint_range(const char *text, uint32_t width, uint32_t base) noexcept {
    return validate_sint_range(text, width, base);
}

WXL_API bool wxl_validate_identifier(const char *text) noexcept {
    return validate_identifier(text);
}

// validate_identifier already refuses null and empty text, so this gives the same answer.
WXL_API bool wxl_validate_symbol(const char *text) noexcept {
    return text && *text && validate_identifier(text);
}

WXL_API bool wxl_validate_reference(const char *text) noexcept {
    return validate_reference(text);
}

WXL_API bool wxl_validate_number(const char *text) noexcept {
    return validate_decimal_number(text);
}

// The input is length-delimited, so NUL bytes inside the data are allowed, and a length of 0
// passes even with null data.
WXL_API bool wxl_validate_string(const char *data, uint64_t length) noexcept {
    if (length == 0) return true;
    if (!data) return false;
    return validate_utf8(reinterpret_cast<const unsigned char *>(data),
                         static_cast<std::size_t>(length));
}

// The 256-entry table has static storage, so the pointer stays valid. Index it by the byte after a
// backslash; 0 marks a byte with no rule.
WXL_API const uint8_t *wxl_get_escape_repl_table(void) noexcept {
    return escape_table.data();
}

} // extern "C"

extern "C" {

// size counts the terminating NUL, and the result is the number of characters written before it,
// or -1.
WXL_API int32_t wxl_format_uint64(char *buf, uint64_t size, uint64_t value, uint32_t base,
                                  uint32_t min_digits) noexcept {
    return format_uint64(buf, size, value, base, min_digits);
}

WXL_API int32_t wxl_format_int64(char *buf, uint64_t size, int64_t value, uint32_t base,
                                 uint32_t min_digits) noexcept {
    return format_int64(buf, size, value, base, min_digits);
}

WXL_API uint32_t wxl_min_digits_for_type(wxl_type_annotation type) noexcept {
    return min_digits_for_type(type);
}

// A null out returns false, and out is written only on success.
WXL_API bool wxl_parse_int64(const char *text, wxl_type_annotation type, int64_t *out) noexcept {
    return out && parse_int64(text, type, *out);
}

WXL_API bool wxl_parse_uint64(const char *text, wxl_type_annotation type, uint64_t *out) noexcept {
    return out && parse_uint64(text, type, *out);
}

WXL_API bool wxl_looks_like_double(const char *text) noexcept {
    return looks_like_double(text);
}

WXL_API bool wxl_parse_double_in_base(const char *text, int32_t base, double *out) noexcept {
    return out && parse_double_in_base(text, base, *out);
}

// Only annotations whose parse base is 10 or 16 parse; for example, a param of 2 fails.
WXL_API bool wxl_parse_double(const char *text, wxl_type_annotation type, double *out) noexcept {
    return out && parse_double_in_base(text, static_cast<int32_t>(parse_base(type)), *out);
}

// The annotation's bits, read as 64 when 0, set the precision up to 53; its base picks the digits,
// and bases above 36 return -1.
WXL_API int32_t wxl_format_double(char *buf, uint64_t size, wxl_type_annotation type,
                                  double value) noexcept {
    return format_double(buf, size, type, value);
}

} // extern "C"
