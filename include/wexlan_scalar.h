/* wexlan_scalar.h - lexical scalars: digits and bases, range checks of any width,
   identifiers, symbols, references, decimal numbers, UTF-8 and escapes. */
#ifndef WEXLAN_SCALAR_H
#define WEXLAN_SCALAR_H

#include "wexlan_core.h"
#include "wexlan_units.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- limits ---------------------------------------------------------------------------- */

/* The wide range checks keep this bound on decimal digits: a value that needs more does not
   fit, and neither does one close enough to a limit of more digits to need that limit. */
#define WXL_DECIMAL_MAX_DIGITS 9999

/* ---- digits and bases ------------------------------------------------------------------ */

/**
 * Returns the value of one character as a digit of a base.
 * @param c     The character (a byte value; larger values are never digits).
 * @param base  85 and 64 select their special alphabets; any other value the ordinary one
 *              ("0"-"9", "a"-"z", "A"-"Z"; case-insensitive up to base 36).
 * @return the digit value; a value not below the base (85 for base 85, 64 for base 64)
 *         means that c is not a digit of the base.
 * Ownership: none.
 */
WXL_API uint32_t wxl_char_to_digit(uint32_t c, uint32_t base);

/**
 * Tells whether a text is one of the special numbers "inf", "ninf" and "nan".
 * @param text  NUL-terminated text; NULL gives false.
 * @return true for exactly those three lower-case words.
 * Ownership: none.
 */
WXL_API bool wxl_is_special_number_string(const char *text);

/**
 * Tells whether a text is a non-empty run of digits of a base.
 * @param text  NUL-terminated text; NULL or empty gives false. One leading sign is allowed
 *              except in bases 64 and 85.
 * @param base  Any base; 64 and 85 use their special alphabets.
 * @return true when every character is a digit of the base.
 * Ownership: none.
 */
WXL_API bool wxl_validate_digits_for_base(const char *text, uint32_t base);

/**
 * Tells whether a text is a number in a base: sign, digits, one point, exponent.
 * @param text  NUL-terminated text; NULL or empty gives false.
 * @param base  Exponent "e" up to base 14, "p" in bases 2, 4, 8 and 16; bases 64 and 85
 *              take digits only.
 * @return true for a well-formed number.
 * Ownership: none.
 */
WXL_API bool wxl_validate_number_in_base(const char *text, uint32_t base);

/**
 * Tells whether an unsigned integer written in a base fits in a width.
 * @param text   NUL-terminated digits with an optional "+" (bases 64 and 85: digits only);
 *               NULL gives true. "inf", "ninf" and "nan" give true.
 * @param width  Bits, 0 gives true. Widths above 64 keep the bound WXL_DECIMAL_MAX_DIGITS.
 * @param base   The digits' base. In base 10 above 64 bits the digits are not checked again.
 * @return true when the value is below 2^width; false when it is not, for a minus sign
 *         (except in bases 64 and 85), or for a character that is not a digit.
 * Ownership: none; no heap memory is used, at any width.
 */
WXL_API bool wxl_validate_uint_range(const char *text, uint32_t width, uint32_t base);

/**
 * Tells whether a signed integer written in a base fits a two's-complement width.
 * @param text   NUL-terminated digits with an optional sign (in every base); NULL gives
 *               true. "inf", "ninf" and "nan" give true.
 * @param width  Bits, 0 gives true. Widths above 64 keep the bound WXL_DECIMAL_MAX_DIGITS.
 * @param base   The digits' base.
 * @return true when -2^(width-1) <= value < 2^(width-1); false otherwise, or for a
 *         character that is not a digit.
 * Ownership: none; no heap memory is used, at any width.
 */
WXL_API bool wxl_validate_sint_range(const char *text, uint32_t width, uint32_t base);

/* ---- identifiers, symbols, references, numbers, strings -------------------------------- */

/**
 * Tells whether a text is a key: a letter ("A"-"Z", "a"-"z", "_") or a UTF-8 lead byte from
 * 0xC3 up, then letters, digits, "+", "-" and UTF-8 bytes except 0xC2, all well-formed UTF-8.
 * @param text  NUL-terminated text; NULL or empty gives false.
 * @return true for a valid key.
 * Ownership: none.
 */
WXL_API bool wxl_validate_identifier(const char *text);

/**
 * Tells whether a text is a bare word (the same rules as a key).
 * @param text  NUL-terminated text; NULL or empty gives false.
 * @return true for a valid bare word.
 * Ownership: none.
 */
WXL_API bool wxl_validate_symbol(const char *text);

/**
 * Tells whether a text is a reference path such as ".a[0].b".
 * @param text  NUL-terminated text; NULL gives false.
 * @return true for one or more segments "." name with optional "[digits]" items.
 * Ownership: none.
 */
WXL_API bool wxl_validate_reference(const char *text);

/**
 * Tells whether a text is a decimal number: optional "-", digits with an optional point,
 * optional exponent.
 * @param text  NUL-terminated text; NULL or empty gives false.
 * @return true for a decimal number; "inf", "ninf" and "nan" are not numbers here.
 * Ownership: none.
 */
WXL_API bool wxl_validate_number(const char *text);

/**
 * Tells whether bytes are well-formed UTF-8 (NUL bytes included).
 * @param data    The bytes; may be NULL only when length is 0.
 * @param length  Number of bytes; 0 gives true.
 * @return true for well-formed UTF-8; false for NULL data with a length above 0.
 * Ownership: none.
 */
WXL_API bool wxl_validate_string(const char *data, uint64_t length);

/**
 * Returns the escape table: entry b is the byte that a backslash followed by b stands for,
 * 0 where b forms no escape.
 * @return a pointer to 256 constant bytes.
 * Ownership: the table is constant and never freed.
 */
WXL_API const uint8_t *wxl_get_escape_repl_table(void);

/* ---- text forms of native integers and doubles ----------------------------------------- */

/* The most digits a 64-bit value needs in any base (base 2), without sign and NUL. */
#define WXL_FORMAT_INT_MAX_DIGITS 64

/**
 * Writes an unsigned 64-bit value in a base, lower-case letters for 10..35.
 * @param buf         Destination; NULL fails.
 * @param size        Bytes available, the NUL included; below 2 fails.
 * @param value       The value.
 * @param base        2 to 62, 64 or 85; anything else fails.
 * @param min_digits  Pads on the left with the base's zero digit ("0", "A" in base 64, "!" in
 *                    base 85) up to this many digits, at most 64; 0 pads nothing.
 * @return the characters written without the NUL, or -1 (also when the digits do not fit).
 * Ownership: buf stays the caller's; its content is undefined after a failure.
 */
WXL_API int32_t wxl_format_uint64(char *buf, uint64_t size, uint64_t value, uint32_t base,
                                  uint32_t min_digits);

/**
 * Writes a signed 64-bit value in a base; a negative value gets a leading "-".
 * @param buf         Destination; NULL fails.
 * @param size        Bytes available, the NUL included; below 2 fails.
 * @param value       The value.
 * @param base        2 to 62, 64 or 85; negative values fail in bases 64 and 85 (no sign).
 * @param min_digits  Minimum digits, the sign not counted; at most 64 are padded.
 * @return the characters written without the NUL, or -1.
 * Ownership: buf stays the caller's; its content is undefined after a failure.
 */
WXL_API int32_t wxl_format_int64(char *buf, uint64_t size, int64_t value, uint32_t base,
                                 uint32_t min_digits);

/**
 * Returns the number of digits of the largest value of an integer or float type in its base.
 * @param type  sint, uint, float, float_fix or float_dec with 1 to 64 bits; the base is the
 *              param (10 when 0, and always 10 for float_fix and float_dec).
 * @return the digit count; 0 for other types, widths and bases below 2.
 * Ownership: none.
 */
WXL_API uint32_t wxl_min_digits_for_type(wxl_type_annotation type);

/**
 * Parses a signed 64-bit integer in the base of a type annotation.
 * @param text  NUL-terminated text. Bases 2 to 36 follow strtoll (leading white space, a sign,
 *              "0x" in base 16); bases 37 to 62 take an optional "-" and digits; bases
 *              64 and 85 take digits only (there "+" and "-" are digits, as written by
 *              wxl_format_uint64).
 * @param type  Base from the param (10 when 0; 10 for float_fix, float_dec and datetime).
 * @param out   Receives the value; NULL fails.
 * @return true for a whole-text integer in range; false for NULL, no digits, a character left
 *         over, or a value outside int64.
 * Ownership: none; *out is unchanged on failure.
 */
WXL_API bool wxl_parse_int64(const char *text, wxl_type_annotation type, int64_t *out);

/**
 * Parses an unsigned 64-bit integer in the base of a type annotation.
 * @param text  NUL-terminated text. Bases 2 to 36 follow strtoull, but a negative value is
 *              refused (strtoull would wrap it); bases 37 to 62 take an optional "+" and
 *              digits; bases 64 and 85 take digits only.
 * @param type  Base as for wxl_parse_int64.
 * @param out   Receives the value; NULL fails.
 * @return true for a whole-text integer in range; false otherwise.
 * Ownership: none; *out is unchanged on failure.
 */
WXL_API bool wxl_parse_uint64(const char *text, wxl_type_annotation type, uint64_t *out);

/**
 * Parses decimal or hexadecimal float text into the nearest double (ties to even).
 * @param text  NUL-terminated text; NULL fails. Text that is not a number gives +0.0, so
 *              callers check the syntax first.
 * @param base  10 or 16; anything else fails.
 * @param out   Receives the double; NULL fails.
 * @return true unless an argument is refused.
 * Ownership: none.
 */
WXL_API bool wxl_parse_double_in_base(const char *text, int32_t base, double *out);

/**
 * Parses float text in the base of a type annotation (10 for float_fix, float_dec and
 * datetime, else the param, 10 when 0).
 * @param text  NUL-terminated text; NULL fails.
 * @param type  The annotation.
 * @param out   Receives the double; NULL fails.
 * @return true unless an argument or the base is refused.
 * Ownership: none.
 */
WXL_API bool wxl_parse_double(const char *text, wxl_type_annotation type, double *out);

/**
 * Tells whether a text looks like a float: it holds ".", "e", "E", "p" or "P".
 * @param text  NUL-terminated text; NULL gives false.
 * @return true when one of those characters occurs.
 * Ownership: none.
 */
WXL_API bool wxl_looks_like_double(const char *text);

/**
 * Writes a double as the shortest text that reads back to the same value at the precision
 * of a type annotation (its width, at most 53 bits), or exactly in base 16.
 * @param buf    Destination; NULL fails.
 * @param size   Bytes available, the NUL included; below 2 fails.
 * @param type   Width (64 when 0) and base (10 for float_fix, float_dec and datetime, else
 *               the param, 10 when 0); bases other than 10 and 16 fail.
 * @param value  The double; it is first rounded to the annotation's precision.
 * @return the characters written without the NUL, or -1.
 * Ownership: buf stays the caller's.
 */
WXL_API int32_t wxl_format_double(char *buf, uint64_t size, wxl_type_annotation type,
                                  double value);

#ifdef __cplusplus
}
#endif

#endif /* WEXLAN_SCALAR_H */
