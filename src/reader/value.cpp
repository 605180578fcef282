// Value completion: keys, annotations, bare words, nulls, inference, units, date-time
// literals, the number scan and the type, range and unit checks, then the events.
#include <array>
#include <climits>

#include "reader/reader.hpp"
#include "scalar/digits.hpp"
#include "wexlan_bigfloat.h"
#include "wexlan_scalar.h"
#include "wexlan_time.h"
#include "wexlan_units.h"

namespace wxl::reader {

namespace {

// The three kinds of value a completion checks against a type: string tokens, number tokens
// (including the special words that scalar::is_special_number accepts), and the words true, on,
// false and off, which become booleans.
enum value_class : std::uint8_t { cls_string, cls_number, cls_bool };

// Names of the type kinds, indexed by WXL_TYPE_*.
constexpr const char *type_names[] = {"none",      "utf8",      "sint", "uint",    "float",
                                      "float_fix", "float_dec", "bool", "datetime"};
// Every WXL_TYPE_* up to WXL_TYPE_DATETIME must have a name, so that indexing type_names and
// type_name_length by any type in that range stays in bounds.
static_assert(std::size(type_names) == WXL_TYPE_DATETIME + 1);

// Counts the bytes before the terminating NUL. It is constexpr so that type_name_length and the
// prebuilt events can take their lengths at compile time.
constexpr std::uint32_t len_of(const char *s) noexcept {
    std::uint32_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Lengths of the type names, counted at compile time.
constexpr auto type_name_length = [] {
    // Each entry is the length of the name at the same index; for example "float_fix" gives 9.
    // This spares a strlen each time a type name goes into an event.
    std::array<std::uint32_t, std::size(type_names)> n{};
    for (std::size_t i = 0; i < n.size(); ++i) n[i] = len_of(type_names[i]);
    return n;
}();

// Both the length and the bytes must match. A prefix such as "tru" fails on its length before
// memcmp runs, and memcmp never reads past n bytes of text.
bool equals(const std::uint8_t *text, std::uint32_t len, const char *word) noexcept {
    const std::uint32_t n = len_of(word);
    return len == n && std::memcmp(text, word, n) == 0;
}

constexpr bool is_digit(std::uint8_t c) noexcept {
    return c >= '0' && c <= '9';
}

// One look at a number's text read as decimal (see decimal_look).
inline decimal_look look_decimal(const std::uint8_t *text, std::uint32_t len) noexcept {
    // The fields start at their defaults: no overflow, no fraction, no exponent, and an
    // accumulator of 0. Empty text therefore returns that state with end 0.
    decimal_look r;
    // Only one leading '-' is skipped. The sign is not recorded here; callers test text[0]
    // themselves.
    std::uint32_t i = len != 0 && text[0] == '-' ? 1 : 0;
    for (; i < len; ++i) {
        const std::uint32_t d = text[i] - std::uint32_t{'0'};
        if (d > 9) break;
        // 1844674407370955161 is UINT64_MAX / 10 with remainder 5, so acc * 10 + d fits only below
        // it, or at it with d up to 5. After an overflow, acc stays frozen but the digits are
        // still consumed, so end remains correct.
        if (r.acc > 1844674407370955161u || (r.acc == 1844674407370955161u && d > 5))
            r.overflow = true;
        else if (!r.overflow)
            r.acc = r.acc * 10 + d;
    }
    // A point ends the integer part. The fraction digits are only skipped, so acc keeps the
    // integer part alone; "12.5" gives acc 12, fraction true, end 4.
    if (i < len && text[i] == '.') {
        r.fraction = true;
        for (++i; i < len && is_digit(text[i]); ++i) {}
    }
    // An exponent is not parsed. Setting i to len counts the rest, including its sign and digits,
    // as read, so any text after an 'e' never makes end fall short of len.
    if (i < len && (text[i] == 'e' || text[i] == 'E')) {
        r.exponent = true;
        i          = len;
    }
    // When end is less than len, some byte was neither a digit, a point nor an exponent, such as
    // the '-' inside a date-time literal. Callers send such text down the long path.
    r.end = i;
    return r;
}

// A bits field of 0 means no width was given, and the default width of 64 is used.
constexpr std::uint32_t width_of(const wxl_type_annotation &a) noexcept {
    return a.bits != 0 ? a.bits : 64;
}

// Whether an inferred type may reuse the type most recently announced in the statement.
bool compatible(const wxl_type_annotation &announced,
                const wxl_type_annotation &inferred) noexcept {
    // The type and the effective width must match first. float_fix also needs the same fraction
    // parameter. float_dec and datetime accept any parameter, so an inferred datetime reuses the
    // announced epoch. The other types treat parameter 0 as base 10, so an inferred default
    // matches an announced base 10.
    if (announced.type != inferred.type || width_of(announced) != width_of(inferred)) return false;
    switch (inferred.type) {
    case WXL_TYPE_FLOAT_FIX:
        return announced.param == inferred.param;
    case WXL_TYPE_FLOAT_DEC:
    case WXL_TYPE_DATETIME:
        return true;
    default:
        return (announced.param != 0 ? announced.param : 10) ==
               (inferred.param != 0 ? inferred.param : 10);
    }
}

// Gregorian rule: a year divisible by 100 is a leap year only when it is also divisible by 400.
constexpr bool is_leap_year(std::int64_t y) noexcept {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The caller must guarantee that two bytes are readable at t. Nothing is written to out unless
// both bytes are ASCII digits.
bool two_digits(const std::uint8_t *t, std::int64_t &out) noexcept {
    if (!is_digit(t[0]) || !is_digit(t[1])) return false;
    out = (t[0] - '0') * 10 + (t[1] - '0');
    return true;
}

// Reads a date-time literal: YYYY-MM-DD, optionally THH:MM:SS, an optional fraction, and
// an optional Z or zone offset, which is applied to the seconds.
bool parse_datetime_literal(const std::uint8_t *t, std::uint32_t n, wxl_datetime &dt,
                            const std::uint8_t *&fraction, std::uint32_t &fraction_len) noexcept {
    // February has 28 days here; the leap day is added where the days are computed below.
    static constexpr std::int64_t month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    dt                                         = wxl_datetime{};
    fraction                                   = nullptr;
    fraction_len                               = 0;
    // YYYY-MM-DD needs at least 10 bytes, with dashes at positions 4 and 7. Once n is at least 10,
    // every digit read below up to index 9 is in bounds.
    if (n < 10 || t[4] != '-' || t[7] != '-') return false;
    std::int64_t y_hi, y_lo;
    // The year is read as exactly four digits in two pairs, so a sign or a fifth year digit fails
    // at the dash check.
    if (!two_digits(t, y_hi) || !two_digits(t + 2, y_lo)) return false;
    dt.year = y_hi * 100 + y_lo;
    if (!two_digits(t + 5, dt.month) || !two_digits(t + 8, dt.day)) return false;
    if (dt.month < 1 || dt.month > 12) return false;
    // The bool adds 1 only for February in a leap year, giving the day limit of 29.
    const std::int64_t days = month_days[dt.month - 1] + (dt.month == 2 && is_leap_year(dt.year));
    if (dt.day < 1 || dt.day > days) return false;
    // A date without a time leaves hour, minute and second at zero, as set when dt was reset.
    if (n == 10) return true;
    // A time needs at least 19 bytes: a 'T' at 10, colons at 13 and 16, and two digits each for
    // hour, minute and second.
    if (n < 19 || t[10] != 'T' || t[13] != ':' || t[16] != ':') return false;
    if (!two_digits(t + 11, dt.hour) || !two_digits(t + 14, dt.minute) ||
        !two_digits(t + 17, dt.second))
        return false;
    // A second value of 60 is accepted, in the leap-second form. No check ties it to a particular
    // date.
    if (dt.hour > 23 || dt.minute > 59 || dt.second > 60) return false;
    std::uint32_t i = 19;
    // A fraction needs at least one digit after the point. It is not converted here; its bytes are
    // passed out as a pointer into t together with a length.
    if (i < n && t[i] == '.') {
        const std::uint32_t start = ++i;
        while (i < n && is_digit(t[i])) ++i;
        if (i == start) return false;
        fraction     = t + start;
        fraction_len = i - start;
    }
    // After the seconds and an optional fraction, the text may end, end in a single 'Z', or end in
    // a zone written exactly as a sign followed by HH:MM, which is 6 bytes.
    if (i == n) return true;
    if (t[i] == 'Z') return i + 1 == n;
    if ((t[i] != '+' && t[i] != '-') || n - i != 6 || t[i + 3] != ':') return false;
    std::int64_t zh, zm;
    if (!two_digits(t + i + 1, zh) || !two_digits(t + i + 4, zm) || zh > 23 || zm > 59)
        return false;
    // The offset is folded into the seconds alone. "+01:30" subtracts 5400 so that the time reads
    // as UTC, leaving dt.second outside 0 to 60 while hour and minute are untouched.
    const std::int64_t offset = zh * 3600 + zm * 60;
    dt.second += t[i] == '+' ? -offset : offset;
    return true;
}

// Writes a signed count in decimal; returns its length.
std::uint32_t format_seconds(std::int64_t v, char *out) noexcept {
    // 24 bytes hold the 20 digits of the largest magnitude a uint64_t can take. The output holds
    // at most a sign, 19 digits and a NUL.
    char tmp[24];
    std::uint32_t n = 0;
    // The magnitude is negated as unsigned, so INT64_MIN gives 9223372036854775808 without signed
    // overflow. For example, -3600 builds "0063" in tmp, writes "-3600" and returns 5.
    std::uint64_t m = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    do {
        tmp[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    std::uint32_t len = 0;
    if (v < 0) out[len++] = '-';
    while (n != 0) out[len++] = tmp[--n];
    out[len] = '\0';
    return len;
}

} // namespace

// ---- caches ----------------------------------------------------------------------------------

const annotation_entry &reader::lookup_annotation() noexcept {
    // Annotations no longer than annotation_cached are looked up by exact length and bytes among
    // the used slots. A hit returns the earlier parse without parsing again, including a parse
    // that failed.
    const bool cacheable = ann_len_ <= annotation_cached;
    if (cacheable)
        for (unsigned i = 0; i < ann_cache_used_; ++i) {
            const annotation_entry &e = ann_cache_[i];
            if (e.text_length == ann_len_ && std::memcmp(e.text, ann_, ann_len_) == 0) return e;
        }
    // A longer annotation is parsed into the one scratch entry. The next such lookup overwrites
    // it, so the returned reference is only good until the next call.
    annotation_entry *e = &ann_scratch_;
    if (cacheable) {
        // Free slots are filled first. After that, slots are reused in turn, with ann_cache_next_
        // wrapping modulo cache_entries.
        if (ann_cache_used_ < cache_entries) {
            e = &ann_cache_[ann_cache_used_++];
        } else {
            e               = &ann_cache_[ann_cache_next_];
            ann_cache_next_ = static_cast<std::uint8_t>((ann_cache_next_ + 1) % cache_entries);
        }
        e->text_length = static_cast<std::uint8_t>(ann_len_);
        std::memcpy(e->text, ann_, ann_len_);
    }
    bool ok = false, unit_ok = false, too_long = false;
    std::uint8_t unit_len = 0;
    // The unit is cleared before parsing and cleared again when it is not ok, so an entry never
    // keeps part of a unit from a failed parse.
    e->unit               = wxl_unit{};
    e->ann           = wxl_parse_type_annotation(ann_, ann_len_, &ok, &unit_ok, &too_long, &e->unit,
                                                 e->unit_text, &unit_len);
    e->ok            = ok;
    e->unit_ok       = unit_ok;
    e->unit_too_long = too_long;
    e->unit_text_length = unit_len;
    if (!unit_ok) e->unit = wxl_unit{};
    return *e;
}

// Uses the same cache scheme as lookup_annotation: an exact-match search, then free slots, then
// round-robin reuse, and a scratch entry for texts longer than unit_cached.
const unit_entry &reader::lookup_unit() noexcept {
    const bool cacheable = unit_len_ <= unit_cached;
    if (cacheable)
        for (unsigned i = 0; i < unit_cache_used_; ++i) {
            const unit_entry &e = unit_cache_[i];
            if (e.text_length == unit_len_ && std::memcmp(e.text, unit_, unit_len_) == 0) return e;
        }
    unit_entry *e = &unit_scratch_;
    if (cacheable) {
        if (unit_cache_used_ < cache_entries) {
            e = &unit_cache_[unit_cache_used_++];
        } else {
            e                = &unit_cache_[unit_cache_next_];
            unit_cache_next_ = static_cast<std::uint8_t>((unit_cache_next_ + 1) % cache_entries);
        }
        e->text_length = static_cast<std::uint8_t>(unit_len_);
        std::memcpy(e->text, unit_, unit_len_);
    }
    bool ok = false;
    e->unit = wxl_parse_unit_n(unit_, unit_len_, &ok);
    e->ok   = ok;
    if (!ok) e->unit = wxl_unit{};
    return *e;
}

// ---- events ------------------------------------------------------------------------------------

namespace {

// The events of an inferred annotation without a unit never change: built once.
struct inferred_set {
    // The five events in the order they are emitted: the type, the bits, base and unit-text
    // parameters, and the end, which repeats the type name.
    wxlr_event type, bits, base, unit, end;
};

// Built at compile time. text_length comes from len_of, so text must be a string literal that ends
// in NUL.
constexpr wxlr_event make_event(std::uint32_t code, std::uint32_t type, std::uint32_t bits,
                                const char *text) noexcept {
    wxlr_event ev{};
    ev.code        = code;
    ev.type        = type;
    ev.bits        = bits;
    ev.text        = text;
    ev.text_length = len_of(text);
    return ev;
}

constexpr inferred_set make_inferred(std::uint32_t type) noexcept {
    // utf8 and bool carry no width, so their bits are 0; every other inferred type gets the
    // default width of 64.
    const std::uint32_t bits = type == WXL_TYPE_UTF8 || type == WXL_TYPE_BOOL ? 0 : 64;
    return {make_event(WXL_VALUE_TYPE_NAME, type, bits, type_names[type]),
            make_event(WXL_PARAM_BITS, type, bits, ""), make_event(WXL_PARAM_BASE, type, bits, ""),
            make_event(WXL_PARAM_TEXT, type, bits, "no_unit"),
            make_event(WXL_VALUE_TYPE_NAME, type, bits, type_names[type])};
}

// Indexed by WXL_TYPE_*, so the order of these entries must follow the type values. emit_inferred
// and complete_scalar read inferred_sets[type] directly.
constexpr inferred_set inferred_sets[] = {
    make_inferred(WXL_TYPE_NONE),      make_inferred(WXL_TYPE_UTF8),
    make_inferred(WXL_TYPE_SINT),      make_inferred(WXL_TYPE_UINT),
    make_inferred(WXL_TYPE_FLOAT),     make_inferred(WXL_TYPE_FLOAT_FIX),
    make_inferred(WXL_TYPE_FLOAT_DEC), make_inferred(WXL_TYPE_BOOL),
    make_inferred(WXL_TYPE_DATETIME)};

} // namespace

bool reader::emit_inferred(wxl_type_annotation ann, const wxl_unit &unit) noexcept {
    // Parameters emitted: sint, uint, float and float_dec get bits. All of them except float_dec
    // also get a base. All four get a unit text. Datetime gets bits only, and every other type
    // gets just the type and the end.
    const bool numeric = ann.type == WXL_TYPE_FLOAT || ann.type == WXL_TYPE_SINT ||
                         ann.type == WXL_TYPE_UINT || ann.type == WXL_TYPE_FLOAT_DEC;
    const bool has_bits = numeric || ann.type == WXL_TYPE_DATETIME;
    const bool has_base = numeric && ann.type != WXL_TYPE_FLOAT_DEC;
    // Each emit returning false stops the completion at once, and the false is passed up to the
    // caller.
    if (!emit_plain(WXL_EVENT_ANNOTATION_BEGIN)) return false;
    // The prebuilt events are used only when the value has neither a parsed unit nor unit text.
    // Otherwise the events are built in ev_ so that they carry the unit.
    if (unit.count == 0 && unit_len_ == 0) {
        const inferred_set &set = inferred_sets[ann.type];
        if (!emit(WXL_EVENT_ANNOTATION_TYPE, set.type)) return false;
        if (has_bits && !emit(WXL_EVENT_ANNOTATION_PARAM, set.bits)) return false;
        if (has_base && !emit(WXL_EVENT_ANNOTATION_PARAM, set.base)) return false;
        if (numeric && !emit(WXL_EVENT_ANNOTATION_PARAM, set.unit)) return false;
        return emit(WXL_EVENT_ANNOTATION_END, set.end);
    }
    const char *name             = type_names[ann.type];
    const std::uint32_t name_len = type_name_length[ann.type];
    // ev_ is filled once and then changed field by field for each parameter. Each emit reads ev_
    // as it stands at that moment, so the order of the assignments matters.
    set_event(WXL_VALUE_TYPE_NAME, ann, unit, name, name_len);
    if (!emit(WXL_EVENT_ANNOTATION_TYPE, ev_)) return false;
    ev_.text        = "";
    ev_.text_length = 0;
    ev_.code        = WXL_PARAM_BITS;
    if (has_bits && !emit(WXL_EVENT_ANNOTATION_PARAM, ev_)) return false;
    ev_.code = WXL_PARAM_BASE;
    if (has_base && !emit(WXL_EVENT_ANNOTATION_PARAM, ev_)) return false;
    if (numeric) {
        ev_.code        = WXL_PARAM_TEXT;
        ev_.text        = unit_len_ != 0 ? unit_ : "no_unit";
        // 7 is the length of "no_unit".
        ev_.text_length = unit_len_ != 0 ? unit_len_ : 7;
        if (!emit(WXL_EVENT_ANNOTATION_PARAM, ev_)) return false;
    }
    ev_.code        = WXL_VALUE_TYPE_NAME;
    ev_.text        = name;
    ev_.text_length = name_len;
    return emit(WXL_EVENT_ANNOTATION_END, ev_);
}

// ---- completion --------------------------------------------------------------------------------

bool reader::complete_value() noexcept {
    // kind_ is set by the scanner when a token ends. Each case turns the token into events, or
    // fails through fail_value.
    const char *text = reinterpret_cast<const char *>(tok_);
    switch (kind_) {
    case k_key:
        set_event(WXL_VALUE_NONE, wxl_type_annotation{}, empty_unit, text, tok_len_);
        return emit(WXL_EVENT_KEY, ev_);
    case k_annotation:
        return complete_annotation();
    case k_string:
    case k_string_alt:
        return complete_scalar(cls_string, kind_);
    case k_number:
    case k_number_alt:
        return complete_scalar(cls_number, kind_);
    case k_word:
        // The words true and on are rewritten in tok_ as "true"; the 5-byte copy includes the NUL.
        // The value text is therefore the same whichever word was written, and the same holds for
        // false and off.
        if (equals(tok_, tok_len_, "true") || equals(tok_, tok_len_, "on")) {
            std::memcpy(tok_, "true", 5);
            tok_len_ = 4;
            return complete_scalar(cls_bool, WXL_VALUE_BOOL);
        }
        if (equals(tok_, tok_len_, "false") || equals(tok_, tok_len_, "off")) {
            std::memcpy(tok_, "false", 6);
            tok_len_ = 5;
            return complete_scalar(cls_bool, WXL_VALUE_BOOL);
        }
        // Number words pass as cls_number. The alternate code marks a number inside an array,
        // using the same split as the scanner's k_number and k_number_alt kinds.
        if (scalar::is_special_number(text))
            return complete_scalar(cls_number, in_array_ ? WXL_VALUE_NUMBER_ALT : WXL_VALUE_NUMBER);
        // Any other word except null is a plain value, and only when no type is in force. Under
        // any type it is a mismatch.
        if (!equals(tok_, tok_len_, "null")) {
            // A bare word fits no type.
            if (type_.ann.type != WXL_TYPE_NONE) return fail_value(WXL_STATUS_TYPE_VALUE_MISMATCH);
            set_event(WXL_VALUE_PLAIN, wxl_type_annotation{}, empty_unit, text, tok_len_);
            return emit(WXL_EVENT_VALUE, ev_);
        }
        // A written null joins the pending case below. Unlike the pending case, it keeps its own
        // text length.
        [[fallthrough]];
    case k_pending:
        // Null fits every type.
        set_event(WXL_VALUE_NULL, type_.ann, type_.unit, text, kind_ == k_pending ? 0 : tok_len_);
        return emit(WXL_EVENT_VALUE, ev_);
    case k_reference:
        // A reference, like a bare word, is allowed only while no type is in force.
        if (type_.ann.type != WXL_TYPE_NONE) return fail_value(WXL_STATUS_TYPE_VALUE_MISMATCH);
        set_event(WXL_VALUE_REFERENCE, wxl_type_annotation{}, empty_unit, text, tok_len_);
        return emit(WXL_EVENT_VALUE, ev_);
    // Kinds that produce no event complete without doing anything.
    default:
        return true;
    }
}

bool reader::complete_annotation() noexcept {
    // The parse may be cached, so an annotation that failed once fails again on a hit without
    // being parsed a second time.
    const annotation_entry &e = lookup_annotation();
    if (!e.ok) return fail_value(WXL_STATUS_ILLEGAL_VALUE_TYPE);
    // Datetime annotations are accepted only when the document's version is above 1.0.
    if (e.ann.type == WXL_TYPE_DATETIME && !version_above_1_0())
        return fail_value(WXL_STATUS_ILLEGAL_VALUE_TYPE);
    // A unit text that was too long to store still counts as a unit, so it reaches the check below
    // instead of being ignored.
    const bool has_unit = e.unit_text_length != 0 || e.unit_too_long;
    // A utf8 annotation may carry a unit text that does not parse. Every other type fails, with
    // too-long taking precedence over illegal.
    if (has_unit && e.ann.type != WXL_TYPE_UTF8 && !e.unit_ok)
        return fail_value(e.unit_too_long ? WXL_STATUS_UNIT_TOO_LONG : WXL_STATUS_UNIT_ILLEGAL);

    // The type in force and the announced type are both set before any event. A later inferred
    // value of a compatible type then reuses this annotation without announcing one of its own.
    type_.ann                 = e.ann;
    type_.has_annotation_unit = has_unit;
    assign_unit(type_.unit, e.unit);
    announced_     = e.ann;
    has_announced_ = true;

    if (!emit_plain(WXL_EVENT_ANNOTATION_BEGIN)) return false;
    // A type outside the name table falls back to "none" instead of indexing past type_names.
    const std::uint32_t type = e.ann.type <= WXL_TYPE_DATETIME ? e.ann.type : 0;
    set_event(WXL_VALUE_TYPE_NAME, e.ann, type_.unit, type_names[type], type_name_length[type]);
    if (!emit(WXL_EVENT_ANNOTATION_TYPE, ev_)) return false;
    if (e.ann.bits != 0) {
        ev_.code        = WXL_PARAM_BITS;
        ev_.text        = "";
        ev_.text_length = 0;
        if (!emit(WXL_EVENT_ANNOTATION_PARAM, ev_)) return false;
    }
    // The parameter means the epoch for datetime, the fraction digits for float_fix, and the base
    // for every other type. Each is emitted only when it is non-zero.
    if (e.ann.type == WXL_TYPE_DATETIME && e.ann.param != 0) {
        ev_.code        = WXL_PARAM_TEXT;
        ev_.text        = wxlr_datetime_epoch_name(e.ann);
        ev_.text_length = len_of(ev_.text);
        if (!emit(WXL_EVENT_ANNOTATION_PARAM, ev_)) return false;
    } else if (e.ann.param != 0) {
        ev_.code        = e.ann.type == WXL_TYPE_FLOAT_FIX ? WXL_PARAM_FRACTION : WXL_PARAM_BASE;
        ev_.text        = "";
        ev_.text_length = 0;
        if (!emit(WXL_EVENT_ANNOTATION_PARAM, ev_)) return false;
    }
    if (e.unit_text_length != 0) {
        ev_.code        = WXL_PARAM_TEXT;
        ev_.text        = e.unit_text;
        ev_.text_length = e.unit_text_length;
        if (!emit(WXL_EVENT_ANNOTATION_PARAM, ev_)) return false;
    }
    ev_.code        = WXL_VALUE_TYPE_NAME;
    // The end event carries the annotation's own text, while an inferred annotation repeats the
    // type name instead.
    ev_.text        = ann_;
    ev_.text_length = ann_len_;
    return emit(WXL_EVENT_ANNOTATION_END, ev_);
}

decimal_look reader::token_look(const std::uint8_t *text, std::uint32_t len) const noexcept {
    // This reuses the look the scanner stored in num_look_ when the lengths match; otherwise it
    // reads the text again. A matching length is the only test applied.
    return num_len_ == len ? num_look_ : look_decimal(text, len);
}

// The common case first: no type in force, no unit, a string, a boolean or a plain decimal
// number. complete_typed gives the same for it; this is the short way through its steps.
bool reader::complete_scalar(std::uint8_t cls, std::uint32_t code) noexcept {
    const std::uint8_t *text = tok_;
    const std::uint32_t len  = tok_len_;
    // A special number starts with a byte other than a digit, '-' or '.', which is the case for
    // the number words.
    const bool special =
        cls == cls_number && len != 0 && !is_digit(text[0]) && text[0] != '-' && text[0] != '.';
    // The short path applies only with no type, no unit and no special word. Every other case
    // falls through to complete_typed.
    if (type_.ann.type == WXL_TYPE_NONE && unit_len_ == 0 && !special) {
        wxl_type_annotation inferred{};
        bool fits = true;
        if (cls == cls_string) {
            inferred.type = WXL_TYPE_UTF8;
        } else if (cls == cls_bool) {
            inferred.type = WXL_TYPE_BOOL;
        } else {
            const bool negative     = len != 0 && text[0] == '-';
            const decimal_look look = token_look(text, len);
            const std::uint64_t acc = look.acc;
            const bool overflow     = look.overflow;
            const bool has_point    = look.fraction || look.exponent;
            const std::uint32_t i   = look.end;
            // Date-time literals and second counts under an announced datetime go the long way.
            const bool long_way =
                i != len || (!has_point && has_announced_ && announced_.type == WXL_TYPE_DATETIME);
            // The long way leaves inferred.type as NONE so that control reaches complete_typed.
            // That happens when the text was not fully read, as with the '-' of a date-time
            // literal, or when an integer must become datetime seconds.
            if (!long_way) {
                inferred.bits = 64;
                if (has_point) {
                    inferred.type = WXL_TYPE_FLOAT;
                } else if (negative) {
                    inferred.type = WXL_TYPE_SINT;
                    // A negative value fits down to a magnitude of 2^63: "-9223372036854775808"
                    // fits, but "-9223372036854775809" does not.
                    fits          = !overflow && acc <= (std::uint64_t{1} << 63);
                } else {
                    inferred.type = WXL_TYPE_UINT;
                    // Any value that did not overflow fits a 64-bit uint, up to
                    // 18446744073709551615.
                    fits          = !overflow;
                }
            }
        }
        if (inferred.type != WXL_TYPE_NONE) {
            // A value that does not fit fails before any event is emitted.
            if (!fits) return fail_value(WXL_STATUS_VALUE_OUT_OF_RANGE);
            // For example, two uints in a row announce only once: the second finds announced_
            // compatible and emits just its value.
            const bool announce = !(has_announced_ && compatible(announced_, inferred));
            if (announce) {
                // emit_inferred without a unit, for the types this path infers
                const inferred_set &set = inferred_sets[inferred.type];
                // Only sint, uint and float reach this point as numbers. All three get the bits,
                // base and unit-text parameters, the same events emit_inferred would give them.
                const bool numeric =
                    inferred.type != WXL_TYPE_UTF8 && inferred.type != WXL_TYPE_BOOL;
                if (!emit_plain(WXL_EVENT_ANNOTATION_BEGIN) ||
                    !emit(WXL_EVENT_ANNOTATION_TYPE, set.type))
                    return false;
                if (numeric && (!emit(WXL_EVENT_ANNOTATION_PARAM, set.bits) ||
                                !emit(WXL_EVENT_ANNOTATION_PARAM, set.base) ||
                                !emit(WXL_EVENT_ANNOTATION_PARAM, set.unit)))
                    return false;
                if (!emit(WXL_EVENT_ANNOTATION_END, set.end)) return false;
                // Field by field: the record was built in pieces in registers.
                announced_.type  = inferred.type;
                // announced_ changes only after every event was emitted; an emit that fails
                // returns first and leaves it as it was.
                announced_.bits  = inferred.bits;
                announced_.param = inferred.param;
                has_announced_   = true;
            }
            // The type in force is copied from announced_, so a compatible earlier annotation's
            // bits and parameter apply to this value.
            type_.ann.type  = announced_.type;
            type_.ann.bits  = announced_.bits;
            type_.ann.param = announced_.param;
            set_event(code, announced_, empty_unit, reinterpret_cast<const char *>(text), len);
            return emit(WXL_EVENT_VALUE, ev_);
        }
    }
    return complete_typed(cls, code);
}

bool reader::complete_typed(std::uint8_t cls, std::uint32_t code) noexcept {
    const std::uint8_t *text = tok_;
    std::uint32_t len        = tok_len_;
    const bool special =
        cls == cls_number && len != 0 && !is_digit(text[0]) && text[0] != '-' && text[0] != '.';

    // 1. The unit after the value.
    const bool has_unit  = unit_len_ != 0;
    // The entry may be the scratch entry, so ue is used only within this call and before any other
    // unit lookup.
    const unit_entry *ue = has_unit ? &lookup_unit() : nullptr;

    // 2. One look at a number's text, read as decimal: sign, digits (accumulated), point,
    // digits, exponent. A "-" after a digit makes a date-time literal.
    bool is_datetime = false, has_point = special, digits_only = !special;
    // A special word is treated as having a point, so inference below makes it a float unless a
    // type or a currency unit decides otherwise.
    bool dec_overflow = false, dec_fraction = false, dec_exponent = false;
    std::uint64_t dec_acc = 0;
    if (cls == cls_number && !special) {
        const decimal_look look = token_look(text, len);
        const std::uint32_t i   = look.end;
        dec_acc                 = look.acc;
        dec_overflow            = look.overflow;
        dec_fraction            = look.fraction;
        dec_exponent            = look.exponent;
        has_point               = dec_fraction || dec_exponent;
        digits_only             = !has_point;
        if (i != len) {
            // Anything else is the "-" of a date-time literal (the scanner allows no other).
            digits_only = false;
            // The scanner lets a number token go unread only through the '-' of a date-time
            // literal, and a '-' after a digit marks one. Otherwise is_datetime stays false and
            // digits_only stays false.
            for (std::uint32_t j = 1; j < len; ++j)
                if (text[j] == '-' && is_digit(text[j - 1])) is_datetime = true;
        }
    }
    if (is_datetime) {
        // Date-time literals need a version above 1.0 and must not carry a unit.
        if (!version_above_1_0()) return fail_value(WXL_STATUS_ILLEGAL_VALUE_TYPE);
        if (has_unit) return fail_value(WXL_STATUS_UNIT_ILLEGAL);
    }

    // 3. Inference, when no type is in force.
    wxl_type_annotation ann = type_.ann;
    // ann starts as the type in force. Only when there is none does inference choose a type, and
    // only then can an annotation be announced.
    bool announce           = false;
    if (ann.type == WXL_TYPE_NONE) {
        wxl_type_annotation inferred{};
        if (cls == cls_string) {
            inferred.type = WXL_TYPE_UTF8;
        } else if (cls == cls_bool) {
            inferred.type = WXL_TYPE_BOOL;
        } else {
            inferred.bits = 64;
            // Inference order: a date-time literal, then a single-factor currency unit (which
            // makes float_dec), then a point or exponent (float), then an integer after an
            // announced datetime (seconds), then sint or uint by the sign.
            if (is_datetime)
                inferred.type = WXL_TYPE_DATETIME;
            else if (has_unit && ue->ok && ue->unit.count == 1 &&
                     wxl_unit_is_currency(ue->unit.factors[0].unit_id))
                inferred.type = WXL_TYPE_FLOAT_DEC;
            else if (has_point)
                inferred.type = WXL_TYPE_FLOAT;
            else if (digits_only && has_announced_ && announced_.type == WXL_TYPE_DATETIME)
                inferred.type = WXL_TYPE_DATETIME; // a count of seconds
            else
                inferred.type = text[0] == '-' ? WXL_TYPE_SINT : WXL_TYPE_UINT;
        }
        // A compatible announced type is reused with its own parameter; an integer read as seconds
        // keeps the epoch of the earlier datetime annotation, for example.
        if (has_announced_ && compatible(announced_, inferred)) {
            ann = announced_;
        } else {
            ann      = inferred;
            announce = true;
        }
    }
    // A boolean fits only the bool type, whether that type was announced or inferred.
    if (cls == cls_bool && ann.type != WXL_TYPE_BOOL)
        return fail_value(WXL_STATUS_TYPE_VALUE_MISMATCH);

    // 4. A date-time literal becomes seconds on the annotation's epoch.
    char seconds_text[24];
    // fraction points into tok_ and stays valid until the value event is emitted. seconds_text
    // lives on this frame, and text points into it from here on.
    const std::uint8_t *fraction = nullptr;
    std::uint32_t fraction_len   = 0;
    if (is_datetime) {
        // A date-time literal under any other type is a mismatch, even before its text is parsed.
        if (ann.type != WXL_TYPE_DATETIME) return fail_value(WXL_STATUS_TYPE_VALUE_MISMATCH);
        wxl_datetime dt;
        if (!parse_datetime_literal(text, len, dt, fraction, fraction_len))
            return fail_value(WXL_STATUS_INVALID_DATETIME_LITERAL);
        std::int64_t seconds;
        // The epoch parameter picks the conversion: TAI converts from UTC and the satellite scales
        // are refused. Any other epoch counts seconds from the modified Julian day given by
        // wxlr_datetime_epoch_mjd.
        switch (ann.param) {
        case WXL_EPOCH_TAI:
            seconds = wxl_dt_utc_to_tai_seconds(&dt);
            break;
        case WXL_EPOCH_GPS:
        case WXL_EPOCH_GALILEO:
        case WXL_EPOCH_GLONASS:
        case WXL_EPOCH_BEIDOU:
            // Satellite time scales have no leap seconds; a calendar literal is ambiguous.
            return fail_value(WXL_STATUS_DATETIME_LITERAL_UNSUPPORTED_EPOCH);
        default:
            seconds = wxl_dt_datetime_to_epoch_seconds(&dt, wxlr_datetime_epoch_mjd(ann));
            break;
        }
        // INT64_MIN returned by a conversion is taken as a result out of range.
        if (seconds == INT64_MIN) return fail_value(WXL_STATUS_VALUE_OUT_OF_RANGE);
        // The literal is replaced by its count of seconds in decimal. The range check and the
        // value event then see the seconds, while the fraction travels separately.
        len  = format_seconds(seconds, seconds_text);
        text = reinterpret_cast<const std::uint8_t *>(seconds_text);
    }

    // 6. The number scan: digits checked against the base, the value accumulated.
    const bool decimal_type = ann.type == WXL_TYPE_FLOAT_FIX || ann.type == WXL_TYPE_FLOAT_DEC ||
                              ann.type == WXL_TYPE_DATETIME;
    // Decimal types always read base 10. Other types read the base in their parameter, where 0
    // means 10.
    const std::uint32_t base = decimal_type ? 10 : (ann.param != 0 ? ann.param : 10);
    const bool is_int_type   = ann.type == WXL_TYPE_SINT || ann.type == WXL_TYPE_UINT;
    bool negative = false, overflow = false, has_fraction = false, has_exponent = false;
    std::uint64_t acc = 0;
    // Strings are scanned as digits only under sint and uint. Numbers are scanned whatever the
    // type, except the special words.
    if ((cls == cls_number && !special) || (cls == cls_string && is_int_type)) {
        std::uint32_t i = 0;
        // In bases 64 and 85 a leading '-' is not taken as a sign and goes to the digit check.
        // Under uint any sign fails at once, even "-0".
        if (len != 0 && text[0] == '-' && base != 64 && base != 85) {
            negative = true;
            i        = 1;
            if (ann.type == WXL_TYPE_UINT) return fail_value(WXL_STATUS_VALUE_OUT_OF_RANGE);
        }
        if (cls == cls_number && base == 10 && !is_datetime) {
            // The look above read it already.
            acc          = dec_acc;
            // With base 10, the look taken earlier already holds the accumulator and flags, so the
            // text is not read a second time.
            overflow     = dec_overflow;
            has_fraction = dec_fraction;
            has_exponent = dec_exponent;
        } else if (cls == cls_number && base == 10) {
            // A date-time literal's seconds.
            for (; i < len; ++i) {
                // The seconds text holds only digits after its sign, so any other byte fails here.
                const std::uint32_t d = text[i] - std::uint32_t{'0'};
                if (d > 9) return fail_value(WXL_STATUS_DIGIT_NOT_IN_BASE);
                if (acc > 1844674407370955161u || (acc == 1844674407370955161u && d > 5))
                    overflow = true;
                else if (!overflow)
                    acc = acc * 10 + d;
            }
        } else {
            // A point marks a fraction. The digits after it are still checked against the base but
            // no longer accumulated; stop makes the loop skip the accumulation.
            bool stop = false;
            for (; i < len; ++i) {
                const std::uint8_t c = text[i];
                if (cls == cls_number) {
                    if (c == '.') {
                        has_fraction = true;
                        stop         = true;
                        continue;
                    }
                    // 'e' and 'E' end the digits as an exponent only below base 15; from base 15
                    // up they go to the digit check instead.
                    if ((c == 'e' || c == 'E') && base < 15) {
                        has_exponent = true;
                        break;
                    }
                }
                const std::uint32_t d = scalar::char_to_digit(c, base);
                // A digit must be below the base; '9' in base 8 fails, for example.
                if (d >= base) return fail_value(WXL_STATUS_DIGIT_NOT_IN_BASE);
                if (stop || overflow) continue;
                // This checks that acc * base + d would not pass UINT64_MAX. In base 16, acc
                // 0x0FFFFFFFFFFFFFFF with d 15 gives exactly (UINT64_MAX - 15) / 16, which is not
                // less, so acc becomes UINT64_MAX.
                if ((UINT64_MAX - d) / base < acc)
                    overflow = true;
                else
                    acc = acc * base + d;
            }
        }
    }

    // 7. The value against the type in force.
    const char *ctext = reinterpret_cast<const char *>(text);
    // Each type admits only its class: utf8 takes strings, bool takes booleans, and datetime takes
    // numbers. With no type in force, any class passes.
    switch (ann.type) {
    case WXL_TYPE_UTF8:
        if (cls != cls_string) return fail_value(WXL_STATUS_TYPE_VALUE_MISMATCH);
        break;
    case WXL_TYPE_BOOL:
        if (cls != cls_bool) return fail_value(WXL_STATUS_TYPE_VALUE_MISMATCH);
        break;
    case WXL_TYPE_DATETIME:
        if (cls != cls_number) return fail_value(WXL_STATUS_TYPE_VALUE_MISMATCH);
        break;
    case WXL_TYPE_NONE:
        break;
    default:
        if (cls == cls_bool) return fail_value(WXL_STATUS_TYPE_VALUE_MISMATCH);
        // A string under a numeric type must consist of valid digits in the type's base.
        if (cls == cls_string && !wxl_validate_number_in_base(ctext, base))
            return fail_value(WXL_STATUS_DIGIT_NOT_IN_BASE);
        break;
    }
    // Integer and datetime values may have neither a fraction nor an exponent.
    if ((has_fraction || has_exponent) && (is_int_type || ann.type == WXL_TYPE_DATETIME))
        return fail_value(WXL_STATUS_TYPE_VALUE_MISMATCH);
    // A float_fix value is checked, read as decimal, against its width and fraction parameter.
    if (ann.type == WXL_TYPE_FLOAT_FIX && !special &&
        !wxl_float_str_fits_fix(ctext, 10, static_cast<std::int32_t>(width_of(ann)), ann.param))
        return fail_value(WXL_STATUS_VALUE_OUT_OF_RANGE);

    // 8. Integer ranges.
    if ((is_int_type || ann.type == WXL_TYPE_DATETIME) && !special) {
        // The type's width, with 0 meaning 64.
        const std::uint32_t w = width_of(ann);
        bool fits;
        // Widths up to 64 use the accumulator. uint needs no bits above w; the shift is skipped at
        // 64. For a signed width of 8, 128 fits negative and 127 positive. Wider types validate
        // the text instead.
        if (w <= 64) {
            if (overflow)
                fits = false;
            else if (ann.type == WXL_TYPE_UINT)
                fits = w == 64 || (acc >> w) == 0;
            else
                fits = negative ? acc <= (std::uint64_t{1} << (w - 1))
                                : acc <= (std::uint64_t{1} << (w - 1)) - 1;
        } else {
            fits = ann.type == WXL_TYPE_UINT ? wxl_validate_uint_range(ctext, w, base)
                                             : wxl_validate_sint_range(ctext, w, base);
        }
        if (!fits) return fail_value(WXL_STATUS_VALUE_OUT_OF_RANGE);
    }

    // 9. The unit.
    if (has_unit) {
        // Units are refused on datetime values and whenever the unit text did not parse.
        if (ann.type == WXL_TYPE_DATETIME || !ue->ok) return fail_value(WXL_STATUS_UNIT_ILLEGAL);
        // When the annotation carried a unit, the value's unit must equal it.
        if (type_.has_annotation_unit && !wxl_unit_equal(type_.unit, ue->unit))
            return fail_value(WXL_STATUS_UNIT_MISMATCH);
    }

    // 10. Events: the inferred annotation, then the value.
    type_.ann = ann;
    // Without a unit after the value, type_.unit keeps the annotation's unit, if there was one.
    if (has_unit) assign_unit(type_.unit, ue->unit);
    // The inferred annotation is emitted before the value. announced_ changes only once those
    // events succeed.
    if (announce) {
        if (!emit_inferred(ann, type_.unit)) return false;
        announced_     = ann;
        has_announced_ = true;
    }
    set_event(code, ann, type_.unit, ctext, len);
    // A date-time literal's fraction digits travel in the extra field, beside the whole seconds.
    if (fraction) {
        ev_.extra        = reinterpret_cast<const char *>(fraction);
        ev_.extra_length = fraction_len;
    }
    return emit(WXL_EVENT_VALUE, ev_);
}

} // namespace wxl::reader
