/* wexlan_bigfloat.h - binary floating-point numbers of per-value precision up to 32768 bits:
   correctly rounded text parsing, shortest decimal and exact hexadecimal formatting, IEEE 754
   binary and decimal interchange, fixed-point interchange. */
#ifndef WEXLAN_BIGFLOAT_H
#define WEXLAN_BIGFLOAT_H

#include "wexlan_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- limits ---------------------------------------------------------------------------- */

/* Mantissa widths run from 1 to this many bits (512 words of 64 bits). */
#define WXL_FLOAT_MAX_PRECISION 32768

/* ---- types and records ----------------------------------------------------------------- */

/* A binary float sign * M * 2^(exponent - precision), with the integer mantissa M held in
   `words` and 2^(precision-1) <= M < 2^precision: the top mantissa bit is always set and the
   bits from `precision` upward are zero. Equivalently sign * 0.1m2m3... (binary) * 2^exponent,
   so 1.0 has exponent 1 and 0.75 exponent 0. Zero, NaN and infinity are marked by the three
   exponent values below; their mantissa words carry no meaning.

   Values from wxl_float_alloc own their words; wxl_float_init_buf sets up a record over a
   caller buffer instead. A float's precision never changes: every operation that stores a
   value into it rounds to that precision, to nearest with ties to even. */
typedef struct wxl_float {
    uint32_t precision;  /* mantissa width p in bits, 1 to WXL_FLOAT_MAX_PRECISION */
    int32_t sign;        /* +1 or -1 (also for zero and infinity; NaN is always +1) */
    int64_t exponent;    /* binary exponent of a regular value, or one of the markers */
    uint64_t *words;     /* the mantissa M, least significant word first */
    uint32_t word_count; /* words in `words`; ceil(precision / 64) for heap values */
    bool owns_words;     /* true: `words` was allocated with the value and is freed with it */
} wxl_float;

/* ---- constants ------------------------------------------------------------------------- */

/* Exponent markers of the special values; every other exponent is a regular value. */
#define WXL_FLOAT_EXP_ZERO (-INT64_C(9223372036854775807))    /* INT64_MIN + 1: +0 or -0 */
#define WXL_FLOAT_EXP_NAN (-INT64_C(9223372036854775807) + 1) /* INT64_MIN + 2: NaN */
#define WXL_FLOAT_EXP_INF (-INT64_C(9223372036854775807) + 2) /* INT64_MIN + 3: +-infinity */

/* ---- lifetime -------------------------------------------------------------------------- */

/**
 * Creates a heap float holding +0.
 * @param precision  Mantissa width in bits, 1 to WXL_FLOAT_MAX_PRECISION; anything else
 *                   gives NULL.
 * @return the new value with ceil(precision / 64) zeroed words; NULL for a bad precision or
 *         when the heap is exhausted (nothing leaks).
 * Ownership: the caller frees it with wxl_float_free.
 */
WXL_API wxl_float *wxl_float_alloc(uint32_t precision);

/**
 * Frees a value made by wxl_float_alloc, and its words when it owns them.
 * @param f  The value; NULL does nothing. Never pass a record set up by wxl_float_init_buf.
 * Ownership: f and its owned words are released.
 */
WXL_API void wxl_float_free(wxl_float *f);

/**
 * Sets up a caller-owned record over a caller buffer, holding +0.
 * @param f          The record; NULL does nothing.
 * @param precision  Mantissa width in bits, 1 to WXL_FLOAT_MAX_PRECISION.
 * @param buf        Buffer of at least ceil(precision / 64) words; its first `count` words
 *                   are zeroed. NULL gives a record without words.
 * @param count      Number of words in buf.
 * Ownership: record and buffer stay the caller's; the library never frees or grows them.
 * @note Nothing is checked: a precision out of range or a buffer of fewer than
 *       ceil(precision / 64) words gives a record that every operation refuses.
 */
WXL_API void wxl_float_init_buf(wxl_float *f, int32_t precision, uint64_t *buf, uint32_t count);

/* ---- state ----------------------------------------------------------------------------- */

/* Marker tests. Each takes the value (NULL gives false) and answers whether it is NaN,
   infinite (either sign), zero (either sign) or regular (none of the three markers).
   wxl_float_is_neg answers sign < 0, so also for -0 and -infinity. Ownership: none. */
WXL_API bool wxl_float_is_nan(const wxl_float *f);
WXL_API bool wxl_float_is_inf(const wxl_float *f);
WXL_API bool wxl_float_is_zero(const wxl_float *f);
WXL_API bool wxl_float_is_neg(const wxl_float *f);
WXL_API bool wxl_float_is_regular(const wxl_float *f);

/**
 * Makes a value NaN with sign +1; the mantissa words are left as they are.
 * @param f  The value; NULL does nothing.
 * Ownership: none.
 */
WXL_API void wxl_float_set_nan(wxl_float *f);

/**
 * Makes a value infinite; the mantissa words are left as they are.
 * @param f         The value; NULL does nothing.
 * @param negative  true for -infinity.
 * Ownership: none.
 */
WXL_API void wxl_float_set_inf(wxl_float *f, bool negative);

/**
 * Makes a value zero and clears all its mantissa words.
 * @param f         The value; NULL does nothing.
 * @param negative  true for -0.
 * Ownership: none.
 */
WXL_API void wxl_float_set_zero(wxl_float *f, bool negative);

/**
 * Copies a value into another of any precision, rounding to nearest with ties to even when
 * the destination is narrower (a carry may raise the exponent by one).
 * @param dst  Destination; NULL gives false. Its precision is kept.
 * @param src  Source; NULL gives false. It may be the same record as dst.
 * @return true on success; false for a NULL argument, a record with too few words for its
 *         precision, a regular source whose exponent lies beyond +-2^62, or when scratch
 *         memory cannot be had (dst is then unspecified).
 * Ownership: both stay the caller's.
 */
WXL_API bool wxl_float_copy(wxl_float *dst, const wxl_float *src);

/* ---- text parsing ---------------------------------------------------------------------- */

/* Both parsers read the same text: blanks (tab, line feed, carriage return, space), an
   optional "+" or "-", in base 16 an optional "0x"/"0X" (only when a hexadecimal digit or
   "." follows), then either "inf" or "nan" in any case (what follows is ignored) or digits
   with an optional "." and fraction digits (at least one digit in all), then an optional
   exponent: "e"/"E" and a signed decimal power of ten in base 10, "p"/"P" and a signed
   decimal power of two in base 16. Characters after the number are not examined. Values of
   2^32768 and more become infinite; values below 10^-9864 (base 10) or 2^-32767 (base 16)
   become zero, as do exponents below the 64-bit range (those above it give infinity). */

/**
 * Parses a decimal or hexadecimal number into a float, correctly rounded to its precision
 * (to nearest, ties to even), however many digits the text has.
 * @param f     Destination; NULL gives false.
 * @param text  NUL-terminated text; NULL gives false.
 * @param base  10 or 16; anything else gives false.
 * @return true for a number, an infinity or a NaN; false for a NULL argument, a bad base or
 *         text that is not a number (f untouched), and when scratch memory cannot be had
 *         (f unspecified).
 * Ownership: f stays the caller's; scratch memory is freed before return.
 */
WXL_API bool wxl_float_from_str(wxl_float *f, const char *text, int32_t base);

/**
 * Parses a number straight into an IEEE 754 binary interchange pattern, correctly rounded
 * (to nearest, ties to even, with subnormals): bits 0 to m-1 hold the trailing significand,
 * bits m to m+w-1 the biased exponent and bit m+w the sign. NaN is the quiet NaN with the
 * parsed sign.
 * @param text        NUL-terminated text; NULL leaves the output all zero.
 * @param base        10 or 16; anything else leaves the output all zero.
 * @param exp_bits    Exponent width w, 1 to 31; anything else leaves the output all zero.
 * @param mant_bits   Trailing-significand width m, at least 1.
 * @param bias        Exponent bias (2^(w-1) - 1 for the standard formats).
 * @param out         Output words of 32 bits, least significant first; NULL does nothing.
 * @param word_count  Words in out; fewer than ceil((w + m + 1) / 32) leaves them all zero.
 * Ownership: out stays the caller's; scratch memory is freed before return.
 * @note Text that is not a number gives +0, like a zero: validate the syntax first when
 *       the two must be told apart. When scratch memory cannot be had the result is +-0
 *       for values below 1 and +-infinity otherwise.
 */
WXL_API void wxl_float_strtoieee_bin(const char *text, int32_t base, uint32_t exp_bits,
                                     uint32_t mant_bits, int32_t bias, uint32_t *out,
                                     uint32_t word_count);

/**
 * Parses decimal text into the nearest binary64 double (ties to even).
 * @param text  NUL-terminated text in the grammar above, base 10; NULL gives 0.0.
 * @return the double; +0.0 for text that is not a number.
 * Ownership: none.
 */
WXL_API double wxl_float_strtod(const char *text);

/* ---- formatting ------------------------------------------------------------------------ */

/**
 * Returns a buffer size that holds wxl_float_to_str output for any value of a precision.
 * @param precision  Mantissa width in bits.
 * @param base       10, or another base of at least 2 (16 for wxl_float_to_str).
 * @return floor(precision * 302 / 1000) + 72 for base 10; floor(precision / k) + 72 with
 *         k = floor(log2(base)) otherwise (72 for bases below 2).
 * Ownership: none.
 */
WXL_API uint64_t wxl_float_str_bufsize(uint32_t precision, uint32_t base);

/**
 * Writes a float as text: "0.0", "-0.0", "inf", "ninf" or "nan" for the special values;
 * in base 10 the shortest decimal that wxl_float_from_str reads back at the float's own
 * precision to the same value ("1e-1", "-2.5e+0", "1.235e+2"); in base 16 the exact value
 * ("1.999999999999ap-4", "1p+0").
 * @param f     The value; NULL gives -1.
 * @param buf   Destination; NULL gives -1.
 * @param size  Bytes available in buf; 1 or less gives -1. wxl_float_str_bufsize tells a
 *              size that always suffices.
 * @param base  10 or 16; anything else gives -1.
 * @return the length written without the NUL; -1 for a bad argument, a buffer too small, a
 *         regular record with too few words or without its leading mantissa bit, a base 10
 *         value whose exponent lies beyond +-300000 (every binary256 value lies within), or
 *         when scratch memory cannot be had (the buffer contents are then unspecified).
 * Ownership: buf stays the caller's; scratch memory is freed before return.
 * @note Magnitudes of 2^32768 and more, or below 10^-9864, have no text that
 *       wxl_float_from_str reads back; base 10 then writes the full digit budget
 *       (ceil(precision * 0.302) + 4 digits, trailing zeros dropped).
 */
WXL_API int32_t wxl_float_to_str(const wxl_float *f, char *buf, uint64_t size, int32_t base);

/* ---- IEEE 754 binary interchange ------------------------------------------------------- */

/* Patterns are 32-bit words, least significant first (on a little-endian machine the bytes
   of the native integer): bits 0 to m-1 hold the trailing significand, bits m to m+w-1 the
   biased exponent, bit m+w the sign. binary16, 32, 64, 128 and 256 have (w, m, bias) =
   (5, 10, 15), (8, 23, 127), (11, 52, 1023), (15, 112, 16383) and (19, 236, 262143).
   Encoding rounds once, to nearest with ties to even, with subnormals; values beyond the
   largest finite give infinity. NaN encodes as the quiet NaN with no payload and the float's
   sign; a NaN pattern decodes to NaN with sign +1. */

/**
 * Encodes a float into a binary interchange layout of any widths.
 * @param f           The value; NULL, or a regular value in a record with too few words for
 *                    its precision, leaves the pattern +0.
 * @param exp_bits    Exponent width w, 0 to 31; above 31 leaves the pattern +0.
 * @param mant_bits   Trailing-significand width m.
 * @param bias        Exponent bias (2^(w-1) - 1 in the standard formats).
 * @param out         Output words; NULL does nothing.
 * @param word_count  Words in out, all cleared first; fewer than ceil((w + m + 1) / 32)
 *                    leaves the pattern +0; 0 does nothing.
 * Ownership: out stays the caller's; nothing is allocated.
 */
WXL_API void wxl_float_to_ieee_bin(const wxl_float *f, uint32_t exp_bits, uint32_t mant_bits,
                                   int32_t bias, uint32_t *out, uint32_t word_count);

/**
 * Decodes a binary interchange pattern of any widths into a float, rounded to the float's
 * precision (to nearest, ties to even); subnormal patterns give normalised floats.
 * @param f           Destination; NULL, or a record with too few words, gives false.
 * @param exp_bits    Exponent width w, 0 to 31; above 31 gives false.
 * @param mant_bits   Trailing-significand width m.
 * @param bias        Exponent bias.
 * @param in          Input words; NULL gives false.
 * @param word_count  Words in in; fewer than ceil((w + m + 1) / 32) gives false.
 * @return true on success; false for the refusals above (f untouched).
 * Ownership: both stay the caller's; nothing is allocated.
 */
WXL_API bool wxl_float_from_ieee_bin(wxl_float *f, uint32_t exp_bits, uint32_t mant_bits,
                                     int32_t bias, const uint32_t *in, uint32_t word_count);

/* The standard formats. Encoders: f as for wxl_float_to_ieee_bin (NULL writes +0); out is the
   pattern, or its 4 or 8 words, and NULL does nothing. Decoders: f as for
   wxl_float_from_ieee_bin; the pattern, or its 4 or 8 words (NULL gives false); true on
   success, false for a refused record (f untouched). Ownership: none; nothing is
   allocated. */
WXL_API void wxl_float_to_bin16(const wxl_float *f, uint16_t *out);
WXL_API void wxl_float_to_bin32(const wxl_float *f, uint32_t *out);
WXL_API void wxl_float_to_bin64(const wxl_float *f, uint64_t *out);
WXL_API void wxl_float_to_bin128(const wxl_float *f, uint32_t out[4]);
WXL_API void wxl_float_to_bin256(const wxl_float *f, uint32_t out[8]);
WXL_API bool wxl_float_from_bin16(wxl_float *f, uint16_t pattern);
WXL_API bool wxl_float_from_bin32(wxl_float *f, uint32_t pattern);
WXL_API bool wxl_float_from_bin64(wxl_float *f, uint64_t pattern);
WXL_API bool wxl_float_from_bin128(wxl_float *f, const uint32_t in[4]);
WXL_API bool wxl_float_from_bin256(wxl_float *f, const uint32_t in[8]);

/**
 * Loads a double, rounded to the float's precision (exact from 53 bits up).
 * @param f  Destination; NULL, or a record with too few words, gives false.
 * @param x  Any double; NaN gives NaN with sign +1 and -0.0 gives -0.
 * @return true on success; false for a refused record (f untouched).
 * Ownership: none.
 */
WXL_API bool wxl_float_from_double(wxl_float *f, double x);

/**
 * Loads a float: widens it to a double (exactly) and calls wxl_float_from_double.
 * @param f  Destination; NULL, or a record with too few words, gives false.
 * @param x  Any float.
 * @return true on success; false for a refused record (f untouched).
 * Ownership: none.
 */
WXL_API bool wxl_float_from_float(wxl_float *f, float x);

/**
 * Converts to the nearest double (binary64 encoding, ties to even).
 * @param f    The value; NULL, or a regular value in a record with too few words, gives
 *             false.
 * @param out  Destination; NULL gives false.
 * @return true on success; false for the refusals above (out untouched).
 * Ownership: none.
 */
WXL_API bool wxl_float_to_double(const wxl_float *f, double *out);

/**
 * Converts to a float through a double: binary64 encoding, then the platform's double to
 * float conversion.
 * @param f    The value; NULL, or a regular value in a record with too few words, gives
 *             false.
 * @param out  Destination; NULL gives false.
 * @return true on success; false for the refusals above (out untouched).
 * Ownership: none.
 * @note Rounding twice can differ in the last bit from wxl_float_to_bin32, which rounds once.
 */
WXL_API bool wxl_float_to_float(const wxl_float *f, float *out);

/* ---- IEEE 754 decimal interchange ------------------------------------------------------ */

/* Decimal patterns of k bits: the sign on top (bit k-1), then E exponent bits and T
   coefficient bits; a finite pattern is (-1)^sign * N * 10^(Eb - B) with N of at most P
   decimal digits. decimal32, 64 and 128 are the IEEE 754-2008 formats in the binary integer
   decimal (BID) encoding; decimal16 follows the same rules; decimal256 has a plain layout of
   its own (exponent field, coefficient field; Eb all ones is infinity, or NaN with coefficient
   bit T-1 set).

     format  k    E   T    B       P   largest Eb
     dec16   16   6   9    24      2   47
     dec32   32   8   23   101     7   191
     dec64   64   10  53   398     16  767
     dec128  128  14  113  6176    34  12287
     dec256  256  20  235  611867  70  1048574

   Encoding rounds the exact value of the float once, to nearest with ties to even, at P
   digits or at the smallest exponent (gradual underflow); trailing zeros of N move into the
   exponent as far as the largest exponent allows, values beyond the largest finite give
   infinity, and large exponents are clamped by appending zeros to N while it has fewer than
   P digits (1e96 in dec32 is N = 1000000, Eb = 191). NaN encodes as the quiet NaN with no
   payload, infinity and zero as their patterns; the float's sign goes to the sign bit (also
   for -0 and -infinity). 1 is 0x3001, 0x32800001 and 0x31C0000000000001 in dec16, dec32 and
   dec64. The 128- and 256-bit patterns are 4 or 8 words of 32 bits, least significant
   first.

   Decoding gives NaN with sign +1 for every NaN pattern (payload and sign ignored), infinity
   with the pattern's sign, and zero with the pattern's sign for N = 0 and for non-canonical
   coefficients of more than P digits. Other values are rounded correctly to the float's
   precision (to nearest, ties to even). */

/* Float to decimal pattern. f: NULL writes nothing; a regular value in a record with too few
   words for its precision writes +0. out: the pattern, or its 4 or 8 words; NULL writes
   nothing. When scratch memory cannot be had even for the shortest decimal text of the
   value, the pattern is +-0. Ownership: none; scratch memory is freed before return. */
WXL_API void wxl_float_to_dec16(const wxl_float *f, uint16_t *out);
WXL_API void wxl_float_to_dec32(const wxl_float *f, uint32_t *out);
WXL_API void wxl_float_to_dec64(const wxl_float *f, uint64_t *out);
WXL_API void wxl_float_to_dec128(const wxl_float *f, uint32_t out[4]);
WXL_API void wxl_float_to_dec256(const wxl_float *f, uint32_t out[8]);

/* Decimal pattern to float, rounded to the float's precision. f: NULL, or a record with too
   few words for its precision, gives false (f untouched). pattern or in: the pattern, or its
   4 or 8 words (NULL gives false). Returns true on success, false for the refusals above and
   when scratch memory cannot be had (f unspecified). Ownership: none; scratch memory is freed
   before return. */
WXL_API bool wxl_float_from_dec16(wxl_float *f, uint16_t pattern);
WXL_API bool wxl_float_from_dec32(wxl_float *f, uint32_t pattern);
WXL_API bool wxl_float_from_dec64(wxl_float *f, uint64_t pattern);
WXL_API bool wxl_float_from_dec128(wxl_float *f, const uint32_t in[4]);
WXL_API bool wxl_float_from_dec256(wxl_float *f, const uint32_t in[8]);

/* ---- fixed point ----------------------------------------------------------------------- */

/* A fixed-point value of width W with F fraction bits is the W-bit two's-complement integer
   n standing for n / 2^F (F may exceed W). A float converts to n by rounding value * 2^F to
   nearest, ties to even; it is in range when the rounded magnitude is below 2^(W-1)
   (positive) or at most 2^(W-1) (negative). Zero, NaN and infinity convert to 0 and are
   always in range. The 128- and 256-bit forms are 4 or 8 words, least significant first. */

/* Float to fixed point, saturating: out of range gives 2^(W-1) - 1 for positive values and
   -2^(W-1) for negative ones. f: NULL, or a regular value in a record with too few words,
   gives 0. frac_bits: F. out (128 and 256 bits): NULL writes nothing. Ownership: none;
   nothing is allocated. */
WXL_API int16_t wxl_float_to_fix16(const wxl_float *f, uint32_t frac_bits);
WXL_API int32_t wxl_float_to_fix32(const wxl_float *f, uint32_t frac_bits);
WXL_API int64_t wxl_float_to_fix64(const wxl_float *f, uint32_t frac_bits);
WXL_API void wxl_float_to_fix128(const wxl_float *f, uint32_t frac_bits, uint32_t out[4]);
WXL_API void wxl_float_to_fix256(const wxl_float *f, uint32_t frac_bits, uint32_t out[8]);

/* Fixed point to float, rounded to the float's precision (to nearest, ties to even); -2^(W-1)
   converts exactly and 0 gives +0. f: NULL, or a record with too few words, gives false.
   in (128 and 256 bits): NULL gives false. Returns true on success, false for the refusals
   (f untouched). Ownership: none; nothing is allocated. */
WXL_API bool wxl_float_from_fix16(wxl_float *f, int16_t n, uint32_t frac_bits);
WXL_API bool wxl_float_from_fix32(wxl_float *f, int32_t n, uint32_t frac_bits);
WXL_API bool wxl_float_from_fix64(wxl_float *f, int64_t n, uint32_t frac_bits);
WXL_API bool wxl_float_from_fix128(wxl_float *f, const uint32_t in[4], uint32_t frac_bits);
WXL_API bool wxl_float_from_fix256(wxl_float *f, const uint32_t in[8], uint32_t frac_bits);

/**
 * Tells whether a float converts to a fixed-point value without saturating.
 * @param f          The value; NULL, a special value or a record with too few words gives
 *                   true.
 * @param width      W in bits; below 1 only values that round to 0 are in range, and a
 *                   magnitude of more than 32768 bits never is.
 * @param frac_bits  F.
 * @return true when value * 2^F rounds to a W-bit two's-complement integer.
 * Ownership: none; nothing is allocated.
 */
WXL_API bool wxl_float_fix_in_range(const wxl_float *f, int32_t width, uint32_t frac_bits);

/**
 * Tells whether a number text is in range for a fixed-point type: the text is read as by
 * wxl_float_from_str into a float of W + F + 64 bits (32768 when that is above 32768 or not
 * positive), which is then judged as by wxl_float_fix_in_range.
 * @param text       NUL-terminated number text; NULL, text that is not a number, "inf" and
 *                   "nan" give true. A finite number too large for any float (1e9865)
 *                   gives false.
 * @param base       10 or 16; anything else gives true.
 * @param width      W in bits; W + F = -64 gives true.
 * @param frac_bits  F.
 * @return false only for a number that does not fit; true when scratch memory cannot be had.
 * Ownership: none; scratch memory is freed before return.
 * @note Base 10 texts are decided exactly without a float or the heap for W 2 to 256 and
 *       F up to 256 (every fixed-point annotation); other texts the exact shortcut cannot
 *       settle are read into a float, which may take scratch memory.
 */
WXL_API bool wxl_float_str_fits_fix(const char *text, int32_t base, int32_t width,
                                    uint32_t frac_bits);

#ifdef __cplusplus
}
#endif

#endif /* WEXLAN_BIGFLOAT_H */
