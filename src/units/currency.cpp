// Currency lookups.
#include "units/currency_index.hpp"

namespace wxl::units {

// Accepts only 3 or 4 uppercase ASCII letters, then runs a lower-bound binary search for the
// packed key in the sorted index. An absent code gives 0.
uint32_t parse_currency(const char *code, std::size_t len) noexcept {
    if (!code || (len != 3 && len != 4)) return 0;
    for (std::size_t i = 0; i < len; ++i)
        if (code[i] < 'A' || code[i] > 'Z') return 0;
    const uint32_t key = pack_code(code, len);
    std::size_t lo = 0, hi = currency_code_index.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (currency_code_index[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == currency_code_index.size() || currency_code_index[lo].key != key) return 0;
    const uint32_t row = currency_code_index[lo].row;
    // The index row is mapped to the returned identifier in two ranges, split at row 214.
    return row < 214 ? currency_first + row : 164 + row;
}

} // namespace wxl::units
