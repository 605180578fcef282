// The SI conversion table: factor, dimension and offset of every unit identifier.
#pragma once

#include "units/wxl_unit_impl.hpp"

#include <array>
#include <cstdint>

namespace wxl::units {

constexpr std::size_t dimension_count = WXL_UNIT_DIMENSIONS; // m, kg, s, A, K, mol, cd
using dimension                       = std::array<int32_t, dimension_count>;

struct si_conv_row {
    int32_t base;       // the row's own identifier; 0 in currency rows
    double factor;      // size of one unit in the coherent SI unit of its dimension
    dimension dim;      // exponents of m, kg, s, A, K, mol, cd
    uint8_t has_offset; // 1 for affine temperature scales
    double offset;      // SI value = value x factor + offset
};
extern const si_conv_row si_conv_table[unit_id_count];

template <std::size_t N> constexpr bool conv_table_bases_match(const si_conv_row (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (!is_currency(static_cast<uint32_t>(i)) && static_cast<uint32_t>(rows[i].base) != i)
            return false;
    return true;
}

// Checks that every non-currency row holds its own identifier; a mismatch is a build defect
// and stops the process. The SI operations run it once before they first read the table.
void wxl_verify_conv_table() noexcept;

// The SI operations over the first min(count, 8) factors (see wexlan_units.h).
double unit_to_si_factor(const wxl_unit &u, bool &has_offset, double &offset, bool &ok) noexcept;
bool unit_dimension_vector(const wxl_unit &u, dimension &d) noexcept;
bool units_compatible(const wxl_unit &a, const wxl_unit &b) noexcept;
double unit_convert_factor(const wxl_unit &from, const wxl_unit &to, bool &ok,
                           bool &has_offset) noexcept;
wxl_unit unit_reduce(const wxl_unit &u, double &scale, bool &inexact) noexcept;

} // namespace wxl::units
