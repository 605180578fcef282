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

// General paths, for any input: exact whenever the result fits.
std::int64_t general_to_mjd(std::int64_t year, std::int64_t month, std::int64_t day) noexcept;
bool general_from_mjd(wxl_gregorian_date &out, std::int64_t mjd) noexcept;

// Fast paths after C. Neri and L. Schneider, "Euclidean affine functions and their
// application to calendar algorithms", Softw. Pract. Exper. 53 (2023): within a window of
// about +-1.4 million years every quantity is an unsigned 32-bit number counted from 1 March
// of a year `shift_years` before year 0, and divisions become multiplications and shifts.
namespace fast {

inline constexpr std::uint32_t shift_eras  = 3670;
inline constexpr std::uint32_t shift_years = 400 * shift_eras;
// Days from 1 March of year -shift_years to MJD 0 (0000-03-01 is MJD -678881).
inline constexpr std::uint32_t shift_days = 678881 + 146097 * shift_eras;

// Window of the date-to-MJD path: 1461 * (year + shift_years) stays below 2^32.
inline constexpr std::int64_t year_min = -1400000;
inline constexpr std::int64_t year_max = 1400000;
static_assert(1461ull * (year_max + shift_years) < (1ull << 32));
static_assert(year_min + std::int64_t{shift_years} > 0);

// Window of the MJD-to-date path: 4 * (mjd + shift_days) + 3 stays below 2^32.
inline constexpr std::int64_t mjd_min = -500000000;
inline constexpr std::int64_t mjd_max = 500000000;
static_assert(4ull * (mjd_max + shift_days) + 3 < (1ull << 32));
static_assert(mjd_min + std::int64_t{shift_days} >= 0);

// Days from 1 March to the first of month m (3 = March ... 14 = February).
constexpr std::uint32_t days_before_month(std::uint32_t m) noexcept {
    return (979 * m - 2919) / 32;
}
static_assert(days_before_month(3) == 0 && days_before_month(4) == 31 &&
              days_before_month(5) == 61 && days_before_month(6) == 92 &&
              days_before_month(7) == 122 && days_before_month(8) == 153 &&
              days_before_month(9) == 184 && days_before_month(10) == 214 &&
              days_before_month(11) == 245 && days_before_month(12) == 275 &&
              days_before_month(13) == 306 && days_before_month(14) == 337);

// Per month 1..12 (index month - 1): whether it counts to the March-based year before
// (January and February), and the days from 1 March to its first.
struct month_row {
    std::uint32_t before_march;
    std::uint32_t days_from_march;
};
inline constexpr month_row month_rows[12] = {
    {1, days_before_month(13)}, {1, days_before_month(14)}, {0, days_before_month(3)},
    {0, days_before_month(4)},  {0, days_before_month(5)},  {0, days_before_month(6)},
    {0, days_before_month(7)},  {0, days_before_month(8)},  {0, days_before_month(9)},
    {0, days_before_month(10)}, {0, days_before_month(11)}, {0, days_before_month(12)},
};

// MJD of day 0 (the day before the first) of a month given as 0..11 of a year in the window.
// The month's two quantities come from one table row: fewer steps than the arithmetic form,
// which matters for a conversion that runs in bulk.
inline std::int64_t month_base(std::int64_t year, std::uint32_t month0) noexcept {
    const month_row row           = month_rows[month0];
    const std::uint32_t y         = static_cast<std::uint32_t>(year + shift_years) - row.before_march;
    const std::uint32_t centuries = y / 100;
    const std::uint32_t days      = 1461 * y / 4 - centuries + centuries / 4 + row.days_from_march;
    return static_cast<std::int64_t>(days) - shift_days - 1;
}

// Days before the first of a month 1..12 in a common year; entry 13 is the year's length.
inline constexpr std::uint16_t days_before[14] = {0,   0,   31,  59,  90,  120, 151,
                                                  181, 212, 243, 273, 304, 334, 365};

// Leap year test of a shifted year (shift_years is a multiple of 400).
constexpr bool is_leap(std::uint32_t y) noexcept {
    return y % 100 != 0 ? y % 4 == 0 : y % 16 == 0;
}

inline constexpr std::uint32_t wday_bias = (3 + 7 - shift_days % 7) % 7; // MJD 0: Wednesday

// x % 7 by two multiplications (D. Lemire, O. Kaser, N. Kurz, "Faster remainder by direct
// computation", Softw. Pract. Exper. 49 (2019)): exact for every 32-bit x.
constexpr std::uint32_t mod7(std::uint32_t x) noexcept {
    constexpr std::uint64_t m = UINT64_C(0xFFFFFFFFFFFFFFFF) / 7 + 1;
    return static_cast<std::uint32_t>((static_cast<unsigned __int128>(m * x) * 7) >> 64);
}
static_assert(mod7(0) == 0 && mod7(6) == 6 && mod7(7) == 0 && mod7(0xFFFFFFFF) == 0xFFFFFFFF % 7);

// Fills the six date fields of a wxl_gregorian_date or a wxl_datetime in place.
template <class Record> inline void from_mjd(Record &out, std::int64_t mjd) noexcept {
    const std::uint32_t r0              = static_cast<std::uint32_t>(mjd + shift_days);
    const std::uint32_t n1              = 4 * r0 + 3;
    const std::uint32_t centuries       = n1 / 146097;
    const std::uint32_t r1              = n1 % 146097 / 4; // day of the century
    const std::uint32_t n2              = 4 * r1 + 3;
    const std::uint64_t u2              = std::uint64_t{2939745} * n2;
    const std::uint32_t year_of_century = static_cast<std::uint32_t>(u2 >> 32);
    const std::uint32_t doy        = static_cast<std::uint32_t>(u2) / 2939745 / 4; // from 1 March
    const std::uint32_t n3         = 2141 * doy + 197913;
    const std::uint32_t m          = n3 >> 16; // 3 = March ... 14 = February
    const std::uint32_t d          = (n3 & 0xFFFF) / 2141;
    const std::uint32_t is_jan_feb = doy >= 306;
    const std::uint32_t y          = 100 * centuries + year_of_century + is_jan_feb;
    const std::uint32_t is_leap    = fast::is_leap(y);
    out.year                       = static_cast<std::int64_t>(y) - shift_years;
    out.month                      = is_jan_feb ? m - 12 : m;
    out.day                        = d + 1;
    out.is_leap                    = static_cast<std::int32_t>(is_leap);
    out.day_of_week                = static_cast<std::int32_t>(mod7(r0 + wday_bias));
    out.day_of_year = static_cast<std::int32_t>(is_jan_feb ? doy - 306 : doy + 59 + is_leap);
}

} // namespace fast

// MJD of a date whose month and day may lie outside their ranges. Exact whenever the result
// fits in 64 bits, `invalid` otherwise (and for a month of INT64_MIN).
inline std::int64_t date_to_mjd(std::int64_t year, std::int64_t month, std::int64_t day) noexcept {
    const std::uint64_t mo = static_cast<std::uint64_t>(month) - 1;
    if (mo < 12 && year >= fast::year_min && year <= fast::year_max) [[likely]] {
        std::int64_t mjd;
        if (__builtin_add_overflow(fast::month_base(year, static_cast<std::uint32_t>(mo)), day,
                                   &mjd))
            return invalid;
        return mjd;
    }
    return general_to_mjd(year, month, day);
}

// The same without the day's overflow check: wraps (never undefined) when it does not fit.
inline std::int64_t date_to_mjd_fast(std::int64_t year, std::int64_t month,
                                     std::int64_t day) noexcept {
    const std::uint64_t mo = static_cast<std::uint64_t>(month) - 1;
    if (mo < 12 && year >= fast::year_min && year <= fast::year_max) [[likely]]
        return static_cast<std::int64_t>(
            static_cast<std::uint64_t>(fast::month_base(year, static_cast<std::uint32_t>(mo))) +
            static_cast<std::uint64_t>(day));
    return general_to_mjd(year, month, day);
}

// Fills all six fields from an MJD in [mjd_min, mjd_max]; false (out untouched) outside.
inline bool date_from_mjd(wxl_gregorian_date &out, std::int64_t mjd) noexcept {
    if (mjd >= fast::mjd_min && mjd <= fast::mjd_max) [[likely]] {
        fast::from_mjd(out, mjd);
        return true;
    }
    return general_from_mjd(out, mjd);
}

// Rolls month and day into range; false (date untouched) when the MJD cannot be had or
// converted back. On success `mjd` receives the date's MJD.
bool general_normalize(wxl_gregorian_date &date, std::int64_t &mjd) noexcept;

// Fast path of normalize for a date that is already in range: computes its MJD and derived
// fields. False when the date needs the general path (nothing is written then).
inline bool derive_in_range(std::int64_t year, std::int64_t month, std::int64_t day,
                            std::int64_t &mjd, std::int32_t &is_leap, std::int32_t &day_of_week,
                            std::int32_t &day_of_year) noexcept {
    const std::uint64_t mo = static_cast<std::uint64_t>(month) - 1;
    if (mo >= 12 || year < fast::year_min || year > fast::year_max) return false;
    const std::uint32_t m = static_cast<std::uint32_t>(mo) + 1;
    const bool leap       = fast::is_leap(static_cast<std::uint32_t>(year + fast::shift_years));
    const std::uint32_t length = fast::days_before[m + 1] - fast::days_before[m] + (m == 2 && leap);
    const std::uint64_t d0     = static_cast<std::uint64_t>(day) - 1;
    if (d0 >= length) return false;
    mjd         = fast::month_base(year, m - 1) + day;
    is_leap     = leap;
    day_of_week = static_cast<std::int32_t>(
        fast::mod7(static_cast<std::uint32_t>(mjd + fast::shift_days) + fast::wday_bias));
    day_of_year = static_cast<std::int32_t>(fast::days_before[m] + (m > 2 && leap) + d0);
    return true;
}

inline bool normalize(wxl_gregorian_date &date, std::int64_t &mjd) noexcept {
    if (derive_in_range(date.year, date.month, date.day, mjd, date.is_leap, date.day_of_week,
                        date.day_of_year)) [[likely]]
        return true;
    return general_normalize(date, mjd);
}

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
