// Type annotations ("uint:64,_16", "float_fix:64,q16, k~m", "datetime:gps") and the epoch
// lookups.
//
// annotation := keyword [ ":" spaces param { "," spaces param } ]
// param      := width | "_" base | "q" fraction-bits | unit | epoch
#include "units/wxl_unit_impl.hpp"

#include <cstring>

namespace wxl::units {

namespace {

// ASCII digits only, so signs and other digit forms fail every numeric parameter.
constexpr bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

struct keyword {
    std::string_view text;
    uint32_t type;
};
// Longest first, so "float_fix" wins over "float".
constexpr keyword keywords[] = {
    {"float_fix", WXL_TYPE_FLOAT_FIX},
    {"float_dec", WXL_TYPE_FLOAT_DEC},
    {"datetime",  WXL_TYPE_DATETIME },
    {"float",     WXL_TYPE_FLOAT    },
    {"uint",      WXL_TYPE_UINT     },
    {"utf8",      WXL_TYPE_UTF8     },
    {"bool",      WXL_TYPE_BOOL     },
    {"sint",      WXL_TYPE_SINT     },
};

// Accumulates the decimal digits of a parameter, failing on any other byte and as soon as
// the value passes limit.
bool read_number(std::string_view digits, uint64_t limit, uint32_t &out) noexcept {
    // An empty digit string fails rather than reading as 0.
    if (digits.empty()) return false;
    uint64_t value = 0;
    for (char c : digits) {
        if (!is_digit(c)) return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Checking after each digit keeps value below 10 * limit + 10, far from overflow. With
        // limit 256, "257" fails at its third digit, while "0256" passes.
        if (value > limit) return false;
    }
    // The cast keeps the value whole, since value <= limit and no limit passed exceeds UINT32_MAX.
    out = static_cast<uint32_t>(value);
    return true;
}

constexpr bool is_base_allowed(uint32_t base) noexcept {
    // Bases 2 to 62, plus 64 and 85; for example _63 and _100 fail.
    return (base >= 2 && base <= 62) || base == 64 || base == 85;
}

constexpr bool is_float_width(uint32_t bits) noexcept {
    // 0, 16, or a multiple of 32 up to WXL_ANNOTATION_BITS_MAX: 96 passes, 48 fails.
    return bits == 0 || bits == 16 || (bits % 32 == 0 && bits <= WXL_ANNOTATION_BITS_MAX);
}

constexpr bool is_interchange_width(uint32_t bits) noexcept {
    return bits == 0 || bits == 16 || bits == 32 || bits == 64 || bits == 128 || bits == 256;
}

// Each flag allows its parameter kind once. For datetime, unit marks the epoch. final_checks uses
// the flags to refuse any parameter on utf8 and bool.
struct seen_params {
    bool width, base, q, unit;
};

// Runs only after every parameter is read. a.param holds the base, the fraction bits or the epoch
// index, depending on the type.
bool final_checks(const wxl_type_annotation &a, const seen_params &seen) noexcept {
    switch (a.type) {
    case WXL_TYPE_UINT:
        return a.bits <= WXL_ANNOTATION_BITS_MAX;
    case WXL_TYPE_SINT:
        return a.bits <= WXL_ANNOTATION_BITS_MAX && a.param != 64 && a.param != 85;
    case WXL_TYPE_DATETIME:
        return a.bits <= WXL_ANNOTATION_BITS_MAX;
    case WXL_TYPE_FLOAT:
        return (a.param == 0 || a.param == 10 || a.param == 16) && is_float_width(a.bits);
    case WXL_TYPE_FLOAT_FIX:
        // The fraction bits must stay below the width, with 64 standing in when no width is given:
        // float_fix:64,q64 fails, float_fix:64,q63 passes.
        return is_interchange_width(a.bits) && a.param < (a.bits == 0 ? 64u : a.bits);
    case WXL_TYPE_FLOAT_DEC:
        return is_interchange_width(a.bits);
    default: // utf8, bool
        return !seen.width && !seen.base && !seen.q && !seen.unit;
    }
}

} // namespace

// Exact, case-sensitive match against the epoch table names: "gps" gives 2, "GPS" gives -1.
int32_t epoch_index(const char *name, std::size_t len) noexcept {
    const std::string_view word(name, len);
    for (uint32_t i = 0; i < epoch_count; ++i)
        if (epochs[i].name == word) return static_cast<int32_t>(i);
    return -1;
}

wxl_type_annotation parse_type_annotation(const char *text, std::size_t len,
                                          annotation_result &r) noexcept {
    // Every result field is reset first, so an early return never leaves a unit from an earlier
    // call.
    r.ok               = true;
    r.unit_ok          = true;
    r.unit_too_long    = false;
    r.unit             = wxl_unit{};
    r.unit_text_length = 0;
    wxl_type_annotation a{};
    if (!text || len == 0) return r.ok = false, a;
    const std::string_view s(text, len);

    std::size_t pos = 0;
    // Only a prefix must match, so "uintx" takes uint here and then fails below because 'x' is not
    // ':'.
    for (const keyword &k : keywords)
        if (s.substr(0, k.text.size()) == k.text) {
            a.type = k.type;
            pos    = k.text.size();
            break;
        }
    if (a.type == WXL_TYPE_NONE) return r.ok = false, a;

    seen_params seen{};
    if (pos < len) {
        if (s[pos] != ':') return r.ok = false, a;
        ++pos;
        while (pos < len && s[pos] == ' ') ++pos;
        // Spaces are skipped only after ':' and after commas; a space before a comma stays in the
        // parameter. "uint: " with nothing after fails.
        if (pos == len) return r.ok = false, a;
        for (;;) {
            std::size_t end = s.find(',', pos);
            if (end == std::string_view::npos) end = len;
            const std::string_view param = s.substr(pos, end - pos);
            if (param.empty()) return r.ok = false, a; // a comma first or two in a row
            if (is_digit(param[0])) {
                // Any parameter starting with a digit is the width, read up to UINT32_MAX here;
                // its allowed range per type is checked in final_checks.
                if (seen.width || !read_number(param, UINT32_MAX, a.bits)) return r.ok = false, a;
                seen.width = true;
            } else if (param[0] == 'q' && param.size() > 1 && is_digit(param[1])) {
                if (a.type != WXL_TYPE_FLOAT_FIX || seen.q ||
                    !read_number(param.substr(1), 256, a.param))
                    return r.ok = false, a;
                seen.q = true;
            } else if (param[0] == '_') {
                // "_16" sets base 16. The base goes into a.param, so it is refused on the types
                // that use a.param for fraction bits or an epoch.
                if (a.type == WXL_TYPE_DATETIME || a.type == WXL_TYPE_FLOAT_FIX ||
                    a.type == WXL_TYPE_FLOAT_DEC || seen.base || param.size() < 2 ||
                    !is_digit(param[1]) || !read_number(param.substr(1), 10000, a.param) ||
                    !is_base_allowed(a.param))
                    return r.ok = false, a;
                seen.base = true;
            } else if (a.type == WXL_TYPE_DATETIME) {
                // For datetime, any other parameter must name an epoch. Its index becomes a.param,
                // and seen.unit limits it to one.
                const int32_t epoch = epoch_index(param.data(), param.size());
                if (seen.unit || epoch < 0) return r.ok = false, a;
                a.param   = static_cast<uint32_t>(epoch);
                seen.unit = true;
            } else {
                if (seen.unit) return r.ok = false, a;
                seen.unit = true;
                // A unit text that is too long ends parsing with r.ok still true, so later
                // parameters and final_checks are not examined.
                if (param.size() > WXL_UNIT_TEXT_MAX) {
                    r.unit_ok       = false;
                    r.unit_too_long = true;
                    return a; // the reader reports the length; no further checks
                }
                // r.unit_text is optional; when set, it must hold WXL_UNIT_TEXT_MAX + 1 bytes for
                // the copy and its terminator.
                if (r.unit_text) {
                    std::memcpy(r.unit_text, param.data(), param.size());
                    r.unit_text[param.size()] = '\0';
                }
                r.unit_text_length = static_cast<uint8_t>(param.size());
                bool parsed        = false;
                const wxl_unit u   = parse_unit(param.data(), param.size(), parsed);
                // A unit that parse_unit refuses clears only r.unit_ok; the annotation itself can
                // still succeed.
                if (parsed)
                    r.unit = u;
                else
                    r.unit_ok = false;
            }
            if (end == len) break;
            pos = end + 1;
            while (pos < len && s[pos] == ' ') ++pos;
            if (pos == len) return r.ok = false, a; // a comma at the end
        }
    }
    // final_checks can only clear r.ok; a is returned either way, so callers check r.ok before
    // using it.
    if (!final_checks(a, seen)) r.ok = false;
    return a;
}

} // namespace wxl::units
