/* Calls the calendar and time functions through wexlan.h from strict C99. */
#include <stdio.h>
#include <string.h>

#include "check.h"
#include "wexlan.h"


int main(void) {
    wxl_gregorian_date d, out;
    wxl_datetime dt, other;

    /* The date starts zeroed so fields this test never sets, such as day_of_week and is_leap, hold
       no leftover stack values when the date is passed in. */
    memset(&d, 0, sizeof d);
    d.year  = 2000;
    d.month = 1;
    d.day   = 1;
    /* 2000-01-01 is MJD 51544, and the plain and the fast conversion must agree on it. A NULL date
       gives WXL_TIME_INVALID rather than a day number. */
    CHECK(wxl_gregorian_date_to_mjd(&d) == 51544);
    CHECK(wxl_gregorian_date_to_mjd_fast(&d) == 51544);
    CHECK(wxl_gregorian_date_to_mjd(NULL) == WXL_TIME_INVALID);
    /* MJD 0 is 1858-11-17, a Wednesday, so day_of_week counts Sunday as 0. This agrees with the
       check below that 51544, a Saturday, gives 6. */
    CHECK(wxl_gregorian_date_from_mjd(&out, 0) && out.year == 1858 && out.month == 11 &&
          out.day == 17 && out.day_of_week == 3);
    /* One day past WXL_TIME_MJD_MAX must be refused, so the upper bound is inclusive. */
    CHECK(!wxl_gregorian_date_from_mjd(&out, WXL_TIME_MJD_MAX + 1));
    d.year  = 1900;
    d.month = 2;
    d.day   = 29;
    /* 1900 is divisible by 100 but not by 400, so it is no leap year. Normalising 1900-02-29
       therefore rolls over to March 1 and clears is_leap. */
    CHECK(wxl_gregorian_date_normalize(&d) && d.month == 3 && d.day == 1 && d.is_leap == 0);
    CHECK(wxl_gregorian_date_mjd_to_wday(51544) == 6);
    CHECK(wxl_gregorian_date_mjd_in_leap_year(51544));
    /* 51603 is 51544 + 59, which is 2000-02-29. The day of the year is counted from 0, so Jan 1 is
       0, Feb 1 is 31 and Feb 29 is 59. An MJD far out of range gives -1. */
    CHECK(wxl_gregorian_date_mjd_to_yday(51603) == 59 &&
          wxl_gregorian_date_mjd_to_yday(INT64_MAX) == -1);
    CHECK(wxl_gregorian_date_is_equal(&d, &d) && !wxl_gregorian_date_is_equal(&d, NULL));

    /* Easter Sunday 2024 is March 31. The checks that follow derive the other feasts of 2024 from
       it: Good Friday is 2 days before (Mar 29), Easter Monday 1 day after (Apr 1), Ascension 39
       days after (May 9) and Whit Monday 50 days after (May 20). */
    CHECK(wxl_gregorian_date_easter_sunday_mjd(2024) == 60400);
    CHECK(wxl_gregorian_date_easter_sunday_mjd(WXL_TIME_EASTER_YEAR_MAX + 1) == WXL_TIME_INVALID);
    CHECK(wxl_gregorian_date_calc_easter_sunday(&out, 2025) && out.month == 4 && out.day == 20);
    CHECK(wxl_gregorian_date_calc_good_friday(&out, 2024) && out.month == 3 && out.day == 29);
    CHECK(wxl_gregorian_date_calc_easter_monday(&out, 2024) && out.month == 4 && out.day == 1);
    CHECK(wxl_gregorian_date_calc_ascension_day(&out, 2024) && out.month == 5 && out.day == 9);
    CHECK(wxl_gregorian_date_calc_whit_monday(&out, 2024) && out.month == 5 && out.day == 20);

    d.year  = 2024;
    d.month = 12;
    d.day   = 24;
    /* 2024-12-24 is a Tuesday. The checks expect it to be no federal holiday and no banking day,
       yet still a business day, so the two calendars differ on this date. */
    CHECK(!wxl_gregorian_date_is_federal_holiday_in_germany(&d));
    CHECK(!wxl_gregorian_date_is_banking_day_in_germany(&d));
    CHECK(wxl_gregorian_date_is_business_day_in_germany(&d));
    /* For December 2024, Dec 31 is not a banking day per the check, so the last one is the 30th.
       The 28th and 29th fall on a weekend, which makes the 27th the penultimate one. Dec 1 is a
       Sunday, so the first banking day is the 2nd. Each get result is fed back to the matching is_
       predicate. */
    CHECK(wxl_gregorian_date_get_last_banking_day_in_month(&out, &d) && out.day == 30);
    CHECK(wxl_gregorian_date_is_last_banking_day_in_month(&out));
    CHECK(wxl_gregorian_date_get_penultimate_banking_day_in_month(&out, &d) && out.day == 27);
    CHECK(wxl_gregorian_date_is_penultimate_banking_day_in_month(&out));
    CHECK(wxl_gregorian_date_get_first_banking_day_in_month(&out, &d) && out.day == 2);
    CHECK(wxl_gregorian_date_is_first_banking_day_in_month(&out));
    CHECK(wxl_gregorian_date_get_mid_banking_day_in_month(&out, &d) && out.day == 16);
    CHECK(wxl_gregorian_date_is_mid_banking_day_in_month(&out));
    /* The quarter lookups use 2024, the year of d. April 1 is Easter Monday, so Q2 starts on April
       2. March 29 is Good Friday and March 30–31 are a weekend, so Q1 ends on March 28. */
    CHECK(wxl_gregorian_date_get_first_banking_day_in_quarter(2, &out, &d) && out.month == 4 &&
          out.day == 2);
    CHECK(wxl_gregorian_date_is_first_banking_day_in_quarter(2, &out));
    CHECK(wxl_gregorian_date_get_last_banking_day_in_quarter(1, &out, &d) && out.month == 3 &&
          out.day == 28);
    CHECK(wxl_gregorian_date_is_last_banking_day_in_quarter(1, &out));
    /* Only quarters 1 to 4 exist, so quarter 5 is refused. */
    CHECK(!wxl_gregorian_date_get_last_banking_day_in_quarter(5, &out, &d));
    d.month = 10;
    /* In October 2024 the last Sunday is the 27th, which the check expects to be the German
       daylight-saving switch. The Saturday before it is the 26th. */
    CHECK(wxl_gregorian_date_get_last_sunday_in_month(&out, &d) && out.day == 27);
    CHECK(wxl_gregorian_date_is_daylight_saving_switch_in_germany(&out));
    CHECK(wxl_gregorian_date_get_last_saturday_in_month(&out, &d) && out.day == 26);
    CHECK(wxl_gregorian_date_is_day_before_daylight_saving_switch_in_germany(&out));

    /* One second before the Unix epoch is 1969-12-31 23:59:59. Its MJD is 40586, one day before
       the epoch day, and converting it back gives -1 again. */
    CHECK(wxl_dt_epoch_seconds_to_datetime(&dt, WXL_TIME_UNIX_EPOCH_MJD, -1) && dt.year == 1969 &&
          dt.hour == 23 && dt.second == 59 && dt.mjd == 40586);
    CHECK(wxl_dt_datetime_to_epoch_seconds(&dt, WXL_TIME_UNIX_EPOCH_MJD) == -1);
    /* Zero seconds after the Unix epoch, counted from the TAI epoch, is 378691200 s, which is 4383
       whole days × 86400. */
    CHECK(wxl_dt_convert_epoch_seconds(WXL_TIME_UNIX_EPOCH_MJD, WXL_TIME_TAI_EPOCH_MJD, 0) ==
          378691200);
    /* GPS week 0, second 0 is 694656019 TAI seconds. That is 8040 days × 86400 plus the fixed 19 s
       by which GPS runs behind TAI. The 8040 days match the gap between the GPS epoch MJD 44244
       and the TAI epoch. Galileo time 0 must equal GPS week 1024. */
    CHECK(wxl_dt_tai_seconds_from_gps_time(0, 0) == 694656019);
    CHECK(wxl_dt_tai_seconds_from_galileo_time(0, 0) == wxl_dt_tai_seconds_from_gps_time(0, 1024));
    /* These two checks pin the rounding of the first argument for both signs: 1500 gives 2 and
       -1500 gives -2. */
    CHECK(wxl_dt_epoch_seconds_from_gps_time(1500, 0, WXL_TIME_GPS_EPOCH_MJD) == 2);
    CHECK(wxl_dt_epoch_seconds_from_galileo_time(-1500, 0, WXL_TIME_GALILEO_EPOCH_MJD) == -2);
    /* 1861920037 is 21550 × 86400 + 37. The check expects the TAI second just before it to read as
       a 2017 time at second 0, and that UTC time to convert back to 1861920037, one above the
       input. */
    CHECK(wxl_dt_tai_seconds_to_utc(&dt, 1861920036) && dt.year == 2017 && dt.second == 0);
    CHECK(wxl_dt_utc_to_tai_seconds(&dt) == 1861920037);
    /* With a +3600 s offset the same instant reads as 01:00 on the same day. The date therefore
       compares equal while the time and the full datetime do not. */
    CHECK(wxl_dt_tai_seconds_to_local_time(&other, 1861920037, 3600, 0) && other.hour == 1);
    CHECK(wxl_dt_is_date_equal(&dt, &other) && !wxl_dt_is_time_equal(&dt, &other));
    CHECK(!wxl_dt_is_equal(&dt, &other) && wxl_dt_is_equal(&dt, &dt));
    CHECK(!wxl_dt_tai_second_is_dls_in_europe(1861920037));
    /* 180 days after the start of 2017 lies in summer, so daylight saving applies there but not on
       January 1. */
    CHECK(wxl_dt_tai_second_is_dls_in_europe(1861920037 + 86400 * 180));

    /* A NULL datetime is passed to the dump routine and its outcome is not checked. Printing shows
       the last UTC result. */
    wxl_dt_dump(NULL);
    wxl_dt_print(&dt);

    /* failures is the counter used by CHECK from check.h. Any failed check makes the exit status
       1. */
    if (failures == 0) printf("time from C99: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
