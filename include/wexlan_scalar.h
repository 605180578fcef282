/* wexlan_scalar.h - lexical scalars: digits and bases, range checks of any width,
   identifiers, symbols, references, decimal numbers, UTF-8 and escapes. */
#ifndef WEXLAN_SCALAR_H
#define WEXLAN_SCALAR_H

#include "wexlan_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- limits ---------------------------------------------------------------------------- */

/* The wide range checks work on decimal strings of at most this many digits; a value or a
   limit that needs more does not fit. */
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
 * @param width  Bits, 0 gives true. Widths above 64 are decided on decimal strings.
 * @param base   The digits' base. In base 10 above 64 bits the digits are not checked again.
 * @return true when the value is below 2^width; false when it is not, for a minus sign
 *         (except in bases 64 and 85), a character that is not a digit, or when scratch
 *         memory cannot be had.
 * Ownership: none; wide checks use scratch memory and free it before returning.
 */
WXL_API bool wxl_validate_uint_range(const char *text, uint32_t width, uint32_t base);

/**
 * Tells whether a signed integer written in a base fits a two's-complement width.
 * @param text   NUL-terminated digits with an optional sign (in every base); NULL gives
 *               true. "inf", "ninf" and "nan" give true.
 * @param width  Bits, 0 gives true. Widths above 64 are decided on decimal strings.
 * @param base   The digits' base.
 * @return true when -2^(width-1) <= value < 2^(width-1); false otherwise, for a character
 *         that is not a digit, or when scratch memory cannot be had.
 * Ownership: none; wide checks use scratch memory and free it before returning.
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

#ifdef __cplusplus
}
#endif

#endif /* WEXLAN_SCALAR_H */
