// Dimensional analysis and conversion to SI.
#include "units/wexlan_si_units.hpp"

namespace wxl::units {

void wxl_verify_conv_table() noexcept {
    for (uint32_t i = 0; i < unit_id_count; ++i) {
        if (is_currency(i)) continue;
        assert((uint32_t)si_conv_table[i].base == i && "si_conv_table: .base mismatch at index i");
    }
}

} // namespace wxl::units
