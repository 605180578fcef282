// Gregorian dates and MJD: known days, roll-over, derived fields, Easter, limits and NULL.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "same_record.hpp"
#include "wexlan_time.h"

namespace {

// The {} initialiser zeroes the derived fields, so records built here differ only in year, month
// and day.
wxl_gregorian_date make(int64_t y, int64_t m, int64_t d) {
    wxl_gregorian_date g{};
    g.year  = y;
    g.month = m;
    g.day   = d;
    return g;
}

// wday counts from Sunday = 0, yday counts from 0 for 1 January, and leap is 0 or 1.
struct known_day {
    int64_t y, m, d, mjd;
    int32_t wday, yday, leap;
};
// Days from published tables (MJD 0 = 1858-11-17, a Wednesday; J2000 = MJD 51544.5).
constexpr known_day known_days[] = {
    {1858, 11, 17, 0,       3, 320, 0}, // MJD origin
    {1858, 11, 16, -1,      2, 319, 0},
    {1970, 1,  1,  40587,   4, 0,   0}, // Unix epoch, a Thursday
    {1958, 1,  1,  36204,   3, 0,   0}, // TAI epoch
    {1980, 1,  6,  44244,   0, 5,   1}, // GPS epoch, a Sunday
    {1999, 8,  22, 51412,   0, 233, 0}, // Galileo epoch
    {1900, 1,  1,  15020,   1, 0,   0}, // NTP epoch, a Monday
    {2000, 1,  1,  51544,   6, 0,   1}, // a Saturday
    {2000, 2,  29, 51603,   2, 59,  1},
    {2000, 12, 31, 51909,   0, 365, 1},
    {2023, 12, 31, 60309,   0, 364, 0},
    {1582, 10, 15, -100840, 5, 287, 0}, // first Gregorian day, a Friday
    {0,    3,  1,  -678881, 3, 60,  1}, // year 0 is a leap year
    {-1,   12, 31, -678942, 5, 364, 0},
};

TEST(gregorian_date, known_days_convert_both_ways) {
    for (const auto &c : known_days) {
        SCOPED_TRACE(testing::Message() << c.y << '-' << c.m << '-' << c.d);
        wxl_gregorian_date g = make(c.y, c.m, c.d);
        EXPECT_EQ(wxl_gregorian_date_to_mjd(&g), c.mjd);
        EXPECT_EQ(wxl_gregorian_date_to_mjd_fast(&g), c.mjd);
        wxl_gregorian_date back{};
        // from_mjd fills every field, so one call checks all six against the table.
        ASSERT_TRUE(wxl_gregorian_date_from_mjd(&back, c.mjd));
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
        EXPECT_EQ(back.day_of_week, c.wday);
        EXPECT_EQ(back.day_of_year, c.yday);
        EXPECT_EQ(back.is_leap, c.leap);
        EXPECT_EQ(wxl_gregorian_date_mjd_to_wday(c.mjd), c.wday);
        EXPECT_EQ(wxl_gregorian_date_mjd_to_yday(c.mjd), c.yday);
        // The leap query returns a bool, hence the comparison with c.leap == 1.
        EXPECT_EQ(wxl_gregorian_date_mjd_in_leap_year(c.mjd), c.leap == 1);
    }
}

struct roll_case {
    int64_t y, m, d;    // input
    int64_t ny, nm, nd; // normalised
};
// Day roll-over counts from the first of the month. For {2024, 1, -365}, 1 January 2024 minus 366
// days: 365 days back is 1 January 2023, and one more is 31 December 2022. For month -12, the
// month moves back 13 from January 2024, to December 2022.
constexpr roll_case roll_cases[] = {
    {2000, 2,   29,   2000, 2,  29}, // leap day stays
    {1900, 2,   29,   1900, 3,  1 }, // 1900 is no leap year
    {2023, 13,  1,    2024, 1,  1 }, // month 13
    {2024, 3,   0,    2024, 2,  29}, // day 0 is the last day of the month before
    {2024, 0,   1,    2023, 12, 1 }, // month 0
    {2024, -11, 1,    2023, 1,  1 },
    {2024, -12, 1,    2022, 12, 1 },
    {2024, 25,  1,    2026, 1,  1 },
    {2024, 1,   32,   2024, 2,  1 },
    {2024, 4,   31,   2024, 5,  1 },
    {2024, 1,   -365, 2022, 12, 31},
    {2024, 1,   366,  2024, 12, 31},
};

TEST(gregorian_date, normalize_rolls_month_and_day) {
    for (const auto &c : roll_cases) {
        SCOPED_TRACE(testing::Message() << c.y << '/' << c.m << '/' << c.d);
        wxl_gregorian_date g = make(c.y, c.m, c.d);
        // normalize rewrites year, month and day in place.
        ASSERT_TRUE(wxl_gregorian_date_normalize(&g));
        EXPECT_EQ(g.year, c.ny);
        EXPECT_EQ(g.month, c.nm);
        EXPECT_EQ(g.day, c.nd);
        wxl_gregorian_date plain = make(c.ny, c.nm, c.nd);
        // Normalising must not change which day the record denotes, for the checked and the fast
        // conversion alike.
        EXPECT_EQ(wxl_gregorian_date_to_mjd(&g), wxl_gregorian_date_to_mjd(&plain));
        EXPECT_EQ(wxl_gregorian_date_to_mjd_fast(&g), wxl_gregorian_date_to_mjd(&plain));
    }
}

TEST(gregorian_date, normalize_fills_derived_fields) {
    wxl_gregorian_date g = make(2000, 2, 29);
    ASSERT_TRUE(wxl_gregorian_date_normalize(&g));
    EXPECT_EQ(g.is_leap, 1);
    // 31 days of January plus 28 of February give 59, counted from 0.
    EXPECT_EQ(g.day_of_year, 59);
    EXPECT_EQ(g.day_of_week, 2); // a Tuesday
}

TEST(gregorian_date, checked_conversion_rejects_overflow) {
    struct bad {
        int64_t y, m, d;
    };
    // Each case overflows: a day or month offset pushes the total past int64, or the year lies
    // beyond the year limit that pick uses.
    constexpr bad cases[] = {
        {INT64_MAX,          1,         1        },
        {INT64_MIN,          1,         1        },
        {0,                  INT64_MIN, 1        },
        {0,                  INT64_MAX, 1        },
        {2000,               1,         INT64_MAX},
        {1858,               11,        INT64_MIN},
        {INT64_MAX,          INT64_MAX, INT64_MAX},
        {INT64_MIN,          INT64_MIN, INT64_MIN},
        {25252734927770000,  1,         1        },
        {-25252734927770000, 1,         1        },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << '/' << c.m << '/' << c.d);
        wxl_gregorian_date g = make(c.y, c.m, c.d);
        EXPECT_EQ(wxl_gregorian_date_to_mjd(&g), WXL_TIME_INVALID);
        wxl_gregorian_date before = g;
        EXPECT_FALSE(wxl_gregorian_date_normalize(&g));
        // A failed normalize must leave every field as it was.
        EXPECT_TRUE(same(before, g));
        (void)wxl_gregorian_date_to_mjd_fast(&g); // unspecified but defined
    }
}

TEST(gregorian_date, day_count_reaches_the_limits) {
    // 1858-11-17 is MJD 0, so day d of November 1858 is MJD d - 17.
    wxl_gregorian_date top = make(1858, 11, INT64_MAX);
    // Day d of November 1858 is MJD d - 17, which is INT64_MAX - 17 here.
    EXPECT_EQ(wxl_gregorian_date_to_mjd(&top), INT64_MAX - 17);
    wxl_gregorian_date over = make(1858, 12, INT64_MAX); // 30 days later
    // 1 December 1858 is MJD 14, so day d of December is d + 13, and that exceeds INT64_MAX.
    EXPECT_EQ(wxl_gregorian_date_to_mjd(&over), WXL_TIME_INVALID);
    wxl_gregorian_date low = make(1858, 11, INT64_MIN + 18);
    EXPECT_EQ(wxl_gregorian_date_to_mjd(&low), INT64_MIN + 1);
    wxl_gregorian_date below = make(1858, 10, INT64_MIN + 18); // 31 days earlier
    // 1 October 1858 is MJD -47, so day d of October is d - 48, which is INT64_MIN - 30 here.
    EXPECT_EQ(wxl_gregorian_date_to_mjd(&below), WXL_TIME_INVALID);
    // Representable, but beyond the range that converts back to a date: no normalisation.
    const wxl_gregorian_date before = top;
    EXPECT_FALSE(wxl_gregorian_date_normalize(&top));
    EXPECT_TRUE(same(before, top));
}

TEST(gregorian_date, from_mjd_honours_its_range) {
    wxl_gregorian_date g            = make(7, 7, 7);
    const wxl_gregorian_date before = g;
    // Each rejected MJD leaves the record untouched, and the day-of-year and leap queries answer
    // -1 and false.
    for (int64_t mjd : {INT64_MIN, WXL_TIME_MJD_MIN - 1, WXL_TIME_MJD_MAX + 1, INT64_MAX}) {
        SCOPED_TRACE(mjd);
        EXPECT_FALSE(wxl_gregorian_date_from_mjd(&g, mjd));
        EXPECT_TRUE(same(before, g));
        EXPECT_EQ(wxl_gregorian_date_mjd_to_yday(mjd), -1);
        EXPECT_FALSE(wxl_gregorian_date_mjd_in_leap_year(mjd));
    }
    for (int64_t mjd : {int64_t{WXL_TIME_MJD_MIN}, int64_t{WXL_TIME_MJD_MAX}}) {
        SCOPED_TRACE(mjd);
        ASSERT_TRUE(wxl_gregorian_date_from_mjd(&g, mjd));
        // The edges themselves must round-trip exactly.
        EXPECT_EQ(wxl_gregorian_date_to_mjd(&g), mjd);
        EXPECT_GE(g.month, 1);
        EXPECT_LE(g.month, 12);
    }
    EXPECT_FALSE(wxl_gregorian_date_from_mjd(nullptr, 0));
}

TEST(gregorian_date, weekday_of_any_mjd) {
    // 2^63 = 8^21 leaves 1 modulo 7, so INT64_MIN leaves 6 and is a Tuesday (6 + 3 - 7).
    EXPECT_EQ(wxl_gregorian_date_mjd_to_wday(INT64_MIN), 2);
    // Whatever the sign or size of the MJD, the weekday lies in 0..6.
    for (int64_t mjd : {INT64_MIN, INT64_MIN + 1, int64_t{-8}, int64_t{-1}, INT64_MAX}) {
        SCOPED_TRACE(mjd);
        const int32_t w = wxl_gregorian_date_mjd_to_wday(mjd);
        EXPECT_GE(w, 0);
        EXPECT_LE(w, 6);
    }
    // MJD 0 is a Wednesday (3), so MJD -1 is a Tuesday and MJD -7 is again a Wednesday.
    EXPECT_EQ(wxl_gregorian_date_mjd_to_wday(-1), 2);
    EXPECT_EQ(wxl_gregorian_date_mjd_to_wday(-7), 3);
}

TEST(gregorian_date, equality_compares_all_six_fields) {
    wxl_gregorian_date a{}, b{};
    // from_mjd fills every field, so the copy starts out equal in all of them.
    ASSERT_TRUE(wxl_gregorian_date_from_mjd(&a, 60000));
    b = a;
    EXPECT_TRUE(wxl_gregorian_date_is_equal(&a, &b));
    b.day_of_week ^= 1;
    EXPECT_FALSE(wxl_gregorian_date_is_equal(&a, &b));
    b = a;
    b.is_leap ^= 1;
    EXPECT_FALSE(wxl_gregorian_date_is_equal(&a, &b));
    b = a;
    b.day_of_year += 1;
    EXPECT_FALSE(wxl_gregorian_date_is_equal(&a, &b));
    b = a;
    b.year += 1;
    EXPECT_FALSE(wxl_gregorian_date_is_equal(&a, &b));
    // A null record on either side compares unequal.
    EXPECT_FALSE(wxl_gregorian_date_is_equal(&a, nullptr));
    EXPECT_FALSE(wxl_gregorian_date_is_equal(nullptr, &a));
}

TEST(gregorian_date, null_records) {
    // With a null record, the MJD conversions return WXL_TIME_INVALID and the bool functions
    // return false.
    EXPECT_EQ(wxl_gregorian_date_to_mjd(nullptr), WXL_TIME_INVALID);
    EXPECT_EQ(wxl_gregorian_date_to_mjd_fast(nullptr), WXL_TIME_INVALID);
    EXPECT_FALSE(wxl_gregorian_date_normalize(nullptr));
    EXPECT_FALSE(wxl_gregorian_date_calc_easter_sunday(nullptr, 2024));
    EXPECT_FALSE(wxl_gregorian_date_calc_good_friday(nullptr, 2024));
    EXPECT_FALSE(wxl_gregorian_date_calc_easter_monday(nullptr, 2024));
    EXPECT_FALSE(wxl_gregorian_date_calc_ascension_day(nullptr, 2024));
    EXPECT_FALSE(wxl_gregorian_date_calc_whit_monday(nullptr, 2024));
}

// Feasts of 2024 and 2025 from the church calendar.
struct feast_case {
    // All five feast functions share this signature, so one table drives them.
    bool (*calc)(wxl_gregorian_date *, int64_t);
    int64_t year, m, d;
    const char *name;
};
// The feasts sit at fixed offsets from Easter Sunday: Good Friday -2, Easter Monday +1, Ascension
// +39, Whit Monday +50. For example, 31 March 2024 + 39 days = 9 May.
const feast_case feast_cases[] = {
    {wxl_gregorian_date_calc_easter_sunday, 2024, 3, 31, "Easter 2024"       },
    {wxl_gregorian_date_calc_good_friday,   2024, 3, 29, "Good Friday 2024"  },
    {wxl_gregorian_date_calc_easter_monday, 2024, 4, 1,  "Easter Monday 2024"},
    {wxl_gregorian_date_calc_ascension_day, 2024, 5, 9,  "Ascension 2024"    },
    {wxl_gregorian_date_calc_whit_monday,   2024, 5, 20, "Whit Monday 2024"  },
    {wxl_gregorian_date_calc_easter_sunday, 2025, 4, 20, "Easter 2025"       },
    {wxl_gregorian_date_calc_whit_monday,   2025, 6, 9,  "Whit Monday 2025"  },
    {wxl_gregorian_date_calc_easter_sunday, 1818, 3, 22, "earliest possible" },
    {wxl_gregorian_date_calc_easter_sunday, 1943, 4, 25, "latest possible"   },
};

TEST(easter, feasts_of_known_years) {
    // From the table, 2023-12-31 is 60309; adding 31 + 29 + 31 days reaches 31 March 2024, 60400.
    EXPECT_EQ(wxl_gregorian_date_easter_sunday_mjd(2024), 60400);
    for (const auto &c : feast_cases) {
        SCOPED_TRACE(c.name);
        wxl_gregorian_date g{};
        ASSERT_TRUE(c.calc(&g, c.year));
        EXPECT_EQ(g.year, c.year);
        EXPECT_EQ(g.month, c.m);
        EXPECT_EQ(g.day, c.d);
        wxl_gregorian_date plain = make(c.year, c.m, c.d);
        // normalize fills the derived fields, so the equality check also requires the feast
        // functions to fill day_of_week, day_of_year and is_leap.
        ASSERT_TRUE(wxl_gregorian_date_normalize(&plain));
        EXPECT_TRUE(wxl_gregorian_date_is_equal(&g, &plain));
    }
}

TEST(easter, year_range_is_enforced) {
    EXPECT_EQ(wxl_gregorian_date_easter_sunday_mjd(WXL_TIME_EASTER_YEAR_MAX + 1), WXL_TIME_INVALID);
    EXPECT_EQ(wxl_gregorian_date_easter_sunday_mjd(WXL_TIME_EASTER_YEAR_MIN - 1), WXL_TIME_INVALID);
    EXPECT_EQ(wxl_gregorian_date_easter_sunday_mjd(INT64_MAX), WXL_TIME_INVALID);
    EXPECT_EQ(wxl_gregorian_date_easter_sunday_mjd(INT64_MIN), WXL_TIME_INVALID);
    for (int64_t year : {int64_t{WXL_TIME_EASTER_YEAR_MIN}, int64_t{WXL_TIME_EASTER_YEAR_MAX}}) {
        SCOPED_TRACE(year);
        const int64_t mjd = wxl_gregorian_date_easter_sunday_mjd(year);
        ASSERT_NE(mjd, WXL_TIME_INVALID);
        // Easter must fall on a Sunday even at the range limits.
        EXPECT_EQ(wxl_gregorian_date_mjd_to_wday(mjd), 0); // a Sunday
        wxl_gregorian_date g{};
        ASSERT_TRUE(wxl_gregorian_date_calc_easter_sunday(&g, year));
        EXPECT_EQ(g.year, year);
        // Easter's possible dates run from 22 March to 25 April, the two extremes in the feast
        // table.
        EXPECT_TRUE((g.month == 3 && g.day >= 22) || (g.month == 4 && g.day <= 25));
        EXPECT_TRUE(wxl_gregorian_date_calc_good_friday(&g, year));
        EXPECT_TRUE(wxl_gregorian_date_calc_whit_monday(&g, year));
    }
    wxl_gregorian_date g            = make(1, 2, 3);
    const wxl_gregorian_date before = g;
    EXPECT_FALSE(wxl_gregorian_date_calc_easter_sunday(&g, WXL_TIME_EASTER_YEAR_MAX + 1));
    EXPECT_FALSE(wxl_gregorian_date_calc_whit_monday(&g, INT64_MIN));
    // Failed feast calculations leave the record unchanged.
    EXPECT_TRUE(same(before, g));
}

} // namespace
