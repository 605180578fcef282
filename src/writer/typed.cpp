// Typed writers: one member from a native value, as a fixed sequence of events (key,
// annotation, value) through write_event, so every check and the layout stay in one place.
#include <cstring>

#include "core/alloc.hpp"
#include "wexlan_scalar.h"
#include "writer/typed.hpp"
#include "writer/typed_support.hpp"
#include "writer/writer.hpp"

namespace wxl::writer {

namespace {
// The annotation's type code indexes this table, so the order follows the type constants from
// plain up to datetime.
constexpr const char *keywords[] = {"plain",     "utf8",      "sint", "uint",    "float",
                                    "float_fix", "float_dec", "bool", "datetime"};
} // namespace

// Sends an annotation as events in a fixed order: begin, type name, bits, at most one of epoch,
// base or fraction, unit text, end. Each event goes through write_event, and the first refusal
// stops the sequence. A type code above datetime falls back to the "plain" keyword.
bool write_type_annotation(wxlr_writer &w, const wxl_type_annotation &ann,
                           const wxl_unit &unit_in) noexcept {
    const wxl_unit unit    = effective_unit(unit_in);
    const char *keyword    = keywords[ann.type <= WXL_TYPE_DATETIME ? ann.type : 0];
    const auto keyword_len = static_cast<std::uint32_t>(std::strlen(keyword));
    wxlr_event ev          = make_event(WXL_VALUE_NONE, ann, unit, "", 0);
    if (!write_event(w, WXL_EVENT_ANNOTATION_BEGIN, &ev)) return false;
    ev = make_event(WXL_VALUE_TYPE_NAME, ann, unit, keyword, keyword_len);
    if (!write_event(w, WXL_EVENT_ANNOTATION_TYPE, &ev)) return false;
    const std::uint32_t k = ann.type;
    // Only sint through float_dec and datetime carry a width, and a width of 0 is not written.
    const bool sized = (k >= WXL_TYPE_SINT && k <= WXL_TYPE_FLOAT_DEC) || k == WXL_TYPE_DATETIME;
    if (ann.bits != 0 && sized) {
        ev = make_event(WXL_PARAM_BITS, ann, unit, "", 0);
        if (!write_event(w, WXL_EVENT_ANNOTATION_PARAM, &ev)) return false;
    }
    // The chain is exclusive: a date-time's epoch, a non-decimal base, and a fraction count never
    // appear together.
    if (k == WXL_TYPE_DATETIME && ann.param != 0) {
        const char *epoch = wxlr_datetime_epoch_name(ann);
        ev                = make_event(WXL_PARAM_TEXT, ann, unit, epoch,
                                       static_cast<std::uint32_t>(std::strlen(epoch)));
        if (!write_event(w, WXL_EVENT_ANNOTATION_PARAM, &ev)) return false;
    } else if ((k == WXL_TYPE_SINT || k == WXL_TYPE_UINT || k == WXL_TYPE_FLOAT) &&
               ann.param != 0 && ann.param != 10) {
        ev = make_event(WXL_PARAM_BASE, ann, unit, "", 0);
        if (!write_event(w, WXL_EVENT_ANNOTATION_PARAM, &ev)) return false;
    } else if (k == WXL_TYPE_FLOAT_FIX && ann.param != 0) {
        ev = make_event(WXL_PARAM_FRACTION, ann, unit, "", 0);
        if (!write_event(w, WXL_EVENT_ANNOTATION_PARAM, &ev)) return false;
    }
    if (unit.count != 0) {
        char text[512];
        // A unit whose text does not fit the 512 bytes gives n <= 0 and is recorded as
        // unit_too_long.
        const std::int32_t n = wxl_unit_to_string_ex(text, sizeof text, w.out.unit_flags, unit);
        if (n <= 0) return record(w, WXL_STATUS_UNIT_TOO_LONG);
        ev = make_event(WXL_PARAM_TEXT, ann, unit, text, static_cast<std::uint32_t>(n));
        if (!write_event(w, WXL_EVENT_ANNOTATION_PARAM, &ev)) return false;
    }
    ev = make_event(WXL_VALUE_TYPE_NAME, ann, unit, keyword, keyword_len);
    // The end event carries the keyword again, like the type event.
    return write_event(w, WXL_EVENT_ANNOTATION_END, &ev);
}

bool write_text_member(wxlr_writer &w, const char *key, std::uint32_t code,
                       const char *text) noexcept {
    // The key goes out before text is checked, so a null text is recorded after the key was sent.
    if (!send_key(w, key)) return false;
    if (!text) return record(w, WXL_STATUS_INVALID_ARGUMENT);
    std::uint32_t len = 0;
    if (!text_length(w, text, len)) return false;
    return send_value(w, code, {}, {}, text, len);
}

bool write_null(wxlr_writer &w, const char *key) noexcept {
    // The && stops at a refused key, so no value follows it.
    return send_key(w, key) && send_value(w, WXL_VALUE_NULL, {}, {}, "", 0);
}

bool write_bool(wxlr_writer &w, const char *key, bool value) noexcept {
    if (!send_key(w, key)) return false;
    return value ? send_value(w, WXL_VALUE_BOOL, {}, {}, "true", 4)
                 : send_value(w, WXL_VALUE_BOOL, {}, {}, "false", 5);
}

// Integers and date-times: a decimal text under an annotation.
bool write_decimal(wxlr_writer &w, const wxl_type_annotation &ann, const wxl_unit &unit,
                   const char *text, std::int32_t len) noexcept {
    // A formatter result of 0 or below, meaning the text did not fit its buffer, is recorded as
    // number_too_long.
    if (len <= 0) return record(w, WXL_STATUS_NUMBER_TOO_LONG);
    const wxl_unit u = effective_unit(unit);
    return write_type_annotation(w, ann, u) &&
           send_value(w, WXL_VALUE_NUMBER, ann, u, text, static_cast<std::uint32_t>(len));
}

bool write_uint(wxlr_writer &w, const char *key, std::uint32_t bits, std::uint64_t value,
                const wxl_unit &unit) noexcept {
    if (!send_key(w, key)) return false;
    char text[32];
    // Base 10 with no minimum digit count. A 64-bit value needs at most 20 digits, well inside 32
    // bytes.
    const std::int32_t len = wxl_format_uint64(text, sizeof text, value, 10, 0);
    return write_decimal(w, {WXL_TYPE_UINT, bits, 0}, unit, text, len);
}

bool write_sint(wxlr_writer &w, const char *key, std::uint32_t bits, std::int64_t value,
                const wxl_unit &unit) noexcept {
    if (!send_key(w, key)) return false;
    char text[32];
    // The longest text, "-9223372036854775808", is 20 bytes.
    const std::int32_t len = wxl_format_int64(text, sizeof text, value, 10, 0);
    return write_decimal(w, {WXL_TYPE_SINT, bits, 0}, unit, text, len);
}

bool write_double(wxlr_writer &w, const char *key, std::uint32_t kind, std::uint32_t bits,
                  std::int32_t fraction_bits, double value, const wxl_unit &unit) noexcept {
    if (!send_key(w, key)) return false;
    // The width is checked after the key has gone out, so a bad width is recorded behind a sent
    // key.
    if (!is_float_width(bits)) return record(w, WXL_STATUS_INVALID_ARGUMENT);
    // Narrow binary floats keep single precision; fixed-point and decimal widths hold more
    // digits than a float, so they are not narrowed.
    if (kind == WXL_TYPE_FLOAT && (bits == 16 || bits == 32))
        value = static_cast<double>(static_cast<float>(value));
    // Only float_fix carries fraction_bits as its parameter; every other kind has parameter 0.
    const wxl_type_annotation ann{
        kind, bits, kind == WXL_TYPE_FLOAT_FIX ? static_cast<std::uint32_t>(fraction_bits) : 0};
    char text[64];
    const std::int32_t len = wxl_format_double(text, sizeof text, ann, value);
    return write_decimal(w, ann, unit, text, len);
}

bool write_datetime(wxlr_writer &w, const char *key, std::uint32_t bits, const char *epoch,
                    std::int64_t seconds) noexcept {
    // An epoch name that wxlr_datetime_epoch_index does not know gives a negative index and an
    // invalid argument. A known one becomes the annotation's parameter. Date-times never carry a
    // unit.
    if (!send_key(w, key)) return false;
    const std::int32_t index = wxlr_datetime_epoch_index(epoch);
    if (index < 0) return record(w, WXL_STATUS_INVALID_ARGUMENT);
    char text[32];
    const std::int32_t len = wxl_format_int64(text, sizeof text, seconds, 10, 0);
    return write_decimal(w, {WXL_TYPE_DATETIME, bits, static_cast<std::uint32_t>(index)}, {}, text,
                         len);
}

bool write_wxlf(wxlr_writer &w, const char *key, const wxl_float *value, std::uint32_t bits,
                std::uint32_t base, const wxl_unit &unit) noexcept {
    // Unlike the other writers, the value and base are checked before the key, so a refusal here
    // leaves no key written.
    if (!value) return record(w, WXL_STATUS_INVALID_ARGUMENT);
    if (base == 0) base = 10;
    if (base != 10 && base != 16) return record(w, WXL_STATUS_INVALID_ARGUMENT);
    if (!send_key(w, key)) return false;
    const std::uint32_t width = bits == 0 ? value->precision : bits;
    // The text is as long as the float's own precision needs, whatever width is declared.
    const std::uint32_t digits_for = width > value->precision ? width : value->precision;
    text_area area;
    if (!area.reserve(wxl_float_str_bufsize(digits_for, base)))
        return record(w, WXL_STATUS_INVALID_ARGUMENT);
    const std::int32_t len =
        wxl_float_to_str(value, area.data(), area.size(), static_cast<std::int32_t>(base));
    if (len <= 0) return record(w, WXL_STATUS_VALUE_OUT_OF_RANGE);
    const wxl_type_annotation ann{WXL_TYPE_FLOAT, width, base == 16 ? 16u : 0u};
    const wxl_unit u = effective_unit(unit);
    if (!write_type_annotation(w, ann, u)) return false;
    // Decimal texts are numbers. A hexadecimal text becomes a string unless
    // wxl_is_special_number_string accepts it, in which case it is still a number.
    const std::uint32_t code = base == 10 || wxl_is_special_number_string(area.data())
                                   ? WXL_VALUE_NUMBER
                                   : WXL_VALUE_STRING;
    return send_value(w, code, ann, u, area.data(), static_cast<std::uint32_t>(len));
}

bool write_wxli(wxlr_writer &w, const char *key, const wxl_int *value, std::uint32_t bits,
                std::uint32_t base, const wxl_unit &unit) noexcept {
    if (!value) return record(w, WXL_STATUS_INVALID_ARGUMENT);
    // A negative flag on a value with no words counts as non-negative, so it gets uint and no sign
    // checks.
    const bool negative = value->negative && value->count != 0;
    // Negative values are refused in bases 64 and 85 before the key is sent.
    if (negative && (base == 64 || base == 85)) return record(w, WXL_STATUS_ILLEGAL_VALUE_TYPE);
    if (!send_key(w, key)) return false;
    if (base == 0) base = 10;
    // The value's words are 32 bits each: three words give used = 96.
    const std::uint32_t used      = 32 * value->count;
    // The width used for sizing is the declared bits, else the value's used bits, else 64 for an
    // empty value. The larger of that and used sizes the text.
    const std::uint32_t effective = bits != 0 ? bits : (used != 0 ? used : 64);
    const std::uint32_t n         = effective > used ? effective : used;
    const std::uint64_t size      = wxl_int_str_bufsize(n, base);
    text_area area;
    if (size == 0) return record(w, WXL_STATUS_VALUE_OUT_OF_RANGE);
    if (!area.reserve(size)) return record(w, WXL_STATUS_INVALID_ARGUMENT);
    const std::int32_t len = wxl_int_to_str(value, area.data(), area.size(), base);
    if (len <= 0) return record(w, WXL_STATUS_VALUE_OUT_OF_RANGE);
    // Without a width the reader takes 64 bits; a wider value names the width it needs.
    std::uint32_t declared = bits;
    // For example, three words holding a 70-bit value with bits 0 declare 96, or 97 when negative
    // for the sign. A value within 64 bits, or 63 when negative, leaves the width at 0.
    if (declared == 0 && wxl_int_bitlen(value) > (negative ? 63u : 64u))
        declared = negative ? used + 1 : used;
    // The sign alone picks sint or uint. Base 10 is written as parameter 0, any other base as
    // itself.
    const wxl_type_annotation ann{negative ? WXL_TYPE_SINT : WXL_TYPE_UINT, declared,
                                  base == 10 ? 0u : base};
    const wxl_unit u = effective_unit(unit);
    if (!write_type_annotation(w, ann, u)) return false;
    // A non-decimal text goes out as a string; a decimal one as a number.
    return send_value(w, base == 10 ? WXL_VALUE_NUMBER : WXL_VALUE_STRING, ann, u, area.data(),
                      static_cast<std::uint32_t>(len));
}

bool write_struct_start(wxlr_writer &w, const char *key) noexcept {
    // The key is sent first, then the struct's begin event with no value.
    if (!send_key(w, key)) return false;
    const wxlr_event ev = make_event(WXL_VALUE_NONE, {}, {}, "", 0);
    return write_event(w, WXL_EVENT_STRUCT_BEGIN, &ev);
}

bool write_struct_end(wxlr_writer &w) noexcept {
    // Closing a struct sends no key: only the end event.
    const wxlr_event ev = make_event(WXL_VALUE_NONE, {}, {}, "", 0);
    return write_event(w, WXL_EVENT_STRUCT_END, &ev);
}

} // namespace wxl::writer
