// Date-times against independent sources: the leap-second file of the system's tzdata
// package, std::chrono for splitting and joining second counts, and 128-bit arithmetic for
// exactness at the 64-bit limits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "wexlan_time.h"

namespace {

namespace chr = std::chrono;

// Fixed seed so a failing index can be replayed; each test prints its seed, plus its offset, with
// the failure.
constexpr uint64_t seed    = 0xda7e7113e5ec0d5;
// Modified Julian Days of 1958-01-01, 1970-01-01 and 1900-01-01: the TAI epoch that the library
// counts TAI and UTC seconds from, the Unix epoch and the NTP epoch.
constexpr uint32_t tai_mjd = 36204, unix_mjd = 40587, ntp_mjd = 15020;
constexpr int64_t day = 86400;

// Sets only the calendar and clock fields; the derived fields (mjd, submjd, day of week and year,
// leap flag) stay zero from value-initialisation. Values are stored as given, so out-of-range
// fields reach the library unnormalised.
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

// ---- leap seconds against tzdata ------------------------------------------------------------

// (NTP seconds since 1900-01-01, TAI - UTC) of every line of leap-seconds.list.
std::vector<std::pair<int64_t, int64_t>> read_leap_seconds_list(const char *path) {
    std::vector<std::pair<int64_t, int64_t>> rows;
    // A missing file leaves the stream failed, so the loop reads nothing and an empty vector comes
    // back, which the test reports as missing tzdata.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Lines starting with '#' hold comments and metadata; any other line whose first two
        // fields are not integers is skipped, and text after those two fields is ignored.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int64_t ntp = 0, offset = 0;
        if (fields >> ntp >> offset) rows.emplace_back(ntp, offset);
    }
    return rows;
}

TEST(leap_seconds_diff, table_matches_tzdata) {
    const char *path = "/usr/share/zoneinfo/leap-seconds.list"; // Debian package tzdata
    const auto rows  = read_leap_seconds_list(path);
    ASSERT_FALSE(rows.empty()) << path << " is missing or empty: install tzdata";
    // The library's table must have exactly one entry per data line of the file, so a newly
    // announced leap second fails here until the table gains it.
    ASSERT_EQ(rows.size(), size_t{WXL_TIME_LEAP_SECOND_COUNT});
    for (size_t i = 0; i < rows.size(); ++i) {
        // NTP seconds become seconds since 1958-01-01 by dropping the 36204 - 15020 = 21184 days
        // between the epochs, 1830297600 s; the result is the UTC instant of the change, counted
        // without leap seconds.
        const int64_t utc    = rows[i].first - int64_t{tai_mjd - ntp_mjd} * day;
        const int64_t offset = rows[i].second;
        // Offset in force just before the entry. Before the first entry it is taken as 10 s, the
        // pre-1972 value, so a first entry whose offset is also 10 inserts no second.
        const int64_t before = i == 0 ? 10 : rows[i - 1].second;
        SCOPED_TRACE(testing::Message() << "entry " << i << " NTP " << rows[i].first);

        // UTC to TAI on both sides of the change.
        wxl_datetime at{}, prev{};
        ASSERT_TRUE(wxl_dt_epoch_seconds_to_datetime(&at, tai_mjd, utc));
        ASSERT_TRUE(wxl_dt_epoch_seconds_to_datetime(&prev, tai_mjd, utc - 1));
        // Every entry falls at midnight UTC; the fields are non-negative, so a zero sum means
        // 00:00:00.
        EXPECT_EQ(at.hour + at.minute + at.second, 0);
        EXPECT_EQ(wxl_dt_utc_to_tai_seconds(&at), utc + offset);
        // One second earlier the previous offset still applies, so 23:59:59 maps to utc - 1 +
        // before.
        EXPECT_EQ(wxl_dt_utc_to_tai_seconds(&prev), utc - 1 + before);

        // TAI to UTC: the inserted second repeats midnight; the second before it is 23:59:59.
        wxl_datetime dt{};
        ASSERT_TRUE(wxl_dt_tai_seconds_to_utc(&dt, utc + offset));
        EXPECT_TRUE(wxl_dt_is_equal(&dt, &at));
        ASSERT_TRUE(wxl_dt_tai_seconds_to_utc(&dt, utc + offset - 1));
        // When the offset grows, TAI utc + offset - 1 is the inserted second, which the library
        // reports as a repeated midnight; when it does not grow, that count is the ordinary
        // 23:59:59.
        EXPECT_TRUE(wxl_dt_is_equal(&dt, offset != before ? &at : &prev));
        ASSERT_TRUE(wxl_dt_tai_seconds_to_utc(&dt, utc - 1 + before));
        EXPECT_TRUE(wxl_dt_is_equal(&dt, &prev));
    }
    // Nothing changes after the last entry.
    wxl_datetime later = make(2035, 6, 1);
    // Separate record for the reference call, since wxl_dt_datetime_to_epoch_seconds normalises
    // the record it is given.
    wxl_datetime copy  = later;
    EXPECT_EQ(wxl_dt_utc_to_tai_seconds(&later),
              wxl_dt_datetime_to_epoch_seconds(&copy, tai_mjd) + rows.back().second);
}

// ---- second counts against chrono -----------------------------------------------------------

TEST(datetime_diff, split_matches_chrono) {
    // Compares splitting against chrono over a million cases: nine fixed ones, then random counts
    // up to 9e11 s, about 28500 years either way, which keeps every epoch's dates inside chrono's
    // year range.
    std::mt19937_64 rng(seed);
    // chrono's years end at +-32767; stay inside.
    std::uniform_int_distribution<int64_t> count(-900000000000, 900000000000);
    // Epochs cycle through the Unix, TAI, GPS, MJD-zero and NTP epochs and further MJDs, so the
    // epoch offset is exercised in both directions from 1970.
    const uint32_t epochs[] = {unix_mjd, tai_mjd, 44244, 0, ntp_mjd, 51412, 50083, 51544, 53736};
    for (int i = 0; i < 1000000; ++i) {
        const uint32_t epoch = epochs[i % 9];
        // The first nine indices pair the counts -4..4 with each epoch in turn, covering the
        // seconds around each epoch's midnight, negative counts included.
        const int64_t s      = i < 9 ? int64_t{i} - 4 : count(rng);
        wxl_datetime dt{};
        ASSERT_TRUE(wxl_dt_epoch_seconds_to_datetime(&dt, epoch, s));
        // chrono counts from 1970-01-01, so the epoch's day offset is added: for the TAI epoch
        // that is (36204 - 40587) * 86400 = -378691200 s.
        const chr::sys_seconds t{chr::seconds{s + (int64_t{epoch} - unix_mjd) * day}};
        // floor rounds toward earlier days, so -1 s lands on the previous day at 23:59:59, which
        // is what the library must give as well.
        const auto days = chr::floor<chr::days>(t);
        const chr::year_month_day ymd{days};
        const chr::hh_mm_ss hms{t - days};
        // c_encoding numbers Sunday as 0, so day_of_week must use the same numbering; the expected
        // MJD is chrono's day count from 1970 plus 40587.
        const bool ok = dt.year == int{ymd.year()} && dt.month == unsigned{ymd.month()} &&
                        dt.day == unsigned{ymd.day()} && dt.hour == hms.hours().count() &&
                        dt.minute == hms.minutes().count() && dt.second == hms.seconds().count() &&
                        dt.mjd == days.time_since_epoch().count() + unix_mjd &&
                        dt.day_of_week == static_cast<int32_t>(chr::weekday{days}.c_encoding());
        ASSERT_TRUE(ok) << "seed " << seed << " index " << i << " epoch " << epoch << " seconds "
                        << s << ": got " << dt.year << '-' << dt.month << '-' << dt.day << ' '
                        << dt.hour << ':' << dt.minute << ':' << dt.second << " mjd " << dt.mjd
                        << ", chrono " << int{ymd.year()} << '-' << unsigned{ymd.month()} << '-'
                        << unsigned{ymd.day()} << ' ' << hms.hours().count() << ':'
                        << hms.minutes().count() << ':' << hms.seconds().count();
        // 1/100000 day rounded to nearest, halves up: floor((2 * r * 100000 + 86400) / 172800).
        const int64_t r = (t - days).count();
        ASSERT_EQ(dt.submjd, (2 * r * 100000 + day) / (2 * day)) << "seconds " << s;
    }
}

TEST(datetime_diff, join_matches_chrono) {
    // Joining against chrono: the field ranges go well outside valid values, so month, day and
    // clock fields must carry into neighbouring months and years.
    std::mt19937_64 rng(seed + 1);
    std::uniform_int_distribution<int64_t> year(-32000, 32000), month(-30, 42), mday(-100, 400),
        hour(-100, 100), minute(-1000, 1000), second(-100000, 100000);
    for (int i = 0; i < 1000000; ++i) {
        const int64_t y = year(rng), mo = month(rng), d = mday(rng);
        // Odd indices draw out-of-range, possibly negative clock fields; even ones keep them in
        // range.
        const int64_t h      = i % 2 ? hour(rng) : int64_t(rng() % 24);
        const int64_t mi     = i % 2 ? minute(rng) : int64_t(rng() % 60);
        const int64_t s      = i % 2 ? second(rng) : int64_t(rng() % 60);
        // Two of every three cases use the Unix epoch, the rest the TAI epoch.
        const uint32_t epoch = i % 3 ? unix_mjd : tai_mjd;
        // Months are added to January of year y, so month 0 becomes December of y - 1 and month 13
        // January of y + 1; year_month arithmetic carries the year.
        const chr::year_month ym =
            chr::year{static_cast<int>(y)} / chr::January + chr::months{mo - 1};
        // Day d is applied as d - 1 days after the first of the month, so day 0 is the last day of
        // the previous month; the clock fields are plain durations added on.
        const chr::sys_seconds t = chr::sys_days{ym / 1} + chr::days{d - 1} + chr::hours{h} +
                                   chr::minutes{mi} + chr::seconds{s};
        // Shifted from chrono's 1970 count to the chosen epoch.
        const int64_t expected = t.time_since_epoch().count() - (int64_t{epoch} - unix_mjd) * day;
        wxl_datetime dt        = make(y, mo, d, h, mi, s);
        const int64_t got      = wxl_dt_datetime_to_epoch_seconds(&dt, epoch);
        ASSERT_EQ(got, expected) << "seed " << seed + 1 << " index " << i << ": " << y << '/' << mo
                                 << '/' << d << ' ' << h << ':' << mi << ':' << s;
        // The normalised date comes from year, month and day alone: the clock fields carry into
        // the second count but never into the stored date.
        const chr::year_month_day ymd{chr::sys_days{ym / 1} + chr::days{d - 1}};
        ASSERT_TRUE(dt.year == int{ymd.year()} && dt.month == unsigned{ymd.month()} &&
                    dt.day == unsigned{ymd.day()})
            << "normalised date, index " << i;
    }
}

// ---- exactness at the 64-bit limits ---------------------------------------------------------

using i128 = __int128;

// Draws a test value of one of six shapes: any 64-bit value, values within 1e8 of either limit,
// values within a million of zero, values of random bit length, and week counts within 2000 of
// 106751991167300 / 7, where whole weeks of days reach the 64-bit second limit.
int64_t pick(std::mt19937_64 &rng) {
    switch (rng() % 6) {
    case 0:
        return static_cast<int64_t>(rng());
    case 1:
        return INT64_MAX - static_cast<int64_t>(rng() % 100000000);
    case 2:
        return INT64_MIN + static_cast<int64_t>(rng() % 100000000);
    case 3:
        return static_cast<int64_t>(rng() % 2000001) - 1000000;
    case 4:
        // Shifting a random word right by 0..63 bits spreads magnitudes over all bit lengths
        // instead of clustering near 2^63.
        return (rng() % 2 ? 1 : -1) * static_cast<int64_t>(rng() >> (rng() % 64));
    default:
        return (rng() % 2 ? 1 : -1) *
               (106751991167300 / 7 + static_cast<int64_t>(rng() % 4000) - 2000);
    }
}

// Reference rule: an exact result outside int64 is expected as WXL_TIME_INVALID, and any other
// result as the value itself.
int64_t expect_fit(i128 v) {
    return v < INT64_MIN || v > INT64_MAX ? WXL_TIME_INVALID : static_cast<int64_t>(v);
}

TEST(datetime_diff, gnss_and_epoch_conversion_are_exact) {
    std::mt19937_64 rng(seed + 2);
    for (int i = 0; i < 300000; ++i) {
        int64_t ms = pick(rng), week = pick(rng);
        const int64_t s     = pick(rng);
        const uint32_t from = static_cast<uint32_t>(rng());
        // Half the targets are the TAI epoch, which adds the fixed 19 s that GPS time runs behind
        // TAI; the rest are MJDs 0..59999.
        const uint32_t to   = rng() % 2 ? tai_mjd : static_cast<uint32_t>(rng() % 60000);
        if (i % 3 == 0) {
            // Day counts a little past the limit, which a large time of week of the other
            // sign brings back into range (or not).
            const int64_t sign = rng() % 2 ? 1 : -1;
            week = sign * (106751991167300 / 7 + static_cast<int64_t>(rng() % 20000) - 10000);
            // The reference is the exact sum, so the library must not fail on a week term that
            // overflows on its own when the total fits.
            ms   = -sign * static_cast<int64_t>(rng() >> 1);
        }
        // Round half away from zero on the exact quotient.
        const i128 sec = ms >= 0 ? (i128{ms} + 500) / 1000 : -((-i128{ms} + 500) / 1000);
        // GPS weeks count from MJD 44244 and Galileo weeks from MJD 51412; the whole sum is formed
        // in 128 bits, so it is exact before the fit check.
        const i128 gps = (i128{44244} - to + i128{week} * 7) * day + sec + (to == tai_mjd ? 19 : 0);
        const i128 gal = (i128{51412} - to + i128{week} * 7) * day + sec + (to == tai_mjd ? 19 : 0);
        ASSERT_EQ(wxl_dt_epoch_seconds_from_gps_time(ms, week, to), expect_fit(gps))
            << "seed " << seed + 2 << " index " << i << " ms " << ms << " week " << week << " to "
            << to;
        ASSERT_EQ(wxl_dt_epoch_seconds_from_galileo_time(ms, week, to), expect_fit(gal))
            << "index " << i;
        // Epoch conversion is the exact day difference times 86400 plus s, with from spanning all
        // 32-bit MJDs.
        ASSERT_EQ(wxl_dt_convert_epoch_seconds(from, to, s),
                  expect_fit((i128{from} - to) * day + s))
            << "index " << i << " from " << from << " to " << to << " s " << s;
    }
}

// Joining at the limits: day 1..28 is valid in every month, and one clock field in three is drawn
// by pick to push the sum past int64.
TEST(datetime_diff, join_is_exact_at_the_limits) {
    std::mt19937_64 rng(seed + 3);
    for (int i = 0; i < 300000; ++i) {
        // Dates whose day counts reach near the limit of 64-bit seconds (about 2.9e11 years).
        const int64_t y  = static_cast<int64_t>(rng() % 600000000000) - 300000000000;
        const int64_t mo = rng() % 12 + 1, d = rng() % 28 + 1;
        const int64_t h      = rng() % 3 ? int64_t(rng() % 24) : pick(rng);
        const int64_t mi     = rng() % 3 ? int64_t(rng() % 60) : pick(rng);
        const int64_t s      = rng() % 3 ? int64_t(rng() % 60) : pick(rng);
        const uint32_t epoch = static_cast<uint32_t>(rng());
        wxl_gregorian_date g{};
        g.year            = y;
        g.month           = mo;
        g.day             = d;
        // The MJD comes from the library's own date conversion, so this test checks only the
        // seconds arithmetic and its overflow handling.
        const int64_t mjd = wxl_gregorian_date_to_mjd(&g); // checked against chrono elsewhere
        ASSERT_NE(mjd, WXL_TIME_INVALID);
        wxl_datetime dt   = make(y, mo, d, h, mi, s);
        const int64_t got = wxl_dt_datetime_to_epoch_seconds(&dt, epoch);
        // Exact in 128 bits: an mjd near 1.1e14 times 86400 is about 9.5e18, and pick values times
        // 3600 stay far below 2^127.
        const i128 ref    = (i128{mjd} - epoch) * day + i128{h} * 3600 + i128{mi} * 60 + s;
        ASSERT_EQ(got, expect_fit(ref))
            << "seed " << seed + 3 << " index " << i << ": " << y << '/' << mo << '/' << d << ' '
            << h << ':' << mi << ':' << s << " epoch " << epoch;
    }
}

} // namespace
