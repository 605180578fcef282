// German holidays and banking days. The movable holidays are counted from Easter Sunday;
// the searches step one day at a time and may cross the month's boundary.
#include "time/holidays.hpp"

#include "time/calendar.hpp"

namespace wxl::time {
namespace {

constexpr std::int32_t sunday   = 0;
constexpr std::int32_t saturday = 6;

// No seven consecutive days lack a banking day (at most five of them are weekend days,
// holidays, 24 or 31 December), so every search ends within a week; the cap only makes the
// bound explicit.
constexpr int search_limit = 31;

// Easter Sunday of the last year asked for: a search looks at one or two years only.
class easter_cache {
  public:
    std::int64_t of(std::int64_t year) noexcept {
        if (!has_year_ || year != year_) {
            year_     = year;
            easter_   = easter_sunday_mjd(year);
            has_year_ = true;
        }
        return easter_;
    }

  private:
    std::int64_t year_   = 0;
    std::int64_t easter_ = invalid;
    bool has_year_       = false;
};

bool is_fixed_holiday(std::int64_t month, std::int64_t day) noexcept {
    return (month == 1 && day == 1) || (month == 5 && day == 1) || (month == 10 && day == 3) ||
           (month == 12 && (day == 25 || day == 26));
}

// On a normalised date with its MJD.
bool holiday(const wxl_gregorian_date &d, std::int64_t mjd, easter_cache &easter) noexcept {
    if (is_fixed_holiday(d.month, d.day)) return true;
    const std::int64_t e = easter.of(d.year);
    if (e == invalid) return false; // a year without Easter has only the fixed holidays
    // Same year, so the difference is below 400 days.
    const std::int64_t from_good_friday = mjd - e + 2;
    return from_good_friday == 0 || from_good_friday == 3 || from_good_friday == 41 ||
           from_good_friday == 52; // Good Friday, Easter Monday, Ascension Day, Whit Monday
}

bool banking(const wxl_gregorian_date &d, std::int64_t mjd, easter_cache &easter) noexcept {
    if (d.day_of_week == sunday || d.day_of_week == saturday) return false;
    if (d.month == 12 && (d.day == 24 || d.day == 31)) return false;
    return !holiday(d, mjd, easter);
}

// Steps from `start` by `step` days until `match` holds; false when the search leaves the
// convertible MJD range or exceeds the cap.
template <class Match>
bool search(std::int64_t start, std::int64_t step, Match match, wxl_gregorian_date &found,
            std::int64_t &found_mjd) noexcept {
    std::int64_t mjd = start;
    for (int n = 0; n < search_limit; ++n) {
        wxl_gregorian_date d;
        if (!date_from_mjd(d, mjd)) return false;
        if (match(d, mjd)) {
            found     = d;
            found_mjd = mjd;
            return true;
        }
        if (__builtin_add_overflow(mjd, step, &mjd)) return false;
    }
    return false;
}

bool search_banking(std::int64_t start, std::int64_t step, wxl_gregorian_date &found,
                    std::int64_t &found_mjd) noexcept {
    easter_cache easter;
    return search(
        start, step,
        [&easter](const wxl_gregorian_date &d, std::int64_t mjd) {
            return banking(d, mjd, easter);
        },
        found, found_mjd);
}

// MJD of the last day of a month: day 0 of the next one.
std::int64_t last_day_mjd(std::int64_t year, std::int64_t month) noexcept {
    if (month == INT64_MAX) return invalid;
    return date_to_mjd(year, month + 1, 0);
}

bool same_day(const wxl_gregorian_date &a, const wxl_gregorian_date &b) noexcept {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

bool normalized(const wxl_gregorian_date &in, wxl_gregorian_date &out, std::int64_t &mjd) noexcept {
    out = in;
    return normalize(out, mjd);
}

} // namespace

bool is_federal_holiday(const wxl_gregorian_date &date) noexcept {
    wxl_gregorian_date d;
    std::int64_t mjd;
    easter_cache easter;
    return normalized(date, d, mjd) && holiday(d, mjd, easter);
}

bool is_banking_day(const wxl_gregorian_date &date) noexcept {
    wxl_gregorian_date d;
    std::int64_t mjd;
    easter_cache easter;
    return normalized(date, d, mjd) && banking(d, mjd, easter);
}

bool is_business_day(const wxl_gregorian_date &date) noexcept {
    wxl_gregorian_date d;
    std::int64_t mjd;
    easter_cache easter;
    return normalized(date, d, mjd) && d.day_of_week != sunday && !holiday(d, mjd, easter);
}

bool is_dst_switch(const wxl_gregorian_date &date) noexcept {
    wxl_gregorian_date d;
    std::int64_t mjd;
    return normalized(date, d, mjd) && d.day_of_week == sunday && (d.month == 3 || d.month == 10) &&
           d.day >= 25;
}

bool is_day_before_dst_switch(const wxl_gregorian_date &date) noexcept {
    wxl_gregorian_date d;
    std::int64_t mjd;
    return normalized(date, d, mjd) && d.day_of_week == saturday &&
           (d.month == 3 || d.month == 10) && d.day >= 24 && d.day <= 30;
}

bool find_banking_day(wxl_gregorian_date &out, std::int64_t year, std::int64_t month,
                      banking_day_kind kind) noexcept {
    wxl_gregorian_date found;
    std::int64_t found_mjd;
    switch (kind) {
    case banking_day_kind::first:
    case banking_day_kind::mid: {
        const std::int64_t start =
            date_to_mjd(year, month, kind == banking_day_kind::first ? 1 : 15);
        if (start == invalid || !search_banking(start, 1, found, found_mjd)) return false;
        break;
    }
    case banking_day_kind::last:
    case banking_day_kind::penultimate: {
        const std::int64_t start = last_day_mjd(year, month);
        if (start == invalid || !search_banking(start, -1, found, found_mjd)) return false;
        if (kind == banking_day_kind::penultimate &&
            (found_mjd == INT64_MIN || !search_banking(found_mjd - 1, -1, found, found_mjd)))
            return false;
        break;
    }
    }
    out = found;
    return true;
}

bool find_quarter_banking_day(wxl_gregorian_date &out, std::int32_t quarter, std::int64_t year,
                              banking_day_kind kind) noexcept {
    if (quarter < 1 || quarter > 4) return false;
    const std::int64_t month = kind == banking_day_kind::last ? 3 * quarter : 3 * quarter - 2;
    return find_banking_day(out, year, month, kind);
}

bool find_last_weekday(wxl_gregorian_date &out, std::int64_t year, std::int64_t month,
                       std::int32_t wday) noexcept {
    const std::int64_t start = last_day_mjd(year, month);
    wxl_gregorian_date found;
    std::int64_t found_mjd;
    if (start == invalid ||
        !search(
            start, -1,
            [wday](const wxl_gregorian_date &d, std::int64_t) { return d.day_of_week == wday; },
            found, found_mjd))
        return false;
    out = found;
    return true;
}

bool is_banking_day_of_month(const wxl_gregorian_date &date, banking_day_kind kind) noexcept {
    wxl_gregorian_date d, found;
    std::int64_t mjd;
    return normalized(date, d, mjd) && find_banking_day(found, d.year, d.month, kind) &&
           same_day(d, found);
}

bool is_banking_day_of_quarter(const wxl_gregorian_date &date, std::int32_t quarter,
                               banking_day_kind kind) noexcept {
    wxl_gregorian_date d, found;
    std::int64_t mjd;
    return normalized(date, d, mjd) && find_quarter_banking_day(found, quarter, d.year, kind) &&
           same_day(d, found);
}

} // namespace wxl::time
