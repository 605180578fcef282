// Exported shims of the calendar and time family.
#include "wexlan_time.h"

#include "time/calendar.hpp"
#include "time/datetime.hpp"
#include "time/holidays.hpp"
#include "time/leap_seconds.hpp"

using namespace wxl::time;

extern "C" {

/* ---- dates and MJD ---------------------------------------------------------------------- */

WXL_API int64_t wxl_gregorian_date_to_mjd(const wxl_gregorian_date *date) noexcept {
    // The pointer shims check every pointer before dereferencing it. A null date yields invalid
    // here, and the bool shims below return false through the && chain without calling into the
    // calendar code.
    return date ? date_to_mjd(date->year, date->month, date->day) : invalid;
}

// Reads the same three fields as wxl_gregorian_date_to_mjd but routes them to date_to_mjd_fast;
// null handling is identical.
WXL_API int64_t wxl_gregorian_date_to_mjd_fast(const wxl_gregorian_date *date) noexcept {
    return date ? date_to_mjd_fast(date->year, date->month, date->day) : invalid;
}

WXL_API bool wxl_gregorian_date_from_mjd(wxl_gregorian_date *date, int64_t mjd) noexcept {
    // date is written only through date_from_mjd, so a null date returns false before any
    // conversion runs.
    return date && date_from_mjd(*date, mjd);
}

WXL_API bool wxl_gregorian_date_normalize(wxl_gregorian_date *date) noexcept {
    // normalize fills this local day number as well as the date, but the shim drops it. Callers
    // that need the MJD of the normalized date convert it again.
    int64_t mjd;
    return date && normalize(*date, mjd);
}

// The MJD queries take no pointer, so they pass straight through with no null check and no invalid
// result of their own.
WXL_API int32_t wxl_gregorian_date_mjd_to_wday(int64_t mjd) noexcept {
    return mjd_to_wday(mjd);
}

WXL_API bool wxl_gregorian_date_mjd_in_leap_year(int64_t mjd) noexcept {
    return mjd_in_leap_year(mjd);
}

WXL_API int32_t wxl_gregorian_date_mjd_to_yday(int64_t mjd) noexcept {
    return mjd_to_yday(mjd);
}

WXL_API bool wxl_gregorian_date_is_equal(const wxl_gregorian_date *a,
                                         const wxl_gregorian_date *b) noexcept {
    // Either pointer null gives false, so two null dates never compare equal.
    return a && b && is_equal(*a, *b);
}

/* ---- Easter and the feasts ------------------------------------------------------------- */

WXL_API int64_t wxl_gregorian_date_easter_sunday_mjd(int64_t year) noexcept {
    // Returns the day number itself; the calc_ shims below write a calendar date instead.
    return easter_sunday_mjd(year);
}

WXL_API bool wxl_gregorian_date_calc_easter_sunday(wxl_gregorian_date *date,
                                                   int64_t year) noexcept {
    // The last argument is the day offset from Easter Sunday: 0 here, -2 for Good Friday, 1 for
    // Easter Monday, 39 for Ascension and 50 for Whit Monday. With Easter on 31 March 2024, 39
    // days later is 9 May and 50 days later is 20 May.
    return date && easter_feast(*date, year, 0);
}

WXL_API bool wxl_gregorian_date_calc_good_friday(wxl_gregorian_date *date, int64_t year) noexcept {
    return date && easter_feast(*date, year, -2);
}

WXL_API bool wxl_gregorian_date_calc_easter_monday(wxl_gregorian_date *date,
                                                   int64_t year) noexcept {
    return date && easter_feast(*date, year, 1);
}

WXL_API bool wxl_gregorian_date_calc_ascension_day(wxl_gregorian_date *date,
                                                   int64_t year) noexcept {
    return date && easter_feast(*date, year, 39);
}

WXL_API bool wxl_gregorian_date_calc_whit_monday(wxl_gregorian_date *date, int64_t year) noexcept {
    return date && easter_feast(*date, year, 50);
}

/* ---- German holidays and banking days -------------------------------------------------- */

WXL_API bool
wxl_gregorian_date_is_federal_holiday_in_germany(const wxl_gregorian_date *date) noexcept {
    // A null date gives false in each German holiday and banking predicate, the same value as a
    // date that does not qualify.
    return date && is_federal_holiday(*date);
}

WXL_API bool wxl_gregorian_date_is_banking_day_in_germany(const wxl_gregorian_date *date) noexcept {
    return date && is_banking_day(*date);
}

WXL_API bool
wxl_gregorian_date_is_business_day_in_germany(const wxl_gregorian_date *date) noexcept {
    return date && is_business_day(*date);
}

WXL_API bool
wxl_gregorian_date_is_first_banking_day_in_month(const wxl_gregorian_date *date) noexcept {
    // The four month predicates differ only in the banking_day_kind passed: first, mid,
    // penultimate or last.
    return date && is_banking_day_of_month(*date, banking_day_kind::first);
}

WXL_API bool
wxl_gregorian_date_is_mid_banking_day_in_month(const wxl_gregorian_date *date) noexcept {
    return date && is_banking_day_of_month(*date, banking_day_kind::mid);
}

WXL_API bool
wxl_gregorian_date_is_penultimate_banking_day_in_month(const wxl_gregorian_date *date) noexcept {
    return date && is_banking_day_of_month(*date, banking_day_kind::penultimate);
}

WXL_API bool
wxl_gregorian_date_is_last_banking_day_in_month(const wxl_gregorian_date *date) noexcept {
    return date && is_banking_day_of_month(*date, banking_day_kind::last);
}

WXL_API bool
wxl_gregorian_date_is_first_banking_day_in_quarter(int32_t quarter,
                                                   const wxl_gregorian_date *date) noexcept {
    // quarter comes as its own argument, not from date->month; the shim adds no range check and
    // leaves that to is_banking_day_of_quarter.
    return date && is_banking_day_of_quarter(*date, quarter, banking_day_kind::first);
}

WXL_API bool
wxl_gregorian_date_is_last_banking_day_in_quarter(int32_t quarter,
                                                  const wxl_gregorian_date *date) noexcept {
    return date && is_banking_day_of_quarter(*date, quarter, banking_day_kind::last);
}

WXL_API bool
wxl_gregorian_date_is_daylight_saving_switch_in_germany(const wxl_gregorian_date *date) noexcept {
    // Both daylight-saving predicates forward the whole date, and null gives false.
    return date && is_dst_switch(*date);
}

WXL_API bool wxl_gregorian_date_is_day_before_daylight_saving_switch_in_germany(
    const wxl_gregorian_date *date) noexcept {
    return date && is_day_before_dst_switch(*date);
}

WXL_API bool
wxl_gregorian_date_get_first_banking_day_in_month(wxl_gregorian_date *out,
                                                  const wxl_gregorian_date *in) noexcept {
    // Only in->year and in->month are read; in->day has no effect on which day is written to out.
    return out && in && find_banking_day(*out, in->year, in->month, banking_day_kind::first);
}

WXL_API bool
wxl_gregorian_date_get_mid_banking_day_in_month(wxl_gregorian_date *out,
                                                const wxl_gregorian_date *in) noexcept {
    return out && in && find_banking_day(*out, in->year, in->month, banking_day_kind::mid);
}

WXL_API bool
wxl_gregorian_date_get_last_banking_day_in_month(wxl_gregorian_date *out,
                                                 const wxl_gregorian_date *in) noexcept {
    return out && in && find_banking_day(*out, in->year, in->month, banking_day_kind::last);
}

WXL_API bool
wxl_gregorian_date_get_penultimate_banking_day_in_month(wxl_gregorian_date *out,
                                                        const wxl_gregorian_date *in) noexcept {
    return out && in && find_banking_day(*out, in->year, in->month, banking_day_kind::penultimate);
}

WXL_API bool
wxl_gregorian_date_get_first_banking_day_in_quarter(int32_t quarter, wxl_gregorian_date *out,
                                                    const wxl_gregorian_date *in) noexcept {
    // For quarters only in->year is read, together with the separate quarter argument; the month
    // and day in in are ignored.
    return out && in && find_quarter_banking_day(*out, quarter, in->year, banking_day_kind::first);
}

WXL_API bool
wxl_gregorian_date_get_last_banking_day_in_quarter(int32_t quarter, wxl_gregorian_date *out,
                                                   const wxl_gregorian_date *in) noexcept {
    return out && in && find_quarter_banking_day(*out, quarter, in->year, banking_day_kind::last);
}

WXL_API bool wxl_gregorian_date_get_last_sunday_in_month(wxl_gregorian_date *out,
                                                         const wxl_gregorian_date *in) noexcept {
    // Weekdays are numbered from 0 for Sunday, so the 6 below selects the last Saturday; year and
    // month come from in.
    return out && in && find_last_weekday(*out, in->year, in->month, 0);
}

WXL_API bool wxl_gregorian_date_get_last_saturday_in_month(wxl_gregorian_date *out,
                                                           const wxl_gregorian_date *in) noexcept {
    return out && in && find_last_weekday(*out, in->year, in->month, 6);
}

/* ---- date-times on epochs -------------------------------------------------------------- */

WXL_API bool wxl_dt_epoch_seconds_to_datetime(wxl_datetime *dt, uint32_t epoch_mjd,
                                              int64_t seconds) noexcept {
    // Nothing after the null check can fail here: split_seconds is called as a statement, so any
    // non-null dt returns true.
    if (!dt) return false;
    split_seconds(*dt, epoch_mjd, seconds);
    return true;
}

WXL_API int64_t wxl_dt_datetime_to_epoch_seconds(wxl_datetime *dt, uint32_t epoch_mjd) noexcept {
    // epoch_mjd is the MJD of the count's day zero, as in the epoch table, for example 40587 for
    // the unix count. A null dt gives invalid.
    return dt ? datetime_to_seconds(*dt, epoch_mjd) : invalid;
}

WXL_API int64_t wxl_dt_convert_epoch_seconds(uint32_t from_mjd, uint32_t to_mjd,
                                             int64_t seconds) noexcept {
    // Takes only numbers, so there is no null check; both epochs are day-zero MJDs in the same
    // sense as above.
    return convert_epoch_seconds(from_mjd, to_mjd, seconds);
}

WXL_API int64_t wxl_dt_epoch_seconds_from_gps_time(int64_t milliseconds_of_week, int64_t week,
                                                   uint32_t epoch_mjd) noexcept {
    // Every GNSS shim calls gnss_seconds with the system's own epoch MJD first. GPS and Galileo
    // differ only in that value, and the tai_ variants below pass tai_epoch_mjd as the target
    // instead of taking one from the caller.
    return gnss_seconds(gps_epoch_mjd, milliseconds_of_week, week, epoch_mjd);
}

WXL_API int64_t wxl_dt_epoch_seconds_from_galileo_time(int64_t milliseconds_of_week, int64_t week,
                                                       uint32_t epoch_mjd) noexcept {
    return gnss_seconds(galileo_epoch_mjd, milliseconds_of_week, week, epoch_mjd);
}

WXL_API int64_t wxl_dt_tai_seconds_from_gps_time(int64_t milliseconds_of_week,
                                                 int64_t week) noexcept {
    return gnss_seconds(gps_epoch_mjd, milliseconds_of_week, week, tai_epoch_mjd);
}

WXL_API int64_t wxl_dt_tai_seconds_from_galileo_time(int64_t milliseconds_of_week,
                                                     int64_t week) noexcept {
    return gnss_seconds(galileo_epoch_mjd, milliseconds_of_week, week, tai_epoch_mjd);
}

/* ---- UTC, TAI and local time ----------------------------------------------------------- */

WXL_API int64_t wxl_dt_utc_to_tai_seconds(wxl_datetime *dt) noexcept {
    // dt is read as a UTC date-time here; null gives invalid.
    return dt ? utc_to_tai(*dt) : invalid;
}

WXL_API bool wxl_dt_tai_seconds_to_utc(wxl_datetime *dt, int64_t tai_seconds) noexcept {
    // dt is the output here; the result is false on null or when tai_to_utc reports failure.
    return dt && tai_to_utc(*dt, tai_seconds);
}

WXL_API bool wxl_dt_tai_seconds_to_local_time(wxl_datetime *dt, int64_t tai_seconds,
                                              int64_t offset_seconds, int32_t dst) noexcept {
    // Any non-zero dst becomes true; offset_seconds is passed on unchanged.
    return dt && tai_to_local(*dt, tai_seconds, offset_seconds, dst != 0);
}

WXL_API bool wxl_dt_tai_second_is_dls_in_europe(int64_t tai_seconds) noexcept {
    // Takes only a second count, so it needs no null check.
    return is_european_summer_time(tai_seconds);
}

/* ---- comparison and printing ----------------------------------------------------------- */

WXL_API bool wxl_dt_is_date_equal(const wxl_datetime *a, const wxl_datetime *b) noexcept {
    // Each comparison returns false when either pointer is null.
    return a && b && is_date_equal(*a, *b);
}

WXL_API bool wxl_dt_is_time_equal(const wxl_datetime *a, const wxl_datetime *b) noexcept {
    return a && b && is_time_equal(*a, *b);
}

WXL_API bool wxl_dt_is_equal(const wxl_datetime *a, const wxl_datetime *b) noexcept {
    // Whole equality is date equality and time equality. The && stops at the first mismatch, so
    // is_time_equal is not called when the dates differ.
    return a && b && is_date_equal(*a, *b) && is_time_equal(*a, *b);
}

WXL_API void wxl_dt_dump(const wxl_datetime *dt) noexcept {
    // The output shims return nothing, so a null dt is ignored without any signal.
    if (dt) dump(*dt);
}

WXL_API void wxl_dt_print(const wxl_datetime *dt) noexcept {
    if (dt) print(*dt);
}

} // extern "C"
