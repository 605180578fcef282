// Date-times: second counts from 00:00:00 of an epoch's day, GNSS week time, UTC <-> TAI
// through the leap-second table, local time and European summer time. Sums and products
// whose operands reach 64 bits are formed in 128 bits, so a result is exact whenever it fits
// and `invalid` exactly when it does not.
#include "time/datetime.hpp"

#include <cstdio>

#include "time/calendar.hpp"
#include "time/holidays.hpp"
#include "time/leap_seconds.hpp"

namespace wxl::time {
namespace {

bool narrow(__int128 value, std::int64_t &out) noexcept {
    if (value < INT64_MIN || value > INT64_MAX) return false;
    out = static_cast<std::int64_t>(value);
    return true;
}

// TAI second count of 01:00:00 UTC on the last Sunday of a month, where European summer time
// begins (March) or ends (October).
bool summer_time_switch(std::int64_t year, std::int64_t month, std::int64_t &tai) noexcept {
    wxl_gregorian_date sunday;
    if (!find_last_weekday(sunday, year, month, 0)) return false;
    wxl_datetime at{};
    at.year  = sunday.year;
    at.month = sunday.month;
    at.day   = sunday.day;
    at.hour  = 1;
    tai      = utc_to_tai(at);
    return tai != invalid;
}

} // namespace

void split_seconds(wxl_datetime &dt, std::int64_t epoch_mjd, std::int64_t seconds) noexcept {
    // Floored days and second of the day; counts within +-2^32 days are biased to unsigned
    // so that the division needs no sign fix-up.
    constexpr std::uint64_t bias_days = std::uint64_t{1} << 32;
    constexpr std::uint64_t bias      = bias_days * seconds_per_day;
    std::int64_t days;
    std::uint32_t r; // 0..86399
    if (static_cast<std::uint64_t>(seconds) + bias < 2 * bias) [[likely]] {
        const std::uint64_t u  = static_cast<std::uint64_t>(seconds) + bias;
        const std::uint64_t ud = u / seconds_per_day;
        days = static_cast<std::int64_t>(ud) - static_cast<std::int64_t>(bias_days);
        r    = static_cast<std::uint32_t>(u - ud * seconds_per_day);
    } else {
        days = floor_div(seconds, seconds_per_day);
        r    = static_cast<std::uint32_t>(floor_mod(seconds, seconds_per_day));
    }
    const std::int64_t mjd = days + epoch_mjd; // |days| < 2^47, never overflows
    if (mjd >= fast::mjd_min && mjd <= fast::mjd_max) [[likely]] {
        fast::from_mjd(dt, mjd); // straight into the record
    } else {
        wxl_gregorian_date d;
        general_from_mjd(d, mjd); // always in range
        dt.year        = d.year;
        dt.month       = d.month;
        dt.day         = d.day;
        dt.is_leap     = d.is_leap;
        dt.day_of_week = d.day_of_week;
        dt.day_of_year = d.day_of_year;
    }
    dt.hour   = r / 3600;
    dt.minute = r / 60 % 60;
    dt.second = r % 60;
    dt.mjd    = mjd;
    // r * 100000 / 86400 = r * 125 / 108, rounded to nearest with halves up.
    dt.submjd = (r * 125 + 54) / 108;
}

std::int64_t datetime_to_seconds(wxl_datetime &dt, std::int64_t epoch_mjd) noexcept {
    // The date is worked on in scalars, not in a record: the usual date is in range already
    // and is committed field by field without a round trip through memory.
    std::int64_t year = dt.year, month = dt.month, day = dt.day, mjd, seconds;
    std::int32_t is_leap, day_of_week, day_of_year;
    if (!derive_in_range(year, month, day, mjd, is_leap, day_of_week, day_of_year)) {
        wxl_gregorian_date d{};
        d.year  = year;
        d.month = month;
        d.day   = day;
        // A date that cannot be normalised lies so far out that its seconds overflow anyway.
        if (!general_normalize(d, mjd)) return invalid;
        year        = d.year;
        month       = d.month;
        day         = d.day;
        is_leap     = d.is_leap;
        day_of_week = d.day_of_week;
        day_of_year = d.day_of_year;
    }
    const std::uint64_t small = std::uint64_t{1} << 31;
    if (static_cast<std::uint64_t>(mjd) - static_cast<std::uint64_t>(fast::mjd_min) < small &&
        static_cast<std::uint64_t>(dt.hour) < small &&
        static_cast<std::uint64_t>(dt.minute) < small &&
        static_cast<std::uint64_t>(dt.second) < small) [[likely]] {
        // Every term stays below 2^50: no overflow is possible.
        seconds = (mjd - epoch_mjd) * seconds_per_day + dt.hour * 3600 + dt.minute * 60 + dt.second;
    } else {
        const __int128 total = (static_cast<__int128>(mjd) - epoch_mjd) * seconds_per_day +
                               static_cast<__int128>(dt.hour) * 3600 +
                               static_cast<__int128>(dt.minute) * 60 + dt.second;
        if (!narrow(total, seconds)) return invalid;
    }
    dt.year        = year;
    dt.month       = month;
    dt.day         = day;
    dt.is_leap     = is_leap;
    dt.day_of_week = day_of_week;
    dt.day_of_year = day_of_year;
    dt.mjd         = mjd;
    return seconds;
}

std::int64_t convert_epoch_seconds(std::int64_t from_mjd, std::int64_t to_mjd,
                                   std::int64_t seconds) noexcept {
    std::int64_t out;
    const __int128 total = static_cast<__int128>(from_mjd - to_mjd) * seconds_per_day + seconds;
    return narrow(total, out) ? out : invalid;
}

std::int64_t gnss_seconds(std::int64_t gnss_epoch_mjd, std::int64_t milliseconds_of_week,
                          std::int64_t week, std::int64_t target_mjd) noexcept {
    // Round to whole seconds, halves away from zero.
    std::int64_t seconds   = milliseconds_of_week / 1000;
    const std::int64_t rem = milliseconds_of_week % 1000;
    if (rem >= 500) ++seconds;
    if (rem <= -500) --seconds;
    const __int128 days = static_cast<__int128>(week) * 7 + (gnss_epoch_mjd - target_mjd);
    const __int128 total =
        days * seconds_per_day + seconds + (target_mjd == tai_epoch_mjd ? gnss_tai_offset : 0);
    std::int64_t out;
    return narrow(total, out) ? out : invalid;
}

std::int64_t utc_to_tai(wxl_datetime &dt) noexcept {
    const std::int64_t utc = datetime_to_seconds(dt, tai_epoch_mjd);
    std::int64_t tai;
    if (utc == invalid || __builtin_add_overflow(utc, tai_minus_utc_at_utc(utc), &tai))
        return invalid;
    return tai;
}

bool tai_to_utc(wxl_datetime &dt, std::int64_t tai) noexcept {
    std::int64_t utc;
    if (__builtin_sub_overflow(tai, tai_minus_utc_at_tai(tai), &utc)) return false;
    split_seconds(dt, tai_epoch_mjd, utc);
    return true;
}

bool tai_to_local(wxl_datetime &dt, std::int64_t tai, std::int64_t offset_seconds,
                  bool dst) noexcept {
    std::int64_t local;
    if (__builtin_sub_overflow(tai, tai_minus_utc_at_tai(tai), &local) ||
        __builtin_add_overflow(local, offset_seconds, &local) ||
        (dst && __builtin_add_overflow(local, 3600, &local)))
        return false;
    split_seconds(dt, tai_epoch_mjd, local);
    return true;
}

bool is_european_summer_time(std::int64_t tai) noexcept {
    wxl_datetime utc;
    std::int64_t begin, end;
    return tai_to_utc(utc, tai) && summer_time_switch(utc.year, 3, begin) &&
           summer_time_switch(utc.year, 10, end) && begin <= tai && tai < end;
}

bool is_date_equal(const wxl_datetime &a, const wxl_datetime &b) noexcept {
    return a.day == b.day && a.month == b.month && a.year == b.year;
}

bool is_time_equal(const wxl_datetime &a, const wxl_datetime &b) noexcept {
    return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

void dump(const wxl_datetime &dt) noexcept {
    std::printf("day        : %lli\n", static_cast<long long>(dt.day));
    std::printf("month      : %lli\n", static_cast<long long>(dt.month));
    std::printf("year       : %lli\n", static_cast<long long>(dt.year));
    std::printf("is leap    : %i\n", static_cast<int>(dt.is_leap));
    std::printf("day of week: %i\n", static_cast<int>(dt.day_of_week));
    std::printf("day of year: %i\n", static_cast<int>(dt.day_of_year));
    std::printf("hour       : %lli\n", static_cast<long long>(dt.hour));
    std::printf("minute     : %lli\n", static_cast<long long>(dt.minute));
    std::printf("second     : %lli\n", static_cast<long long>(dt.second));
    std::printf("mjd        : %lli\n", static_cast<long long>(dt.mjd));
    std::printf("submjd     : %lli\n", static_cast<long long>(dt.submjd));
}

void print(const wxl_datetime &dt) noexcept {
    std::printf("MJD %lli.%.5lli - %.2lli.%.2lli.%.4lli %.2lli:%.2lli:%.2lli\n",
                static_cast<long long>(dt.mjd), static_cast<long long>(dt.submjd),
                static_cast<long long>(dt.day), static_cast<long long>(dt.month),
                static_cast<long long>(dt.year), static_cast<long long>(dt.hour),
                static_cast<long long>(dt.minute), static_cast<long long>(dt.second));
}

} // namespace wxl::time
