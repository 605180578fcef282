// Date-times: splitting second counts, epochs, GNSS week time, UTC <-> TAI, local time,
// summer time, equality, and the exact text of wxl_dt_dump and wxl_dt_print.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "same_record.hpp"
#include "wexlan_time.h"

namespace {

// Modified Julian Days of 1970-01-01, 1958-01-01 and 1980-01-06, the Unix, TAI and GPS epochs.
constexpr uint32_t unix_mjd = 40587, tai_mjd = 36204, gps_mjd = 44244;

// Fills only the calendar and clock fields, unnormalised; the derived fields stay zero.
wxl_datetime make(int64_t y, int64_t mo, int64_t d, int64_t h = 0, int64_t mi = 0, int64_t s = 0) {
    wxl_datetime dt{};
    dt.year   = y;
    dt.month  = mo;
    dt.day    = d;
    dt.hour   = h;
    dt.minute = mi;
    dt.second = s;
    return dt;
}

::testing::AssertionResult is_at(const wxl_datetime &dt, int64_t y, int64_t mo, int64_t d,
                                 int64_t h, int64_t mi, int64_t s) {
    // On a mismatch the failure message carries the actual fields, so EXPECT_TRUE shows what was
    // produced.
    if (dt.year == y && dt.month == mo && dt.day == d && dt.hour == h && dt.minute == mi &&
        dt.second == s)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << dt.year << '-' << dt.month << '-' << dt.day << ' '
                                         << dt.hour << ':' << dt.minute << ':' << dt.second;
}

// ---- splitting and joining second counts ----------------------------------------------------

TEST(datetime, second_before_the_unix_epoch) {
    wxl_datetime dt{};
    ASSERT_TRUE(wxl_dt_epoch_seconds_to_datetime(&dt, unix_mjd, -1));
    EXPECT_TRUE(is_at(dt, 1969, 12, 31, 23, 59, 59));
    // MJD 40586 is the day before the Unix epoch's 40587; day_of_week counts Sunday as 0, so 3 is
    // Wednesday.
    EXPECT_EQ(dt.mjd, 40586);
    EXPECT_EQ(dt.day_of_week, 3); // a Wednesday
    // day_of_year is zero-based: 31 December of a common year is 364.
    EXPECT_EQ(dt.day_of_year, 364);
    EXPECT_EQ(dt.is_leap, 0);
    // Second 86399 of the day rounds to 99999.
    EXPECT_EQ(dt.submjd, 99999);
    // A null record is refused with false.
    EXPECT_FALSE(wxl_dt_epoch_seconds_to_datetime(nullptr, unix_mjd, 0));
}

// A count of seconds from MJD 0 and the submjd expected for it.
struct submjd_case {
    int64_t seconds, submjd;
};
// 1/100000 day = 0.864 s; 54 s is 62.5 units and 162 s is 187.5 units (halves go up).
constexpr submjd_case submjd_cases[] = {
    {0,      0    },
    {1,      1    },
    {43200,  50000},
    {54,     63   },
    {162,    188  },
    {53,     61   },
    {86399,  99999},
    {21600,  25000},
    {-86400, 0    },
    {-43200, 50000},
};

TEST(datetime, submjd_rounds_to_nearest) {
    for (const auto &c : submjd_cases) {
        SCOPED_TRACE(c.seconds);
        wxl_datetime dt{};
        // Epoch 0 makes the count seconds from MJD 0, so negative counts land on the previous day:
        // -43200 is noon of MJD -1 and gives 50000.
        ASSERT_TRUE(wxl_dt_epoch_seconds_to_datetime(&dt, 0, c.seconds));
        // For 53 s the formula gives (10600000 + 86400) / 172800 = 61.8, which floors to 61.
        EXPECT_EQ(dt.submjd, c.submjd);
    }
}

TEST(datetime, extreme_counts_split) {
    wxl_datetime dt{};
    // The epoch's 4294967295 days are added on top of the count, so mjd must hold values far
    // beyond 32 bits.
    ASSERT_TRUE(wxl_dt_epoch_seconds_to_datetime(&dt, UINT32_MAX, INT64_MAX));
    // INT64_MAX = 106751991167300 days + 55807 s (15:30:07).
    EXPECT_EQ(dt.mjd, 106751991167300 + int64_t{UINT32_MAX});
    EXPECT_EQ(dt.hour, 15);
    EXPECT_EQ(dt.minute, 30);
    EXPECT_EQ(dt.second, 7);
    // Floor division keeps the time of day non-negative even for the most negative count.
    ASSERT_TRUE(wxl_dt_epoch_seconds_to_datetime(&dt, 0, INT64_MIN));
    // INT64_MIN = -106751991167301 days + 30592 s (08:29:52).
    EXPECT_EQ(dt.mjd, -106751991167301);
    EXPECT_EQ(dt.hour, 8);
    EXPECT_EQ(dt.minute, 29);
    EXPECT_EQ(dt.second, 52);
}

TEST(datetime, to_epoch_seconds_normalises_the_date) {
    // 30 February 2024 is one day past 29 February of the leap year 2024, so it becomes 1 March.
    wxl_datetime dt = make(2024, 2, 30, 10, 0, 0);
    dt.submjd       = 12345;
    const int64_t s = wxl_dt_datetime_to_epoch_seconds(&dt, unix_mjd);
    // 60370 - 40587 = 19783 days, and 19783 * 86400 + 36000 = 1709287200.
    EXPECT_EQ(s, 1709287200); // 2024-03-01T10:00:00Z
    EXPECT_EQ(dt.month, 3);
    EXPECT_EQ(dt.day, 1);
    EXPECT_EQ(dt.mjd, 60370);
    // 1 March 2024 is a Friday (5, with Sunday as 0) and, counting from zero, day 60 of the year.
    EXPECT_EQ(dt.day_of_week, 5);
    EXPECT_EQ(dt.day_of_year, 60);
    EXPECT_EQ(dt.is_leap, 1);
    EXPECT_EQ(dt.submjd, 12345); // not touched
    EXPECT_EQ(dt.hour, 10);
}

TEST(datetime, time_of_day_is_added_unchecked) {
    // 25 h - 61 min + 3600 s = 89940 s, the same as 00:59 on the next day, 2 January.
    wxl_datetime a = make(2024, 1, 1, 25, -61, 3600);
    wxl_datetime b = make(2024, 1, 2, 0, 59, 0); // 25 h - 61 min + 1 h
    EXPECT_EQ(wxl_dt_datetime_to_epoch_seconds(&a, unix_mjd),
              wxl_dt_datetime_to_epoch_seconds(&b, unix_mjd));
    EXPECT_EQ(a.hour, 25); // the time fields stay as given
}

TEST(datetime, to_epoch_seconds_overflow_leaves_the_record) {
    // Each case overflows somewhere in the join; the record must come back unchanged, not
    // half-normalised, which same checks against the input.
    const wxl_datetime cases[] = {
        make(INT64_MAX, 1, 1),
        make(300000000000, 1, 1), // days * 86400 overflows
        make(2024, 1, 1, INT64_MAX, 0, 0),
        make(2024, 1, 1, 0, 0, INT64_MAX), // seconds past the limit with the date's count
        make(1858, 11, INT64_MAX),
        make(2024, INT64_MIN, 1),
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << '/' << c.month << '/' << c.day << ' ' << c.hour
                                        << ':' << c.second);
        wxl_datetime dt = c;
        EXPECT_EQ(wxl_dt_datetime_to_epoch_seconds(&dt, unix_mjd), WXL_TIME_INVALID);
        EXPECT_TRUE(same(dt, c));
    }
    // A null record gives the invalid result.
    EXPECT_EQ(wxl_dt_datetime_to_epoch_seconds(nullptr, unix_mjd), WXL_TIME_INVALID);
    // The first and last convertible days have MJDs, but no second counts.
    for (int64_t mjd : {int64_t{WXL_TIME_MJD_MIN}, int64_t{WXL_TIME_MJD_MAX}}) {
        // The extreme MJDs convert to dates, yet both joining them to seconds and converting them
        // from UTC to TAI give the invalid result.
        wxl_gregorian_date g{};
        ASSERT_TRUE(wxl_gregorian_date_from_mjd(&g, mjd));
        wxl_datetime dt = make(g.year, g.month, g.day);
        EXPECT_EQ(wxl_dt_datetime_to_epoch_seconds(&dt, unix_mjd), WXL_TIME_INVALID);
        EXPECT_EQ(wxl_dt_utc_to_tai_seconds(&dt), WXL_TIME_INVALID);
    }
    // The largest count is reachable: the epoch's day plus INT64_MAX seconds.
    wxl_datetime top = make(1858, 11, 17, 0, 0, INT64_MAX);
    // With epoch 0 the date 1858-11-17 is day 0, so the overflow check must apply to the final sum
    // and not reject INT64_MAX seconds outright.
    EXPECT_EQ(wxl_dt_datetime_to_epoch_seconds(&top, 0), INT64_MAX);
}

TEST(datetime, convert_between_epochs) {
    // From 1970 to the GPS epoch it is 44244 - 40587 = 3657 days, which gives the 315964800 used
    // on the next lines.
    EXPECT_EQ(wxl_dt_convert_epoch_seconds(unix_mjd, tai_mjd, 0), 378691200); // 4383 days
    EXPECT_EQ(wxl_dt_convert_epoch_seconds(tai_mjd, unix_mjd, 378691200), 0);
    EXPECT_EQ(wxl_dt_convert_epoch_seconds(unix_mjd, gps_mjd, 315964800), 0);
    // Adding one day to INT64_MAX overflows, and so does taking one from INT64_MIN; with 86400 s
    // of room either way the result lands exactly on the limit.
    EXPECT_EQ(wxl_dt_convert_epoch_seconds(1, 0, INT64_MAX), WXL_TIME_INVALID);
    EXPECT_EQ(wxl_dt_convert_epoch_seconds(0, 1, INT64_MIN), WXL_TIME_INVALID);
    EXPECT_EQ(wxl_dt_convert_epoch_seconds(0, 1, INT64_MIN + 86400), INT64_MIN);
    EXPECT_EQ(wxl_dt_convert_epoch_seconds(1, 0, INT64_MAX - 86400), INT64_MAX);
    // The largest epoch gap, 4294967295 days, still fits.
    EXPECT_EQ(wxl_dt_convert_epoch_seconds(UINT32_MAX, 0, 0), int64_t{UINT32_MAX} * 86400);
}

// ---- GNSS week time -------------------------------------------------------------------------

TEST(gnss_time, epochs_and_offsets) {
    EXPECT_EQ(wxl_dt_tai_seconds_from_gps_time(0, 0), 694656019); // 8040 days + 19 s
    // The 19 s is added only towards the TAI epoch; towards the GPS or Unix epoch the count is
    // whole days only.
    EXPECT_EQ(wxl_dt_epoch_seconds_from_gps_time(0, 0, gps_mjd), 0);
    EXPECT_EQ(wxl_dt_epoch_seconds_from_gps_time(0, 0, unix_mjd), 315964800);
    EXPECT_EQ(wxl_dt_epoch_seconds_from_gps_time(0, 0, tai_mjd), 694656019);
    EXPECT_EQ(wxl_dt_tai_seconds_from_galileo_time(0, 0), 1313971219); // 15208 days + 19 s
    // Galileo week 0 began with GPS week 1024.
    EXPECT_EQ(wxl_dt_tai_seconds_from_galileo_time(0, 0),
              wxl_dt_tai_seconds_from_gps_time(0, 1024));
    // One week plus 604800000 ms, which is another 604800 s, lands exactly two weeks after the
    // Galileo epoch MJD 51412.
    EXPECT_EQ(wxl_dt_epoch_seconds_from_galileo_time(604800000, 1, 51412), 2 * 604800);
    // Negative weeks are accepted and count back from the epoch.
    EXPECT_EQ(wxl_dt_epoch_seconds_from_gps_time(0, -1, gps_mjd), -604800);
}

struct tow_case {
    int64_t ms, seconds;
};
// Milliseconds of week and the seconds they round to: halves go away from zero, and the extremes
// round to ±9223372036854776 without the rounding step overflowing.
constexpr tow_case tow_cases[] = {
    {1500,      2                },
    {-1500,     -2               },
    {1499,      1                },
    {-1499,     -1               },
    {500,       1                },
    {-500,      -1               },
    {499,       0                },
    {-499,      0                },
    {999,       1                },
    {0,         0                },
    {2500,      3                },
    {-2500,     -3               },
    {INT64_MAX, 9223372036854776 },
    {INT64_MIN, -9223372036854776},
};

TEST(gnss_time, time_of_week_rounds_halves_away_from_zero) {
    for (const auto &c : tow_cases) {
        SCOPED_TRACE(c.ms);
        // Each case is checked at the system's own epoch, so the week term is zero and only the
        // rounding shows.
        EXPECT_EQ(wxl_dt_epoch_seconds_from_gps_time(c.ms, 0, gps_mjd), c.seconds);
        EXPECT_EQ(wxl_dt_epoch_seconds_from_galileo_time(c.ms, 0, 51412), c.seconds);
    }
}

TEST(gnss_time, overflow_gives_the_invalid_result) {
    EXPECT_EQ(wxl_dt_tai_seconds_from_gps_time(0, INT64_MAX), WXL_TIME_INVALID);
    EXPECT_EQ(wxl_dt_tai_seconds_from_gps_time(0, INT64_MIN), WXL_TIME_INVALID);
    // INT64_MAX / 7 + 1 weeks already overflow when turned into days, before any seconds are
    // formed.
    EXPECT_EQ(wxl_dt_tai_seconds_from_galileo_time(0, INT64_MAX / 7 + 1), WXL_TIME_INVALID);
    // 15250284452471 weeks = 106751991167297 days: 3 days below the last whole day that fits.
    const int64_t weeks = 15250284452471;
    EXPECT_EQ(wxl_dt_epoch_seconds_from_gps_time(0, weeks, gps_mjd), weeks * 604800);
    // One more week makes 106751991167304 days, past the 106751991167300 whole days that fit.
    EXPECT_EQ(wxl_dt_epoch_seconds_from_gps_time(0, weeks + 1, gps_mjd), WXL_TIME_INVALID);
    EXPECT_EQ(wxl_dt_epoch_seconds_from_gps_time(0, -weeks, gps_mjd), -weeks * 604800);
    EXPECT_EQ(wxl_dt_epoch_seconds_from_gps_time(0, -weeks - 1, gps_mjd), WXL_TIME_INVALID);
    // Towards the TAI epoch 8040 more days and 19 s are added; the rounded time of week
    // fills the room up to INT64_MAX exactly.
    const int64_t tai_weeks = (106751991167300 - 8040) / 7;
    const int64_t top       = wxl_dt_tai_seconds_from_gps_time(0, tai_weeks);
    EXPECT_EQ(top, (tai_weeks * 7 + 8040) * 86400 + 19);
    const int64_t room = INT64_MAX - top;
    EXPECT_EQ(wxl_dt_tai_seconds_from_gps_time(room * 1000, tai_weeks), INT64_MAX);
    // 499 extra ms round down and still fit; 500 round up to one second too many.
    EXPECT_EQ(wxl_dt_tai_seconds_from_gps_time(room * 1000 + 499, tai_weeks), INT64_MAX);
    EXPECT_EQ(wxl_dt_tai_seconds_from_gps_time(room * 1000 + 500, tai_weeks), WXL_TIME_INVALID);
    EXPECT_EQ(wxl_dt_tai_seconds_from_gps_time(0, tai_weeks + 1), WXL_TIME_INVALID);
}

// ---- UTC and TAI ----------------------------------------------------------------------------

TEST(utc_tai, leap_second_of_2016) {
    wxl_datetime dt{};
    // 1861920000 s is midnight of 1 January 2017 counted from 1958 without leap seconds; with the
    // 37 s offset, TAI 1861920036 is the inserted second and is shown as a repeated midnight
    // rather than 23:59:60.
    for (int64_t tai : {int64_t{1861920036}, int64_t{1861920037}}) {
        SCOPED_TRACE(tai);
        ASSERT_TRUE(wxl_dt_tai_seconds_to_utc(&dt, tai));
        EXPECT_TRUE(is_at(dt, 2017, 1, 1, 0, 0, 0));
        EXPECT_EQ(dt.mjd, 57754);
        EXPECT_EQ(dt.submjd, 0);
    }
    // Before the leap second the offset is 36 s, so TAI 1861920035 is 23:59:59.
    ASSERT_TRUE(wxl_dt_tai_seconds_to_utc(&dt, 1861920035));
    EXPECT_TRUE(is_at(dt, 2016, 12, 31, 23, 59, 59));
    ASSERT_TRUE(wxl_dt_tai_seconds_to_utc(&dt, 1861920038));
    EXPECT_TRUE(is_at(dt, 2017, 1, 1, 0, 0, 1));

    wxl_datetime utc = make(2017, 1, 1);
    // UTC to TAI gives one value: midnight maps to the later of its two TAI counts.
    EXPECT_EQ(wxl_dt_utc_to_tai_seconds(&utc), 1861920037);
    utc = make(2016, 12, 31, 23, 59, 59);
    EXPECT_EQ(wxl_dt_utc_to_tai_seconds(&utc), 1861919999 + 36);
}

TEST(utc_tai, ten_seconds_before_1972) {
    // The constant 10 s offset covers everything before 1972, including dates before 1958 such as
    // the year 1000.
    wxl_datetime utc  = make(1971, 12, 31, 23, 59, 59);
    wxl_datetime copy = utc;
    const int64_t u   = wxl_dt_datetime_to_epoch_seconds(&copy, tai_mjd);
    EXPECT_EQ(wxl_dt_utc_to_tai_seconds(&utc), u + 10);
    utc = make(1958, 1, 1);
    EXPECT_EQ(wxl_dt_utc_to_tai_seconds(&utc), 10);
    utc  = make(1000, 1, 1);
    copy = utc;
    EXPECT_EQ(wxl_dt_utc_to_tai_seconds(&utc),
              wxl_dt_datetime_to_epoch_seconds(&copy, tai_mjd) + 10);
    wxl_datetime dt{};
    ASSERT_TRUE(wxl_dt_tai_seconds_to_utc(&dt, 10));
    EXPECT_TRUE(is_at(dt, 1958, 1, 1, 0, 0, 0));
}

TEST(utc_tai, limits) {
    wxl_datetime dt           = make(5, 5, 5);
    const wxl_datetime before = dt;
    // INT64_MIN up to INT64_MIN + 9 would need a UTC count below INT64_MIN once the 10 s offset is
    // removed, so they fail and leave the record as it was.
    EXPECT_FALSE(wxl_dt_tai_seconds_to_utc(&dt, INT64_MIN));
    EXPECT_FALSE(wxl_dt_tai_seconds_to_utc(&dt, INT64_MIN + 9));
    EXPECT_TRUE(same(dt, before));
    ASSERT_TRUE(wxl_dt_tai_seconds_to_utc(&dt, INT64_MIN + 10));
    // INT64_MIN + 10 is UTC INT64_MIN, which splits to 106751991167301 days before the TAI epoch.
    EXPECT_EQ(dt.mjd, tai_mjd - 106751991167301);
    ASSERT_TRUE(wxl_dt_tai_seconds_to_utc(&dt, INT64_MAX));
    EXPECT_FALSE(wxl_dt_tai_seconds_to_utc(nullptr, 0));

    // The last UTC second whose TAI count fits: INT64_MAX - 37.
    wxl_datetime top{};
    // The current 37 s offset takes UTC INT64_MAX - 37 exactly to INT64_MAX; one more second
    // overflows.
    ASSERT_TRUE(wxl_dt_epoch_seconds_to_datetime(&top, tai_mjd, INT64_MAX - 37));
    EXPECT_EQ(wxl_dt_utc_to_tai_seconds(&top), INT64_MAX);
    top.second += 1;
    EXPECT_EQ(wxl_dt_utc_to_tai_seconds(&top), WXL_TIME_INVALID);
    // A year this large cannot be joined at all.
    wxl_datetime huge = make(INT64_MAX, 1, 1);
    EXPECT_EQ(wxl_dt_utc_to_tai_seconds(&huge), WXL_TIME_INVALID);
    EXPECT_EQ(wxl_dt_utc_to_tai_seconds(nullptr), WXL_TIME_INVALID);
}

TEST(utc_tai, local_time_adds_offset_and_daylight_saving) {
    wxl_datetime utc  = make(2024, 7, 1, 12, 0, 0);
    const int64_t tai = wxl_dt_utc_to_tai_seconds(&utc);
    wxl_datetime dt{};
    // Local time is UTC plus the offset plus 3600 s when the summer-time flag is non-zero: 12:00 +
    // 1 h + 1 h = 14:00.
    ASSERT_TRUE(wxl_dt_tai_seconds_to_local_time(&dt, tai, 3600, 1));
    EXPECT_TRUE(is_at(dt, 2024, 7, 1, 14, 0, 0));
    ASSERT_TRUE(wxl_dt_tai_seconds_to_local_time(&dt, tai, 3600, 0));
    EXPECT_TRUE(is_at(dt, 2024, 7, 1, 13, 0, 0));
    ASSERT_TRUE(wxl_dt_tai_seconds_to_local_time(&dt, tai, -13 * 3600, 7)); // any non-zero
    EXPECT_TRUE(is_at(dt, 2024, 7, 1, 0, 0, 0));
    // Minus 13 h without summer time crosses back into 30 June.
    ASSERT_TRUE(wxl_dt_tai_seconds_to_local_time(&dt, tai, -13 * 3600, 0));
    EXPECT_TRUE(is_at(dt, 2024, 6, 30, 23, 0, 0));
    ASSERT_TRUE(wxl_dt_tai_seconds_to_local_time(&dt, tai, 0, 0));
    EXPECT_TRUE(is_at(dt, 2024, 7, 1, 12, 0, 0));

    wxl_datetime kept         = make(9, 9, 9);
    const wxl_datetime before = kept;
    // Failures: an offset of INT64_MAX overflows; INT64_MAX - 3500, less 37 leap seconds and plus
    // 3600, is INT64_MAX + 63; INT64_MIN + 10 is UTC INT64_MIN, so -1 underflows; INT64_MIN has no
    // UTC at all.
    EXPECT_FALSE(wxl_dt_tai_seconds_to_local_time(&kept, INT64_MAX, INT64_MAX, 0));
    EXPECT_FALSE(wxl_dt_tai_seconds_to_local_time(&kept, INT64_MAX - 3500, 0, 1));
    EXPECT_FALSE(wxl_dt_tai_seconds_to_local_time(&kept, INT64_MIN + 10, -1, 0));
    EXPECT_FALSE(wxl_dt_tai_seconds_to_local_time(&kept, INT64_MIN, 3600, 0));
    EXPECT_TRUE(same(kept, before));
    // INT64_MAX - 3600 less 37 leap seconds, plus the 37 offset and 3600 for summer time, lands
    // exactly on INT64_MAX and succeeds.
    EXPECT_TRUE(wxl_dt_tai_seconds_to_local_time(&kept, INT64_MAX - 3600, 37, 1));
    EXPECT_FALSE(wxl_dt_tai_seconds_to_local_time(nullptr, 0, 0, 0));
}

// TAI count of a UTC date-time, going through the leap-second table.
int64_t tai_of(int64_t y, int64_t mo, int64_t d, int64_t h, int64_t mi, int64_t s) {
    wxl_datetime dt = make(y, mo, d, h, mi, s);
    return wxl_dt_utc_to_tai_seconds(&dt);
}

TEST(utc_tai, european_summer_time) {
    // 2024: from 31 March 01:00 UTC to 27 October 01:00 UTC.
    EXPECT_FALSE(wxl_dt_tai_second_is_dls_in_europe(tai_of(2024, 3, 31, 0, 59, 59)));
    EXPECT_TRUE(wxl_dt_tai_second_is_dls_in_europe(tai_of(2024, 3, 31, 1, 0, 0)));
    EXPECT_TRUE(wxl_dt_tai_second_is_dls_in_europe(tai_of(2024, 10, 27, 0, 59, 59)));
    EXPECT_FALSE(wxl_dt_tai_second_is_dls_in_europe(tai_of(2024, 10, 27, 1, 0, 0)));
    // Midsummer noon is summer time in every year checked and midwinter is not, across 1960..2100.
    for (int64_t y = 1960; y <= 2100; ++y) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(wxl_dt_tai_second_is_dls_in_europe(tai_of(y, 7, 15, 12, 0, 0)));
        EXPECT_FALSE(wxl_dt_tai_second_is_dls_in_europe(tai_of(y, 1, 15, 12, 0, 0)));
        EXPECT_FALSE(wxl_dt_tai_second_is_dls_in_europe(tai_of(y, 12, 31, 23, 59, 59)));
    }
    // A TAI count with no UTC date is reported as not summer time.
    EXPECT_FALSE(wxl_dt_tai_second_is_dls_in_europe(INT64_MIN));
    // The last TAI second is a 4 December, the first convertible one plus 200 days a 15 August.
    EXPECT_FALSE(wxl_dt_tai_second_is_dls_in_europe(INT64_MAX));
    // INT64_MIN + 10 is the first TAI second that converts; 200 days later falls in August, so the
    // rule is checked at the far negative end too.
    EXPECT_TRUE(wxl_dt_tai_second_is_dls_in_europe(INT64_MIN + 10 + 86400LL * 200));
}

// ---- equality -------------------------------------------------------------------------------

TEST(datetime, equality_compares_date_and_time_fields_only) {
    // b differs in mjd, submjd and day_of_week, which the comparisons ignore; only the year to
    // second fields count.
    wxl_datetime a = make(2024, 5, 6, 7, 8, 9), b = a;
    b.mjd         = 1;
    b.submjd      = 2;
    b.day_of_week = 3;
    EXPECT_TRUE(wxl_dt_is_equal(&a, &b));
    EXPECT_TRUE(wxl_dt_is_date_equal(&a, &b));
    EXPECT_TRUE(wxl_dt_is_time_equal(&a, &b));
    b.second = 10;
    EXPECT_FALSE(wxl_dt_is_equal(&a, &b));
    EXPECT_TRUE(wxl_dt_is_date_equal(&a, &b));
    EXPECT_FALSE(wxl_dt_is_time_equal(&a, &b));
    b       = a;
    b.month = 4;
    EXPECT_FALSE(wxl_dt_is_equal(&a, &b));
    EXPECT_FALSE(wxl_dt_is_date_equal(&a, &b));
    EXPECT_TRUE(wxl_dt_is_time_equal(&a, &b));
    // Any null argument makes every comparison false, including two nulls.
    EXPECT_FALSE(wxl_dt_is_equal(&a, nullptr));
    EXPECT_FALSE(wxl_dt_is_date_equal(nullptr, &a));
    EXPECT_FALSE(wxl_dt_is_time_equal(nullptr, nullptr));
}

// ---- printing -------------------------------------------------------------------------------

// Runs `print` with standard output sent to a temporary file and returns what it wrote.
template <class F> std::string capture_stdout(F print) {
    // Flushing first keeps earlier buffered output out of the capture.
    std::fflush(stdout);
    FILE *tmp = std::tmpfile();
    // Without a temporary file the marker string comes back, so the comparison fails visibly.
    if (!tmp) return "<no tmpfile>";
    // The real stdout descriptor is saved with dup and put back with dup2 afterwards.
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(tmp), STDOUT_FILENO);
    print();
    // This flush pushes what print buffered into the file before descriptor 1 is switched back.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text;
    // Rewound so that what was written is read from the start.
    std::rewind(tmp);
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) text.append(buf, n);
    std::fclose(tmp);
    return text;
}

TEST(datetime_print, dump_writes_eleven_lines) {
    wxl_datetime dt{};
    // 1709287205 s is 10:00:05 on 1 March 2024; second 36005 of the day gives submjd (7201000000 +
    // 86400) / 172800 = 41672.
    ASSERT_TRUE(wxl_dt_epoch_seconds_to_datetime(&dt, unix_mjd, 1709287205)); // 2024-03-01
    EXPECT_EQ(capture_stdout([&] { wxl_dt_dump(&dt); }), "day        : 1\n"
                                                         "month      : 3\n"
                                                         "year       : 2024\n"
                                                         "is leap    : 1\n"
                                                         "day of week: 5\n"
                                                         "day of year: 60\n"
                                                         "hour       : 10\n"
                                                         "minute     : 0\n"
                                                         "second     : 5\n"
                                                         "mjd        : 60370\n"
                                                         "submjd     : 41672\n");
    // A null record prints nothing.
    EXPECT_EQ(capture_stdout([] { wxl_dt_dump(nullptr); }), "");
}

TEST(datetime_print, print_writes_one_line) {
    wxl_datetime dt{};
    ASSERT_TRUE(wxl_dt_epoch_seconds_to_datetime(&dt, unix_mjd, 1709287205));
    // The line is the MJD, a dot and submjd in five digits, then DD.MM.YYYY and hh:mm:ss.
    EXPECT_EQ(capture_stdout([&] { wxl_dt_print(&dt); }),
              "MJD 60370.41672 - 01.03.2024 10:00:05\n");
    ASSERT_TRUE(wxl_dt_epoch_seconds_to_datetime(&dt, 0, 1));
    // submjd 1 is zero-padded to .00001.
    EXPECT_EQ(capture_stdout([&] { wxl_dt_print(&dt); }), "MJD 0.00001 - 17.11.1858 00:00:01\n");
    // print formats the stored fields as they are, without recomputing mjd: the negative year
    // prints as -0005 and the set mjd -7 appears.
    wxl_datetime odd = make(-5, 1, 2, 3, 4, 5);
    odd.mjd          = -7;
    odd.submjd       = 42;
    EXPECT_EQ(capture_stdout([&] { wxl_dt_print(&odd); }), "MJD -7.00042 - 02.01.-0005 03:04:05\n");
    EXPECT_EQ(capture_stdout([] { wxl_dt_print(nullptr); }), "");
}

} // namespace
