// Name recognition over the unit name table.
#include "units/unit_names.hpp"

#include <cstring>

namespace wxl::units {

// Lengths of 0 and above 20 are rejected before hashing, because no row can match them. The probe
// loop always reaches an empty slot, since 489 rows occupy 1024 slots.
int32_t find_name_exact(const char *text, std::size_t len) noexcept {
    if (len == 0 || len > unit_name_max_len) return -1;
    std::size_t slot = name_hash(text, len);
    for (;;) {
        const uint16_t row = unit_name_slots[slot];
        if (row == unit_name_slot_empty) return -1;
        const std::string_view name = unit_names[row].name;
        if (name.size() == len && std::memcmp(name.data(), text, len) == 0)
            return static_cast<int32_t>(row);
        // The mask wraps the probe around the table, which works because 1024 is a power of two.
        slot = (slot + 1) & (unit_name_slot_count - 1);
    }
}

int32_t find_name_suffix_scan(const char *text, std::size_t len) noexcept {
    // Rows are sorted by falling length, so the scan starts at the longest names that fit and the
    // first match is the longest suffix.
    const std::size_t start =
        unit_name_length_index[len < unit_name_max_len ? len : unit_name_max_len];
    for (std::size_t row = start; row < unit_name_count; ++row) {
        const std::string_view name = unit_names[row].name;
        if (name.size() > len) continue;
        if (std::memcmp(name.data(), text + (len - name.size()), name.size()) == 0)
            return static_cast<int32_t>(row);
    }
    return -1;
}

} // namespace wxl::units
