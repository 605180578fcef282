// German holidays, banking and business days, finders and daylight-saving days: known days,
// limits, and 2020 to 2030 against a fixture copied from the published holiday calendar.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>

#include "same_record.hpp"
#include "wexlan_time.h"

namespace {

namespace chr = std::chrono;

// Builds a date record with only year, month and day set and every other field zero, so the
// library receives the raw values, including out-of-range ones such as month 13 or day 77.
wxl_gregorian_date make(int64_t y, int64_t m, int64_t d) {
    wxl_gregorian_date g{};
    g.year  = y;
    g.month = m;
    g.day   = d;
    return g;
}

// ---- known days -----------------------------------------------------------------------------

struct day_case {
    // The date exactly as passed to the library; rows like 2024-4-31 and 2024-13-1 are not valid
    // dates, so they test that the predicates roll overflowing days and months forward before
    // classifying.
    int64_t y, m, d;
    // Expected answers of the holiday, banking-day and business-day predicates; the rows show that
    // a Saturday is a business day but not a banking day, that Sundays and holidays are neither,
    // and that 24 and 31 December are business days but not banking days.
    bool holiday, banking, business;
    const char *what;
};
// One row per date, with a label that SCOPED_TRACE attaches to any failure so the failing row can
// be found; 2024-4-31 must act as 1 May and 2024-13-1 as 1 January 2025, both holidays.
constexpr day_case day_cases[] = {
    {2024, 3,  29, true,  false, false, "Good Friday"                                       },
    {2024, 4,  1,  true,  false, false, "Easter Monday"                                     },
    {2024, 3,  31, false, false, false, "Easter Sunday (a Sunday, not a holiday of its own)"},
    {2024, 12, 24, false, false, true,  "Christmas Eve, a Tuesday"                          },
    {2024, 12, 25, true,  false, false, "Christmas Day"                                     },
    {2024, 12, 26, true,  false, false, "second day of Christmas"                           },
    {2024, 12, 31, false, false, true,  "New Year's Eve, a Tuesday"                         },
    {2024, 12, 28, false, false, true,  "a plain Saturday"                                  },
    {2024, 12, 29, false, false, false, "a plain Sunday"                                    },
    {2024, 12, 27, false, true,  true,  "a plain Friday"                                    },
    {2024, 10, 3,  true,  false, false, "Day of German Unity"                               },
    {2024, 5,  1,  true,  false, false, "Labour Day"                                        },
    {2024, 4,  31, true,  false, false, "31 April is read as 1 May"                         },
    {2024, 5,  9,  true,  false, false, "Ascension Day"                                     },
    {2024, 5,  20, true,  false, false, "Whit Monday"                                       },
    {2024, 5,  19, false, false, false, "Whit Sunday"                                       },
    {2025, 1,  1,  true,  false, false, "New Year's Day"                                    },
    {2024, 13, 1,  true,  false, false, "month 13 is January of the next year"              },
    {2023, 10, 3,  true,  false, false, "Day of German Unity on a Tuesday"                  },
    {2020, 6,  11, false, true,  true,  "Corpus Christi is regional only"                   },
    {2024, 10, 31, false, true,  true,  "Reformation Day is regional only"                  },
};

// Each date goes through all three predicates, so one row checks how the holiday, banking and
// business rules relate on that day.
TEST(holidays, known_days) {
    for (const auto &c : day_cases) {
        SCOPED_TRACE(c.what);
        const wxl_gregorian_date g = make(c.y, c.m, c.d);
        EXPECT_EQ(wxl_gregorian_date_is_federal_holiday_in_germany(&g), c.holiday);
        EXPECT_EQ(wxl_gregorian_date_is_banking_day_in_germany(&g), c.banking);
        EXPECT_EQ(wxl_gregorian_date_is_business_day_in_germany(&g), c.business);
    }
}

using finder    = bool (*)(wxl_gregorian_date *, const wxl_gregorian_date *);
using predicate = bool (*)(const wxl_gregorian_date *);

struct finder_case {
    // Writes into its first argument the day it finds in the month of its second argument; it
    // returns false when it cannot find one.
    finder find;
    // The predicate that must accept exactly the day the finder returns; the last-Sunday and
    // last-Saturday finders are paired with the daylight-saving predicates, which only match in
    // March and October.
    predicate is;
    // Year and month handed to the finder; the day is ignored, and month 13 counts as January of
    // the next year.
    int64_t y, m;       // month asked for
    // Expected result, written as a plain date and normalised in the test before comparing.
    int64_t fy, fm, fd; // day found
    const char *what;
};
// Each row pairs a finder with its predicate on a month where holidays or weekends move the
// answer, e.g. December 2024: the 31st is never a banking day, so the last banking day is Monday
// 30, and the day before it is a Sunday preceded by a Saturday and the two Christmas holidays, so
// the penultimate one is Friday 27.
const finder_case finder_cases[] = {
    {wxl_gregorian_date_get_last_banking_day_in_month,
     wxl_gregorian_date_is_last_banking_day_in_month,                    2024, 12, 2024, 12, 30,
     "31 December is no banking day"                                                                                  },
    {wxl_gregorian_date_get_penultimate_banking_day_in_month,
     wxl_gregorian_date_is_penultimate_banking_day_in_month,             2024, 12, 2024, 12, 27,
     "before 30 December come a weekend and Christmas"                                                                },
    {wxl_gregorian_date_get_first_banking_day_in_month,
     wxl_gregorian_date_is_first_banking_day_in_month,                   2024, 1,  2024, 1,  2,  "after New Year"     },
    {wxl_gregorian_date_get_mid_banking_day_in_month,
     wxl_gregorian_date_is_mid_banking_day_in_month,                     2024, 6,  2024, 6,  17,
     "15 and 16 June 2024 are a weekend"                                                                              },
    {wxl_gregorian_date_get_first_banking_day_in_month,
     wxl_gregorian_date_is_first_banking_day_in_month,                   2024, 4,  2024, 4,  2,
     "1 April 2024 is Easter Monday"                                                                                  },
    {wxl_gregorian_date_get_first_banking_day_in_month,
     wxl_gregorian_date_is_first_banking_day_in_month,                   2023, 13, 2024, 1,  2,  "month 13 rolls over"},
    {wxl_gregorian_date_get_last_banking_day_in_month,
     wxl_gregorian_date_is_last_banking_day_in_month,                    2024, 3,  2024, 3,  28,
     "Good Friday ends March 2024"                                                                                    },
    {wxl_gregorian_date_get_last_sunday_in_month,
     wxl_gregorian_date_is_daylight_saving_switch_in_germany,            2024, 3,  2024, 3,  31,
     "summer time begins"                                                                                             },
    {wxl_gregorian_date_get_last_sunday_in_month,
     wxl_gregorian_date_is_daylight_saving_switch_in_germany,            2024, 10, 2024, 10, 27,
     "summer time ends"                                                                                               },
    {wxl_gregorian_date_get_last_saturday_in_month,
     wxl_gregorian_date_is_day_before_daylight_saving_switch_in_germany, 2024, 3,  2024, 3,  30,
     "day before the March switch"                                                                                    },
    {wxl_gregorian_date_get_last_saturday_in_month,
     wxl_gregorian_date_is_day_before_daylight_saving_switch_in_germany, 2024, 10, 2024, 10, 26,
     "day before the October switch"                                                                                  },
};

TEST(banking_days, finders_and_predicates_agree_on_known_days) {
    for (const auto &c : finder_cases) {
        SCOPED_TRACE(c.what);
        // Day 77 does not exist in any month; the finders read only year and month, so a valid
        // result proves the day field is ignored.
        const wxl_gregorian_date in = make(c.y, c.m, 77);
        wxl_gregorian_date out{};
        ASSERT_TRUE(c.find(&out, &in));
        wxl_gregorian_date expected = make(c.fy, c.fm, c.fd);
        // The expected record is normalised as the finder's output is, and the assertion also
        // fails the row if the fixture date itself is not valid.
        ASSERT_TRUE(wxl_gregorian_date_normalize(&expected));
        EXPECT_TRUE(wxl_gregorian_date_is_equal(&out, &expected))
            << out.year << '-' << out.month << '-' << out.day;
        // The predicate must accept the found day, not just agree with the finder on a different
        // day.
        EXPECT_TRUE(c.is(&expected));
        // The day after may overflow its month, e.g. the last Sunday of March 2024 gives
        // 2024-3-32, which the predicates read as 1 April, the same way known_days reads 31 April
        // as 1 May.
        wxl_gregorian_date next = make(c.fy, c.fm, c.fd + 1);
        // Rejecting the next day shows the predicate picks out one day and does not accept every
        // later day in the month.
        EXPECT_FALSE(c.is(&next));
    }
}

TEST(banking_days, quarters) {
    // The quarter argument picks the months and the input supplies only the year, so a November
    // date still yields April for quarter 2.
    const wxl_gregorian_date in = make(2024, 11, 11);
    wxl_gregorian_date out{};
    ASSERT_TRUE(wxl_gregorian_date_get_first_banking_day_in_quarter(2, &out, &in));
    EXPECT_EQ(out.month, 4);
    EXPECT_EQ(out.day, 2); // 1 April 2024 is Easter Monday
    ASSERT_TRUE(wxl_gregorian_date_get_last_banking_day_in_quarter(4, &out, &in));
    EXPECT_EQ(out.month, 12);
    EXPECT_EQ(out.day, 30);
    // The first quarter ends on Thursday 28 March 2024, because Friday 29 is Good Friday and the
    // 30th and 31st are a weekend.
    ASSERT_TRUE(wxl_gregorian_date_get_last_banking_day_in_quarter(1, &out, &in));
    EXPECT_EQ(out.month, 3);
    EXPECT_EQ(out.day, 28);
    const wxl_gregorian_date apr2 = make(2024, 4, 2), dec30 = make(2024, 12, 30);
    EXPECT_TRUE(wxl_gregorian_date_is_first_banking_day_in_quarter(2, &apr2));
    // The quarter predicates check against the quarter they are given, not the date's own quarter,
    // so 2 April is not the first banking day of quarter 1.
    EXPECT_FALSE(wxl_gregorian_date_is_first_banking_day_in_quarter(1, &apr2));
    EXPECT_TRUE(wxl_gregorian_date_is_last_banking_day_in_quarter(4, &dec30));
    // Only quarters 1 to 4 are accepted; zero, five, a negative value and both int32 extremes must
    // all be refused by finders and predicates alike.
    for (int32_t q : {0, 5, -1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(q);
        // Prefilled with a recognisable date so that the checks below detect any write to the
        // output on a refused quarter.
        wxl_gregorian_date untouched = make(1, 2, 3);
        EXPECT_FALSE(wxl_gregorian_date_get_first_banking_day_in_quarter(q, &untouched, &in));
        EXPECT_FALSE(wxl_gregorian_date_get_last_banking_day_in_quarter(q, &untouched, &in));
        EXPECT_EQ(untouched.year, 1);
        EXPECT_EQ(untouched.day, 3);
        EXPECT_FALSE(wxl_gregorian_date_is_first_banking_day_in_quarter(q, &apr2));
        EXPECT_FALSE(wxl_gregorian_date_is_last_banking_day_in_quarter(q, &dec30));
    }
}

// Passing the same record as input and output must work, so the finder has to take year and month
// from the input before it writes the result.
TEST(banking_days, finder_output_may_be_its_input) {
    wxl_gregorian_date g = make(2024, 12, 1);
    ASSERT_TRUE(wxl_gregorian_date_get_penultimate_banking_day_in_month(&g, &g));
    EXPECT_EQ(g.day, 27);
    // The result is more than year, month and day: the weekday is filled in too, and Friday 27
    // December 2024 is weekday 5.
    EXPECT_EQ(g.day_of_week, 5);
}

// Every month finder, run together in the bad-input and null-pointer checks below.
const finder all_finders[] = {
    wxl_gregorian_date_get_first_banking_day_in_month,
    wxl_gregorian_date_get_mid_banking_day_in_month,
    wxl_gregorian_date_get_last_banking_day_in_month,
    wxl_gregorian_date_get_penultimate_banking_day_in_month,
    wxl_gregorian_date_get_last_sunday_in_month,
    wxl_gregorian_date_get_last_saturday_in_month,
};
// Every one-argument predicate, all of which must answer false for bad or null input.
const predicate all_predicates[] = {
    wxl_gregorian_date_is_federal_holiday_in_germany,
    wxl_gregorian_date_is_banking_day_in_germany,
    wxl_gregorian_date_is_business_day_in_germany,
    wxl_gregorian_date_is_first_banking_day_in_month,
    wxl_gregorian_date_is_mid_banking_day_in_month,
    wxl_gregorian_date_is_penultimate_banking_day_in_month,
    wxl_gregorian_date_is_last_banking_day_in_month,
    wxl_gregorian_date_is_daylight_saving_switch_in_germany,
    wxl_gregorian_date_is_day_before_daylight_saving_switch_in_germany,
};

TEST(banking_days, bad_input_leaves_output_untouched) {
    // None of these dates normalises; the finders read only year and month.
    struct bad_case {
        // A date that cannot be normalised; the field comparison below works field by field, since
        // the records contain padding.
        wxl_gregorian_date in;
        // True when year and month alone are usable, so the finders still succeed even though the
        // day makes the whole date invalid.
        bool month_ok;
    };
    // Overflowing years and months defeat the finders as well; overflowing days only break the
    // full date, which is why the finders still succeed on those two rows while the predicates
    // fail.
    const bad_case cases[] = {
        {make(INT64_MAX, 1,         1),               false},
        {make(INT64_MIN, 1,         1),               false},
        {make(2024,      INT64_MAX, 1),               false},
        {make(2024,      INT64_MIN, 1),               false},
        {make(2024,      1,         INT64_MAX),       true }, // MJD overflows
        {make(1858,      11,        INT64_MIN + 100), true }, // MJD fits but converts to no date
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.year << '/' << c.in.month << '/' << c.in.day);
        for (finder find : all_finders) {
            wxl_gregorian_date out          = make(1, 2, 3);
            const wxl_gregorian_date before = out;
            // A finder succeeds exactly when year and month are usable, regardless of the day.
            EXPECT_EQ(find(&out, &c.in), c.month_ok);
            // On failure every field of the output must still equal the prefilled record.
            if (!c.month_ok) { EXPECT_TRUE(same(before, out)); }
        }
        // The predicates need the whole date, so each of them rejects all six rows, including the
        // two whose month is usable.
        for (predicate is : all_predicates) EXPECT_FALSE(is(&c.in));
        EXPECT_FALSE(wxl_gregorian_date_is_first_banking_day_in_quarter(1, &c.in));
        EXPECT_FALSE(wxl_gregorian_date_is_last_banking_day_in_quarter(4, &c.in));
    }
    for (finder find : all_finders) {
        wxl_gregorian_date out{};
        const wxl_gregorian_date in = make(2024, 1, 1);
        // A null output or null input makes every finder fail instead of crashing.
        EXPECT_FALSE(find(nullptr, &in));
        EXPECT_FALSE(find(&out, nullptr));
    }
    for (predicate is : all_predicates) EXPECT_FALSE(is(nullptr));
    wxl_gregorian_date out{};
    // The quarter finder takes the quarter first, then output, then input; each pointer is checked
    // on its own.
    EXPECT_FALSE(wxl_gregorian_date_get_first_banking_day_in_quarter(1, nullptr, &out));
    EXPECT_FALSE(wxl_gregorian_date_get_first_banking_day_in_quarter(1, &out, nullptr));
    EXPECT_FALSE(wxl_gregorian_date_is_last_banking_day_in_quarter(1, nullptr));
}

TEST(banking_days, searches_stop_at_the_ends_of_the_mjd_range) {
    wxl_gregorian_date top{}, bottom{};
    // The first and last dates the MJD conversion can produce, which mark the ends of the range
    // the searches can reach.
    ASSERT_TRUE(wxl_gregorian_date_from_mjd(&top, WXL_TIME_MJD_MAX));
    ASSERT_TRUE(wxl_gregorian_date_from_mjd(&bottom, WXL_TIME_MJD_MIN));
    wxl_gregorian_date out = make(1, 2, 3);
    // The month after the last convertible day: the search starts out of range.
    const wxl_gregorian_date after = make(top.year, top.month + 1, 1);
    EXPECT_FALSE(wxl_gregorian_date_get_first_banking_day_in_month(&out, &after));
    EXPECT_FALSE(wxl_gregorian_date_get_last_sunday_in_month(&out, &after));
    // bottom.month - 1 may be 0, which likewise puts the month before the first convertible day.
    const wxl_gregorian_date before = make(bottom.year, bottom.month - 1, 1);
    EXPECT_FALSE(wxl_gregorian_date_get_last_banking_day_in_month(&out, &before));
    // All three refused searches left the prefilled output as it was.
    EXPECT_EQ(out.year, 1);
    // Inside the range the searches still work at its very ends.
    const wxl_gregorian_date last_month = make(top.year, top.month, 1);
    // The last and mid searches still succeed in the last month of the range, which holds the
    // largest convertible day.
    EXPECT_TRUE(wxl_gregorian_date_get_last_banking_day_in_month(&out, &last_month));
    EXPECT_TRUE(wxl_gregorian_date_get_mid_banking_day_in_month(&out, &last_month));
    const wxl_gregorian_date first_month = make(bottom.year, bottom.month, 1);
    EXPECT_TRUE(wxl_gregorian_date_get_first_banking_day_in_month(&out, &first_month));
    // The day found in the earliest month has to pass the banking and first-banking predicates
    // too, so finder and predicates agree at the lower end as well.
    EXPECT_TRUE(wxl_gregorian_date_is_banking_day_in_germany(&out));
    EXPECT_TRUE(wxl_gregorian_date_is_first_banking_day_in_month(&out));
}

// ---- 2020 to 2030 against the published calendar -------------------------------------------

// Nationwide public holidays in Germany as published (e.g. the calendars of the Federal
// Ministry of the Interior and of the state chancelleries): New Year, Good Friday, Easter
// Monday, Labour Day, Ascension Day, Whit Monday, Day of German Unity, 25 and 26 December.
struct holiday_year {
    // Year the nine dates belong to.
    int year;
    // Nine month and day pairs, in the order the comment above lists the holidays.
    int month_day[9][2];
};
// Eleven years of nine holidays each, 99 dates, which the daily sweep compares with the library
// day by day.
constexpr holiday_year published[] = {
    {2020, {{1, 1}, {4, 10}, {4, 13}, {5, 1}, {5, 21}, {6, 1}, {10, 3}, {12, 25}, {12, 26}} },
    {2021, {{1, 1}, {4, 2}, {4, 5}, {5, 1}, {5, 13}, {5, 24}, {10, 3}, {12, 25}, {12, 26}}  },
    {2022, {{1, 1}, {4, 15}, {4, 18}, {5, 1}, {5, 26}, {6, 6}, {10, 3}, {12, 25}, {12, 26}} },
    {2023, {{1, 1}, {4, 7}, {4, 10}, {5, 1}, {5, 18}, {5, 29}, {10, 3}, {12, 25}, {12, 26}} },
    {2024, {{1, 1}, {3, 29}, {4, 1}, {5, 1}, {5, 9}, {5, 20}, {10, 3}, {12, 25}, {12, 26}}  },
    {2025, {{1, 1}, {4, 18}, {4, 21}, {5, 1}, {5, 29}, {6, 9}, {10, 3}, {12, 25}, {12, 26}} },
    {2026, {{1, 1}, {4, 3}, {4, 6}, {5, 1}, {5, 14}, {5, 25}, {10, 3}, {12, 25}, {12, 26}}  },
    {2027, {{1, 1}, {3, 26}, {3, 29}, {5, 1}, {5, 6}, {5, 17}, {10, 3}, {12, 25}, {12, 26}} },
    {2028, {{1, 1}, {4, 14}, {4, 17}, {5, 1}, {5, 25}, {6, 5}, {10, 3}, {12, 25}, {12, 26}} },
    {2029, {{1, 1}, {3, 30}, {4, 2}, {5, 1}, {5, 10}, {5, 21}, {10, 3}, {12, 25}, {12, 26}} },
    {2030, {{1, 1}, {4, 19}, {4, 22}, {5, 1}, {5, 30}, {6, 10}, {10, 3}, {12, 25}, {12, 26}}},
};

// An oracle built from the fixture and std::chrono only.
class calendar_oracle {
  public:
    // Collects every fixture date into one set; holiday() then only has to test membership.
    calendar_oracle() {
        for (const auto &y : published)
            for (const auto &md : y.month_day) holidays_.insert(day_of(y.year, md[0], md[1]));
    }
    // Turns a valid year, month and day into a chrono day; unlike the library, nothing here rolls
    // out-of-range values over, so callers pass real dates.
    static chr::sys_days day_of(int y, int m, int d) {
        return chr::sys_days{chr::year{y} / chr::month{static_cast<unsigned>(m)} /
                             chr::day{static_cast<unsigned>(d)}};
    }
    // Only fixture dates count, so outside 2020 to 2030 the oracle sees no holidays at all and is
    // only reliable inside those years.
    bool holiday(chr::sys_days d) const { return holidays_.count(d) != 0; }
    bool banking(chr::sys_days d) const {
        // C encoding numbers Sunday 0 through Saturday 6.
        const unsigned w = chr::weekday{d}.c_encoding();
        const chr::year_month_day ymd{d};
        // Weekends are never banking days.
        if (w == 0 || w == 6) return false;
        // 24 and 31 December are closed for banking even though they are neither weekends nor
        // holidays.
        if (ymd.month() == chr::December &&
            (ymd.day() == chr::day{24} || ymd.day() == chr::day{31}))
            return false;
        return !holiday(d);
    }
    bool business(chr::sys_days d) const {
        // Saturdays count as business days; only Sundays and holidays are excluded.
        return chr::weekday{d}.c_encoding() != 0 && !holiday(d);
    }
    // First banking day on or after d; the loop ends because a weekday that is not a holiday
    // always follows within a few days.
    chr::sys_days forward(chr::sys_days d) const {
        while (!banking(d)) d += chr::days{1};
        return d;
    }
    // Last banking day on or before d, the mirror of forward().
    chr::sys_days backward(chr::sys_days d) const {
        while (!banking(d)) d -= chr::days{1};
        return d;
    }

  private:
    // Days of the fixture as chrono days, ordered so lookups are by value.
    std::set<chr::sys_days> holidays_;
};

// Builds a record from a chrono day with only year, month and day filled, matching what make()
// produces.
wxl_gregorian_date from_sys(chr::sys_days d) {
    const chr::year_month_day ymd{d};
    return make(int{ymd.year()}, unsigned{ymd.month()}, unsigned{ymd.day()});
}

// Compares only year, month and day, because the expected record from from_sys has no derived
// fields; the message names both the month asked for and the two days that differ.
void expect_found(finder find, const wxl_gregorian_date &in, chr::sys_days expected,
                  const char *what) {
    wxl_gregorian_date out{};
    ASSERT_TRUE(find(&out, &in)) << what;
    const wxl_gregorian_date e = from_sys(expected);
    EXPECT_TRUE(out.year == e.year && out.month == e.month && out.day == e.day)
        << what << " of " << in.year << '-' << in.month << ": got " << out.year << '-' << out.month
        << '-' << out.day << ", calendar " << e.year << '-' << e.month << '-' << e.day;
}

TEST(banking_days_diff, finders_2020_to_2030_match_the_calendar) {
    const calendar_oracle oracle;
    for (int y = 2020; y <= 2030; ++y) {
        for (int m = 1; m <= 12; ++m) {
            const wxl_gregorian_date in = make(y, m, 1);
            // First day of the month, where the forward search for the first banking day begins.
            const auto first            = calendar_oracle::day_of(y, m, 1);
            const auto last =
                chr::sys_days{chr::year{y} / chr::month{static_cast<unsigned>(m)} / chr::last};
            // Last banking day of the month, reused as the starting point for the penultimate one.
            const auto last_banking = oracle.backward(last);
            expect_found(wxl_gregorian_date_get_first_banking_day_in_month, in,
                         oracle.forward(first), "first");
            // The mid banking day is the 15th if it is a banking day, otherwise the next banking
            // day, e.g. June 2024: the 15th and 16th are a weekend, so Monday 17.
            expect_found(wxl_gregorian_date_get_mid_banking_day_in_month, in,
                         oracle.forward(first + chr::days{14}), "mid");
            expect_found(wxl_gregorian_date_get_last_banking_day_in_month, in, last_banking,
                         "last");
            // Penultimate is the last banking day strictly before the last one, found by going
            // back from the day before it.
            expect_found(wxl_gregorian_date_get_penultimate_banking_day_in_month, in,
                         oracle.backward(last_banking - chr::days{1}), "penultimate");
            // chrono's Sunday[last] names the last Sunday of the month directly, independent of
            // the library's weekday arithmetic.
            expect_found(wxl_gregorian_date_get_last_sunday_in_month, in,
                         chr::sys_days{chr::year{y} / chr::month{static_cast<unsigned>(m)} /
                                       chr::Sunday[chr::last]},
                         "last Sunday");
            expect_found(wxl_gregorian_date_get_last_saturday_in_month, in,
                         chr::sys_days{chr::year{y} / chr::month{static_cast<unsigned>(m)} /
                                       chr::Saturday[chr::last]},
                         "last Saturday");
        }
        for (int32_t q = 1; q <= 4; ++q) {
            // Any date of the year works, since the quarter argument chooses the months and only
            // the year comes from the input.
            const wxl_gregorian_date in = make(y, 6, 6);
            wxl_gregorian_date out{};
            ASSERT_TRUE(wxl_gregorian_date_get_first_banking_day_in_quarter(q, &out, &in));
            // Quarter q begins in month 3q - 2, e.g. q = 2 gives April.
            const auto first = oracle.forward(calendar_oracle::day_of(y, 3 * q - 2, 1));
            EXPECT_EQ(chr::sys_days{chr::year{y} / chr::month{static_cast<unsigned>(out.month)} /
                                    chr::day{static_cast<unsigned>(out.day)}},
                      first)
                << y << " Q" << q;
            ASSERT_TRUE(wxl_gregorian_date_get_last_banking_day_in_quarter(q, &out, &in));
            const auto last = oracle.backward(
                chr::sys_days{chr::year{y} / chr::month{static_cast<unsigned>(3 * q)} / chr::last});
            EXPECT_EQ(chr::sys_days{chr::year{y} / chr::month{static_cast<unsigned>(out.month)} /
                                    chr::day{static_cast<unsigned>(out.day)}},
                      last)
                << y << " Q" << q;
        }
    }
}

TEST(banking_days_diff, every_day_2020_to_2030_matches_the_calendar) {
    const calendar_oracle oracle;
    const auto begin = calendar_oracle::day_of(2020, 1, 1),
               end   = calendar_oracle::day_of(2031, 1, 1);
    int holidays     = 0;
    // Every day from 1 January 2020 to 31 December 2030 inclusive, since the end bound is
    // excluded.
    for (auto d = begin; d < end; d += chr::days{1}) {
        const wxl_gregorian_date g = from_sys(d);
        SCOPED_TRACE(testing::Message() << g.year << '-' << g.month << '-' << g.day);
        const bool holiday = wxl_gregorian_date_is_federal_holiday_in_germany(&g);
        // The library's holidays are counted as well as compared, so the total checked at the end
        // must equal the fixture's size.
        holidays += holiday;
        EXPECT_EQ(holiday, oracle.holiday(d));
        // Banking and business days are checked against the oracle's own rules, weekends and the
        // December closures included, not just against the holiday list.
        EXPECT_EQ(wxl_gregorian_date_is_banking_day_in_germany(&g), oracle.banking(d));
        EXPECT_EQ(wxl_gregorian_date_is_business_day_in_germany(&g), oracle.business(d));

        // The month predicates answer for the finder's day of the date's own month.
        const chr::year_month_day ymd{d};
        const auto first = chr::sys_days{ymd.year() / ymd.month() / 1};
        const auto last  = chr::sys_days{ymd.year() / ymd.month() / chr::last};
        // A month predicate must be true on exactly one day per month, the day the matching oracle
        // search lands on.
        EXPECT_EQ(wxl_gregorian_date_is_first_banking_day_in_month(&g), d == oracle.forward(first));
        EXPECT_EQ(wxl_gregorian_date_is_mid_banking_day_in_month(&g),
                  d == oracle.forward(first + chr::days{14}));
        EXPECT_EQ(wxl_gregorian_date_is_last_banking_day_in_month(&g), d == oracle.backward(last));
        EXPECT_EQ(wxl_gregorian_date_is_penultimate_banking_day_in_month(&g),
                  d == oracle.backward(oracle.backward(last) - chr::days{1}));
        // (m + 2) / 3 maps months 1 to 3 to quarter 1 and so on, e.g. m = 12 gives 14 / 3 = 4.
        const unsigned m = unsigned{ymd.month()}, q = (m + 2) / 3;
        // Each day is tested against its own quarter only; asking about a different quarter is
        // covered by the quarters test.
        EXPECT_EQ(wxl_gregorian_date_is_first_banking_day_in_quarter(static_cast<int32_t>(q), &g),
                  d == oracle.forward(chr::sys_days{ymd.year() / chr::month{3 * q - 2} / 1}));
        EXPECT_EQ(wxl_gregorian_date_is_last_banking_day_in_quarter(static_cast<int32_t>(q), &g),
                  d == oracle.backward(chr::sys_days{ymd.year() / chr::month{3 * q} / chr::last}));

        const unsigned w        = chr::weekday{d}.c_encoding();
        // The switch happens on the last Sunday of only March and October; the same Sunday in any
        // other month must be rejected.
        const bool switch_month = m == 3 || m == 10;
        const auto last_sunday  = chr::sys_days{ymd.year() / ymd.month() / chr::Sunday[chr::last]};
        EXPECT_EQ(wxl_gregorian_date_is_daylight_saving_switch_in_germany(&g),
                  switch_month && d == last_sunday);
        // The day before the switch is the Saturday followed by the switch Sunday.
        EXPECT_EQ(wxl_gregorian_date_is_day_before_daylight_saving_switch_in_germany(&g),
                  switch_month && w == 6 && d + chr::days{1} == last_sunday);
    }
    // The daily holiday count over the eleven years must equal the fixture's 99 dates.
    EXPECT_EQ(holidays, 11 * 9); // no two holidays fall on one day in these years
}

} // namespace
