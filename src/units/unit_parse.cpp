// Unit expressions: "m", "k~m/s²", "k~g*m^2/s^2", "k~$EUR", "no_unit".
//
// expression := "no_unit" | term { separator term };  separator := "*" | "·" | "/"
// term       := "(" expression ")" | factor
// factor     := [ prefix "~" ] name [ power ] | [ prefix "~" ] "$" code [ power ]
// power      := "^" [ "+" | "-" ] digit | [ "⁺" | "⁻" ] superscript digit    (digit 1..9)
//
// Every look-ahead is bounded by the given length: counted texts need no terminator and a
// NUL byte inside one is an ordinary byte. Nothing is allocated; a "/" turns the division
// flag on for the rest of its level.
#include "units/unit_names.hpp"

#include <cstring>

namespace wxl::units {

namespace {

using byte = unsigned char;

constexpr bool is_digit_1_9(byte c) noexcept {
    return c >= '1' && c <= '9';
}

// Decimal prefix index of a one-byte symbol, or 0.
constexpr std::array<uint8_t, 128> make_single_prefix_index() {
    std::array<uint8_t, 128> index{};
    constexpr std::string_view symbols = "qryzafpnumcd"; // indexes 1..12, "u" = µ
    for (std::size_t i = 0; i < symbols.size(); ++i)
        index[static_cast<byte>(symbols[i])] = static_cast<uint8_t>(i + 1);
    index['h']                       = 14;
    constexpr std::string_view large = "kMGTPEZYRQ"; // indexes 15..24
    for (std::size_t i = 0; i < large.size(); ++i)
        index[static_cast<byte>(large[i])] = static_cast<uint8_t>(i + 15);
    return index;
}
constexpr std::array<uint8_t, 128> single_prefix_index = make_single_prefix_index();
static_assert(single_prefix_index['u'] == 9 && single_prefix_index['m'] == 10 &&
              single_prefix_index['h'] == 14 && single_prefix_index['Q'] == 24);

// Reads the prefix symbol of 1 or 2 bytes; false for an unknown symbol.
bool read_prefix(const byte *s, std::size_t len, uint32_t &kind, uint32_t &index) noexcept {
    if (len == 1) {
        if (s[0] >= 128 || single_prefix_index[s[0]] == 0) return false;
        kind  = prefix_decimal;
        index = single_prefix_index[s[0]];
        return true;
    }
    if (len != 2) return false;
    if (s[0] == 'd' && s[1] == 'a') return kind = prefix_decimal, index = 13, true;
    if (s[0] == 0xC2 && s[1] == 0xB5) return kind = prefix_decimal, index = 9, true; // µ
    if (s[1] != 'i') return false;
    constexpr std::string_view binary = "KMGTPEZYRQ"; // Ki .. Qi, indexes 1..10
    const std::size_t pos             = binary.find(static_cast<char>(s[0]));
    if (pos == std::string_view::npos) return false;
    kind  = prefix_binary;
    index = static_cast<uint32_t>(pos + 1);
    return true;
}

// Splits the power suffix off a factor of len bytes: sets the exponent and returns the
// length of the name part, or -1 when the suffix is the whole factor.
std::ptrdiff_t split_power(const byte *s, std::size_t len, int32_t &exponent) noexcept {
    std::size_t suffix = 0;
    exponent           = 1;
    if (len >= 2 && s[len - 2] == '^' && is_digit_1_9(s[len - 1])) {
        exponent = s[len - 1] - '0';
        suffix   = 2;
    } else if (len >= 3 && s[len - 3] == '^' && (s[len - 2] == '+' || s[len - 2] == '-') &&
               is_digit_1_9(s[len - 1])) {
        exponent = s[len - 2] == '-' ? -(s[len - 1] - '0') : s[len - 1] - '0';
        suffix   = 3;
    } else {
        // Superscript digits: ¹ ² ³ are C2 B9, C2 B2, C2 B3; ⁴..⁹ are E2 81 B4..B9.
        if (len >= 2 && s[len - 2] == 0xC2) {
            if (s[len - 1] == 0xB9)
                exponent = 1, suffix = 2;
            else if (s[len - 1] == 0xB2)
                exponent = 2, suffix = 2;
            else if (s[len - 1] == 0xB3)
                exponent = 3, suffix = 2;
        }
        if (suffix == 0 && len >= 3 && s[len - 3] == 0xE2 && s[len - 2] == 0x81 &&
            s[len - 1] >= 0xB4 && s[len - 1] <= 0xB9) {
            exponent = 4 + (s[len - 1] - 0xB4);
            suffix   = 3;
        }
        // An optional sign before the digit: ⁻ is E2 81 BB, ⁺ is E2 81 BA.
        if (suffix != 0 && len - suffix >= 3) {
            const byte *sign = s + len - suffix - 3;
            if (sign[0] == 0xE2 && sign[1] == 0x81 && (sign[2] == 0xBB || sign[2] == 0xBA)) {
                if (sign[2] == 0xBB) exponent = -exponent;
                suffix += 3;
            }
        }
    }
    if (suffix == len) return -1;
    return static_cast<std::ptrdiff_t>(len - suffix);
}

bool resolve_currency(const byte *s, std::size_t len, wxl_unit_factor &out) noexcept {
    const uint32_t id = parse_currency(reinterpret_cast<const char *>(s), len);
    if (id == 0) return false;
    out.unit_id = id;
    return true;
}

// Resolves "name" or "prefix~name" through a name lookup (exact, or the longest suffix).
template <bool use_scan>
bool resolve_unit_name(const byte *s, std::size_t len, wxl_unit_factor &out) noexcept {
    const char *text = reinterpret_cast<const char *>(s);
    std::size_t name_pos;
    int32_t row;
    if constexpr (use_scan) {
        row = find_name_suffix_scan(text, len);
        if (row < 0) return false;
        name_pos = len - unit_names[row].name.size();
        if (name_pos != 0 && (name_pos < 2 || name_pos > 3 || s[name_pos - 1] != '~')) return false;
    } else {
        // No name holds a "~", so the longest name that is a suffix of the part is the part
        // itself, or the part after a "~" in its second or third byte, or none that can
        // succeed: one exact lookup decides.
        name_pos = 0;
        row      = find_name_exact(text, len);
        if (row < 0) {
            if (len >= 3 && s[1] == '~')
                name_pos = 2;
            else if (len >= 4 && s[2] == '~')
                name_pos = 3;
            else
                return false;
            row = find_name_exact(text + name_pos, len - name_pos);
            if (row < 0) return false;
        }
    }
    out.unit_id = unit_names[row].unit_id;
    if (name_pos == 0) return true;
    uint32_t kind = 0, index = 0;
    if (!read_prefix(s, name_pos - 1, kind, index)) return false;
    out.prefix_kind  = kind;
    out.prefix_index = index;
    return prefix_unit_valid(kind, index, out.unit_id);
}

// The name part of a factor (its power already split off) into unit and prefix.
template <bool use_scan>
bool resolve_name_part(const byte *s, std::size_t len, wxl_unit_factor &out) noexcept {
    out.prefix_kind  = prefix_decimal;
    out.prefix_index = 0;
    if (s[0] == '$') return resolve_currency(s + 1, len - 1, out);
    for (std::size_t t = 1; t + 1 < len; ++t) {
        if (s[t] != '~') continue;
        if (s[t + 1] != '$') break; // a unit name with a prefix
        if (t > 2 || !resolve_currency(s + t + 2, len - t - 2, out)) return false;
        uint32_t kind = 0, index = 0;
        if (!read_prefix(s, t, kind, index)) return false;
        out.prefix_kind  = kind;
        out.prefix_index = index;
        return prefix_unit_valid(kind, index, out.unit_id);
    }
    return resolve_unit_name<use_scan>(s, len, out);
}

bool parse_factor(const byte *s, std::size_t len, wxl_unit_factor &out) noexcept {
    int32_t exponent          = 1;
    const std::ptrdiff_t name = split_power(s, len, exponent);
    if (name < 0) return false;
    if (!resolve_name_part<false>(s, static_cast<std::size_t>(name), out)) return false;
    out.exponent = exponent;
    return true;
}

bool is_separator_at(const byte *s, std::size_t len, std::size_t pos) noexcept {
    return s[pos] == '*' || s[pos] == '/' ||
           (s[pos] == 0xC2 && pos + 1 < len && s[pos + 1] == 0xB7);
}

bool append(wxl_unit &u, wxl_unit_factor f, bool is_divided) noexcept {
    if (u.count == max_factors) return false;
    if (is_divided) f.exponent = -f.exponent;
    u.factors[u.count++] = f;
    return true;
}

bool parse_level(const byte *s, std::size_t len, uint32_t depth, wxl_unit &u) noexcept {
    u.count = 0;
    if (depth > max_nesting || len == 0) return false;
    if (len == 7 && std::memcmp(s, "no_unit", 7) == 0) return true;
    bool is_divided = false;
    std::size_t pos = 0;
    for (;;) {
        if (s[pos] == '(') {
            std::size_t close = pos + 1;
            for (uint32_t open = 1; close < len; ++close) {
                if (s[close] == '(')
                    ++open;
                else if (s[close] == ')' && --open == 0)
                    break;
            }
            if (close >= len) return false;
            wxl_unit group{};
            if (!parse_level(s + pos + 1, close - pos - 1, depth + 1, group)) return false;
            for (uint32_t i = 0; i < group.count; ++i)
                if (!append(u, group.factors[i], is_divided)) return false;
            pos = close + 1;
        } else {
            std::size_t end = pos;
            while (end < len && s[end] != '(' && !is_separator_at(s, len, end)) ++end;
            if (end == pos) return false;
            wxl_unit_factor f{};
            if (!parse_factor(s + pos, end - pos, f) || !append(u, f, is_divided)) return false;
            pos = end;
        }
        if (pos == len) break;
        if (s[pos] == '*')
            pos += 1;
        else if (s[pos] == '/')
            pos += 1, is_divided = true;
        else if (s[pos] == 0xC2 && pos + 1 < len && s[pos + 1] == 0xB7)
            pos += 2;
        else
            return false;
        if (pos == len) return false;
    }
    return u.count != 0;
}

} // namespace

wxl_unit parse_unit(const char *text, std::size_t len, bool &ok) noexcept {
    wxl_unit u{};
    ok = text && len != 0 && parse_level(reinterpret_cast<const byte *>(text), len, 0, u);
    return u;
}

bool resolve_name(const char *text, std::size_t len, bool use_scan, wxl_unit_factor &out) noexcept {
    const byte *s = reinterpret_cast<const byte *>(text);
    if (len == 0) return false;
    return use_scan ? resolve_name_part<true>(s, len, out) : resolve_name_part<false>(s, len, out);
}

bool unit_equal(const wxl_unit &a, const wxl_unit &b) noexcept {
    if (a.count != b.count) return false;
    const uint32_t count   = a.count < max_factors ? a.count : max_factors;
    bool used[max_factors] = {};
    for (uint32_t i = 0; i < count; ++i) {
        const wxl_unit_factor &fa = a.factors[i];
        uint32_t j                = 0;
        for (; j < count; ++j) {
            const wxl_unit_factor &fb = b.factors[j];
            if (!used[j] && fa.unit_id == fb.unit_id && fa.exponent == fb.exponent &&
                fa.prefix_kind == fb.prefix_kind && fa.prefix_index == fb.prefix_index)
                break;
        }
        if (j == count) return false;
        used[j] = true;
    }
    return true;
}

} // namespace wxl::units
