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
    std::int64_t tai_start;     // TAI seconds since 1958-01-01 of the same instant
};

extern const leap_entry leap_table[leap_count];

// One probe of the search over the n entries from base; the count is a constant, so the
// probes unroll into straight-line code.
template <int N, class Start>
inline const leap_entry *search_step(const leap_entry *base, std::int64_t t, Start start) noexcept {
    if constexpr (N > 1) {
        base = start(base[N / 2]) <= t ? base + N / 2 : base;
        return search_step<N - N / 2>(base, t, start);
    } else {
        return base;
    }
}

// TAI - UTC after the last entry whose start (read through `start`) is at or before t: a
// binary search of fixed shape (P.-V. Khuong and P. Morin, "Array layouts for
// comparison-based searching", 2017), five probes without a loop. Before the first entry the
// search ends on that entry, whose offset equals the earlier one (asserted with the table).
template <class Start> inline std::int64_t offset_at(std::int64_t t, Start start) noexcept {
    return search_step<leap_count>(leap_table, t, start)->tai_minus_utc;
}

// TAI - UTC in force at a UTC second count (since 1958-01-01).
inline std::int64_t tai_minus_utc_at_utc(std::int64_t utc) noexcept {
    return offset_at(utc, [](const leap_entry &e) { return e.utc_start; });
}

// TAI - UTC in force at a TAI second count: the last entry whose start, read in TAI, has
// passed. The inserted second and the one after it both map to the entry's first second.
inline std::int64_t tai_minus_utc_at_tai(std::int64_t tai) noexcept {
    return offset_at(tai, [](const leap_entry &e) { return e.tai_start; });
}

} // namespace wxl::time
