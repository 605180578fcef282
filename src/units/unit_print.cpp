// Canonical unit text: "m/s²", "k~g·m²/s²", "k~$EUR", "no_unit"; or in ASCII "m/s^2",
// "k~g*m^2/s^2". Optionally simplified to a named SI unit first ("N", "m~N", "Hz").
#include "units/unit_names.hpp"
#include "units/wexlan_si_units.hpp"

#include <cmath>
#include <cstring>

namespace wxl::units {

namespace {

// A bounded writer into a scratch buffer large enough for any valid unit.
struct text_buffer {
    char data[WXL_UNIT_STRING_MAX];
    std::size_t len = 0;

    void put(std::string_view s) noexcept {
        assert(len + s.size() < sizeof data);
        std::memcpy(data + len, s.data(), s.size());
        len += s.size();
    }
};

constexpr std::string_view superscript_digits[] = {"",       "\xC2\xB9", "\xC2\xB2", "\xC2\xB3",
                                                   "\u2074", "\u2075",   "\u2076",   "\u2077",
                                                   "\u2078", "\u2079"};
constexpr std::string_view ascii_digits[]    = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr std::string_view superscript_minus = "\u207B";

// Prefix (2) + "~" + "$" + symbol + signed superscript exponent (6), times 8, with seven
// two-byte separators and the NUL.
static_assert(max_factors * (2 + 1 + 1 + 8 + 6) + (max_factors - 1) * 2 + 1 <= WXL_UNIT_STRING_MAX);

void put_exponent(text_buffer &out, int32_t e, bool ascii) noexcept {
    if (e == 1) return;
    const int32_t magnitude = e < 0 ? -e : e;
    if (ascii) {
        out.put(e < 0 ? "^-" : "^");
        out.put(ascii_digits[magnitude]);
        return;
    }
    if (e < 0) out.put(superscript_minus);
    out.put(superscript_digits[magnitude]);
}

void put_factor(text_buffer &out, const wxl_unit_factor &f, int32_t e, bool ascii) noexcept {
    if (f.prefix_index != 0) {
        out.put(f.prefix_kind == prefix_binary ? binary_prefixes[f.prefix_index].symbol
                                               : decimal_prefixes[f.prefix_index].symbol);
        out.put("~");
    }
    if (is_currency(f.unit_id)) {
        out.put("$");
        out.put(currency_table[currency_row(f.unit_id)].code);
    } else {
        out.put(unit_symbols[f.unit_id]);
    }
    put_exponent(out, e, ascii);
}

// A factor the printer can write so that it parses back: valid for the unit, an exponent
// in -9..9 other than 0, and a prefix inside its table.
bool printable(const wxl_unit_factor &f) noexcept {
    if (f.unit_id >= unit_id_count || exponent_to_int(f.exponent) == 0) return false;
    if (!prefix_unit_valid(f.prefix_kind, f.prefix_index, f.unit_id)) return false;
    const uint32_t limit =
        f.prefix_kind == prefix_binary ? binary_prefix_count : decimal_prefix_count;
    if (f.prefix_index >= limit) return false;
    return f.unit_id != 0 || f.prefix_index == 0; // a bare placeholder means 1
}

// Named SI units tried by the simplification, in order: the first with the right dimension
// decides (so s^-1 is "Hz", never "Bq").
constexpr uint32_t named_units[] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                    21, 22, 24, 23, 10, 25, 26, 27, 28};

// Decimal prefix index of a power of ten, or -1 when no prefix has that power.
int32_t prefix_of_power(int32_t k) noexcept {
    for (uint32_t i = 0; i < decimal_prefix_count; ++i)
        if (decimal_prefixes[i].power == k) return static_cast<int32_t>(i);
    return -1;
}

// The unit that the simplification prints: a named SI unit with a prefix when one absorbs
// the reduced unit's size, the reduced unit when reducing changed only the form, and the
// unit as given otherwise, so the text never loses the value's scale.
wxl_unit simplify(const wxl_unit &u) noexcept {
    double scale     = 1.0;
    bool inexact     = false;
    const wxl_unit r = unit_reduce(u, scale, inexact);
    if (inexact) return u;
    bool has_offset = false, ok = false;
    double offset  = 0.0;
    const double f = unit_to_si_factor(r, has_offset, offset, ok);
    const double v = scale * f;
    dimension dim{};
    if (ok && !has_offset && v > 0.0 && std::isfinite(v) && unit_dimension_vector(r, dim)) {
        for (uint32_t id : named_units) {
            if (si_conv_table[id].dim != dim) continue;
            for (int32_t k = -30; k <= 30; ++k) {
                const double p = std::pow(10.0, k);
                if (std::fabs(v - p) > p * 1e-6) continue;
                const int32_t index = prefix_of_power(k);
                if (index < 0) break;
                wxl_unit named{};
                named.count      = 1;
                named.factors[0] = {id, 1, prefix_decimal, static_cast<uint32_t>(index)};
                return named;
            }
            break; // later candidates have the same dimension and find no power either
        }
    }
    return scale == 1.0 ? r : u;
}

} // namespace

int32_t unit_to_string(char *buffer, uint64_t size, uint32_t flags,
                       const wxl_unit &given) noexcept {
    if (!buffer || size == 0 || given.count > max_factors) return -1;
    for (uint32_t i = 0; i < given.count; ++i)
        if (!printable(given.factors[i])) return -1;
    const wxl_unit u = flags & WXL_UNIT_FLAG_SIMPLIFY ? simplify(given) : given;
    const bool ascii = (flags & WXL_UNIT_FLAG_ASCII) != 0;

    // Placeholders (identifier 0 without prefix) stand for 1 and print nothing.
    wxl_unit_factor positive[max_factors], negative[max_factors];
    uint32_t positive_count = 0, negative_count = 0;
    for (uint32_t i = 0; i < u.count; ++i) {
        if (u.factors[i].unit_id == 0) continue;
        if (u.factors[i].exponent > 0)
            positive[positive_count++] = u.factors[i];
        else
            negative[negative_count++] = u.factors[i];
    }
    text_buffer out;
    const std::string_view separator = ascii ? "*" : "\xC2\xB7";
    if (positive_count + negative_count == 0) {
        out.put("no_unit");
    } else if (positive_count == 0 || negative_count == 0) {
        for (uint32_t i = 0, n = 0; i < u.count; ++i) {
            if (u.factors[i].unit_id == 0) continue;
            if (n++) out.put(separator);
            put_factor(out, u.factors[i], u.factors[i].exponent, ascii);
        }
    } else {
        for (uint32_t i = 0; i < positive_count; ++i) {
            if (i) out.put(separator);
            put_factor(out, positive[i], positive[i].exponent, ascii);
        }
        out.put("/");
        for (uint32_t i = 0; i < negative_count; ++i) {
            if (i) out.put(separator);
            put_factor(out, negative[i], -negative[i].exponent, ascii);
        }
    }
    if (out.len >= size) return -1;
    std::memcpy(buffer, out.data, out.len);
    buffer[out.len] = '\0';
    return static_cast<int32_t>(out.len);
}

} // namespace wxl::units
