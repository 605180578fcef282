// Proleptic Gregorian dates and Modified Julian Days (MJD 0 is 1858-11-17), Easter and the
// feasts that hang on it.
#pragma once

#include <cstdint>

#include "wexlan_time.h"

namespace wxl::time {

inline constexpr std::int64_t invalid         = INT64_MIN;
inline constexpr std::int64_t mjd_min         = INT64_MIN + 254;
inline constexpr std::int64_t mjd_max         = INT64_MAX - 679149;
inline constexpr std::int64_t easter_year_min = -25252734927764695;
inline constexpr std::int64_t easter_year_max = 25252734927766553;

// Floored division and non-negative remainder by a positive divisor.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
    const std::int64_t q = a / b;
    return a % b < 0 ? q - 1 : q;
}
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) noexcept {
    const std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}

// MJD of a date whose month and day may lie outside their ranges. Exact whenever the result
// fits in 64 bits, `invalid` otherwise (and for a month of INT64_MIN).
std::int64_t date_to_mjd(std::int64_t year, std::int64_t month, std::int64_t day) noexcept;

// The same without overflow checks: wraps (never undefined) when the result does not fit.
std::int64_t date_to_mjd_fast(std::int64_t year, std::int64_t month, std::int64_t day) noexcept;

// Fills all six fields from an MJD in [mjd_min, mjd_max]; false (out untouched) outside.
bool date_from_mjd(wxl_gregorian_date &out, std::int64_t mjd) noexcept;

// Rolls month and day into range; false (date untouched) when the MJD cannot be had or
// converted back. On success `mjd` receives the date's MJD.
bool normalize(wxl_gregorian_date &date, std::int64_t &mjd) noexcept;

std::int32_t mjd_to_wday(std::int64_t mjd) noexcept;
bool mjd_in_leap_year(std::int64_t mjd) noexcept;
std::int32_t mjd_to_yday(std::int64_t mjd) noexcept;
bool is_equal(const wxl_gregorian_date &a, const wxl_gregorian_date &b) noexcept;

// MJD of Easter Sunday of a year in [easter_year_min, easter_year_max], else `invalid`.
std::int64_t easter_sunday_mjd(std::int64_t year) noexcept;

// Fills `out` with Easter Sunday of `year` shifted by `days`; false (out untouched) when the
// year is out of range or the shifted day cannot be converted.
bool easter_feast(wxl_gregorian_date &out, std::int64_t year, std::int64_t days) noexcept;

} // namespace wxl::time
