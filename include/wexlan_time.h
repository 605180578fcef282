/* wexlan_time.h - calendar and time: Gregorian dates and Modified Julian Days, Easter and
   the German holidays and banking days, date-times on epochs, GNSS time, UTC and TAI. */
#ifndef WEXLAN_TIME_H
#define WEXLAN_TIME_H

#include "wexlan_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- limits ---------------------------------------------------------------------------- */

/* The one invalid result of every function that returns an MJD or a second count. */
#define WXL_TIME_INVALID INT64_MIN

/* MJDs that convert to a calendar date: the day count MJD + 678881 cannot overflow. */
#define WXL_TIME_MJD_MIN (INT64_MIN + 254)
#define WXL_TIME_MJD_MAX (INT64_MAX - 679149)

/* Years whose Easter Sunday has an MJD. */
#define WXL_TIME_EASTER_YEAR_MIN (-25252734927764695LL)
#define WXL_TIME_EASTER_YEAR_MAX 25252734927766553LL

/* ---- types and records ----------------------------------------------------------------- */

/* A proleptic Gregorian date. Callers fill year, month and day; functions that fill a date
   fill all six fields. An all-zero record is not a date until it is normalised. */
typedef struct wxl_gregorian_date {
    int64_t year;        /* year 0 exists; negative years are allowed */
    int64_t month;       /* 1..12 once normalised; 13 is January of the next year */
    int64_t day;         /* 1..31 once normalised; 0 is the last day of the month before */
    int32_t is_leap;     /* output: 1 when year is a leap year, else 0 */
    int32_t day_of_week; /* output: 0 = Sunday, 1 = Monday ... 6 = Saturday */
    int32_t day_of_year; /* output: 0-based, 1 January is 0 */
} wxl_gregorian_date;

/* A date and a time of day. The first six fields are those of wxl_gregorian_date. */
typedef struct wxl_datetime {
    int64_t year;        /* proleptic Gregorian year */
    int64_t month;       /* 1..12 */
    int64_t day;         /* 1..31 */
    int32_t is_leap;     /* 1 when year is a leap year */
    int32_t day_of_week; /* 0 = Sunday ... 6 = Saturday */
    int32_t day_of_year; /* 0-based, 1 January is 0 */
    int64_t hour;        /* 0..23 */
    int64_t minute;      /* 0..59 */
    int64_t second;      /* 0..59; a leap second shows as 00:00:00 of the next day */
    int64_t mjd;         /* Modified Julian Day of the date */
    int64_t submjd;      /* time of day in units of 1/100000 day, 0..99999 (rounded) */
} wxl_datetime;

/* ---- constants ------------------------------------------------------------------------- */

#define WXL_TIME_SECONDS_PER_DAY    86400
#define WXL_TIME_TAI_EPOCH_MJD      36204 /* 1958-01-01: TAI seconds count from here */
#define WXL_TIME_UNIX_EPOCH_MJD     40587 /* 1970-01-01 */
#define WXL_TIME_GPS_EPOCH_MJD      44244 /* 1980-01-06 */
#define WXL_TIME_GALILEO_EPOCH_MJD  51412 /* 1999-08-22 */
#define WXL_TIME_GNSS_TAI_OFFSET    19    /* TAI - GPS time and TAI - Galileo time, seconds */
#define WXL_TIME_LEAP_SECOND_COUNT  28    /* entries of the TAI - UTC table, 1972 to 2017 */

/* ---- dates and MJD --------------------------------------------------------------------- */

/**
 * Converts a date to its Modified Julian Day (1858-11-17 is MJD 0), checking for overflow.
 * @param date  The date; month and day need not be in range (they roll over). NULL gives
 *              the invalid result.
 * @return the MJD; WXL_TIME_INVALID for NULL, a month of INT64_MIN, or an MJD that does not
 *         fit in 64 bits.
 * Ownership: none.
 */
WXL_API int64_t wxl_gregorian_date_to_mjd(const wxl_gregorian_date *date);

/**
 * Converts a date to its MJD without overflow checks, for dates known to be in range.
 * @param date  The date; month and day roll over as in wxl_gregorian_date_to_mjd. NULL gives
 *              the invalid result.
 * @return the MJD; unspecified (but never undefined behaviour) when it does not fit.
 * Ownership: none.
 */
WXL_API int64_t wxl_gregorian_date_to_mjd_fast(const wxl_gregorian_date *date);

/**
 * Fills all six fields of a date from an MJD.
 * @param date  Destination; NULL gives false.
 * @param mjd   WXL_TIME_MJD_MIN to WXL_TIME_MJD_MAX.
 * @return true when filled; false (date untouched) for NULL or an MJD outside that range.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_from_mjd(wxl_gregorian_date *date, int64_t mjd);

/**
 * Rolls month and day into range and fills the derived fields (to MJD and back).
 * @param date  The date, changed in place; NULL gives false.
 * @return true when normalised; false (date untouched) for NULL or a date whose MJD does not
 *         fit or lies outside WXL_TIME_MJD_MIN to WXL_TIME_MJD_MAX.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_normalize(wxl_gregorian_date *date);

/**
 * Returns the weekday of an MJD.
 * @param mjd  Any value.
 * @return 0 = Sunday, 1 = Monday ... 6 = Saturday (MJD 0 was a Wednesday).
 * Ownership: none.
 */
WXL_API int32_t wxl_gregorian_date_mjd_to_wday(int64_t mjd);

/**
 * Tells whether an MJD lies in a leap year.
 * @param mjd  WXL_TIME_MJD_MIN to WXL_TIME_MJD_MAX; other values give false.
 * @return true when the day's year is a leap year.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_mjd_in_leap_year(int64_t mjd);

/**
 * Returns the 0-based day of the year of an MJD.
 * @param mjd  WXL_TIME_MJD_MIN to WXL_TIME_MJD_MAX.
 * @return 0 (1 January) to 365; -1 outside that range.
 * Ownership: none.
 */
WXL_API int32_t wxl_gregorian_date_mjd_to_yday(int64_t mjd);

/**
 * Tells whether two dates have equal year, month, day and derived fields.
 * @param a  First date; NULL gives false.
 * @param b  Second date; NULL gives false.
 * @return true when all six fields are equal.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_is_equal(const wxl_gregorian_date *a,
                                         const wxl_gregorian_date *b);

/* ---- Easter and the feasts ------------------------------------------------------------- */

/**
 * Returns the MJD of Easter Sunday of a year (anonymous Gregorian algorithm).
 * @param year  WXL_TIME_EASTER_YEAR_MIN to WXL_TIME_EASTER_YEAR_MAX.
 * @return the MJD; WXL_TIME_INVALID for a year outside that range.
 * Ownership: none.
 */
WXL_API int64_t wxl_gregorian_date_easter_sunday_mjd(int64_t year);

/**
 * Fills a date with Easter Sunday of a year.
 * @param date  Destination; NULL gives false.
 * @param year  WXL_TIME_EASTER_YEAR_MIN to WXL_TIME_EASTER_YEAR_MAX.
 * @return true when filled; false (date untouched) for NULL or a year out of range.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_calc_easter_sunday(wxl_gregorian_date *date, int64_t year);

/**
 * Fills a date with Good Friday (Easter Sunday - 2 days) of a year.
 * @param date  Destination; NULL gives false.
 * @param year  WXL_TIME_EASTER_YEAR_MIN to WXL_TIME_EASTER_YEAR_MAX.
 * @return true when filled; false (date untouched) for NULL or a year out of range.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_calc_good_friday(wxl_gregorian_date *date, int64_t year);

/**
 * Fills a date with Easter Monday (Easter Sunday + 1 day) of a year.
 * @param date  Destination; NULL gives false.
 * @param year  WXL_TIME_EASTER_YEAR_MIN to WXL_TIME_EASTER_YEAR_MAX.
 * @return true when filled; false (date untouched) for NULL or a year out of range.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_calc_easter_monday(wxl_gregorian_date *date, int64_t year);

/**
 * Fills a date with Ascension Day (Easter Sunday + 39 days) of a year.
 * @param date  Destination; NULL gives false.
 * @param year  WXL_TIME_EASTER_YEAR_MIN to WXL_TIME_EASTER_YEAR_MAX.
 * @return true when filled; false (date untouched) for NULL, a year out of range or a day
 *         beyond WXL_TIME_MJD_MAX.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_calc_ascension_day(wxl_gregorian_date *date, int64_t year);

/**
 * Fills a date with Whit Monday (Easter Sunday + 50 days) of a year.
 * @param date  Destination; NULL gives false.
 * @param year  WXL_TIME_EASTER_YEAR_MIN to WXL_TIME_EASTER_YEAR_MAX.
 * @return true when filled; false (date untouched) for NULL, a year out of range or a day
 *         beyond WXL_TIME_MJD_MAX.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_calc_whit_monday(wxl_gregorian_date *date, int64_t year);

/* ---- German holidays and banking days -------------------------------------------------- */

/* The predicates normalise their input first (32 January is read as 1 February) and answer
   false for NULL or a date that cannot be normalised. The holidays are the nationwide ones:
   1 January, Good Friday, Easter Monday, 1 May, Ascension Day, Whit Monday, 3 October,
   25 and 26 December. */

/**
 * Tells whether a date is a nationwide public holiday in Germany.
 * @param date  The date; NULL gives false.
 * @return true for one of the nine holidays (only the fixed ones outside Easter's years).
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_is_federal_holiday_in_germany(const wxl_gregorian_date *date);

/**
 * Tells whether banks work on a date in Germany.
 * @param date  The date; NULL gives false.
 * @return true unless it is a Saturday, a Sunday, 24 or 31 December, or a holiday.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_is_banking_day_in_germany(const wxl_gregorian_date *date);

/**
 * Tells whether a date is a business day in Germany.
 * @param date  The date; NULL gives false.
 * @return true unless it is a Sunday or a holiday (Saturdays, 24 and 31 December count).
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_is_business_day_in_germany(const wxl_gregorian_date *date);

/**
 * Tells whether a date is the first banking day of its month.
 * @param date  The date; NULL gives false.
 * @return true when it equals wxl_gregorian_date_get_first_banking_day_in_month's result.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_is_first_banking_day_in_month(const wxl_gregorian_date *date);

/**
 * Tells whether a date is the mid banking day of its month (first on or after the 15th).
 * @param date  The date; NULL gives false.
 * @return true when it equals wxl_gregorian_date_get_mid_banking_day_in_month's result.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_is_mid_banking_day_in_month(const wxl_gregorian_date *date);

/**
 * Tells whether a date is the banking day before the last banking day of its month.
 * @param date  The date; NULL gives false.
 * @return true when it equals wxl_gregorian_date_get_penultimate_banking_day_in_month's
 *         result.
 * Ownership: none.
 */
WXL_API bool
wxl_gregorian_date_is_penultimate_banking_day_in_month(const wxl_gregorian_date *date);

/**
 * Tells whether a date is the last banking day of its month.
 * @param date  The date; NULL gives false.
 * @return true when it equals wxl_gregorian_date_get_last_banking_day_in_month's result.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_is_last_banking_day_in_month(const wxl_gregorian_date *date);

/**
 * Tells whether a date is the first banking day of a quarter of its year.
 * @param quarter  1 to 4; anything else gives false.
 * @param date     The date; NULL gives false.
 * @return true when it equals wxl_gregorian_date_get_first_banking_day_in_quarter's result.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_is_first_banking_day_in_quarter(int32_t quarter,
                                                                const wxl_gregorian_date *date);

/**
 * Tells whether a date is the last banking day of a quarter of its year.
 * @param quarter  1 to 4; anything else gives false.
 * @param date     The date; NULL gives false.
 * @return true when it equals wxl_gregorian_date_get_last_banking_day_in_quarter's result.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_is_last_banking_day_in_quarter(int32_t quarter,
                                                               const wxl_gregorian_date *date);

/**
 * Tells whether daylight saving time switches in Germany on a date.
 * @param date  The date; NULL gives false.
 * @return true for a Sunday in March or October on day 25 or later (the last Sunday).
 * Ownership: none.
 */
WXL_API bool
wxl_gregorian_date_is_daylight_saving_switch_in_germany(const wxl_gregorian_date *date);

/**
 * Tells whether a date is the day before a daylight-saving switch in Germany.
 * @param date  The date; NULL gives false.
 * @return true for a Saturday in March or October on day 24 to 30.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_is_day_before_daylight_saving_switch_in_germany(
    const wxl_gregorian_date *date);

/* The finders read year and month of `in` as given (month 13 is January of the next year),
   search day by day from a start day, possibly across the month's boundary, and fill all
   six fields of `out`. `out` may be `in`. */

/**
 * Finds the first banking day on or after day 1 of a month.
 * @param out  Destination; NULL gives false.
 * @param in   Supplies year and month; NULL gives false.
 * @return true when found; false (out untouched) for NULL or a search beyond the MJD range.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_get_first_banking_day_in_month(wxl_gregorian_date *out,
                                                               const wxl_gregorian_date *in);

/**
 * Finds the first banking day on or after day 15 of a month.
 * @param out  Destination; NULL gives false.
 * @param in   Supplies year and month; NULL gives false.
 * @return true when found; false (out untouched) for NULL or a search beyond the MJD range.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_get_mid_banking_day_in_month(wxl_gregorian_date *out,
                                                             const wxl_gregorian_date *in);

/**
 * Finds the last banking day on or before the last day of a month.
 * @param out  Destination; NULL gives false.
 * @param in   Supplies year and month; NULL gives false.
 * @return true when found; false (out untouched) for NULL, a month of INT64_MAX or a search
 *         beyond the MJD range.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_get_last_banking_day_in_month(wxl_gregorian_date *out,
                                                              const wxl_gregorian_date *in);

/**
 * Finds the banking day before the last banking day of a month.
 * @param out  Destination; NULL gives false.
 * @param in   Supplies year and month; NULL gives false.
 * @return true when found; false (out untouched) for NULL, a month of INT64_MAX or a search
 *         beyond the MJD range.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_get_penultimate_banking_day_in_month(wxl_gregorian_date *out,
                                                                     const wxl_gregorian_date *in);

/**
 * Finds the first banking day on or after day 1 of month 3 * quarter - 2 of a year.
 * @param quarter  1 to 4; anything else gives false.
 * @param out      Destination; NULL gives false.
 * @param in       Supplies the year (its month is ignored); NULL gives false.
 * @return true when found; false (out untouched) for NULL, a bad quarter or a search beyond
 *         the MJD range.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_get_first_banking_day_in_quarter(int32_t quarter,
                                                                 wxl_gregorian_date *out,
                                                                 const wxl_gregorian_date *in);

/**
 * Finds the last banking day on or before the last day of month 3 * quarter of a year.
 * @param quarter  1 to 4; anything else gives false.
 * @param out      Destination; NULL gives false.
 * @param in       Supplies the year (its month is ignored); NULL gives false.
 * @return true when found; false (out untouched) for NULL, a bad quarter or a search beyond
 *         the MJD range.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_get_last_banking_day_in_quarter(int32_t quarter,
                                                                wxl_gregorian_date *out,
                                                                const wxl_gregorian_date *in);

/**
 * Finds the last Sunday of a month.
 * @param out  Destination; NULL gives false.
 * @param in   Supplies year and month; NULL gives false.
 * @return true when found; false (out untouched) for NULL, a month of INT64_MAX or a search
 *         beyond the MJD range.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_get_last_sunday_in_month(wxl_gregorian_date *out,
                                                         const wxl_gregorian_date *in);

/**
 * Finds the last Saturday of a month.
 * @param out  Destination; NULL gives false.
 * @param in   Supplies year and month; NULL gives false.
 * @return true when found; false (out untouched) for NULL, a month of INT64_MAX or a search
 *         beyond the MJD range.
 * Ownership: none.
 */
WXL_API bool wxl_gregorian_date_get_last_saturday_in_month(wxl_gregorian_date *out,
                                                           const wxl_gregorian_date *in);

/* ---- date-times on epochs -------------------------------------------------------------- */

/**
 * Fills a date-time from a count of seconds since 00:00:00 of an epoch's day.
 * @param dt         Destination, all eleven fields; NULL gives false.
 * @param epoch_mjd  MJD of the epoch (see wxlr_datetime_epoch_mjd).
 * @param seconds    Any count; negative counts lie before the epoch.
 * @return true when filled; false for NULL.
 * Ownership: none.
 */
WXL_API bool wxl_dt_epoch_seconds_to_datetime(wxl_datetime *dt, uint32_t epoch_mjd,
                                              int64_t seconds);

/**
 * Returns the seconds from 00:00:00 of an epoch's day to a date-time.
 * @param dt         The date-time. Month and day roll over; hour, minute and second are
 *                   added as they are. On success its six date fields are normalised and
 *                   its mjd set; the other fields are not touched. NULL gives the invalid
 *                   result.
 * @param epoch_mjd  MJD of the epoch.
 * @return the count; WXL_TIME_INVALID (dt untouched) for NULL or any overflow.
 * Ownership: none.
 */
WXL_API int64_t wxl_dt_datetime_to_epoch_seconds(wxl_datetime *dt, uint32_t epoch_mjd);

/**
 * Moves a second count from one epoch to another.
 * @param from_mjd  MJD of the epoch the count refers to.
 * @param to_mjd    MJD of the wanted epoch.
 * @param seconds   The count.
 * @return seconds + (from_mjd - to_mjd) * 86400; WXL_TIME_INVALID on overflow.
 * Ownership: none.
 */
WXL_API int64_t wxl_dt_convert_epoch_seconds(uint32_t from_mjd, uint32_t to_mjd,
                                             int64_t seconds);

/**
 * Turns GPS week and time of week into seconds since an epoch.
 * @param milliseconds_of_week  Time of week; rounded to seconds, halves away from zero.
 * @param week                  Weeks since the GPS epoch (1980-01-06), without roll-over.
 * @param epoch_mjd             MJD of the wanted epoch; the TAI epoch (36204) adds the
 *                              19 s of TAI - GPS.
 * @return the count; WXL_TIME_INVALID on overflow.
 * Ownership: none.
 */
WXL_API int64_t wxl_dt_epoch_seconds_from_gps_time(int64_t milliseconds_of_week, int64_t week,
                                                   uint32_t epoch_mjd);

/**
 * Turns Galileo week and time of week into seconds since an epoch.
 * @param milliseconds_of_week  Time of week; rounded to seconds, halves away from zero.
 * @param week                  Weeks since the Galileo epoch (1999-08-22), without
 *                              roll-over.
 * @param epoch_mjd             MJD of the wanted epoch; the TAI epoch (36204) adds the
 *                              19 s of TAI - Galileo time.
 * @return the count; WXL_TIME_INVALID on overflow.
 * Ownership: none.
 */
WXL_API int64_t wxl_dt_epoch_seconds_from_galileo_time(int64_t milliseconds_of_week,
                                                       int64_t week, uint32_t epoch_mjd);

/**
 * Turns GPS week and time of week into TAI seconds (since 1958-01-01).
 * @param milliseconds_of_week  Time of week; rounded to seconds, halves away from zero.
 * @param week                  Weeks since the GPS epoch, without roll-over.
 * @return the TAI count; WXL_TIME_INVALID on overflow.
 * Ownership: none.
 */
WXL_API int64_t wxl_dt_tai_seconds_from_gps_time(int64_t milliseconds_of_week, int64_t week);

/**
 * Turns Galileo week and time of week into TAI seconds (since 1958-01-01).
 * @param milliseconds_of_week  Time of week; rounded to seconds, halves away from zero.
 * @param week                  Weeks since the Galileo epoch, without roll-over.
 * @return the TAI count; WXL_TIME_INVALID on overflow.
 * Ownership: none.
 */
WXL_API int64_t wxl_dt_tai_seconds_from_galileo_time(int64_t milliseconds_of_week,
                                                     int64_t week);

/* ---- UTC, TAI and local time ----------------------------------------------------------- */

/**
 * Returns the TAI second count (since 1958-01-01) of a UTC date-time.
 * @param dt  The UTC date-time, normalised as by wxl_dt_datetime_to_epoch_seconds; NULL
 *            gives the invalid result.
 * @return the TAI count, using TAI - UTC of 10 s before 1972 and the leap-second table
 *         after; WXL_TIME_INVALID on overflow.
 * Ownership: none.
 */
WXL_API int64_t wxl_dt_utc_to_tai_seconds(wxl_datetime *dt);

/**
 * Fills a date-time with the UTC time of a TAI second count.
 * @param dt           Destination, all eleven fields; NULL gives false.
 * @param tai_seconds  Seconds since 1958-01-01 00:00:00 TAI.
 * @return true when filled; false (dt untouched) for NULL or a count too small to convert.
 * @note An inserted leap second and the second after it both show as 00:00:00 of the new
 *       day; second 60 is never produced.
 * Ownership: none.
 */
WXL_API bool wxl_dt_tai_seconds_to_utc(wxl_datetime *dt, int64_t tai_seconds);

/**
 * Fills a date-time with the local time of a TAI second count.
 * @param dt              Destination, all eleven fields; NULL gives false.
 * @param tai_seconds     Seconds since 1958-01-01 00:00:00 TAI.
 * @param offset_seconds  Offset of the zone from UTC (3600 for Central European Time).
 * @param dst             Non-zero adds one hour of daylight saving time.
 * @return true when filled; false (dt untouched) for NULL or an overflow.
 * Ownership: none.
 */
WXL_API bool wxl_dt_tai_seconds_to_local_time(wxl_datetime *dt, int64_t tai_seconds,
                                              int64_t offset_seconds, int32_t dst);

/**
 * Tells whether European summer time is in force at a TAI second.
 * @param tai_seconds  Seconds since 1958-01-01 00:00:00 TAI.
 * @return true from 01:00:00 UTC of the last Sunday of March to before 01:00:00 UTC of the
 *         last Sunday of October of that UTC year; false otherwise or when the year's switch
 *         times cannot be computed.
 * Ownership: none.
 */
WXL_API bool wxl_dt_tai_second_is_dls_in_europe(int64_t tai_seconds);

/* ---- comparison and printing ----------------------------------------------------------- */

/**
 * Tells whether two date-times have the same day, month and year.
 * @param a  First date-time; NULL gives false.
 * @param b  Second date-time; NULL gives false.
 * @return true when the three fields are equal (derived fields are not compared).
 * Ownership: none.
 */
WXL_API bool wxl_dt_is_date_equal(const wxl_datetime *a, const wxl_datetime *b);

/**
 * Tells whether two date-times have the same hour, minute and second.
 * @param a  First date-time; NULL gives false.
 * @param b  Second date-time; NULL gives false.
 * @return true when the three fields are equal.
 * Ownership: none.
 */
WXL_API bool wxl_dt_is_time_equal(const wxl_datetime *a, const wxl_datetime *b);

/**
 * Tells whether two date-times have the same date and time of day.
 * @param a  First date-time; NULL gives false.
 * @param b  Second date-time; NULL gives false.
 * @return true when day, month, year, hour, minute and second are equal (mjd, submjd and
 *         the derived fields are not compared).
 * Ownership: none.
 */
WXL_API bool wxl_dt_is_equal(const wxl_datetime *a, const wxl_datetime *b);

/**
 * Prints every field of a date-time to standard output, one "name : value" line each.
 * @param dt  The date-time; NULL prints nothing.
 * Ownership: none.
 */
WXL_API void wxl_dt_dump(const wxl_datetime *dt);

/**
 * Prints a date-time to standard output as one line "MJD m.sssss - DD.MM.YYYY hh:mm:ss".
 * @param dt  The date-time; NULL prints nothing.
 * Ownership: none.
 */
WXL_API void wxl_dt_print(const wxl_datetime *dt);

#ifdef __cplusplus
}
#endif

#endif /* WEXLAN_TIME_H */
