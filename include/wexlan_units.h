/* wexlan_units.h - units of measure and currencies: the unit value, parsing, printing,
   SI conversion, type annotations and date-time epochs. */
#ifndef WEXLAN_UNITS_H
#define WEXLAN_UNITS_H

#include "wexlan_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- limits ---------------------------------------------------------------------------- */

#define WXL_UNIT_MAX_FACTORS 8  /* factors in one wxl_unit */
#define WXL_UNIT_ID_COUNT 380   /* unit identifiers 0 to 379; larger ones are invalid */
#define WXL_UNIT_MAX_NESTING 16 /* deepest parenthesis nesting of a unit expression */
/* A buffer of this many bytes always holds the text of a valid unit and its NUL, in every
   form that wxl_unit_to_string_ex writes. */
#define WXL_UNIT_STRING_MAX 160
/* Longest unit text that an annotation may hold; wxl_parse_type_annotation needs a unit
   text buffer of WXL_UNIT_TEXT_MAX + 1 bytes. */
#define WXL_UNIT_TEXT_MAX 255
#define WXL_UNIT_DIMENSIONS 7         /* m, kg, s, A, K, mol, cd */
#define WXL_CURRENCY_COUNT 216        /* rows of the currency table */
#define WXL_DATETIME_EPOCHS 9         /* rows of the epoch table */
#define WXL_ANNOTATION_BITS_MAX 32768 /* widest integer, float or date-time annotation */

/* ---- types and records ----------------------------------------------------------------- */

/* Power of one factor: -9 to -1 or 1 to 9; 0 marks an invalid exponent. */
typedef int32_t wxl_exponent;
#define WXL_UNIT_EXP_INVALID 0

/* Prefix kinds. */
typedef uint32_t wxl_prefix_kind;
enum {
    WXL_UNIT_PREFIX_DECIMAL = 0, /* SI prefixes, indexes 1 (q, 10^-30) to 24 (Q, 10^30) */
    WXL_UNIT_PREFIX_BINARY  = 1  /* binary prefixes, indexes 1 (Ki, 1024) to 10 (Qi) */
};

/* A prefix; index 0 means none. */
typedef struct wxl_unit_prefix {
    uint32_t kind;  /* WXL_UNIT_PREFIX_DECIMAL or WXL_UNIT_PREFIX_BINARY */
    uint32_t index; /* 0 = no prefix; decimal 1..24, binary 1..10 */
} wxl_unit_prefix;

/* One factor of a unit: (prefix x unit) ^ exponent. */
typedef struct wxl_unit_factor {
    uint32_t unit_id;      /* unit identifier, 0..379 */
    int32_t exponent;      /* -9..-1 or 1..9; 0 is invalid */
    uint32_t prefix_kind;  /* WXL_UNIT_PREFIX_DECIMAL or WXL_UNIT_PREFIX_BINARY */
    uint32_t prefix_index; /* 0 = no prefix; decimal 1..24, binary 1..10 */
} wxl_unit_factor;

/* A unit of measure: the product of its factors, in the order written. The all-zero value
   means no unit; so does the neutral unit, one factor {0, 1, decimal, 0}. */
typedef struct wxl_unit {
    uint32_t count;                                /* factors in use, 0..8; 0 = no unit */
    wxl_unit_factor factors[WXL_UNIT_MAX_FACTORS]; /* first count used, the rest zero */
} wxl_unit;

/* One row of the currency table (fiat currencies, precious metals, crypto assets). */
typedef struct wxl_currency {
    char code[6];       /* 3 or 4 upper-case ASCII letters, NUL-padded */
    uint16_t numeric;   /* ISO 4217 numeric code; 0 for crypto assets */
    uint8_t minor_unit; /* decimal places of the smallest unit */
    uint8_t is_crypto;  /* 1 for crypto assets, 0 otherwise */
    char name[48];      /* English name, NUL-terminated */
} wxl_currency;

/* Type codes of a type annotation. */
typedef uint32_t wxl_type_code;
enum {
    WXL_TYPE_NONE      = 0, /* no annotation, or an invalid one */
    WXL_TYPE_UTF8      = 1,
    WXL_TYPE_SINT      = 2,
    WXL_TYPE_UINT      = 3,
    WXL_TYPE_FLOAT     = 4,
    WXL_TYPE_FLOAT_FIX = 5,
    WXL_TYPE_FLOAT_DEC = 6,
    WXL_TYPE_BOOL      = 7,
    WXL_TYPE_DATETIME  = 8
};

/* A parsed type annotation such as "uint:64,_16" or "datetime:gps". */
typedef struct wxl_type_annotation {
    uint32_t type;  /* WXL_TYPE_*; 0 = none */
    uint32_t bits;  /* declared width; 0 = not given (integers then mean 64) */
    uint32_t param; /* uint, sint, float: base (0 = 10); float_fix: fraction bits;
                       datetime: epoch index (WXL_EPOCH_*); 0 otherwise */
} wxl_type_annotation;

/* Date-time epochs, the indexes of the epoch table. */
typedef uint32_t wxl_epoch;
enum {
    WXL_EPOCH_UNIX    = 0, /* 1970-01-01, MJD 40587; the default */
    WXL_EPOCH_TAI     = 1, /* 1958-01-01, MJD 36204 */
    WXL_EPOCH_GPS     = 2, /* 1980-01-06, MJD 44244 */
    WXL_EPOCH_MJD     = 3, /* MJD 0 */
    WXL_EPOCH_NTP     = 4, /* 1900-01-01, MJD 15020 */
    WXL_EPOCH_GALILEO = 5, /* 1999-08-22, MJD 51412 */
    WXL_EPOCH_GLONASS = 6, /* 1996-01-01, MJD 50083 */
    WXL_EPOCH_Y2000   = 7, /* 2000-01-01, MJD 51544 */
    WXL_EPOCH_BEIDOU  = 8  /* 2006-01-01, MJD 53736 */
};

/* ---- constants ------------------------------------------------------------------------- */

/* Flags of wxl_unit_to_string_ex: one bit each, 0 = Unicode text as written. */
#define WXL_UNIT_FLAG_SIMPLIFY (1u << 0) /* reduce, and name SI units where one fits */
#define WXL_UNIT_FLAG_ASCII (1u << 1)    /* "*" and caret exponents instead of Unicode */

/* ---- unit values and prefixes ---------------------------------------------------------- */

/**
 * Tells whether a unit value is well-formed.
 * @param unit  Any value.
 * @return true when count <= 8 and each used factor has a non-zero exponent, an identifier
 *         up to 379 and a prefix that wxl_prefix_unit_valid accepts; count 0 is valid.
 * @note The exponent is not checked against -9..9; wxl_exponent_to_int does that.
 * Ownership: none.
 */
WXL_API bool wxl_unit_valid(wxl_unit unit);

/**
 * Tells whether a prefix may stand before a unit.
 * @param prefix   Kind and index; index 0 means no prefix. Indexes beyond the prefix tables
 *                 are not refused here.
 * @param unit_id  Unit identifier.
 * @return false for a kind above 1 or an identifier above 379, any binary kind on a
 *         currency, any prefix on the German and Prussian units and the parts-per notations,
 *         a binary prefix on anything but bit and byte, and decimal prefixes below kilo on
 *         bit and byte; true otherwise.
 * Ownership: none.
 */
WXL_API bool wxl_prefix_unit_valid(wxl_unit_prefix prefix, uint32_t unit_id);

/**
 * Multiplies the prefix factors of a unit, each raised to its factor's exponent.
 * @param unit  Factors with an exponent of 0 or outside -9..9 are skipped; count 0 gives 1.
 * @return the product, e.g. 1e6 for k~m^2, 1000 for m~s^-1, 1 without prefixes.
 * Ownership: none.
 */
WXL_API double wxl_unit_prefix_factor(wxl_unit unit);

/**
 * Adds up exponent x prefix power over the factors of a unit (powers of ten for decimal
 * prefixes, 10 per step for binary ones, 0 beyond the tables).
 * @param unit  Factors with an exponent of 0 or outside -9..9 are skipped.
 * @return the sum, e.g. 12 for k~m^2*u~s^-1; meaningful when all prefixes are of one kind.
 * Ownership: none.
 */
WXL_API int32_t wxl_unit_prefix_exponent(wxl_unit unit);

/**
 * Converts an exponent value to an integer.
 * @param exponent  Any value.
 * @return exponent when it lies in -9..9, else 0.
 * Ownership: none.
 */
WXL_API int32_t wxl_exponent_to_int(wxl_exponent exponent);

/**
 * Converts an integer to an exponent value.
 * @param value  Any value.
 * @return value when it lies in -9..9, else WXL_UNIT_EXP_INVALID (0).
 * Ownership: none.
 */
WXL_API wxl_exponent wxl_int_to_exponent(int32_t value);

/* ---- currencies ------------------------------------------------------------------------ */

/**
 * Tells whether a unit identifier is a currency (fiat, metal or crypto asset).
 * @param unit_id  Any value.
 * @return true for 134..347, 378 and 379.
 * Ownership: none.
 */
WXL_API bool wxl_unit_is_currency(uint32_t unit_id);

/**
 * Tells whether a unit identifier is a fiat currency or a precious metal.
 * @param unit_id  Any value.
 * @return true for 134..297, 378 and 379.
 * Ownership: none.
 */
WXL_API bool wxl_unit_is_fiat(uint32_t unit_id);

/**
 * Tells whether a unit identifier is a crypto asset.
 * @param unit_id  Any value.
 * @return true for 298..347.
 * Ownership: none.
 */
WXL_API bool wxl_unit_is_crypto(uint32_t unit_id);

/**
 * Returns the number of decimal places of a currency's smallest unit.
 * @param unit_id   Any value.
 * @param is_found  Receives true for a currency, false otherwise; NULL skips it.
 * @return the minor unit (0 for JPY, 2 for EUR, 8 for BTC); 0 for a non-currency.
 * Ownership: none.
 */
WXL_API uint8_t wxl_currency_minor_unit(uint32_t unit_id, bool *is_found);

/**
 * Returns the table row of a currency.
 * @param unit_id  Any value.
 * @return the constant row, or NULL for a non-currency.
 * Ownership: the row is constant and never freed.
 */
WXL_API const wxl_currency *wxl_currency_info(uint32_t unit_id);

/**
 * Looks up a currency code.
 * @param code    The code's bytes, not NUL-terminated; NULL gives 0.
 * @param length  3 or 4; any other length gives 0.
 * @return the unit identifier (177 for "EUR"), or 0 when the bytes are not upper-case
 *         ASCII letters or no row has this code.
 * Ownership: none.
 */
WXL_API uint32_t wxl_parse_currency_str(const char *code, uint32_t length);

/**
 * Tells whether a prefix may stand before a currency.
 * @param unit_id  Any value.
 * @param prefix   Kind and index.
 * @return false only for a currency with a binary prefix kind; true for every
 *         non-currency and for decimal prefixes of any index.
 * Ownership: none.
 */
WXL_API bool wxl_currency_prefix_valid(uint32_t unit_id, wxl_unit_prefix prefix);

/* ---- parsing and comparison ------------------------------------------------------------ */

/**
 * Parses a unit expression such as "k~m/s^2", "k~g*m²/s²", "k~$EUR" or "no_unit".
 * @param text  NUL-terminated expression without white space; NULL or empty fails.
 * @param ok    Receives true on success, false otherwise; NULL skips it.
 * @return the unit ("no_unit" gives count 0); after a failure, whatever factors were stored
 *         before it was found, to be ignored.
 * Ownership: none; the call never allocates.
 */
WXL_API wxl_unit wxl_parse_unit(const char *text, bool *ok);

/**
 * Parses a unit expression of a given length, as wxl_parse_unit does.
 * @param text    The expression's bytes, not NUL-terminated; NULL fails. A NUL byte inside
 *                is an ordinary byte (and fails the lookup).
 * @param length  Bytes to read; 0 fails. Nothing beyond them is read.
 * @param ok      Receives true on success, false otherwise; NULL skips it.
 * @return the unit; after a failure, the factors stored before it, to be ignored.
 * Ownership: none; the call never allocates.
 */
WXL_API wxl_unit wxl_parse_unit_n(const char *text, uint32_t length, bool *ok);

/**
 * Compares two units as written: the same factors, in any order.
 * @param a  First unit; only the first min(count, 8) factors take part.
 * @param b  Second unit.
 * @return true when the counts agree and the factors pair one-to-one with identical
 *         factors (identifier, exponent, prefix kind and index); m*m differs from m^2.
 * Ownership: none.
 */
WXL_API bool wxl_unit_equal(wxl_unit a, wxl_unit b);

/* ---- printing -------------------------------------------------------------------------- */

/**
 * Writes the canonical Unicode text of a unit, as wxl_unit_to_string_ex with flags 0.
 * @param buffer  Destination; NULL gives -1.
 * @param size    Bytes available including the NUL; 0 gives -1.
 * @param unit    The unit; an invalid one gives -1.
 * @return bytes written without the NUL, or -1 (the buffer is then unspecified).
 * Ownership: the buffer stays the caller's.
 */
WXL_API int32_t wxl_unit_to_string(char *buffer, uint64_t size, wxl_unit unit);

/**
 * Writes the canonical text of a unit: "m/s²", "k~g·m²/s²", "k~$EUR", "no_unit".
 * @param buffer  Destination; NULL gives -1.
 * @param size    Bytes available including the NUL; 0 gives -1. WXL_UNIT_STRING_MAX always
 *                suffices.
 * @param flags   WXL_UNIT_FLAG_SIMPLIFY, WXL_UNIT_FLAG_ASCII; other bits are ignored.
 * @param unit    The unit; count above 8, an exponent of 0 or outside -9..9, an identifier
 *                above 379, a refused prefix or one beyond its table, or a prefix on
 *                identifier 0 gives -1. Factors of identifier 0 without prefix stand for 1
 *                and print nothing; a unit of such factors only prints "no_unit".
 * @return bytes written without the NUL, or -1 (the buffer is then unspecified).
 * @note With WXL_UNIT_FLAG_SIMPLIFY a unit whose reduction changes its size and that no
 *       named SI unit absorbs (k~m, m^5*m^5) prints unsimplified, so the text keeps the
 *       value's meaning.
 * Ownership: the buffer stays the caller's.
 */
WXL_API int32_t wxl_unit_to_string_ex(char *buffer, uint64_t size, uint32_t flags, wxl_unit unit);

/* ---- dimensional analysis and SI conversion -------------------------------------------- */

/**
 * Computes the size of a unit in the coherent SI unit of its dimension.
 * @param has_offset  Receives true when the unit holds an affine temperature scale (°C, °F);
 *                    NULL skips it.
 * @param offset      Receives that scale's offset (SI value = value x factor + offset), else
 *                    0; NULL skips it.
 * @param ok          Receives false for an invalid factor, a currency, an offset unit with
 *                    an exponent other than 1 or twice, or a result that is not finite;
 *                    NULL skips it.
 * @param unit        The unit; count 0 gives 1.
 * @return the SI factor (1000 for k~m, 3.6e6 for k~W*h); after a failure, the product so
 *         far.
 * Ownership: none.
 */
WXL_API double wxl_unit_to_si_factor(bool *has_offset, double *offset, bool *ok, wxl_unit unit);

/**
 * Computes the dimension of a unit as exponents of m, kg, s, A, K, mol and cd.
 * @param dimension  Receives the 7 exponents (zeroed first); NULL gives false.
 * @param unit       The unit; count 0 gives true and all zeros.
 * @return true on success; false for an invalid factor (an exponent of 0 or outside -9..9,
 *         an identifier above 379, a refused prefix) or a currency; the vector then holds
 *         the sum so far.
 * Ownership: none.
 */
WXL_API bool wxl_unit_dimension_vector(int32_t dimension[WXL_UNIT_DIMENSIONS], wxl_unit unit);

/**
 * Tells whether two units measure the same quantity.
 * @param a  First unit.
 * @param b  Second unit.
 * @return true when both dimensions are computable and equal and both hold the same powers
 *         of bit and of byte; currencies are never compatible, two units without factors are.
 * Ownership: none.
 */
WXL_API bool wxl_units_compatible(wxl_unit a, wxl_unit b);

/**
 * Computes the factor that turns a value in one unit into a value in another.
 * @param ok          Receives true on success; NULL skips it.
 * @param has_offset  Receives true when an affine temperature scale takes part; NULL skips it.
 * @param from        Unit of the value.
 * @param to          Unit wanted.
 * @return the factor (1/3.6 from k~m/h to m/s); 0 with ok false for incompatible units,
 *         a failing SI factor, or offset scales with different zero points (°C and K).
 * Ownership: none.
 */
WXL_API double wxl_unit_convert_factor(bool *ok, bool *has_offset, wxl_unit from, wxl_unit to);

/**
 * Reduces a unit to merged factors without prefixes, in canonical order.
 * @param scale    Receives the size of the given unit in units of the result (1000 for
 *                 k~m*m, reduced to m^2); NULL skips it.
 * @param inexact  Receives true when an exponent sum beyond -9..9 was dropped (its size
 *                 moved to the scale) or the scale overflowed; NULL skips it.
 * @param unit     The unit; invalid factors are skipped.
 * @return the reduced unit: each identifier once, positive exponents first by decreasing
 *         exponent, then negative ones by decreasing magnitude, ties by identifier.
 * Ownership: none.
 */
WXL_API wxl_unit wxl_unit_reduce(double *scale, bool *inexact, wxl_unit unit);

/* ---- type annotations and date-time epochs --------------------------------------------- */

/**
 * Parses a type annotation such as "uint:64,_16", "float_fix:64,q16, k~m" or "datetime:gps".
 * @param text              The annotation's bytes, not NUL-terminated; NULL fails.
 * @param length            Bytes to read; 0 fails.
 * @param ok                Receives true when the annotation is well-formed; NULL skips it.
 * @param unit_ok           Receives false when the unit text does not parse or is too long;
 *                          NULL skips it.
 * @param unit_too_long     Receives true when the unit text exceeds 255 bytes; NULL skips it.
 * @param unit              Receives the parsed unit (cleared first); NULL skips it.
 * @param unit_text         Receives a NUL-terminated copy of the unit text; needs
 *                          WXL_UNIT_TEXT_MAX + 1 bytes; NULL skips it.
 * @param unit_text_length  Receives the copy's length (0 first); NULL skips it.
 * @return the record; after a failure (ok false) its fields must be ignored.
 * @note A malformed unit clears only unit_ok: the annotation itself stays well-formed.
 * Ownership: every output stays the caller's.
 */
WXL_API wxl_type_annotation wxl_parse_type_annotation(const char *text, uint32_t length, bool *ok,
                                                      bool *unit_ok, bool *unit_too_long,
                                                      wxl_unit *unit, char *unit_text,
                                                      uint8_t *unit_text_length);

/**
 * Names the epoch of a date-time annotation.
 * @param annotation  Type 8 (datetime) with param 0..8 selects an epoch; anything else unix.
 * @return "unix", "tai", "gps", "mjd", "ntp", "galileo", "glonass", "y2000" or "beidou".
 * Ownership: the text is constant and never freed.
 */
WXL_API const char *wxlr_datetime_epoch_name(wxl_type_annotation annotation);

/**
 * Returns the MJD of the day zero of a date-time annotation's epoch.
 * @param annotation  Type 8 (datetime) with param 0..8 selects an epoch; anything else unix.
 * @return the MJD (40587 for unix, 44244 for gps, 0 for mjd).
 * Ownership: none.
 */
WXL_API uint32_t wxlr_datetime_epoch_mjd(wxl_type_annotation annotation);

/**
 * Looks up an epoch by name, exactly and case-sensitively.
 * @param name  NUL-terminated name; NULL or empty gives 0 (unix).
 * @return the epoch index 0..8, or -1 for an unknown name.
 * Ownership: none.
 */
WXL_API int32_t wxlr_datetime_epoch_index(const char *name);

#ifdef __cplusplus
}
#endif

#endif /* WEXLAN_UNITS_H */
