// The unit value: prefix rules, prefix factors and exponents.
#include "units/unit_names.hpp"

namespace wxl::units {

namespace {
// German and Prussian customary units and the parts-per notations take no prefix.
constexpr bool takes_no_prefix(uint32_t id) noexcept {
    // Both ranges are inclusive, so 348..360 covers 13 identifiers and 372..377 covers six, while
    // 361..371 between them still accept prefixes.
    return (id >= 348 && id <= 360) || (id >= 372 && id <= 377);
}

} // namespace

// The checks run in order, and the first one that matches decides. Currencies come first, then the
// unprefixed identifiers, then bit and byte, and every other unit last. Examples: "k~B" (decimal
// 15) passes, "m~B" (decimal 10) fails, "Ki~B" passes and "Ki~m" fails.
bool prefix_unit_valid(uint32_t kind, uint32_t index, uint32_t unit_id) noexcept {
    if (kind > prefix_binary || unit_id >= unit_id_count) return false;
    // A currency accepts a decimal prefix whatever its index, but never a binary one.
    if (is_currency(unit_id)) return kind == prefix_decimal;
    if (takes_no_prefix(unit_id)) return index == 0;
    const bool is_information = unit_id == unit_id_bit || unit_id == unit_id_byte;
    if (kind == prefix_binary) return index == 0 || is_information;
    // Only bit and byte reach the index rule here, and from the decimal table they accept only k
    // (15) and larger.
    return !is_information || index == 0 || index >= 15;
}

// An index past its table yields 1.0, which leaves a product unchanged.
double prefix_factor(uint32_t kind, uint32_t index) noexcept {
    if (kind == prefix_binary)
        return index < binary_prefix_count ? binary_prefixes[index].factor : 1.0;
    return index < decimal_prefix_count ? decimal_prefixes[index].factor : 1.0;
}

int32_t prefix_power(uint32_t kind, uint32_t index) noexcept {
    if (kind == prefix_binary)
        return index < binary_prefix_count ? binary_prefixes[index].power : 0;
    return index < decimal_prefix_count ? decimal_prefixes[index].power : 0;
}

bool unit_valid(const wxl_unit &u) noexcept {
    // The count is checked before the loop so that it never reads beyond the factor array.
    if (u.count > max_factors) return false;
    for (uint32_t i = 0; i < u.count; ++i) {
        const wxl_unit_factor &f = u.factors[i];
        if (f.exponent == exp_invalid || f.unit_id >= unit_id_count) return false;
        if (!prefix_unit_valid(f.prefix_kind, f.prefix_index, f.unit_id)) return false;
    }
    return true;
}

// Factors with exponent 0 are skipped; so are exponents outside -9..9, which only a unit
// built by hand can hold (the helpers below assert on them).
double unit_prefix_factor(const wxl_unit &u) noexcept {
    // Clamping the count keeps the loop inside the array even when the unit is invalid.
    const uint32_t count = u.count < max_factors ? u.count : max_factors;
    double product       = 1.0;
    for (uint32_t i = 0; i < count; ++i) {
        const wxl_unit_factor &f = u.factors[i];
        if (exponent_to_int(f.exponent) == 0) continue;
        const double p =
            power(prefix_factor(f.prefix_kind, f.prefix_index), wxli_exp_abs(f.exponent));
        // Example: for k~m^-2, p = 1000² = 1e6, so the product becomes 1/1e6 = 1e-6.
        product = f.exponent < 0 ? product / p : product * p;
    }
    return product;
}

int32_t unit_prefix_exponent(const wxl_unit &u) noexcept {
    const uint32_t count = u.count < max_factors ? u.count : max_factors;
    int32_t sum          = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const wxl_unit_factor &f = u.factors[i];
        if (exponent_to_int(f.exponent) == 0) continue;
        // Binary prefixes add powers of two (Ki adds 10) and decimal ones add powers of ten, both
        // scaled by the factor's integer exponent.
        sum += wxli_prefix_exp_int(f) * prefix_power(f.prefix_kind, f.prefix_index);
    }
    return sum;
}

} // namespace wxl::units
