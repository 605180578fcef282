// Lexical scalars on any text: validators, range checks, native integers and doubles.
//
// Input: a mode byte, a 16-bit width, a base byte (an index into the bases 2 to 62, 64 and
// 85, or any base when the top bit is set), then the text. Properties:
// - the digit, number, identifier, reference, decimal and UTF-8 validators agree with
//   references written here from the format's rules;
// - for a digit string of the base, the unsigned and signed range checks of every width up
//   to 32768 agree with the value read by wxl_int_from_str (the 64-bit paths and the wide
//   decimal paths against one exact reference);
// - a 64-bit value from the input formats in the base and parses back;
// - a double from the input formats at widths 16 to 64 and in bases 10 and 16 and parses
//   back to the same value rounded to that many significant bits; base-10 and base-16
//   numbers parse to the double glibc's strtod gives.
#include "fuzz_support.hpp"

#include <cmath>
#include <vector>

namespace {

using wxl::fuzz::digit_value;
using wxl::fuzz::show;

uint32_t pick_base(uint8_t b) {
    if (b & 0x80) return b & 0x7F; // any value, also 0, 1 and 63
    const uint32_t index = b % 63; // 2..62, 64, 85
    return index < 61 ? index + 2 : (index == 61 ? 64 : 85);
}

// ---- references written from the rules -------------------------------------------------

bool ref_digits(const std::string &s, uint32_t base) {
    size_t i = 0;
    if (base != 64 && base != 85 && i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (s.empty() || i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (digit_value(static_cast<uint8_t>(s[i]), base) >= base) return false;
    return true;
}

bool ref_number_in_base(const std::string &s, uint32_t base) {
    if (s.empty()) return false;
    if (base == 64 || base == 85) return ref_digits(s, base);
    size_t i = 0;
    if (s[0] == '+' || s[0] == '-') ++i;
    if (i == s.size()) return false;
    bool point = false, mantissa = false, in_exp = false, exp_digit = false;
    const bool pow2 = base == 2 || base == 4 || base == 8 || base == 16;
    for (; i < s.size(); ++i) {
        const char c      = s[i];
        const bool e_mark = (c == 'e' || c == 'E') && base <= 14;
        const bool p_mark = (c == 'p' || c == 'P') && pow2;
        if (c == '.') {
            if (point || in_exp) return false;
            point = true;
        } else if (e_mark || p_mark) {
            if (in_exp || !mantissa) return false;
            in_exp = true;
            if (i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) ++i;
        } else if (c == '+' || c == '-') {
            return false;
        } else if (in_exp) {
            if (c < '0' || c > '9') return false;
            exp_digit = true;
        } else {
            if (digit_value(static_cast<uint8_t>(c), base) >= base) return false;
            mantissa = true;
        }
    }
    return mantissa && (!in_exp || exp_digit);
}

bool ref_decimal(const std::string &s) {
    if (s.empty()) return false;
    size_t i   = s[0] == '-' ? 1 : 0;
    bool point = false, mantissa = false, in_exp = false, exp_digit = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.' && !point && !in_exp) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            (in_exp ? exp_digit : mantissa) = true;
        } else if ((c == 'e' || c == 'E') && mantissa && !in_exp) {
            in_exp = true;
            if (i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) ++i;
        } else {
            return false;
        }
    }
    return mantissa && (!in_exp || exp_digit);
}

bool ref_utf8(const std::string &s) {
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = static_cast<uint8_t>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t more;
        uint8_t lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
            more = 1;
        else if (b == 0xE0)
            more = 2, lo = 0xA0;
        else if (b == 0xED)
            more = 2, hi = 0x9F;
        else if (b >= 0xE1 && b <= 0xEF)
            more = 2;
        else if (b == 0xF0)
            more = 3, lo = 0x90;
        else if (b == 0xF4)
            more = 3, hi = 0x8F;
        else if (b >= 0xF1 && b <= 0xF3)
            more = 3;
        else
            return false;
        if (s.size() - i - 1 < more) return false;
        for (size_t k = 1; k <= more; ++k) {
            const uint8_t c = static_cast<uint8_t>(s[i + k]);
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
        }
        i += more + 1;
    }
    return true;
}

bool is_letter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool is_lead(uint8_t c) {
    return c >= 0xC3 && c <= 0xF4;
}
bool is_tail(uint8_t c) {
    return c == '+' || c == '-' || (c >= '0' && c <= '9') || is_letter(c) ||
           (c >= 0x80 && c <= 0xC1) || c >= 0xC3;
}

bool ref_identifier(const std::string &s) {
    if (s.empty() || !(is_letter(s[0]) || is_lead(s[0]))) return false;
    for (size_t i = 1; i < s.size(); ++i)
        if (!is_tail(s[i])) return false;
    return ref_utf8(s);
}

bool ref_reference(const std::string &s) {
    size_t i = 0;
    if (s.empty() || s[0] != '.') return false;
    for (;;) {
        ++i; // the "."
        if (i == s.size() || !(is_letter(s[i]) || is_lead(s[i]))) return false;
        ++i;
        while (i < s.size() && s[i] != '.') {
            const uint8_t c = static_cast<uint8_t>(s[i]);
            if (c == '[') {
                size_t k = i + 1;
                while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
                if (k == i + 1 || k == s.size() || s[k] != ']') return false;
                i = k + 1;
            } else if (is_tail(c)) {
                ++i;
            } else {
                return false;
            }
        }
        if (i == s.size()) return true;
    }
}

// ---- range checks against exact values -------------------------------------------------

// The value of a digit string (sign as the range checks read it), or false when it does
// not fit a big integer (then it is at least 2^32768).
bool exact_value(const std::string &digits, uint32_t base, wxl_int *v) {
    if (digits.empty()) {
        wxl_int_zero(v);
        return true;
    }
    return wxl_int_from_str(v, digits.c_str(), base);
}

// Whether |v| < 2^bits, or |v| <= 2^bits when `inclusive` (a negative signed limit).
bool magnitude_fits(const wxl_int *v, bool value_exists, uint32_t bits, bool inclusive) {
    if (!value_exists) return false;
    const uint32_t len = wxl_int_bitlen(v);
    if (len <= bits) return true;
    if (!inclusive || len != bits + 1) return false;
    // |v| == 2^bits: one bit set.
    for (uint32_t i = 0; i < bits; ++i)
        if (wxl_int_getbit(v, static_cast<int32_t>(i))) return false;
    return true;
}

void range_checks(const std::string &text, uint32_t width, uint32_t base) {
    const bool uint_result = wxl_validate_uint_range(text.c_str(), width, base);
    const bool sint_result = wxl_validate_sint_range(text.c_str(), width, base);
    const bool special     = wxl_is_special_number_string(text.c_str());
    const std::string w =
        "text " + show(text) + " width " + std::to_string(width) + " base " + std::to_string(base);
    if (width == 0 || special) {
        WXL_FUZZ_CHECK(uint_result && sint_result, w);
        return;
    }
    const bool ordinary = base >= 2 && base <= 62;
    if (!(ordinary || base == 64 || base == 85) ||
        !wxl_validate_digits_for_base(text.c_str(), base))
        return; // the checks read only what the syntax checks let through
    if (width > WXL_ANNOTATION_BITS_MAX) return;
    wxl_int *v = wxl_int_alloc();
    WXL_FUZZ_CHECK(v != nullptr, "alloc");

    // Unsigned: a minus sign fails in the ordinary bases; "+" is skipped there.
    bool expected;
    if (ordinary && text[0] == '-') {
        expected = false;
    } else {
        const std::string digits = ordinary && text[0] == '+' ? text.substr(1) : text;
        expected                 = magnitude_fits(v, exact_value(digits, base, v), width, false);
    }
    WXL_FUZZ_CHECK(uint_result == expected, "uint " + w + " expected " + std::to_string(expected));

    // Signed: one sign is skipped in every base.
    const bool negative      = text[0] == '-';
    const std::string digits = text[0] == '-' || text[0] == '+' ? text.substr(1) : text;
    expected                 = magnitude_fits(v, exact_value(digits, base, v), width - 1, negative);
    WXL_FUZZ_CHECK(sint_result == expected, "sint " + w + " expected " + std::to_string(expected));
    wxl_int_free(v);
}

// ---- native integers and doubles -------------------------------------------------------

void native_integers(wxl::fuzz::byte_reader &in, uint32_t base) {
    const uint64_t value = in.u64();
    const uint32_t min   = in.u8() % 80;
    const wxl_type_annotation t{WXL_TYPE_UINT, 64, base};
    char buf[100];
    const int32_t n    = wxl_format_uint64(buf, sizeof buf, value, base, min);
    const bool base_ok = (base >= 2 && base <= 62) || base == 64 || base == 85;
    WXL_FUZZ_CHECK((n > 0) == base_ok, "format_uint64 base " + std::to_string(base));
    if (n > 0) {
        WXL_FUZZ_CHECK(static_cast<uint32_t>(n) >= (min < 64 ? min : 64) && buf[n] == '\0', buf);
        uint64_t back = 0;
        WXL_FUZZ_CHECK(wxl_parse_uint64(buf, t, &back) && back == value,
                       std::string(buf) + " base " + std::to_string(base));
        // The size is exact.
        char exact[100];
        WXL_FUZZ_CHECK(wxl_format_uint64(exact, n + 1u, value, base, min) == n, buf);
        WXL_FUZZ_CHECK(wxl_format_uint64(exact, static_cast<uint64_t>(n), value, base, min) == -1,
                       buf);
    }
    const int64_t s    = static_cast<int64_t>(value);
    const int32_t m    = wxl_format_int64(buf, sizeof buf, s, base, min);
    const bool sign_ok = s >= 0 || (base != 64 && base != 85);
    WXL_FUZZ_CHECK((m > 0) == (base_ok && sign_ok), "format_int64 base " + std::to_string(base));
    if (m > 0) {
        int64_t back = 0;
        const wxl_type_annotation st{WXL_TYPE_SINT, 64, base};
        WXL_FUZZ_CHECK(wxl_parse_int64(buf, st, &back) && back == s,
                       std::string(buf) + " base " + std::to_string(base));
    }
}

// v rounded to `width` significant bits, the precision wxl_format_double gives a width
// (53 from 53 bits up): float:32 keeps 32 bits, not the 24 of binary32.
double round_to(double v, uint32_t width) {
    uint64_t word = 0;
    wxl_float f;
    wxl_float_init_buf(&f, width < 53 ? static_cast<int32_t>(width) : 53, &word, 1);
    double out = v;
    WXL_FUZZ_CHECK(wxl_float_from_double(&f, v) && wxl_float_to_double(&f, &out), "round_to");
    return out;
}

bool same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

void doubles(wxl::fuzz::byte_reader &in) {
    double value;
    const uint64_t bits = in.u64();
    std::memcpy(&value, &bits, sizeof value);
    for (const uint32_t width : {16u, 24u, 32u, 53u, 64u}) {
        const double rounded = round_to(value, width);
        for (const uint32_t base : {10u, 16u}) {
            const wxl_type_annotation t{WXL_TYPE_FLOAT, width, base};
            char buf[128];
            const int32_t n = wxl_format_double(buf, sizeof buf, t, value);
            WXL_FUZZ_CHECK(n > 0 && buf[n] == '\0', "format_double");
            if (!std::isfinite(rounded)) continue;
            // Below the normal doubles a text that is right at p bits can round twice.
            if (width < 53 && std::fabs(rounded) < 0x1p-1022) continue;
            // The text reads back to the value at the annotation's precision.
            double back = 1;
            WXL_FUZZ_CHECK(wxl_parse_double(buf, t, &back), buf);
            WXL_FUZZ_CHECK(same(round_to(back, width), rounded),
                           std::string(buf) + " width " + std::to_string(width));
        }
    }
}

void parse_against_strtod(const std::string &text) {
    if (text.find_first_of(" \t\n\v\f\r") != std::string::npos) return;
    if (wxl_validate_number(text.c_str())) {
        double ours = 1;
        WXL_FUZZ_CHECK(wxl_parse_double_in_base(text.c_str(), 10, &ours), text);
        const double theirs = std::strtod(text.c_str(), nullptr);
        WXL_FUZZ_CHECK(same(ours, theirs), "base 10 " + text);
    }
    if (wxl_validate_number_in_base(text.c_str(), 16) &&
        text.find_first_of("xX") == std::string::npos) {
        double ours = 1;
        WXL_FUZZ_CHECK(wxl_parse_double_in_base(text.c_str(), 16, &ours), text);
        std::string hex     = text;
        const size_t digits = hex[0] == '-' || hex[0] == '+' ? 1 : 0;
        hex.insert(digits, "0x");
        const double theirs = std::strtod(hex.c_str(), nullptr);
        WXL_FUZZ_CHECK(same(ours, theirs), "base 16 " + text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    wxl::fuzz::byte_reader in(data, size);
    const uint8_t mode   = in.u8() % 4;
    const uint32_t width = in.u16();
    const uint32_t base  = pick_base(in.u8());
    if (mode == 2) {
        native_integers(in, base);
        return 0;
    }
    if (mode == 3) {
        doubles(in);
        parse_against_strtod(std::string(in.rest()));
        return 0;
    }
    const std::string_view raw = in.rest();
    const std::string text(raw.substr(0, raw.find('\0')));

    WXL_FUZZ_CHECK(wxl_validate_string(raw.data(), raw.size()) == ref_utf8(std::string(raw)),
                   "utf8 " + show(raw));
    if (mode == 1) {
        const std::string w = show(text);
        WXL_FUZZ_CHECK(wxl_validate_identifier(text.c_str()) == ref_identifier(text), "id " + w);
        WXL_FUZZ_CHECK(wxl_validate_symbol(text.c_str()) == ref_identifier(text), "symbol " + w);
        WXL_FUZZ_CHECK(wxl_validate_reference(text.c_str()) == ref_reference(text), "ref " + w);
        WXL_FUZZ_CHECK(wxl_validate_number(text.c_str()) == ref_decimal(text), "number " + w);
        WXL_FUZZ_CHECK(wxl_is_special_number_string(text.c_str()) ==
                           (text == "inf" || text == "ninf" || text == "nan"),
                       w);
        parse_against_strtod(text);
        return 0;
    }
    const std::string w = show(text) + " base " + std::to_string(base);
    WXL_FUZZ_CHECK(wxl_validate_digits_for_base(text.c_str(), base) == ref_digits(text, base),
                   "digits " + w);
    WXL_FUZZ_CHECK(wxl_validate_number_in_base(text.c_str(), base) ==
                       ref_number_in_base(text, base),
                   "number " + w);
    for (const uint8_t c : text)
        WXL_FUZZ_CHECK(wxl_char_to_digit(c, base) == digit_value(c, base) ||
                           (wxl_char_to_digit(c, base) >= base && digit_value(c, base) >= base),
                       "digit " + w);
    range_checks(text, width, base);
    if (width > 64) range_checks(text, width % 65, base); // the 64-bit paths too
    return 0;
}
