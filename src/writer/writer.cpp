// Event writing: every event is checked the way the reader would check its text, then
// handed to the renderer. The first failure is kept with its output position.
#include "writer/writer.hpp"

#include <cstring>
#include <new>

#include "core/alloc.hpp"
#include "core/io.hpp"
#include "wexlan_bigfloat.h"
#include "wexlan_scalar.h"
#include "writer/layout.hpp"
#include "writer/quick_checks.hpp"

namespace wxl::writer {

namespace {

// Caps the annotation's rendered length whenever a parameter is added, and caps the length of a
// unit or epoch text. The epoch name buffer in check_param is sized from it plus one byte for the
// terminator.
constexpr std::uint32_t max_annotation_text = 255; // the reader's limit, keyword included

// A NUL-terminated copy of an event text for the validators: on the stack below 256
// bytes, on the heap from there on.
class terminated_text {
  public:
    // Copying is deleted because text_ may point into the object's own local_ buffer, which a copy
    // would still reference.
    terminated_text() noexcept                          = default;
    terminated_text(const terminated_text &)            = delete;
    terminated_text &operator=(const terminated_text &) = delete;

    // Lengths of WXLR_WRITE_HEAP_TEXT or more get a heap buffer of len + 1 bytes. If that
    // allocation fails, it returns false before touching text_, and callers map this to a too-long
    // status. A zero length skips memcpy but still writes the terminator.
    bool assign(const char *s, std::uint32_t len) noexcept {
        char *dst = local_;
        if (len >= WXLR_WRITE_HEAP_TEXT) {
            heap_.reset(core::mem_alloc_array<char>(std::size_t{len} + 1));
            if (!heap_) return false;
            dst = heap_.get();
        }
        if (len != 0) std::memcpy(dst, s, len);
        dst[len] = '\0';
        text_    = dst;
        len_     = len;
        return true;
    }
    const char *c_str() const noexcept { return text_; }
    // A NUL inside the text would hide the rest of it from the validators.
    bool has_nul() const noexcept { return std::strlen(text_) != len_; }

  private:
    char local_[WXLR_WRITE_HEAP_TEXT];
    core::owned<char> heap_;
    // text_ points at local_ or at heap_, whichever the last assign filled. len_ is the byte count
    // without the terminator, which has_nul compares against strlen.
    const char *text_  = local_;
    std::uint32_t len_ = 0;
};

// inf, ninf and nan; the first letter rules most texts out without a call.
bool is_special(const char *s) noexcept {
    // s must be NUL-terminated; an empty text fails the first test because s[0] is the terminator.
    return (s[0] == 'i' || s[0] == 'n') && wxl_is_special_number_string(s);
}

// Bases 2 through 62 pass, plus 64 and 85; 0, 1 and 63 do not.
bool is_base(std::uint32_t b) noexcept {
    return (b >= 2 && b <= 62) || b == 64 || b == 85;
}

// Width 0 passes along with the five fixed widths; check_range later reads a zero width as 64
// bits.
bool is_small_float_width(std::uint32_t w) noexcept {
    return w == 0 || w == 16 || w == 32 || w == 64 || w == 128 || w == 256;
}

// The annotation rules the reader applies, in line for the event checks.
[[gnu::always_inline]] inline bool type_allowed(std::uint32_t k, std::uint32_t w,
                                                std::uint32_t p) noexcept {
    switch (k) {
    case WXL_TYPE_SINT:
    case WXL_TYPE_UINT:
        if (w > WXL_ANNOTATION_BITS_MAX) return false;
        // Signed integers refuse bases 64 and 85, which unsigned ones accept; a base of 0 means
        // the default and always passes.
        if (k == WXL_TYPE_SINT && (p == 64 || p == 85)) return false;
        return p == 0 || is_base(p);
    case WXL_TYPE_FLOAT:
        if (p != 0 && p != 10 && p != 16) return false;
        // Binary floats allow width 0, 16, or any multiple of 32 up to the limit, so 96 passes and
        // 48 does not. The base may only be 0, 10 or 16.
        return w == 0 || w == 16 || (w % 32 == 0 && w <= WXL_ANNOTATION_BITS_MAX);
    case WXL_TYPE_FLOAT_FIX:
        // The fraction bit count must stay below the width, read as 64 when it is 0. Width 32
        // takes fractions 0 to 31, and width 0 takes fractions up to 63.
        return is_small_float_width(w) && p < (w == 0 ? 64 : w);
    case WXL_TYPE_FLOAT_DEC:
        return is_small_float_width(w) && p == 0;
    case WXL_TYPE_DATETIME:
        // A date-time param is an epoch index and must be below WXL_DATETIME_EPOCHS.
        return w <= WXL_ANNOTATION_BITS_MAX && p < WXL_DATETIME_EPOCHS;
    case WXL_TYPE_UTF8:
    case WXL_TYPE_BOOL:
        return w == 0 && p == 0;
    case WXL_TYPE_NONE:
        // An untyped annotation accepts any width and param here.
        return true;
    default:
        return false;
    }
}

// The base a number text of this type is written in.
std::uint32_t number_base(std::uint32_t k, std::uint32_t p) noexcept {
    // Only signed, unsigned and binary float types honour a base, with 0 meaning 10. Fixed-point,
    // decimal float and date-time texts are always read as decimal.
    if (k == WXL_TYPE_SINT || k == WXL_TYPE_UINT || k == WXL_TYPE_FLOAT) return p == 0 ? 10 : p;
    return 10;
}

bool is_numeric_type(std::uint32_t k) noexcept {
    // Date-time lies outside this range, which is why check_number and check_param name it on its
    // own.
    return k >= WXL_TYPE_SINT && k <= WXL_TYPE_FLOAT_DEC;
}

// Decimal integers of at most 64 bits are range-checked on the spot with an accumulator,
// as the reader checks them; the text is an optional "-" and digits. Returns false when the
// text is not of that shape (the validators decide then).
bool decimal_fits(const char *s, std::uint32_t width, bool is_signed, bool &fits) noexcept {
    const bool negative = *s == '-';
    if (negative) ++s;
    // A lone "-" or an empty text is not of the accepted shape, so the validators are left to
    // report it.
    if (*s == '\0') return false;
    std::uint64_t value = 0;
    bool overflow       = false;
    for (; *s; ++s) {
        const unsigned digit = static_cast<unsigned char>(*s) - '0';
        if (digit > 9) return false;
        // Overflow is noted but the scan goes on, so a later non-digit still returns false.
        // Example: at 1844674407370955161, a next digit of 6 exceeds (UINT64_MAX - 6) / 10 =
        // 1844674407370955160 and overflows, while a 5 gives exactly UINT64_MAX.
        overflow |= value > (UINT64_MAX - digit) / 10;
        value = value * 10 + digit;
    }
    if (overflow) {
        fits = false;
    } else if (!is_signed) {
        // Width 64 is tested separately because shifting a 64-bit value by 64 is undefined. For
        // width 8, 255 fits, but 256 gives 256 >> 8 = 1 and does not. A negative unsigned fits
        // only as "-0".
        fits = !negative ? (width == 64 || (value >> width) == 0) : value == 0;
    } else {
        // width is 1 to 64 here because check_range maps 0 to 64. For width 8, half is 128, so
        // "-128" fits and "128" does not.
        const std::uint64_t half = std::uint64_t{1} << (width - 1);
        fits                     = negative ? value <= half : value < half;
    }
    return true;
}

// Range of an integer or fixed-point text; a missing width means 64 bits, as the reader
// compares it.
wxl_status check_range(const char *s, std::uint32_t k, std::uint32_t w, std::uint32_t p,
                       std::uint32_t base) noexcept {
    // Date-time texts are range-checked as signed integers. The accumulator path runs only for
    // base-10 integer types of at most 64 bits. When decimal_fits rejects the shape, as with "+5"
    // or "1e3", the library validators decide instead.
    const std::uint32_t width = w == 0 ? 64 : w;
    bool fits                 = true;
    const bool is_integer     = k == WXL_TYPE_UINT || k == WXL_TYPE_SINT || k == WXL_TYPE_DATETIME;
    if (is_integer && base == 10 && width <= 64 && decimal_fits(s, width, k != WXL_TYPE_UINT, fits))
        return fits ? WXL_STATUS_NONE : WXL_STATUS_VALUE_OUT_OF_RANGE;
    // Binary and decimal float types and untyped values match none of these branches and keep fits
    // true, so they pass the range check. Fixed-point texts are always checked in base 10 with the
    // fraction count p.
    if (k == WXL_TYPE_UINT)
        fits = wxl_validate_uint_range(s, width, base);
    else if (k == WXL_TYPE_SINT || k == WXL_TYPE_DATETIME)
        fits = wxl_validate_sint_range(s, width, base);
    else if (k == WXL_TYPE_FLOAT_FIX)
        fits = wxl_float_str_fits_fix(s, 10, static_cast<std::int32_t>(width), p);
    return fits ? WXL_STATUS_NONE : WXL_STATUS_VALUE_OUT_OF_RANGE;
}

} // namespace

wxl_status check_number(const char *s, std::uint32_t len, std::uint32_t k, std::uint32_t w,
                        std::uint32_t p) noexcept {
    // An empty text returns no error at once, before any validator runs.
    if (len == 0) return WXL_STATUS_NONE;
    // inf, ninf and nan stand for any numeric value, and for a date-time too: the reader
    // takes them there, so a copy through the writer keeps them (written as they are).
    if (is_special(s))
        return k == WXL_TYPE_NONE || is_numeric_type(k) || k == WXL_TYPE_DATETIME
                   ? WXL_STATUS_NONE
                   : WXL_STATUS_TYPE_VALUE_MISMATCH;
    // For bases 64 and 85 a leading "-" is not taken as a sign, so an unsigned text may start with
    // it there.
    const std::uint32_t base = number_base(k, p);
    const bool sign_is_digit = base == 64 || base == 85;
    if (k == WXL_TYPE_UINT && s[0] == '-' && !sign_is_digit) return WXL_STATUS_VALUE_OUT_OF_RANGE;
    // Outside base 10 the digit check comes first, so a wrong digit is reported as
    // DIGIT_NOT_IN_BASE before any complaint about the unquoted form. In base 10, a text that does
    // not scan as a number is a type mismatch.
    if (base != 10) {
        if (!wxl_validate_number_in_base(s, base)) return WXL_STATUS_DIGIT_NOT_IN_BASE;
        // Unquoted, the text must still scan as a number: letters need quotes.
        if (!wxl_validate_number(s)) return WXL_STATUS_BASE_REQUIRES_STRING_LITERAL;
    } else if (!wxl_validate_number(s)) {
        return WXL_STATUS_TYPE_VALUE_MISMATCH;
    }
    bool has_point = false, has_exponent = false;
    // An 'e' or 'E' counts as an exponent only below base 15, because from base 15 up 'e' is a
    // digit; in hex, "1e" is a plain integer.
    for (std::uint32_t i = 0; i < len; ++i) {
        has_point |= s[i] == '.';
        has_exponent |= base < 15 && (s[i] == 'e' || s[i] == 'E');
    }
    const bool fractional_ok = k == WXL_TYPE_NONE || k == WXL_TYPE_FLOAT ||
                               k == WXL_TYPE_FLOAT_FIX || k == WXL_TYPE_FLOAT_DEC;
    // So "1.5" or "1e3" under an integer or date-time type fails as a type mismatch before any
    // range check.
    if ((has_point || has_exponent) && !fractional_ok) return WXL_STATUS_TYPE_VALUE_MISMATCH;
    return check_range(s, k, w, p, base);
}

namespace {

// A number of a numeric type may travel as a string literal (other bases need it).
wxl_status check_numeric_string(const char *s, std::uint32_t k, std::uint32_t w,
                                std::uint32_t p) noexcept {
    // Mirrors check_number's minus-sign rule. Its digit check uses wxl_validate_digits_for_base
    // for integer types and wxl_validate_number_in_base for the others, and it requires no
    // unquoted-number scan.
    const std::uint32_t base = number_base(k, p);
    if (k == WXL_TYPE_UINT && s[0] == '-' && base != 64 && base != 85)
        return WXL_STATUS_VALUE_OUT_OF_RANGE;
    const bool digits_ok = k == WXL_TYPE_SINT || k == WXL_TYPE_UINT
                               ? wxl_validate_digits_for_base(s, base)
                               : wxl_validate_number_in_base(s, base);
    if (!digits_ok) return WXL_STATUS_DIGIT_NOT_IN_BASE;
    // Special words skip the range check once their characters pass the digit validator.
    if (is_special(s)) return WXL_STATUS_NONE;
    return check_range(s, k, w, p, base);
}

bool is_reserved_word(const char *s) noexcept {
    // Holds the bool words, null and the special number words. The match is exact and
    // case-sensitive, so "True" is not reserved.
    static constexpr const char *words[] = {"on",   "off",  "nan",  "inf",
                                            "null", "true", "ninf", "false"};
    for (const char *word : words)
        if (!std::strcmp(s, word)) return true;
    return false;
}

bool code_suits_type(std::uint32_t c, std::uint32_t k) noexcept {
    // Untyped annotations and any type not listed accept every value code. Types beyond date-time
    // never get here, because check_value_rest refuses them first.
    const bool is_string = c == WXL_VALUE_STRING || c == WXL_VALUE_STRING_ALT;
    const bool is_number = c == WXL_VALUE_NUMBER || c == WXL_VALUE_NUMBER_ALT;
    switch (k) {
    case WXL_TYPE_UTF8:
        return is_string;
    case WXL_TYPE_SINT:
    case WXL_TYPE_UINT:
    case WXL_TYPE_FLOAT:
    case WXL_TYPE_FLOAT_FIX:
    case WXL_TYPE_FLOAT_DEC:
        return is_string || is_number;
    case WXL_TYPE_BOOL:
        return c == WXL_VALUE_BOOL;
    case WXL_TYPE_DATETIME:
        return is_number; // the reader takes numbers and literals only
    default:
        return true;
    }
}

// The unit that will follow the value must print, or the value would lose it.
wxl_status check_unit(const wxlr_writer &w, const wxlr_event &ev) noexcept {
    // Skipped when the renderer reports annotation text, inside array items, or when no unit is
    // present. Otherwise the unit is rendered into a 256-byte scratch buffer, and a length of zero
    // or less means UNIT_ILLEGAL.
    if (w.out.annotation_has_text || in_array_items(w.out) || !unit_present(ev.unit))
        return WXL_STATUS_NONE;
    char buf[256];
    return unit_text(buf, sizeof buf, w.out.unit_flags, ev.unit) > 0 ? WXL_STATUS_NONE
                                                                     : WXL_STATUS_UNIT_ILLEGAL;
}

// Strings of no type or utf8, and plain decimal numbers of the types the quick check
// covers, are decided in place: every check of the full one before would pass them.
// number_undecided for the rest.
[[gnu::always_inline]] inline wxl_status quick_value(wxlr_writer &w,
                                                     const wxlr_event &ev) noexcept {
    const std::uint32_t c = ev.code, k = ev.type, n = ev.text_length;
    const char *text = ev.text ? ev.text : "";
    if ((c == WXL_VALUE_STRING || c == WXL_VALUE_STRING_ALT) &&
        (k == WXL_TYPE_NONE || k == WXL_TYPE_UTF8)) {
        // Untyped and utf8 strings need only the byte check under the renderer's string_is_plain
        // setting, then the unit check.
        if (const wxl_status s = check_string_bytes(text, n, w.out.string_is_plain)) return s;
        return check_unit(w, ev);
    }
    // Numbers shorter than WXLR_WRITE_HEAP_TEXT go to quick_number. Any status it returns other
    // than NONE, number_undecided included, is passed up unchanged so the caller can fall back to
    // the full check.
    if ((c == WXL_VALUE_NUMBER || c == WXL_VALUE_NUMBER_ALT) && n < WXLR_WRITE_HEAP_TEXT) {
        const wxl_status s = quick_number(text, n, k, ev.bits, ev.param);
        if (s == WXL_STATUS_NONE) return check_unit(w, ev);
        return s;
    }
    // Null, octets, plain, reference and bool values, long numbers, and strings of other types all
    // take the full check.
    return number_undecided;
}

// The full check of a value, for those quick_value leaves.
wxl_status check_value_rest(wxlr_writer &w, const wxlr_event &ev) noexcept {
    const std::uint32_t c = ev.code, k = ev.type, bits = ev.bits, p = ev.param;
    const char *text      = ev.text ? ev.text : "";
    const std::uint32_t n = ev.text_length;
    switch (c) {
    case WXL_VALUE_NULL:
        return WXL_STATUS_NONE;
    case WXL_VALUE_OCTETS:
        // An octet chunk must hold 1 to 65536 bytes; an empty chunk is refused.
        return n >= 1 && n <= 65536 ? WXL_STATUS_NONE : WXL_STATUS_INVALID_ARGUMENT;
    case WXL_VALUE_STRING:
    case WXL_VALUE_STRING_ALT:
    case WXL_VALUE_NUMBER:
    case WXL_VALUE_NUMBER_ALT:
    case WXL_VALUE_PLAIN:
    case WXL_VALUE_REFERENCE:
    case WXL_VALUE_BOOL:
        break;
    default:
        return WXL_STATUS_INVALID_ARGUMENT;
    }
    // Type and code are vetted before any text is copied, so a mismatch costs no allocation.
    if (k > WXL_TYPE_DATETIME) return WXL_STATUS_ILLEGAL_VALUE_TYPE;
    if (!code_suits_type(c, k)) return WXL_STATUS_TYPE_VALUE_MISMATCH;
    // Fraction digits make a date-time a calendar literal, which is 1.1 syntax.
    if (k == WXL_TYPE_DATETIME && ev.extra_length != 0 && !w.newer_than_1_0)
        return WXL_STATUS_ILLEGAL_VALUE_TYPE;
    // One copy serves whichever case runs below, and each case turns a failed allocation into its
    // own too-long status.
    terminated_text copy;
    switch (c) {
    case WXL_VALUE_STRING:
    case WXL_VALUE_STRING_ALT: { // of a numeric type: its digits must suit the type
        // The byte check runs on the raw text, and the numeric check on the terminated copy.
        if (const wxl_status s = check_string_bytes(text, n, w.out.string_is_plain)) return s;
        if (!copy.assign(text, n)) return WXL_STATUS_STRING_TOO_LONG;
        if (const wxl_status s = check_numeric_string(copy.c_str(), k, bits, p)) return s;
        return check_unit(w, ev);
    }
    case WXL_VALUE_NUMBER:
    case WXL_VALUE_NUMBER_ALT: {
        if (!copy.assign(text, n)) return WXL_STATUS_NUMBER_TOO_LONG;
        // A number with a NUL inside is refused here rather than letting the validators see a
        // shortened text.
        if (copy.has_nul()) return WXL_STATUS_TYPE_VALUE_MISMATCH;
        if (const wxl_status s = check_number(copy.c_str(), n, k, bits, p)) return s;
        // inf, ninf and nan scan as bare words, which take no unit.
        if (is_special(copy.c_str()) && !w.out.annotation_has_text && !in_array_items(w.out) &&
            unit_present(ev.unit))
            return WXL_STATUS_UNIT_ILLEGAL;
        return check_unit(w, ev);
    }
    case WXL_VALUE_PLAIN:
        // An empty symbol gets its own status before any copy is made.
        if (n == 0) return WXL_STATUS_EMPTY_IDENTIFIER;
        if (!copy.assign(text, n)) return WXL_STATUS_SYMBOL_TOO_LONG;
        if (copy.has_nul() || !wxl_validate_symbol(copy.c_str()) || is_reserved_word(copy.c_str()))
            return WXL_STATUS_TYPE_VALUE_MISMATCH;
        return WXL_STATUS_NONE;
    case WXL_VALUE_REFERENCE:
        // An empty reference is an invalid argument rather than an empty identifier.
        if (n == 0) return WXL_STATUS_INVALID_ARGUMENT;
        if (!copy.assign(text, n)) return WXL_STATUS_REFERENCE_TOO_LONG;
        if (copy.has_nul() || !wxl_validate_reference(copy.c_str()))
            return WXL_STATUS_TYPE_VALUE_MISMATCH;
        // Items ("[2]") in a path are 1.1 syntax.
        if (!w.newer_than_1_0 && std::memchr(text, '[', n)) return WXL_STATUS_TYPE_VALUE_MISMATCH;
        return WXL_STATUS_NONE;
    default: { // bool
        // Compared by length and bytes, so no terminator is needed; "True" or "yes" are type
        // mismatches.
        const bool ok =
            (n == 2 && !std::memcmp(text, "on", 2)) || (n == 3 && !std::memcmp(text, "off", 3)) ||
            (n == 4 && !std::memcmp(text, "true", 4)) || (n == 5 && !std::memcmp(text, "false", 5));
        return ok ? WXL_STATUS_NONE : WXL_STATUS_TYPE_VALUE_MISMATCH;
    }
    }
}

// put_event uses this for octet chunks; for other values it runs quick_value and check_value_rest
// directly.
wxl_status check_value(wxlr_writer &w, const wxlr_event &ev) noexcept {
    const wxl_status s = quick_value(w, ev);
    return s != number_undecided ? s : check_value_rest(w, ev);
}

[[gnu::always_inline]] inline wxl_status check_key(const wxlr_event &ev) noexcept {
    // A null or empty key is reported as EMPTY_IDENTIFIER, and every other failure as
    // INVALID_ARGUMENT, a failed copy allocation included.
    if (!ev.text || ev.text_length == 0) return WXL_STATUS_EMPTY_IDENTIFIER;
    // Short keys are checked in place by quick_identifier. Longer ones are copied so the library
    // validator gets a terminated text, and a NUL inside is refused.
    if (ev.text_length < WXLR_WRITE_HEAP_TEXT)
        return quick_identifier(ev.text, ev.text_length) ? WXL_STATUS_NONE
                                                         : WXL_STATUS_INVALID_ARGUMENT;
    terminated_text copy;
    if (!copy.assign(ev.text, ev.text_length) || copy.has_nul() ||
        !wxl_validate_identifier(copy.c_str()))
        return WXL_STATUS_INVALID_ARGUMENT;
    return WXL_STATUS_NONE;
}

// "no_unit", compared as two overlapping words.
bool is_no_unit(const char *text, std::uint32_t n) noexcept {
    // Two 4-byte loads at offsets 0 and 3 share byte 3 and so cover all seven bytes. memcpy avoids
    // unaligned reads, and the wanted words are loaded the same way, so byte order cancels out.
    if (n != 7) return false;
    std::uint32_t head, tail, want_head, want_tail;
    std::memcpy(&head, text, 4);
    std::memcpy(&tail, text + 3, 4);
    std::memcpy(&want_head, "no_unit", 4);
    std::memcpy(&want_tail, &"no_unit"[3], 4);
    return head == want_head && tail == want_tail;
}

// Bytes that may stand in an annotation's unit text (the reader's unit byte class).
bool is_unit_byte(std::uint8_t b) noexcept {
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) return true;
    // 0x80 to 0xBF are UTF-8 continuation bytes and 0xC2 to 0xF4 the lead bytes that can start a
    // valid sequence, so multi-byte characters may appear. 0xC0, 0xC1 and bytes from 0xF5 up never
    // can.
    if (b >= 0x80 && b <= 0xBF) return true;
    if (b >= 0xC2 && b <= 0xF4) return true;
    // The b != 0 test is needed because strchr finds the terminator when asked for byte 0.
    return std::strchr("$%()*+-./:^_~", b) != nullptr && b != 0;
}

[[gnu::always_inline]] inline wxl_status check_param(const wxlr_writer &w,
                                                     const wxlr_event &ev) noexcept {
    // The type comes from the writer's annotation_type, set by the annotation-type event, not from
    // this event.
    const std::uint32_t k = w.annotation_type;
    switch (ev.code) {
    case WXL_PARAM_BITS: {
        // A width parameter fits only numeric and date-time types. type_allowed is given param 0,
        // so only the width is judged.
        const bool sized =
            (k >= WXL_TYPE_SINT && k <= WXL_TYPE_FLOAT_DEC) || k == WXL_TYPE_DATETIME;
        return sized && type_allowed(k, ev.bits, 0) ? WXL_STATUS_NONE
                                                    : WXL_STATUS_ILLEGAL_VALUE_TYPE;
    }
    case WXL_PARAM_BASE: {
        // A base parameter fits only signed, unsigned and binary float types. It is judged with
        // width 0 so only the base matters, and a float then needs base 0, 10 or 16.
        const bool based = k == WXL_TYPE_SINT || k == WXL_TYPE_UINT || k == WXL_TYPE_FLOAT;
        return based && type_allowed(k, 0, ev.param) ? WXL_STATUS_NONE
                                                     : WXL_STATUS_ILLEGAL_VALUE_TYPE;
    }
    case WXL_PARAM_FRACTION:
        // The fraction is judged against this event's own bits field, so the width must travel
        // with it: bits 32 with fraction 31 passes, and fraction 32 does not.
        return k == WXL_TYPE_FLOAT_FIX && type_allowed(k, ev.bits, ev.param)
                   ? WXL_STATUS_NONE
                   : WXL_STATUS_ILLEGAL_VALUE_TYPE;
    case WXL_PARAM_TEXT: {
        const char *text      = ev.text ? ev.text : "";
        const std::uint32_t n = ev.text_length;
        // Unit text must be 1 to 255 bytes long; this limit also keeps the epoch name buffer below
        // in bounds.
        if (n == 0 || n > max_annotation_text) return WXL_STATUS_UNIT_ILLEGAL;
        // The inferred annotations of untyped values all carry "no_unit".
        if (k != WXL_TYPE_DATETIME && is_no_unit(text, n)) return WXL_STATUS_NONE;
        for (std::uint32_t i = 0; i < n; ++i)
            if (!is_unit_byte(static_cast<std::uint8_t>(text[i]))) return WXL_STATUS_UNIT_ILLEGAL;
        // Every byte is checked against the unit class first, then the whole text by the library
        // string validator.
        if (!wxl_validate_string(text, n)) return WXL_STATUS_UNIT_ILLEGAL;
        if (k == WXL_TYPE_DATETIME) {
            // n is at most 255 here, so the name and its terminator fit.
            char name[max_annotation_text + 1];
            std::memcpy(name, text, n);
            name[n] = '\0';
            return wxlr_datetime_epoch_index(name) >= 0 ? WXL_STATUS_NONE
                                                        : WXL_STATUS_ILLEGAL_VALUE_TYPE;
        }
        if (k == WXL_TYPE_UTF8) return WXL_STATUS_NONE; // a text's unit is only a label
        if (n == 7 && !std::memcmp(text, "no_unit", 7)) return WXL_STATUS_NONE;
        bool ok = false;
        // Only the ok flag is used; the parsed unit itself is discarded.
        wxl_parse_unit_n(text, n, &ok);
        return ok ? WXL_STATUS_NONE : WXL_STATUS_UNIT_ILLEGAL;
    }
    default:
        return WXL_STATUS_INVALID_ARGUMENT;
    }
}

// Values from 100 up start at 3 digits and add one per further decimal place. For 12345, dividing
// by 1000 gives 12, which takes two more divisions, so the result is 5.
std::uint64_t decimal_digits(std::uint32_t v) noexcept {
    if (v < 100) return v < 10 ? 1 : 2;
    std::uint64_t n = 3;
    for (v /= 1000; v != 0; v /= 10) ++n;
    return n;
}

// Bytes that a checked parameter adds to the annotation text, its ":" or "," included.
inline std::uint64_t param_length(const wxlr_event &ev) noexcept {
    switch (ev.code) {
    case WXL_PARAM_BITS:
        return 1 + decimal_digits(ev.bits == 0 ? 64 : ev.bits);
    case WXL_PARAM_BASE:
        return 2 + decimal_digits(ev.param == 0 ? 10 : ev.param);
    case WXL_PARAM_FRACTION:
        return 2 + decimal_digits(ev.param);
    default:
        return 1 + std::uint64_t{ev.text_length};
    }
}

// Where an item may stand: among an array's items, or as the value of a member.
bool value_place(const wxlr_writer &w) noexcept {
    return in_array_items(w.out) || w.member == member_state::need_value;
}

// Where a value, struct, array or octet stream may start.
bool may_start(const wxlr_writer &w) noexcept {
    // No octet stream or open row may be pending, and any annotation must be absent or finished
    // and waiting for its value.
    return !w.in_octets && !w.row_open && value_place(w) &&
           (w.annotation == annotation_state::none || w.annotation == annotation_state::need_value);
}

// Refuses an event with a status kept at the output position.
bool refuse(wxlr_writer &w, wxlr_event_kind kind, wxl_status status) noexcept {
    // Annotation end and document end leave content_started alone, matching the rule applied after
    // a successful event. Any other refused event still counts as content, so write_version fails
    // afterwards.
    if (kind != WXL_EVENT_ANNOTATION_END && kind != WXL_EVENT_DOCUMENT_END)
        w.content_started = true;
    return record(w, status);
}

// One event through out, in one pass: each kind is checked (the value and annotation rules
// first, then its place in the grammar), rendered, and taken into the grammar's state. The
// bytes of a direct output are handed over before any status is recorded after rendering
// or the caller's function is told.
template <class Out>
[[gnu::always_inline]] inline bool put_event(wxlr_writer &w, Out &out, wxlr_event_kind kind,
                                             const wxlr_event *event) noexcept {
    const wxlr_event &ev     = *event;
    renderer &r              = w.out;
    // Captured before the switch, so every case sees the annotation state as it was when the event
    // arrived.
    const bool annot_free    = w.annotation == annotation_state::none;
    constexpr wxl_status bad = WXL_STATUS_INVALID_ARGUMENT;
    bool rendered            = true;
    switch (kind) {
    case WXL_EVENT_DOCUMENT_BEGIN:
        // A document start is refused once any content event has been seen, refused ones included.
        if (w.content_started) return refuse(w, kind, bad);
        break;
    case WXL_EVENT_KEY:
        if (const wxl_status s = check_key(ev)) return refuse(w, kind, s);
        // A key needs a struct member slot with no value pending and nothing open: no octets,
        // annotation, matrix row or array items.
        if (w.in_octets || !annot_free || w.row_open || in_array_items(r) ||
            w.member == member_state::need_value)
            return refuse(w, kind, bad);
        rendered = layout::render_key(r, out, ev);
        // The member now waits for its value, and a second key before it is refused above.
        w.member = member_state::need_value;
        break;
    case WXL_EVENT_OCTETS_BEGIN:
        if (!may_start(w)) return refuse(w, kind, bad);
        rendered     = layout::render_octets_begin(r, out);
        w.in_octets  = true;
        // A finished annotation is consumed by the octet stream it precedes.
        w.annotation = annotation_state::none;
        break;
    case WXL_EVENT_OCTETS_END:
        if (!w.in_octets) return refuse(w, kind, bad);
        rendered    = layout::render_octets_end(r, out);
        w.in_octets = false;
        // Inside array items the member state is left as it is; only at member level does the
        // stream complete the member.
        if (!in_array_items(r)) w.member = member_state::complete;
        break;
    case WXL_EVENT_STRUCT_BEGIN:
        // The depth limit is tested before the place, so at the limit the nesting status wins even
        // when the place is also wrong.
        if (r.struct_depth >= w.max_struct_depth)
            return refuse(w, kind, WXL_STATUS_STRUCT_NESTING_TOO_HIGH);
        if (!may_start(w)) return refuse(w, kind, bad);
        rendered     = layout::render_struct_begin(r, out);
        w.member     = member_state::need_key;
        w.annotation = annotation_state::none;
        break;
    case WXL_EVENT_STRUCT_END:
        if (r.struct_depth == 0) return refuse(w, kind, WXL_STATUS_ILLEGAL_STRUCT_CLOSE);
        // An array opened inside this struct must be closed first.
        if (r.array_depth != 0 && r.struct_level[r.array_depth - 1] >= r.struct_depth)
            return refuse(w, kind, WXL_STATUS_ILLEGAL_STRUCT_CLOSE);
        // Closing while a key still waits for its value, or while an annotation, octet stream or
        // row is open, is an invalid argument.
        if (w.in_octets || !annot_free || w.row_open || w.member == member_state::need_value)
            return refuse(w, kind, bad);
        rendered = layout::render_struct_end(r, out);
        if (!in_array_items(r)) w.member = member_state::complete;
        break;
    case WXL_EVENT_ARRAY_BEGIN:
        if (r.array_depth >= w.max_array_depth)
            return refuse(w, kind, WXL_STATUS_ARRAY_NESTING_TOO_HIGH);
        // Otherwise an array obeys the same rules as may_start, except the open-row test, which
        // the first branch handles.
        if (w.row_open ? !annot_free // the next row of a matrix
                       : w.in_octets || !value_place(w) ||
                             !(annot_free || w.annotation == annotation_state::need_value))
            return refuse(w, kind, bad);
        rendered     = layout::render_array_begin(r, out);
        // Opening an array consumes the open row and any finished annotation.
        w.row_open   = false;
        w.annotation = annotation_state::none;
        break;
    case WXL_EVENT_ARRAY_END:
        if (!in_array_items(r) || !annot_free || w.in_octets || w.row_open)
            return refuse(w, kind, bad);
        rendered = layout::render_array_end(r, out);
        // The test runs after render_array_end, so the member completes only once the renderer no
        // longer reports array items.
        if (!in_array_items(r)) w.member = member_state::complete;
        break;
    case WXL_EVENT_ARRAY_ROW:
        // A row may only follow directly after an array end, because after_array is cleared by
        // every other successful event.
        if (!w.after_array || !annot_free || w.in_octets) return refuse(w, kind, bad);
        rendered   = layout::render_array_row(r, out);
        w.row_open = true;
        break;
    case WXL_EVENT_VALUE:
        if (ev.code == WXL_VALUE_OCTETS) {
            // A null chunk text is recorded without counting as content, unlike the refusals
            // below.
            if (!ev.text) return record(w, bad);
            if (!w.in_octets) return refuse(w, kind, bad);
            if (const wxl_status s = check_value(w, ev)) return refuse(w, kind, s);
            rendered = layout::render_item(r, out, ev);
            break;
        }
        // A quick NONE skips the full check; number_undecided sends the value through
        // check_value_rest.
        if (wxl_status s = quick_value(w, ev); s != WXL_STATUS_NONE) {
            if (s == number_undecided) s = check_value_rest(w, ev);
            if (s != WXL_STATUS_NONE) return refuse(w, kind, s);
        }
        // The place is tested after the value, so a bad value is reported even where no value
        // could stand.
        if (!may_start(w)) return refuse(w, kind, bad);
        rendered     = layout::render_item(r, out, ev);
        w.annotation = annotation_state::none;
        if (!in_array_items(r)) w.member = member_state::complete;
        break;
    case WXL_EVENT_ANNOTATION_BEGIN:
        // A begin event may already carry a type, which is vetted here; WXL_TYPE_NONE passes
        // without vetting.
        if (ev.type != WXL_TYPE_NONE && !type_allowed(ev.type, ev.bits, ev.param))
            return refuse(w, kind, WXL_STATUS_ILLEGAL_VALUE_TYPE);
        if (ev.type == WXL_TYPE_DATETIME && !w.newer_than_1_0)
            return refuse(w, kind, WXL_STATUS_ILLEGAL_VALUE_TYPE);
        if (!annot_free || w.in_octets || w.row_open || !value_place(w))
            return refuse(w, kind, bad);
        rendered           = layout::render_annotation_begin(r, out);
        w.annotation       = annotation_state::need_type;
        // Later parameter events measure the annotation text from this output position.
        w.annotation_start = layout::produced(r, out);
        break;
    case WXL_EVENT_ANNOTATION_TYPE:
        if (w.annotation != annotation_state::need_type) return refuse(w, kind, bad);
        // Date-time annotations are 1.1 syntax.
        if (ev.type == WXL_TYPE_NONE || !type_allowed(ev.type, ev.bits, ev.param) ||
            (ev.type == WXL_TYPE_DATETIME && !w.newer_than_1_0))
            return refuse(w, kind, WXL_STATUS_ILLEGAL_VALUE_TYPE);
        rendered          = layout::render_annotation_type(out, ev);
        w.annotation      = annotation_state::params;
        // check_param reads this type for the parameter events that follow.
        w.annotation_type = ev.type;
        break;
    case WXL_EVENT_ANNOTATION_PARAM: {
        if (w.annotation != annotation_state::params) return refuse(w, kind, bad);
        if (const wxl_status s = check_param(w, ev)) return refuse(w, kind, s);
        // Example: with 250 bytes produced since annotation_start, a 5-byte text parameter adds 6
        // and gives 256, which is over the 255-byte cap.
        const std::uint64_t length = r.produced - w.annotation_start + param_length(ev);
        if (length > max_annotation_text) return refuse(w, kind, WXL_STATUS_TYPE_TOO_LONG);
        rendered = layout::render_param(r, out, ev);
        break;
    }
    case WXL_EVENT_ANNOTATION_END:
        if (w.annotation != annotation_state::params) return refuse(w, kind, bad);
        rendered     = layout::render_annotation_end(r, out);
        w.annotation = annotation_state::need_value;
        break;
    default: // document end, unknown kinds: nothing to check or write
        break;
    }
    layout::commit(r, out);
    if (kind != WXL_EVENT_ANNOTATION_END && kind != WXL_EVENT_DOCUMENT_END)
        w.content_started = true;
    // A sink failure is recorded with the sink's own status, and after_array and the callback are
    // then skipped.
    if (!rendered) return record(w, sink_status(w));
    w.after_array = kind == WXL_EVENT_ARRAY_END;
    // The callback runs after the event is rendered and committed, so returning false records a
    // failure but cannot take the output back.
    if (w.on_event && !w.on_event(w.user_data, kind, event))
        return record(w, WXL_STATUS_SCANNER_CALLBACK_FAILED);
    return true;
}

// The events that go to the sink's path piece by piece, out of the direct path's way.
[[gnu::noinline]] bool put_event_piecewise(wxlr_writer &w, wxlr_event_kind kind,
                                           const wxlr_event *ev) noexcept {
    // write_event uses this checked_out output, which wraps the renderer, when it finds no direct
    // room for the event.
    layout::checked_out out{w.out};
    return put_event(w, out, kind, ev);
}

} // namespace

// Exposes the annotation rules to other files without the forced inlining.
bool annotation_allowed(std::uint32_t k, std::uint32_t w, std::uint32_t p) noexcept {
    return type_allowed(k, w, p);
}

bool record(wxlr_writer &w, wxl_status status) noexcept {
    // Only the first failure is kept, with the output position at that moment, and later calls
    // change nothing. Clearing ready turns every later write_event away, and the constant false
    // lets callers write return record(...).
    if (w.error == WXL_STATUS_NONE) {
        w.error        = status;
        w.error_offset = output_position(w.out);
        w.ready        = false;
    }
    return false;
}

wxlr_writer *writer_create() noexcept {
    return core::mem_calloc_array<wxlr_writer>(1);
}

void writer_destroy(wxlr_writer *w) noexcept {
    core::mem_free(w);
}

bool open_sink(wxlr_writer &w, const wxlr_sink &sink, bool pretty,
               const wxlr_write_options *options) noexcept {
    // A null options pointer means all defaults, and a zero depth limit means
    // WXLR_WRITE_DEFAULT_MAX_DEPTH.
    const wxlr_write_options none{};
    const wxlr_write_options &o = options ? *options : none;
    // The error and all grammar state are reset, so a writer can be opened again after an error or
    // a finish.
    reset(w.out, sink, pretty, o.unit_flags);
    w.error            = WXL_STATUS_NONE;
    w.error_offset     = 0;
    w.opened           = true;
    w.ready            = true;
    w.finished         = false;
    w.content_started  = false;
    w.newer_than_1_0   = false;
    w.max_struct_depth = o.max_struct_depth ? o.max_struct_depth : WXLR_WRITE_DEFAULT_MAX_DEPTH;
    w.max_array_depth  = o.max_array_depth ? o.max_array_depth : WXLR_WRITE_DEFAULT_MAX_DEPTH;
    w.user_data        = o.user_data;
    w.on_event         = o.on_event;
    w.member           = member_state::need_key;
    w.annotation       = annotation_state::none;
    w.annotation_type  = 0;
    w.annotation_start = 0;
    w.in_octets = w.after_array = w.row_open = false;
    // A requested header is written as version 1.1, and 1.1 syntax is enabled only once the header
    // is written. A failed header leaves the writer at 1.0 with the sink's status recorded.
    if (o.write_header && !write_header(w.out, 1, 1)) return record(w, sink_status(w));
    w.newer_than_1_0 = o.write_header != 0;
    return true;
}

bool write_version(wxlr_writer &w, std::uint16_t major, std::uint16_t minor) noexcept {
    // An unopened or finished writer, or one that already has a header or content, gets
    // INVALID_ARGUMENT; an earlier error only returns false.
    if (!w.opened) return record(w, WXL_STATUS_INVALID_ARGUMENT);
    if (w.error != WXL_STATUS_NONE) return false;
    if (w.finished || w.content_started || w.out.header_written)
        return record(w, WXL_STATUS_INVALID_ARGUMENT);
    if (!write_header(w.out, major, minor)) return record(w, sink_status(w));
    // Version 1.0 keeps 1.1 syntax off, while 1.1, 1.5 or 2.0 turn it on, enabling date-time
    // annotations, calendar literals and item paths in references.
    w.newer_than_1_0 = major > 1 || (major == 1 && minor > 0);
    return true;
}

bool write_event(wxlr_writer &w, wxlr_event_kind kind, const wxlr_event *ev) noexcept {
    // ready is false on a fresh, failed or finished writer. This slow branch tells those cases
    // apart so that only the first error is kept.
    if (!ev || !w.ready) [[unlikely]] {
        if (!ev || !w.opened) return record(w, WXL_STATUS_INVALID_ARGUMENT);
        if (w.error != WXL_STATUS_NONE) return false;
        return record(w, WXL_STATUS_INVALID_ARGUMENT); // finished
    }
    // A null text is allowed only with length zero, and the checks read it as an empty string.
    if (!ev->text && ev->text_length != 0) return record(w, WXL_STATUS_INVALID_ARGUMENT);
    // Events that may not fit the direct buffer take the noinline piecewise path.
    if (!layout::direct_room(w.out, *ev)) [[unlikely]]
        return put_event_piecewise(w, kind, ev);
    layout::direct_out out{w.out.sink.data};
    return put_event(w, out, kind, ev);
}

bool write_finish(wxlr_writer &w) noexcept {
    if (!w.opened) return record(w, WXL_STATUS_INVALID_ARGUMENT);
    if (w.error != WXL_STATUS_NONE) return false;
    if (w.finished) return record(w, WXL_STATUS_INVALID_ARGUMENT);
    // Every struct, array, octet stream, matrix row and annotation must be closed, and no key may
    // be waiting for its value.
    if (w.out.struct_depth != 0 || w.out.array_depth != 0 || w.member == member_state::need_value ||
        w.annotation != annotation_state::none || w.in_octets || w.row_open)
        return record(w, WXL_STATUS_INCOMPLETE_WXLR_STREAM);
    // The last member is ended and the buffer flushed before the sink's optional flush hook is
    // called.
    if (!end_member(w.out) || !flush_buffer(w.out)) return record(w, sink_status(w));
    if (w.out.sink.flush && !w.out.sink.flush(&w.out.sink)) return record(w, sink_status(w));
    // A finished writer refuses further events and a second finish until open_sink resets it.
    w.finished = true;
    w.ready    = false;
    return true;
}

} // namespace wxl::writer
