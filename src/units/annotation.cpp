// Type annotations ("uint:64,_16", "datetime:gps") and the epoch lookups.
#include "units/wxl_unit_impl.hpp"

#include <cstring>

namespace wxl::units {

int32_t epoch_index(const char *name, std::size_t len) noexcept {
    const std::string_view word(name, len);
    for (uint32_t i = 0; i < epoch_count; ++i)
        if (epochs[i].name == word) return static_cast<int32_t>(i);
    return -1;
}

} // namespace wxl::units
