// The table of TAI - UTC since 1972 and the lookups on it.
#pragma once

#include <cstdint>

namespace wxl::time {

inline constexpr std::int64_t tai_epoch_mjd       = 36204; // 1958-01-01
inline constexpr std::int64_t tai_minus_utc_early = 10;    // before the first entry
inline constexpr int leap_count                   = 28;

struct leap_entry {
    std::int64_t utc_start;     // UTC seconds since 1958-01-01 00:00:00 when the offset begins
    std::int64_t tai_minus_utc; // seconds
};

extern const leap_entry leap_table[leap_count];

// TAI - UTC after the last entry whose start (read through `start`) is at or before t.
// A branch-free binary search (P.-V. Khuong and P. Morin, "Array layouts for
// comparison-based searching", 2017): five probes, no mispredictions on mixed dates.
template <class Start> inline std::int64_t offset_at(std::int64_t t, Start start) noexcept {
    const leap_entry *base = leap_table;
    for (int n = leap_count; n > 1; n -= n / 2)
        base = start(base[n / 2]) <= t ? base + n / 2 : base;
    const bool passed = start(*base) <= t; // false only before the first entry
    return passed ? base->tai_minus_utc : tai_minus_utc_early;
}

// TAI - UTC in force at a UTC second count (since 1958-01-01).
inline std::int64_t tai_minus_utc_at_utc(std::int64_t utc) noexcept {
    return offset_at(utc, [](const leap_entry &e) { return e.utc_start; });
}

// TAI - UTC in force at a TAI second count: the last entry whose start, read in TAI, has
// passed. The inserted second and the one after it both map to the entry's first second.
inline std::int64_t tai_minus_utc_at_tai(std::int64_t tai) noexcept {
    return offset_at(tai, [](const leap_entry &e) { return e.utc_start + e.tai_minus_utc; });
}

} // namespace wxl::time
