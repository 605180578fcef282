// The units subsystem's internal interface: the unit tables, the exponent helpers guarded
// by assertions, and the parsers that the reader and the writer call directly.
#pragma once

#include "wexlan_units.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wxl::units {

// ---- identifiers and exponents -------------------------------------------------------------

constexpr int32_t exp_invalid           = WXL_UNIT_EXP_INVALID;
constexpr uint32_t unit_id_count        = WXL_UNIT_ID_COUNT;
constexpr uint32_t max_factors          = WXL_UNIT_MAX_FACTORS;
constexpr uint32_t max_nesting          = WXL_UNIT_MAX_NESTING;
constexpr uint32_t unit_id_bit          = 1;
constexpr uint32_t unit_id_byte         = 2;
constexpr uint32_t prefix_decimal       = WXL_UNIT_PREFIX_DECIMAL;
constexpr uint32_t prefix_binary        = WXL_UNIT_PREFIX_BINARY;
constexpr uint32_t decimal_prefix_count = 25; // index 0 (none) to 24 (Q)
constexpr uint32_t binary_prefix_count  = 11; // index 0 (none) to 10 (Qi)

constexpr int32_t exponent_to_int(int32_t e) noexcept {
    return e >= -9 && e <= 9 ? e : 0;
}

// Magnitude of a factor's exponent. The caller guarantees an exponent in -9..9 other than 0
// (parsed and validated units always have one); anything else is a defect of the caller.
// Internal linkage: each translation unit keeps the assertions of its own build.
static inline int32_t wxli_exp_abs(int32_t e) noexcept {
    assert(e != exp_invalid);
    const int32_t v = exponent_to_int(e);
    assert(v != 0);
    return v < 0 ? -v : v;
}

// The exponent of a factor as an integer, under the same precondition.
static inline int32_t wxli_prefix_exp_int(const wxl_unit_factor &c) noexcept {
    assert(c.exponent != exp_invalid);
    return exponent_to_int(c.exponent);
}

// ---- currencies ----------------------------------------------------------------------------

constexpr uint32_t currency_count = WXL_CURRENCY_COUNT;
constexpr uint32_t currency_first = 134; // row 0
constexpr uint32_t crypto_first   = 298; // row 164
constexpr uint32_t crypto_last    = 347; // row 213
constexpr uint32_t currency_extra = 378; // rows 214 and 215: identifiers 378 and 379

constexpr bool is_currency(uint32_t id) noexcept {
    return (id >= currency_first && id <= crypto_last) || id == 378 || id == 379;
}
constexpr bool is_fiat(uint32_t id) noexcept {
    return (id >= currency_first && id < crypto_first) || id == 378 || id == 379;
}
constexpr bool is_crypto(uint32_t id) noexcept {
    return id >= crypto_first && id <= crypto_last;
}

// Row of the currency table for a currency identifier, or -1.
constexpr int32_t currency_row(uint32_t id) noexcept {
    if (id >= currency_first && id <= crypto_last) return static_cast<int32_t>(id - currency_first);
    if (id == 378 || id == 379) return static_cast<int32_t>(id - 164);
    return -1;
}

extern const wxl_currency currency_table[currency_count];

// Identifier of the currency with exactly this code (3 or 4 upper-case letters), or 0.
uint32_t parse_currency(const char *code, std::size_t len) noexcept;

// ---- prefixes ------------------------------------------------------------------------------

// The prefix rules: may this prefix (kind, index) stand before this unit?
bool prefix_unit_valid(uint32_t kind, uint32_t index, uint32_t unit_id) noexcept;
// Factor and power of a prefix; an index beyond its table gives 1 and 0. Kinds other than
// binary read the decimal table.
double prefix_factor(uint32_t kind, uint32_t index) noexcept;
int32_t prefix_power(uint32_t kind, uint32_t index) noexcept;

// f^n for n >= 0 by repeated squaring.
inline double power(double f, int32_t n) noexcept {
    double result = 1.0;
    while (n > 0) {
        if (n & 1) result *= f;
        f *= f;
        n >>= 1;
    }
    return result;
}

// The unit value checks and prefix sums over the first min(count, 8) factors.
bool unit_valid(const wxl_unit &u) noexcept;
double unit_prefix_factor(const wxl_unit &u) noexcept;
int32_t unit_prefix_exponent(const wxl_unit &u) noexcept;

// ---- parsing -------------------------------------------------------------------------------

// Parses a unit expression of len bytes (no terminator needed); never allocates.
wxl_unit parse_unit(const char *text, std::size_t len, bool &ok) noexcept;
// Resolves the name part of one factor ("k~m", "$EUR", "Ki~B") into unit and prefix. With
// use_scan the name is found by the suffix scan that defines recognition, else by the hash
// lookup the parser uses; tests compare the two.
bool resolve_name(const char *text, std::size_t len, bool use_scan, wxl_unit_factor &out) noexcept;
bool unit_equal(const wxl_unit &a, const wxl_unit &b) noexcept;

// ---- printing ------------------------------------------------------------------------------

// Writes the canonical text of a unit (flags WXL_UNIT_FLAG_*); -1 on failure.
int32_t unit_to_string(char *buffer, uint64_t size, uint32_t flags, const wxl_unit &u) noexcept;

// ---- date-time epochs ----------------------------------------------------------------------

struct epoch_row {
    std::string_view name;
    uint32_t mjd; // MJD of the epoch's day zero
};
constexpr uint32_t epoch_count = WXL_DATETIME_EPOCHS;
extern const epoch_row epochs[epoch_count];

// Index of the epoch named by exactly these bytes, or -1.
int32_t epoch_index(const char *name, std::size_t len) noexcept;

// ---- type annotations ----------------------------------------------------------------------

// The outputs of parse_type_annotation besides the record.
struct annotation_result {
    bool ok;                  // the annotation is well-formed
    bool unit_ok;             // the unit text parsed (or there was none)
    bool unit_too_long;       // the unit text has more than 255 bytes
    wxl_unit unit;            // the parsed unit; all zero when none or malformed
    char *unit_text;          // in: buffer of 256 bytes or null; receives the unit text
    uint8_t unit_text_length; // length of that text
};

wxl_type_annotation parse_type_annotation(const char *text, std::size_t len,
                                          annotation_result &r) noexcept;

} // namespace wxl::units
