// The general date <-> day-count conversions, for any 64-bit input, after the era
// decomposition of H. Hinnant, "chrono-Compatible Low-Level Date Algorithms" (2013): years
// are counted from March so that the leap day ends the year, and a 400-year era always has
// 146097 days. The fast paths for the usual years are inline in calendar.hpp. Easter follows the
// anonymous Gregorian algorithm (Meeus, "Astronomical Algorithms", ch. 8; Jones/Butcher).
#include "time/calendar.hpp"

namespace wxl::time {
namespace {

// 0000-03-01 is MJD -678881, so MJD = days since 0000-03-01 - 678881.
constexpr std::int64_t march_0000_mjd = -678881;
constexpr std::int64_t era_days       = 146097;

// Days from 1 March to the first of the month, months counted from March = 0 (Hinnant).
constexpr std::int64_t march_month_days(std::int64_t mp) noexcept {
    return (153 * mp + 2) / 5;
}
static_assert(march_month_days(0) == 0 && march_month_days(10) == 306 &&
              march_month_days(11) == 337);

inline bool leap_year_of(std::int64_t year_mod_400) noexcept {
    return year_mod_400 % 4 == 0 && (year_mod_400 % 100 != 0 || year_mod_400 % 400 == 0);
}

} // namespace

// General path: any year, any month but INT64_MIN. The March-based year and the era are
// checked or exact; the era's day count is combined with the day in 128 bits, so the result
// is exact whenever it fits (a large day may bring a huge era count back into range).
std::int64_t general_to_mjd(std::int64_t year, std::int64_t month, std::int64_t day) noexcept {
    if (month == INT64_MIN) return invalid;
    const std::int64_t m1 = month - 1;
    const std::int64_t m0 = floor_mod(m1, 12); // 0 = January
    std::int64_t y;
    if (__builtin_add_overflow(year, floor_div(m1, 12), &y)) return invalid;
    if (m0 < 2 && __builtin_sub_overflow(y, 1, &y)) return invalid;
    const std::int64_t mp  = (m0 + 10) % 12; // 0 = March
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t yoe = floor_mod(y, 400);
    const std::int64_t in_era =
        365 * yoe + yoe / 4 - yoe / 100 + march_month_days(mp) + march_0000_mjd - 1;
    const __int128 mjd = static_cast<__int128>(era) * era_days + in_era + day;
    if (mjd < INT64_MIN || mjd > INT64_MAX) return invalid;
    return static_cast<std::int64_t>(mjd);
}

bool general_from_mjd(wxl_gregorian_date &out, std::int64_t mjd) noexcept {
    if (mjd < mjd_min || mjd > mjd_max) return false;
    const std::int64_t z    = mjd - march_0000_mjd; // days since 0000-03-01; cannot overflow here
    const std::int64_t era  = floor_div(z, era_days);
    const std::uint64_t doe = static_cast<std::uint64_t>(z - era * era_days);        // 0..146096
    const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365; // 0..399
    const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100); // 0..365, from March
    const std::uint64_t mp  = (5 * doy + 2) / 153;                     // 0 = March
    const std::uint64_t is_jan_feb = mp >= 10;
    const std::uint64_t ym400      = yoe + is_jan_feb; // calendar year mod 400, 0..400
    const bool is_leap             = leap_year_of(static_cast<std::int64_t>(ym400));
    out.year  = static_cast<std::int64_t>(yoe) + 400 * era + static_cast<std::int64_t>(is_jan_feb);
    out.month = static_cast<std::int64_t>(is_jan_feb ? mp - 9 : mp + 3);
    out.day   = static_cast<std::int64_t>(
        doy - static_cast<std::uint64_t>(march_month_days(static_cast<std::int64_t>(mp))) + 1);
    out.is_leap     = is_leap;
    out.day_of_week = mjd_to_wday(mjd);
    out.day_of_year = static_cast<std::int32_t>(is_jan_feb ? doy - 306 : doy + 59 + is_leap);
    return true;
}

bool general_normalize(wxl_gregorian_date &date, std::int64_t &mjd) noexcept {
    const std::int64_t m = date_to_mjd(date.year, date.month, date.day);
    wxl_gregorian_date tmp;
    if (m == invalid || !date_from_mjd(tmp, m)) return false;
    date = tmp;
    mjd  = m;
    return true;
}

std::int32_t mjd_to_wday(std::int64_t mjd) noexcept {
    return static_cast<std::int32_t>((floor_mod(mjd, 7) + 3) % 7); // MJD 0 was a Wednesday
}

bool mjd_in_leap_year(std::int64_t mjd) noexcept {
    wxl_gregorian_date d;
    return date_from_mjd(d, mjd) && d.is_leap != 0;
}

std::int32_t mjd_to_yday(std::int64_t mjd) noexcept {
    wxl_gregorian_date d;
    return date_from_mjd(d, mjd) ? d.day_of_year : -1;
}

bool is_equal(const wxl_gregorian_date &a, const wxl_gregorian_date &b) noexcept {
    return a.day == b.day && a.month == b.month && a.year == b.year &&
           a.day_of_week == b.day_of_week && a.day_of_year == b.day_of_year &&
           a.is_leap == b.is_leap;
}

std::int64_t easter_sunday_mjd(std::int64_t year) noexcept {
    if (year < easter_year_min || year > easter_year_max) return invalid;
    // Within the range every term stays far below 2^63 (b is below 2^48).
    const std::int64_t a = floor_mod(year, 19);
    const std::int64_t b = floor_div(year, 100);
    const std::int64_t c = floor_mod(year, 100);
    const std::int64_t d = floor_div(b, 4);
    const std::int64_t e = floor_mod(b, 4);
    const std::int64_t f = floor_div(b + 8, 25);
    const std::int64_t g = floor_div(b - f + 1, 3);
    const std::int64_t h = floor_mod(19 * a + b - d - g + 15, 30);
    const std::int64_t i = c / 4;
    const std::int64_t k = c % 4;
    const std::int64_t l = floor_mod(32 + 2 * e + 2 * i - h - k, 7);
    const std::int64_t m = (a + 11 * h + 22 * l) / 451;
    const std::int64_t n = h + l - 7 * m + 114;
    return date_to_mjd(year, n / 31, n % 31 + 1);
}

bool easter_feast(wxl_gregorian_date &out, std::int64_t year, std::int64_t days) noexcept {
    const std::int64_t easter = easter_sunday_mjd(year);
    std::int64_t mjd;
    if (easter == invalid || __builtin_add_overflow(easter, days, &mjd)) return false;
    return date_from_mjd(out, mjd);
}

} // namespace wxl::time
