// Date-times as second counts from an epoch's day; GNSS week time; UTC, TAI and local time.
#pragma once

#include <cstdint>

#include "wexlan_time.h"

namespace wxl::time {

inline constexpr std::int64_t seconds_per_day   = 86400;
inline constexpr std::int64_t gps_epoch_mjd     = 44244; // 1980-01-06
inline constexpr std::int64_t galileo_epoch_mjd = 51412; // 1999-08-22
inline constexpr std::int64_t gnss_tai_offset   = 19;    // TAI - GPS, TAI - Galileo

// Fills every field from seconds since 00:00:00 of day `epoch_mjd`; always succeeds.
void split_seconds(wxl_datetime &dt, std::int64_t epoch_mjd, std::int64_t seconds) noexcept;

// Seconds since the epoch; `invalid` (dt untouched) when the result does not fit. On success
// the date fields are normalised and mjd is set.
std::int64_t datetime_to_seconds(wxl_datetime &dt, std::int64_t epoch_mjd) noexcept;

std::int64_t convert_epoch_seconds(std::int64_t from_mjd, std::int64_t to_mjd,
                                   std::int64_t seconds) noexcept;

// GNSS week and time of week as seconds since `target_mjd` (TAI epoch adds the 19 s).
std::int64_t gnss_seconds(std::int64_t gnss_epoch_mjd, std::int64_t milliseconds_of_week,
                          std::int64_t week, std::int64_t target_mjd) noexcept;

std::int64_t utc_to_tai(wxl_datetime &dt) noexcept;
bool tai_to_utc(wxl_datetime &dt, std::int64_t tai) noexcept;
bool tai_to_local(wxl_datetime &dt, std::int64_t tai, std::int64_t offset_seconds,
                  bool dst) noexcept;
bool is_european_summer_time(std::int64_t tai) noexcept;

bool is_date_equal(const wxl_datetime &a, const wxl_datetime &b) noexcept;
bool is_time_equal(const wxl_datetime &a, const wxl_datetime &b) noexcept;

void dump(const wxl_datetime &dt) noexcept;
void print(const wxl_datetime &dt) noexcept;

} // namespace wxl::time
