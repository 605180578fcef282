// The unit name table, the canonical symbols and the prefix tables, with the compile-time
// helpers that derive the length index and the hash index from the name rows.
#pragma once

#include "units/wxl_unit_impl.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wxl::units {

// ---- prefixes ------------------------------------------------------------------------------

struct decimal_prefix {
    std::string_view symbol; // printed symbol; "µ" for micro
    double factor;           // 10^power
    int32_t power;           // power of ten
};
struct binary_prefix {
    std::string_view symbol; // "Ki" .. "Qi"
    double factor;           // 1024^index
    int32_t power;           // power of two, 10 per index step
};
extern const decimal_prefix decimal_prefixes[decimal_prefix_count];
extern const binary_prefix binary_prefixes[binary_prefix_count];

// ---- names ---------------------------------------------------------------------------------

struct unit_name {
    std::string_view name; // exact UTF-8 bytes, matched case-sensitively
    uint16_t unit_id;
};
constexpr std::size_t unit_name_count   = 489;
constexpr std::size_t unit_name_max_len = 20; // "atmosphere_technical"
extern const unit_name unit_names[unit_name_count];
// For each length L = 0..20, the first row whose name has at most L bytes.
extern const std::array<uint16_t, unit_name_max_len + 1> unit_name_length_index;

// Canonical symbol per unit identifier; empty for 0 and for currencies.
extern const std::array<std::string_view, unit_id_count> unit_symbols;

constexpr bool names_sorted_by_length(const unit_name (&rows)[unit_name_count]) {
    for (std::size_t i = 1; i < unit_name_count; ++i)
        if (rows[i].name.size() > rows[i - 1].name.size()) return false;
    return true;
}

constexpr bool names_unique(const unit_name (&rows)[unit_name_count]) {
    for (std::size_t i = 0; i < unit_name_count; ++i)
        for (std::size_t j = i + 1; j < unit_name_count; ++j)
            if (rows[i].name == rows[j].name) return false;
    return true;
}

constexpr std::array<uint16_t, unit_name_max_len + 1>
make_length_index(const unit_name (&rows)[unit_name_count]) {
    std::array<uint16_t, unit_name_max_len + 1> index{};
    for (std::size_t len = 0; len <= unit_name_max_len; ++len) {
        std::size_t row = 0;
        while (row < unit_name_count && rows[row].name.size() > len) ++row;
        index[len] = static_cast<uint16_t>(row);
    }
    return index;
}

// Exact-match index: an open-addressed table of row numbers with linear probing, filled at
// compile time. The load factor is below one half, so a lookup probes one or two slots.
constexpr std::size_t unit_name_slot_count = 1024;
constexpr uint16_t unit_name_slot_empty    = 0xFFFF;
extern const std::array<uint16_t, unit_name_slot_count> unit_name_slots;

constexpr uint32_t name_hash(const char *text, std::size_t len) noexcept {
    uint32_t h = static_cast<uint32_t>(len) * 0x9E3779B9u;
    for (std::size_t i = 0; i < len; ++i)
        h = (h ^ static_cast<unsigned char>(text[i])) * 0x01000193u;
    return (h ^ (h >> 15)) & (unit_name_slot_count - 1);
}

constexpr std::array<uint16_t, unit_name_slot_count>
make_name_slots(const unit_name (&rows)[unit_name_count]) {
    std::array<uint16_t, unit_name_slot_count> slots{};
    for (auto &s : slots) s = unit_name_slot_empty;
    for (std::size_t row = 0; row < unit_name_count; ++row) {
        std::size_t slot = name_hash(rows[row].name.data(), rows[row].name.size());
        while (slots[slot] != unit_name_slot_empty) slot = (slot + 1) & (unit_name_slot_count - 1);
        slots[slot] = static_cast<uint16_t>(row);
    }
    return slots;
}

// Row of the name equal to these bytes, or -1 (hash lookup).
int32_t find_name_exact(const char *text, std::size_t len) noexcept;
// Row of the longest name that is a suffix of these bytes, or -1: the scan from the length
// index that defines name recognition. The parser uses find_name_exact, which a test proves
// equivalent on every name and every suffix of every name.
int32_t find_name_suffix_scan(const char *text, std::size_t len) noexcept;

} // namespace wxl::units
