// The compile-time index of currency codes, derived from the currency table.
#pragma once

#include "units/wxl_unit_impl.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace wxl::units {

// A code packed into one word, first letter highest; 3-letter codes end in a zero byte, so
// "EUR" and "EURO" never meet.
constexpr uint32_t pack_code(const char *code, std::size_t len) noexcept {
    uint32_t key = 0;
    for (std::size_t i = 0; i < 4; ++i)
        key = (key << 8) | (i < len ? static_cast<unsigned char>(code[i]) : 0u);
    return key;
}

struct code_key {
    uint32_t key;
    uint16_t row;
};

// The codes sorted by packed value, for a binary search.
constexpr std::array<code_key, currency_count>
make_code_index(const wxl_currency (&rows)[currency_count]) {
    std::array<code_key, currency_count> index{};
    for (uint16_t row = 0; row < currency_count; ++row) {
        std::size_t len = 0;
        while (len < 4 && rows[row].code[len] != 0) ++len;
        index[row] = {pack_code(rows[row].code, len), row};
    }
    for (std::size_t i = 1; i < index.size(); ++i) // insertion sort of 216 keys
        for (std::size_t j = i; j > 0 && index[j - 1].key > index[j].key; --j) {
            const code_key t = index[j];
            index[j]         = index[j - 1];
            index[j - 1]     = t;
        }
    return index;
}

constexpr bool code_index_unique(const std::array<code_key, currency_count> &index) {
    for (std::size_t i = 1; i < index.size(); ++i)
        if (index[i - 1].key == index[i].key) return false;
    return true;
}

extern const std::array<code_key, currency_count> currency_code_index;

} // namespace wxl::units
