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

// TAI - UTC in force at a UTC second count (since 1958-01-01).
inline std::int64_t tai_minus_utc_at_utc(std::int64_t utc) noexcept {
    for (int i = leap_count - 1; i >= 0; --i)
        if (utc >= leap_table[i].utc_start) return leap_table[i].tai_minus_utc;
    return tai_minus_utc_early;
}

// TAI - UTC in force at a TAI second count: the last entry whose start, read in TAI, has
// passed. The inserted second and the one after it both map to the entry's first second.
inline std::int64_t tai_minus_utc_at_tai(std::int64_t tai) noexcept {
    for (int i = leap_count - 1; i >= 0; --i)
        if (tai >= leap_table[i].utc_start + leap_table[i].tai_minus_utc)
            return leap_table[i].tai_minus_utc;
    return tai_minus_utc_early;
}

} // namespace wxl::time
