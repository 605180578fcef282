/* wexlan_bigint.h - sign-magnitude big integers of up to 32768 bits: arithmetic, text in
   bases 2 to 62, 64 and 85, and conversions to and from the fixed-width integer types. */
#ifndef WEXLAN_BIGINT_H
#define WEXLAN_BIGINT_H

#include "wexlan_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- limits ---------------------------------------------------------------------------- */

/* No value has more limbs than this (32768 bits); an operation whose result would need
   more fails. */
#define WXL_INT_MAX_LIMBS 1024

/* ---- types and records ----------------------------------------------------------------- */

/* A sign-magnitude integer of 32-bit limbs, least significant limb first.

   Values from wxl_int_alloc own a heap limb array that grows by doubling (8 limbs first,
   at most WXL_INT_MAX_LIMBS). A caller may instead point `limbs` at its own buffer:
   `limbs` = buffer, `capacity` = its length in limbs, `count` = 0, `negative` = false,
   `owns_limbs` = false. Such a value works with every operation but fails wherever it would
   have to grow; the library never reallocates or frees the buffer.

   Normal form: `count` is 0 for zero, otherwise limb `count` - 1 is non-zero. Every
   operation that changes a value leaves it in normal form; after writing limbs directly,
   call wxl_int_norm. Operations that only read a value accept zero limbs at the top. */
typedef struct wxl_int {
    uint32_t *limbs;   /* magnitude, least significant limb first; NULL while capacity is 0 */
    uint32_t capacity; /* limbs that `limbs` can hold */
    uint32_t count;    /* limbs in use; 0 means zero */
    bool negative;     /* the value is minus the magnitude (ignored when the magnitude is 0) */
    bool owns_limbs;   /* true: `limbs` is the value's heap array; false: a caller buffer */
} wxl_int;

/* ---- lifetime -------------------------------------------------------------------------- */

/**
 * Creates a heap value holding zero, with no limb array yet.
 * @return the new value; NULL when the heap is exhausted.
 * Ownership: the caller frees it with wxl_int_free.
 */
WXL_API wxl_int *wxl_int_alloc(void);

/**
 * Frees a value made by wxl_int_alloc, and its limbs when it owns them.
 * @param v  The value; NULL does nothing. Never pass a record the caller made itself.
 * Ownership: v and its owned limbs are released; a caller buffer in it is left alone.
 */
WXL_API void wxl_int_free(wxl_int *v);

/**
 * Makes room for n limbs by the growth policy: at least double the capacity (8 at first),
 * raised to n, at most WXL_INT_MAX_LIMBS; new limbs are zero.
 * @param v  The value; NULL gives false.
 * @param n  Limbs wanted; 0 gives true.
 * @return true when the capacity is at least n; false above WXL_INT_MAX_LIMBS, for a caller
 *         buffer that is too small, or when the heap is exhausted (v unchanged).
 * Ownership: v stays the caller's; its limbs may move on the heap.
 */
WXL_API bool wxl_int_reserve(wxl_int *v, uint32_t n);

/* ---- state ----------------------------------------------------------------------------- */

/**
 * Tells whether a value is zero.
 * @param v  The value; NULL gives true.
 * @return true for NULL or a magnitude of zero, whatever the sign flag says.
 * Ownership: none.
 */
WXL_API bool wxl_int_is_zero(const wxl_int *v);

/**
 * Sets a value to zero with the sign cleared; the capacity is kept.
 * @param v  The value; NULL does nothing.
 * Ownership: none.
 */
WXL_API void wxl_int_zero(wxl_int *v);

/**
 * Restores normal form by dropping zero limbs from the top.
 * @param v  The value; NULL gives 0.
 * @return the new count.
 * Ownership: none.
 */
WXL_API uint32_t wxl_int_norm(wxl_int *v);

/**
 * Copies a value: limbs, count and sign.
 * @param dst  Destination, grown to the source's count; NULL gives false.
 * @param src  Source; NULL gives false; the same record as dst gives true at once.
 * @return true on success; false when src has more than WXL_INT_MAX_LIMBS limbs or dst
 *         cannot grow (dst unchanged).
 * Ownership: both stay the caller's.
 */
WXL_API bool wxl_int_copy(wxl_int *dst, const wxl_int *src);

/* ---- single-limb arithmetic on the magnitude ------------------------------------------- */

/**
 * Adds x to the magnitude; the sign flag is neither read nor changed.
 * @param v  The value; NULL gives false.
 * @param x  Addend; 0 changes nothing.
 * @return true on success; false when a carry out of the top limb cannot be stored
 *         (WXL_INT_MAX_LIMBS reached, a full caller buffer, heap exhausted); v is unchanged.
 * Ownership: v stays the caller's; its limbs may grow.
 */
WXL_API bool wxl_int_add_u32(wxl_int *v, uint32_t x);

/**
 * Multiplies the magnitude by x.
 * @param v  The value; NULL gives false.
 * @param x  Factor; 0 makes v zero and clears the sign.
 * @return true on success; false when the product needs a limb that cannot be had; v is
 *         unchanged.
 * Ownership: v stays the caller's; its limbs may grow.
 */
WXL_API bool wxl_int_mul_u32(wxl_int *v, uint32_t x);

/**
 * Multiplies the magnitude by 10^n, 10^9 at a time.
 * @param v  The value; NULL gives false.
 * @param n  Decimal exponent; 0 or negative changes nothing.
 * @return true on success; false when the product needs a limb that cannot be had; v is
 *         unchanged.
 * Ownership: v stays the caller's; its limbs may grow.
 */
WXL_API bool wxl_int_mul_pow10(wxl_int *v, int32_t n);

/**
 * Divides the magnitude by d, rounding down; the sign flag is neither read nor changed.
 * @param v  The value; NULL gives 4294967295 and nothing changes.
 * @param d  Divisor; 0 gives 4294967295 and v is unchanged.
 * @return the remainder (always below d, so never 4294967295 on success).
 * Ownership: none.
 */
WXL_API uint32_t wxl_int_div_u32(wxl_int *v, uint32_t d);

/* ---- shifts and bits ------------------------------------------------------------------- */

/**
 * Shifts the magnitude left by n bits.
 * @param v  The value; NULL or zero gives true and nothing changes.
 * @param n  Bits; 0 or negative gives true and nothing changes.
 * @return true on success; false when the result would exceed WXL_INT_MAX_LIMBS limbs or v
 *         cannot grow; v is unchanged.
 * Ownership: v stays the caller's; its limbs may grow.
 */
WXL_API bool wxl_int_shl(wxl_int *v, int32_t n);

/**
 * Shifts the magnitude right by n bits, dropping the bits shifted out.
 * @param v  The value; NULL or zero does nothing.
 * @param n  Bits; 0 or negative does nothing. When every limb is shifted out the value
 *           becomes zero with the sign cleared; otherwise the sign is kept, even if the
 *           remaining bits are all zero.
 * Ownership: none.
 */
WXL_API void wxl_int_shr(wxl_int *v, int32_t n);

/**
 * Returns the number of significant bits of the magnitude.
 * @param v  The value; NULL gives 0.
 * @return 0 for zero, else the position of the highest set bit plus 1.
 * Ownership: none.
 */
WXL_API uint32_t wxl_int_bitlen(const wxl_int *v);

/**
 * Reads one bit of the magnitude.
 * @param v  The value; NULL gives 0.
 * @param i  Bit index from 0 (least significant); negative or beyond the count gives 0.
 * @return 0 or 1.
 * Ownership: none.
 */
WXL_API int32_t wxl_int_getbit(const wxl_int *v, int32_t i);

/**
 * Sets one bit of the magnitude, growing the value when the bit lies above it.
 * @param v  The value; NULL gives false.
 * @param i  Bit index, 0 to 32767; anything else gives false.
 * @return true on success; false for a bad index or when v cannot grow (v unchanged).
 * Ownership: v stays the caller's; its limbs may grow.
 */
WXL_API bool wxl_int_setbit(wxl_int *v, int32_t i);

/* ---- comparison, subtraction, division ------------------------------------------------- */

/**
 * Compares two signed values.
 * @param a  First value; NULL counts as zero.
 * @param b  Second value; NULL counts as zero.
 * @return -1 when a < b, 0 when equal, +1 when a > b. Zeros compare equal whatever their
 *         sign flags.
 * Ownership: none.
 */
WXL_API int32_t wxl_int_cmp(const wxl_int *a, const wxl_int *b);

/**
 * Subtracts the magnitude of b from the magnitude of a in place; both sign flags are kept.
 * @param a  Minuend and result; NULL gives false. It never grows.
 * @param b  Subtrahend; NULL gives false.
 * @return true when |a| >= |b|. Otherwise false, and a holds the low limbs of the wrapped
 *         difference (as many as fit its capacity).
 * Ownership: none.
 */
WXL_API bool wxl_int_sub_inplace(wxl_int *a, const wxl_int *b);

/**
 * Divides with remainder, truncating: q = a / b rounded towards zero, r = a - q * b, so
 * that r takes the sign of a. Zero results never carry a sign.
 * @param q  Quotient; needs room for count(a) - count(b) + 1 limbs. NULL gives false.
 * @param r  Remainder; needs room for count(b) limbs. NULL gives false.
 * @param a  Dividend; NULL gives false.
 * @param b  Divisor; NULL or zero gives false (division by zero).
 * @return true on success; false for a NULL or zero argument as above, when q or r is the
 *         same record as another argument (nothing is changed then), when q or r cannot grow
 *         or scratch memory cannot be had. After every other false, q and r are zero.
 * Ownership: all stay the caller's; q and r may grow; scratch memory is freed before return.
 */
WXL_API bool wxl_int_divrem(wxl_int *q, wxl_int *r, const wxl_int *a, const wxl_int *b);

/* ---- text ------------------------------------------------------------------------------ */

/**
 * Parses digits in a base into a big integer.
 * @param v     Destination; set to zero before the first digit is read.
 * @param text  NUL-terminated digits, most significant first; an optional leading "+" or
 *              "-" in bases 2 to 62 only ("-0" gives zero without sign). NULL or empty
 *              gives false. Bases up to 36 take letters in either case; bases 37 to 62 read
 *              "a"-"z" as 10-35 and "A"-"Z" as 36-61; base 64 uses the RFC 4648 alphabet
 *              "A"-"Z", "a"-"z", "0"-"9", "+", "/" (no padding); base 85 the characters "!"
 *              to "u".
 * @param base  2 to 62, 64 or 85; anything else gives false.
 * @return true on success; false for a NULL argument, a bad base, an empty text or a lone
 *         sign (v untouched), or else for a character outside the base's alphabet, a value
 *         of more than 32768 bits, or a value that v cannot hold (v is zero then).
 * Ownership: v stays the caller's; its limbs may grow on the heap (wxl_int_free).
 */
WXL_API bool wxl_int_from_str(wxl_int *v, const char *text, uint32_t base);

/**
 * Returns a buffer size that holds the text of any value of a bit width, with its sign and
 * terminating NUL, in a base.
 * @param bits  Width in bits; 0 gives 4.
 * @param base  Digit base; below 2 gives 4.
 * @return ceil(bits / k) + 2 bytes, with 2^k the largest power of two not above the base
 *         (k at most 6).
 * Ownership: none.
 */
WXL_API uint64_t wxl_int_str_bufsize(uint32_t bits, uint32_t base);

/**
 * Writes a value as text in a base: "-" for negative values, then the digits, most
 * significant first, in lower case for bases up to 36, then a NUL.
 * @param v     The value; NULL gives -1. Zero is "0", in base 64 "A", in base 85 "!".
 * @param buf   Destination; NULL gives -1.
 * @param size  Bytes available in buf; 1 or less gives -1. wxl_int_str_bufsize gives a
 *              size that always suffices.
 * @param base  2 to 62, 64 or 85; anything else gives -1. Bases 64 and 85 have no sign: a
 *              negative non-zero value gives -1.
 * @return the length written without the NUL; -1 for a bad argument, a buffer too small or
 *         when scratch memory cannot be had (the buffer contents are then unspecified).
 * Ownership: buf stays the caller's; scratch memory is freed before return.
 */
WXL_API int32_t wxl_int_to_str(const wxl_int *v, char *buf, uint64_t size, uint32_t base);

/* ---- fixed-width conversions ----------------------------------------------------------- */

/**
 * Sets a big integer to a uint64_t value exactly.
 * @param v  Destination, set to zero first; NULL gives false. Any x other than 0 needs room
 *           for two limbs, so a caller buffer of fewer limbs gives false (v zero).
 * @param x  The value.
 * @return true on success; false for NULL or when v cannot grow (v zero).
 * Ownership: v stays the caller's; its limbs may grow on the heap.
 */
WXL_API bool wxl_int_from_uint64(wxl_int *v, uint64_t x);

/**
 * Sets a big integer to a int64_t value exactly.
 * @param v  Destination, set to zero first; NULL gives false. Any x other than 0 needs room
 *           for two limbs, so a caller buffer of fewer limbs gives false (v zero).
 * @param x  The value.
 * @return true on success; false for NULL or when v cannot grow (v zero).
 * Ownership: v stays the caller's; its limbs may grow on the heap.
 */
WXL_API bool wxl_int_from_int64(wxl_int *v, int64_t x);

/**
 * Sets a big integer to a uint32_t value exactly.
 * @param v  Destination, set to zero first; NULL gives false. Any x other than 0 needs room
 *           for two limbs, so a caller buffer of fewer limbs gives false (v zero).
 * @param x  The value.
 * @return true on success; false for NULL or when v cannot grow (v zero).
 * Ownership: v stays the caller's; its limbs may grow on the heap.
 */
WXL_API bool wxl_int_from_uint32(wxl_int *v, uint32_t x);

/**
 * Sets a big integer to a int32_t value exactly.
 * @param v  Destination, set to zero first; NULL gives false. Any x other than 0 needs room
 *           for two limbs, so a caller buffer of fewer limbs gives false (v zero).
 * @param x  The value.
 * @return true on success; false for NULL or when v cannot grow (v zero).
 * Ownership: v stays the caller's; its limbs may grow on the heap.
 */
WXL_API bool wxl_int_from_int32(wxl_int *v, int32_t x);

/**
 * Sets a big integer to a uint16_t value exactly.
 * @param v  Destination, set to zero first; NULL gives false. Any x other than 0 needs room
 *           for two limbs, so a caller buffer of fewer limbs gives false (v zero).
 * @param x  The value.
 * @return true on success; false for NULL or when v cannot grow (v zero).
 * Ownership: v stays the caller's; its limbs may grow on the heap.
 */
WXL_API bool wxl_int_from_uint16(wxl_int *v, uint16_t x);

/**
 * Sets a big integer to a int16_t value exactly.
 * @param v  Destination, set to zero first; NULL gives false. Any x other than 0 needs room
 *           for two limbs, so a caller buffer of fewer limbs gives false (v zero).
 * @param x  The value.
 * @return true on success; false for NULL or when v cannot grow (v zero).
 * Ownership: v stays the caller's; its limbs may grow on the heap.
 */
WXL_API bool wxl_int_from_int16(wxl_int *v, int16_t x);

/**
 * Sets a big integer to a uint8_t value exactly.
 * @param v  Destination, set to zero first; NULL gives false. Any x other than 0 needs room
 *           for two limbs, so a caller buffer of fewer limbs gives false (v zero).
 * @param x  The value.
 * @return true on success; false for NULL or when v cannot grow (v zero).
 * Ownership: v stays the caller's; its limbs may grow on the heap.
 */
WXL_API bool wxl_int_from_uint8(wxl_int *v, uint8_t x);

/**
 * Sets a big integer to a int8_t value exactly.
 * @param v  Destination, set to zero first; NULL gives false. Any x other than 0 needs room
 *           for two limbs, so a caller buffer of fewer limbs gives false (v zero).
 * @param x  The value.
 * @return true on success; false for NULL or when v cannot grow (v zero).
 * Ownership: v stays the caller's; its limbs may grow on the heap.
 */
WXL_API bool wxl_int_from_int8(wxl_int *v, int8_t x);

/**
 * Reads a big integer as a uint64_t.
 * @param v    The value; NULL gives false. Zero limbs at the top are ignored.
 * @param out  Receives the value; NULL gives false. Left unwritten on failure.
 * @return true when v lies in 0 to 18446744073709551615;
 *         false when it does not, or when the sign flag is set (even on a zero).
 * Ownership: none.
 */
WXL_API bool wxl_int_to_uint64(const wxl_int *v, uint64_t *out);

/**
 * Reads a big integer as a int64_t.
 * @param v    The value; NULL gives false. Zero limbs at the top are ignored.
 * @param out  Receives the value; NULL gives false. Left unwritten on failure.
 * @return true when v lies in -9223372036854775808 to 9223372036854775807; false when it
 *         does not.
 * Ownership: none.
 */
WXL_API bool wxl_int_to_int64(const wxl_int *v, int64_t *out);

/**
 * Reads a big integer as a uint32_t.
 * @param v    The value; NULL gives false. Zero limbs at the top are ignored.
 * @param out  Receives the value; NULL gives false. Left unwritten on failure.
 * @return true when v lies in 0 to 4294967295;
 *         false when it does not, or when the sign flag is set (even on a zero).
 * Ownership: none.
 */
WXL_API bool wxl_int_to_uint32(const wxl_int *v, uint32_t *out);

/**
 * Reads a big integer as a int32_t.
 * @param v    The value; NULL gives false. Zero limbs at the top are ignored.
 * @param out  Receives the value; NULL gives false. Left unwritten on failure.
 * @return true when v lies in -2147483648 to 2147483647; false when it does not.
 * Ownership: none.
 */
WXL_API bool wxl_int_to_int32(const wxl_int *v, int32_t *out);

/**
 * Reads a big integer as a uint16_t.
 * @param v    The value; NULL gives false. Zero limbs at the top are ignored.
 * @param out  Receives the value; NULL gives false. Left unwritten on failure.
 * @return true when v lies in 0 to 65535;
 *         false when it does not, or when the sign flag is set (even on a zero).
 * Ownership: none.
 */
WXL_API bool wxl_int_to_uint16(const wxl_int *v, uint16_t *out);

/**
 * Reads a big integer as a int16_t.
 * @param v    The value; NULL gives false. Zero limbs at the top are ignored.
 * @param out  Receives the value; NULL gives false. Left unwritten on failure.
 * @return true when v lies in -32768 to 32767; false when it does not.
 * Ownership: none.
 */
WXL_API bool wxl_int_to_int16(const wxl_int *v, int16_t *out);

/**
 * Reads a big integer as a uint8_t.
 * @param v    The value; NULL gives false. Zero limbs at the top are ignored.
 * @param out  Receives the value; NULL gives false. Left unwritten on failure.
 * @return true when v lies in 0 to 255;
 *         false when it does not, or when the sign flag is set (even on a zero).
 * Ownership: none.
 */
WXL_API bool wxl_int_to_uint8(const wxl_int *v, uint8_t *out);

/**
 * Reads a big integer as a int8_t.
 * @param v    The value; NULL gives false. Zero limbs at the top are ignored.
 * @param out  Receives the value; NULL gives false. Left unwritten on failure.
 * @return true when v lies in -128 to 127; false when it does not.
 * Ownership: none.
 */
WXL_API bool wxl_int_to_int8(const wxl_int *v, int8_t *out);

#ifdef __cplusplus
}
#endif

#endif /* WEXLAN_BIGINT_H */
