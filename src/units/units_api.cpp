// Exported shims of the units family.
#include "wexlan_units.h"

#include "units/wexlan_si_units.hpp"
#include "units/wxl_unit_impl.hpp"

#include <cstring>

using namespace wxl::units;

namespace {
// Picks the epoch row for an annotation, falling back to row 0 when the annotation is not a
// date-time or its param is at or past epoch_count (for example, param equal to epoch_count reads
// row 0), so the epoch accessors below never index outside the table.
const epoch_row &annotation_epoch(const wxl_type_annotation &a) noexcept {
    return epochs[a.type == WXL_TYPE_DATETIME && a.param < epoch_count ? a.param : 0];
}
} // namespace

extern "C" {

// ---- unit values and prefixes

WXL_API bool wxl_unit_valid(wxl_unit unit) noexcept {
    return unit_valid(unit);
}

WXL_API bool wxl_prefix_unit_valid(wxl_unit_prefix prefix, uint32_t unit_id) noexcept {
    return prefix_unit_valid(prefix.kind, prefix.index, unit_id);
}

WXL_API double wxl_unit_prefix_factor(wxl_unit unit) noexcept {
    return unit_prefix_factor(unit);
}

WXL_API int32_t wxl_unit_prefix_exponent(wxl_unit unit) noexcept {
    return unit_prefix_exponent(unit);
}

WXL_API int32_t wxl_exponent_to_int(wxl_exponent exponent) noexcept {
    // Any value outside -9..9 reads as 0, so 12 gives 0 while -3 stays -3.
    return exponent_to_int(exponent);
}

WXL_API wxl_exponent wxl_int_to_exponent(int32_t value) noexcept {
    return exponent_to_int(value);
}

// ---- currencies

WXL_API bool wxl_unit_is_currency(uint32_t unit_id) noexcept {
    return is_currency(unit_id);
}

WXL_API bool wxl_unit_is_fiat(uint32_t unit_id) noexcept {
    return is_fiat(unit_id);
}

WXL_API bool wxl_unit_is_crypto(uint32_t unit_id) noexcept {
    return is_crypto(unit_id);
}

WXL_API uint8_t wxl_currency_minor_unit(uint32_t unit_id, bool *is_found) noexcept {
    // Currency identifiers map to rows by offset from 134, so 300 gives row 166; the two extra
    // identifiers 378 and 379 give rows 214 and 215. Anything else gives -1.
    const int32_t row = currency_row(unit_id);
    // A known currency may itself have minor unit 0, so only is_found tells a miss from that case;
    // it is written only when the caller passes a pointer.
    if (is_found) *is_found = row >= 0;
    return row >= 0 ? currency_table[row].minor_unit : 0;
}

WXL_API const wxl_currency *wxl_currency_info(uint32_t unit_id) noexcept {
    const int32_t row = currency_row(unit_id);
    // The pointer is into the static currency table; a non-currency identifier gives null.
    return row >= 0 ? &currency_table[row] : nullptr;
}

WXL_API uint32_t wxl_parse_currency_str(const char *code, uint32_t length) noexcept {
    return parse_currency(code, length);
}

WXL_API bool wxl_currency_prefix_valid(uint32_t unit_id, wxl_unit_prefix prefix) noexcept {
    // Non-currency identifiers pass unconditionally, leaving their prefix rules to
    // wxl_prefix_unit_valid; a currency refuses only the binary kind, so a decimal prefix before a
    // currency passes.
    return !is_currency(unit_id) || prefix.kind != WXL_UNIT_PREFIX_BINARY;
}

// ---- parsing and comparison

WXL_API wxl_unit wxl_parse_unit(const char *text, bool *ok) noexcept {
    bool parsed      = false;
    // A null text gives an all-zero unit with *ok false; otherwise text must be NUL-terminated
    // because its length comes from strlen.
    const wxl_unit u = text ? parse_unit(text, std::strlen(text), parsed) : wxl_unit{};
    if (ok) *ok = parsed;
    return u;
}

WXL_API wxl_unit wxl_parse_unit_n(const char *text, uint32_t length, bool *ok) noexcept {
    bool parsed      = false;
    // The length bounds the text, so no terminator is needed here, but text is passed on unchecked
    // for null.
    const wxl_unit u = parse_unit(text, length, parsed);
    if (ok) *ok = parsed;
    return u;
}

WXL_API bool wxl_unit_equal(wxl_unit a, wxl_unit b) noexcept {
    return unit_equal(a, b);
}

// ---- printing

WXL_API int32_t wxl_unit_to_string(char *buffer, uint64_t size, wxl_unit unit) noexcept {
    // Flags 0 asks for the default form; the result is -1 on failure.
    return unit_to_string(buffer, size, 0, unit);
}

WXL_API int32_t wxl_unit_to_string_ex(char *buffer, uint64_t size, uint32_t flags,
                                      wxl_unit unit) noexcept {
    return unit_to_string(buffer, size, flags, unit);
}

// ---- dimensional analysis and SI conversion

WXL_API double wxl_unit_to_si_factor(bool *has_offset, double *offset, bool *ok,
                                     wxl_unit unit) noexcept {
    // The results go into locals first so that each out-pointer below is optional and a null one
    // is simply skipped.
    bool with_offset = false, converted = false;
    double shift   = 0.0;
    const double f = unit_to_si_factor(unit, with_offset, shift, converted);
    if (has_offset) *has_offset = with_offset;
    if (offset) *offset = shift;
    if (ok) *ok = converted;
    return f;
}

WXL_API bool wxl_unit_dimension_vector(int32_t dimension_out[WXL_UNIT_DIMENSIONS],
                                       wxl_unit unit) noexcept {
    // Without an output array nothing is computed and the call reports false.
    if (!dimension_out) return false;
    dimension d{};
    const bool ok = unit_dimension_vector(unit, d);
    // d starts zeroed and is copied whether or not the conversion succeeded, so the caller always
    // receives dimension_count entries.
    for (std::size_t k = 0; k < dimension_count; ++k) dimension_out[k] = d[k];
    return ok;
}

WXL_API bool wxl_units_compatible(wxl_unit a, wxl_unit b) noexcept {
    return units_compatible(a, b);
}

WXL_API double wxl_unit_convert_factor(bool *ok, bool *has_offset, wxl_unit from,
                                       wxl_unit to) noexcept {
    bool converted = false, with_offset = false;
    const double f = unit_convert_factor(from, to, converted, with_offset);
    if (ok) *ok = converted;
    if (has_offset) *has_offset = with_offset;
    return f;
}

WXL_API wxl_unit wxl_unit_reduce(double *scale, bool *inexact, wxl_unit unit) noexcept {
    // The scale starts at 1.0, so a null or failed reduction still reports a neutral scale.
    double s         = 1.0;
    bool lossy       = false;
    const wxl_unit r = unit_reduce(unit, s, lossy);
    if (scale) *scale = s;
    if (inexact) *inexact = lossy;
    return r;
}

// ---- type annotations and date-time epochs

WXL_API wxl_type_annotation wxl_parse_type_annotation(const char *text, uint32_t length, bool *ok,
                                                      bool *unit_ok, bool *unit_too_long,
                                                      wxl_unit *unit, char *unit_text,
                                                      uint8_t *unit_text_length) noexcept {
    // r starts all zero, so every flag reads false and the unit all zero unless the parser sets
    // them.
    annotation_result r{};
    // unit_text must be null or hold 256 bytes; the parser copies the annotation's unit text into
    // it.
    r.unit_text                   = unit_text;
    const wxl_type_annotation out = parse_type_annotation(text, length, r);
    if (ok) *ok = r.ok;
    if (unit_ok) *unit_ok = r.unit_ok;
    if (unit_too_long) *unit_too_long = r.unit_too_long;
    if (unit) *unit = r.unit;
    if (unit_text_length) *unit_text_length = r.unit_text_length;
    return out;
}

WXL_API const char *wxlr_datetime_epoch_name(wxl_type_annotation annotation) noexcept {
    return annotation_epoch(annotation).name.data();
}

WXL_API uint32_t wxlr_datetime_epoch_mjd(wxl_type_annotation annotation) noexcept {
    return annotation_epoch(annotation).mjd;
}

WXL_API int32_t wxlr_datetime_epoch_index(const char *name) noexcept {
    // A null or empty name gives 0, the default epoch, whereas an unknown non-empty name gives -1
    // from epoch_index.
    if (!name || !*name) return 0;
    return epoch_index(name, std::strlen(name));
}

} // extern "C"
