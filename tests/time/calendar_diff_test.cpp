// Dates and Easter against independent computations: C++20 std::chrono civil dates over its
// whole year range, a 128-bit January-based day count at the 64-bit extremes, and the
// Gauss/Lichtenberg Easter formula.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>

#include "time/calendar.hpp"
#include "same_record.hpp"
#include "wexlan_time.h"

namespace {

namespace chr = std::chrono;

// The fixed seed makes every random test repeatable; each failure message prints it together with
// the index.
constexpr uint64_t seed          = 0x7e11a5c0ffee2024;
constexpr int64_t unix_epoch_mjd = 40587; // MJD = days since 1970-01-01 + 40587

wxl_gregorian_date make(int64_t y, int64_t m, int64_t d) {
    wxl_gregorian_date g{};
    g.year  = y;
    g.month = m;
    g.day   = d;
    return g;
}

// sys_days counts days from 1970-01-01, so adding 40587 gives the MJD; 1970-01-01 itself gives 0 +
// 40587.
int64_t chrono_mjd(const chr::year_month_day &ymd) {
    return chr::sys_days{ymd}.time_since_epoch().count() + unix_epoch_mjd;
}

// ---- 128-bit reference, counted from 1 January of year 0 ------------------------------------

using i128 = __int128;

// C++ division truncates toward zero; subtracting 1 when the remainder is non-zero and the signs
// differ rounds down instead. Example: -7 / 2 gives -3, remainder -1, so the result is -4.
i128 floor_div(i128 a, i128 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
// Ceiling through negation: ceil_div(7, 4) = -floor_div(-7, 4) = -(-2) = 2.
i128 ceil_div(i128 a, i128 b) {
    return -floor_div(-a, b);
}
// Works for negative years because the remainders are only compared with 0: -4 and 0 are leap
// years, -1 is not.
bool is_leap(i128 y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
// Days from 0000-01-01 to 1 January of year y: 365 a year plus one for every leap year in
// [0, y) (negative for y < 0).
i128 days_to_year(i128 y) {
    // Example y = 5: the leap years in [0, 5) are 0 and 4; ceil(5/4) - ceil(5/100) + ceil(5/400) =
    // 2 - 1 + 1 = 2, giving 1825 + 2 = 1827 days.
    return 365 * y + ceil_div(y, 4) - ceil_div(y, 100) + ceil_div(y, 400);
}
// Days before each month in a common year; the leap day is added separately in ref_days.
constexpr int cumulative[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

i128 ref_days(i128 y, i128 m, i128 d) {
    // Months outside 1..12 move whole years first. m = 13 gives y + 1 and index 0; m = 0 gives y -
    // 1 and index 11; m = -12 gives floor(-13/12) = -2, so year y - 2 and index 11, December.
    y += floor_div(m - 1, 12);
    m = (m - 1) - 12 * floor_div(m - 1, 12); // 0..11
    // The leap day counts only from March (index 2) on. d - 1 is added without bounds, so day 0 is
    // the last day of the month before and day 32 runs into the next month.
    return days_to_year(y) + cumulative[static_cast<int>(m)] + (m >= 2 && is_leap(y)) + d - 1;
}
i128 ref_mjd(i128 y, i128 m, i128 d) {
    // Shifted so that 1858-11-17, MJD 0 in the known-day table, comes out as 0.
    return ref_days(y, m, d) - ref_days(1858, 11, 17);
}

// gtest cannot print __int128. Each digit's magnitude is taken from the remainder, which is
// negative for a negative v, so v is never negated.
std::string str(i128 v) {
    if (v == 0) return "0";
    std::string s;
    bool neg = v < 0;
    while (v != 0) {
        int digit = static_cast<int>(v % 10);
        s.insert(s.begin(), static_cast<char>('0' + (digit < 0 ? -digit : digit)));
        v /= 10;
    }
    return neg ? "-" + s : s;
}

// ---- chrono over its whole range ------------------------------------------------------------

TEST(gregorian_date_diff, every_chrono_day_converts_both_ways) {
    // chrono's year range is -32767 to 32767, so the loop visits about 24 million days.
    const auto first = chr::sys_days{chr::year::min() / chr::January / 1};
    const auto last  = chr::sys_days{chr::year::max() / chr::December / 31};
    // The loop stops after 10 mismatches so that a broken conversion cannot flood the output.
    int64_t failures = 0;
    for (auto day = first; day <= last && failures < 10; day += chr::days{1}) {
        const chr::year_month_day ymd{day};
        const int64_t mjd = day.time_since_epoch().count() + unix_epoch_mjd;
        wxl_gregorian_date g{};
        const bool filled = wxl_gregorian_date_from_mjd(&g, mjd);
        const int64_t y = int{ymd.year()}, m = unsigned{ymd.month()}, d = unsigned{ymd.day()};
        // c_encoding numbers Sunday as 0, the same numbering as the library's day_of_week in the
        // known-day table.
        const int32_t wday = static_cast<int32_t>(chr::weekday{day}.c_encoding());
        const int32_t yday =
            static_cast<int32_t>((day - chr::sys_days{ymd.year() / chr::January / 1}).count());
        if (!filled || g.year != y || g.month != m || g.day != d || g.day_of_week != wday ||
            g.day_of_year != yday || g.is_leap != (ymd.year().is_leap() ? 1 : 0)) {
            ADD_FAILURE() << "from_mjd " << mjd << ": got " << g.year << '-' << g.month << '-'
                          << g.day << " w" << g.day_of_week << " y" << g.day_of_year << " l"
                          << g.is_leap << ", chrono " << y << '-' << m << '-' << d << " w" << wday
                          << " y" << yday;
            ++failures;
        }
        const wxl_gregorian_date in = make(y, m, d);
        const int64_t back          = wxl_gregorian_date_to_mjd(&in);
        const int64_t fast          = wxl_gregorian_date_to_mjd_fast(&in);
        if (back != mjd || fast != mjd) {
            ADD_FAILURE() << "to_mjd " << y << '-' << m << '-' << d << ": checked " << back
                          << " fast " << fast << ", chrono " << mjd;
            ++failures;
        }
    }
}

TEST(gregorian_date_diff, rolled_over_dates_match_chrono_arithmetic) {
    std::mt19937_64 rng(seed);
    // Months from -40 to 52 and days from -400 to 400 push most inputs outside the usual ranges,
    // so the conversion must roll them over.
    std::uniform_int_distribution<int64_t> year(-30000, 30000), month(-40, 52), day(-400, 400);
    for (int i = 0; i < 1000000; ++i) {
        const int64_t y = year(rng), m = month(rng), d = day(rng);
        // chrono: move whole months from January of y, then days from the first.
        const chr::year_month ym =
            chr::year{static_cast<int>(y)} / chr::January + chr::months{m - 1};
        // Days are a plain offset from the first of that month, so d = 0 is the day before it.
        const int64_t expected     = chrono_mjd(ym / 1) + (d - 1);
        const wxl_gregorian_date g = make(y, m, d);
        const int64_t got          = wxl_gregorian_date_to_mjd(&g),
                      fast         = wxl_gregorian_date_to_mjd_fast(&g);
        if (got != expected || fast != expected) {
            ADD_FAILURE() << "seed " << seed << " index " << i << ": " << y << '/' << m << '/' << d
                          << " checked " << got << " fast " << fast << ", chrono " << expected;
            break;
        }
    }
}

// ---- 64-bit extremes against the 128-bit reference -----------------------------------------

int64_t pick(std::mt19937_64 &rng) {
    // Mix of full-range values, values near the limits and the limits of representability of
    // years (about 2^63 / 365.2425), small values and powers of two.
    switch (rng() % 8) {
    case 0:
        return static_cast<int64_t>(rng());
    case 1:
        return INT64_MAX - static_cast<int64_t>(rng() % 1000000);
    case 2:
        return INT64_MIN + static_cast<int64_t>(rng() % 1000000);
    case 3:
        // A window of plus or minus 1000000 around the positive year limit that the comment above
        // names; case 4 does the same on the negative side.
        return 25252734927766553 + static_cast<int64_t>(rng() % 2000000) - 1000000;
    case 4:
        return -25252734927764695 + static_cast<int64_t>(rng() % 2000000) - 1000000;
    case 5:
        return static_cast<int64_t>(rng() % 2001) - 1000;
    case 6:
        // Plus or minus 2^k for k from 0 to 62.
        return (rng() % 2 ? 1 : -1) * (int64_t{1} << (rng() % 63));
    default:
        // Magnitudes of every bit length, from a random right shift, with a random sign.
        return static_cast<int64_t>(rng() >> (rng() % 64)) * (rng() % 2 ? 1 : -1);
    }
}

TEST(gregorian_date_diff, checked_conversion_is_exact_at_the_extremes) {
    std::mt19937_64 rng(seed + 1);
    for (int i = 0; i < 1000000; ++i) {
        // Three times in four the month lies in 0..13, which covers both roll-over edges;
        // otherwise any value from pick.
        const int64_t y = pick(rng), m = rng() % 4 ? static_cast<int64_t>(rng() % 14) : pick(rng);
        const int64_t d            = rng() % 2 ? static_cast<int64_t>(rng() % 33) : pick(rng);
        // In 128 bits even 365 * INT64_MAX cannot overflow, so the reference is exact for all
        // 64-bit inputs.
        const i128 ref             = ref_mjd(y, m, d);
        // Results outside int64 must come back as WXL_TIME_INVALID; the test also expects that
        // answer for m == INT64_MIN, whatever the reference gives.
        const bool fits            = ref >= INT64_MIN && ref <= INT64_MAX && m != INT64_MIN;
        const int64_t expected     = fits ? static_cast<int64_t>(ref) : WXL_TIME_INVALID;
        const wxl_gregorian_date g = make(y, m, d);
        const int64_t got          = wxl_gregorian_date_to_mjd(&g);
        if (got != expected) {
            ADD_FAILURE() << "seed " << seed + 1 << " index " << i << ": " << y << '/' << m << '/'
                          << d << " got " << got << ", reference " << str(ref);
            break;
        }
    }
}

TEST(gregorian_date_diff, from_mjd_is_exact_at_the_extremes) {
    std::mt19937_64 rng(seed + 2);
    for (int i = 0; i < 1000000; ++i) {
        int64_t mjd = pick(rng);
        // The first four iterations pin the exact edges: MIN, MIN + 1, MAX, MAX - 1.
        if (i < 4) mjd = i < 2 ? WXL_TIME_MJD_MIN + i : WXL_TIME_MJD_MAX - (i - 2);
        // Sentinel values: a rejected MJD must leave the record as it was, and the year is checked
        // for that.
        wxl_gregorian_date g = make(-9, -9, -9);
        const bool usable    = mjd >= WXL_TIME_MJD_MIN && mjd <= WXL_TIME_MJD_MAX;
        const bool filled    = wxl_gregorian_date_from_mjd(&g, mjd);
        ASSERT_EQ(filled, usable) << "mjd " << mjd;
        if (!usable) {
            ASSERT_EQ(g.year, -9);
            continue;
        }
        // chrono cannot reach these years, so each field is checked against the 128-bit reference.
        // Month 12 + 1 rolls to the next January, so December's check works too.
        const bool ok = g.month >= 1 && g.month <= 12 && g.day >= 1 &&
                        ref_mjd(g.year, g.month, g.day) == mjd &&
                        ref_mjd(g.year, g.month + 1, 1) > mjd && // day within its month
                        g.is_leap == (is_leap(g.year) ? 1 : 0) &&
                        g.day_of_year == ref_mjd(g.year, g.month, g.day) - ref_mjd(g.year, 1, 1) &&
                        g.day_of_week == static_cast<int32_t>(((mjd % 7) + 7 + 3) % 7);
        ASSERT_TRUE(ok) << "seed " << seed + 2 << " index " << i << " mjd " << mjd << " gave "
                        << g.year << '-' << g.month << '-' << g.day << " w" << g.day_of_week << " y"
                        << g.day_of_year << " l" << g.is_leap;
        const int64_t back = wxl_gregorian_date_to_mjd(&g);
        ASSERT_EQ(back, mjd) << "round trip";
    }
}

// ---- the fast paths against the general ones ------------------------------------------------

namespace wt = wxl::time;

TEST(gregorian_date_diff, fast_paths_match_the_general_paths) {
    std::mt19937_64 rng(seed + 3);
    // An MJD or year within 2000 of the given edge, on either side of it.
    auto near = [&rng](int64_t edge) { return edge + static_cast<int64_t>(rng() % 4001) - 2000; };
    for (int i = 0; i < 1000000; ++i) {
        // MJD to date, across and around the fast window.
        const int64_t mjd =
            i % 4 == 0 ? near(wt::fast::mjd_min)
            : i % 4 == 1
                ? near(wt::fast::mjd_max)
                : wt::fast::mjd_min +
                      static_cast<int64_t>(rng() % (wt::fast::mjd_max - wt::fast::mjd_min + 1));
        wxl_gregorian_date quick{}, slow{};
        ASSERT_TRUE(wt::date_from_mjd(quick, mjd));
        ASSERT_TRUE(wt::general_from_mjd(slow, mjd));
        ASSERT_TRUE(same(quick, slow)) << "seed " << seed + 3 << " mjd " << mjd;

        // Date to MJD and normalisation, around the fast window's years.
        const int64_t y = i % 4 == 0   ? near(wt::fast::year_min)
                          : i % 4 == 1 ? near(wt::fast::year_max)
                                       : static_cast<int64_t>(rng() % 2800001) - 1400000;
        const int64_t m = static_cast<int64_t>(rng() % 14);
        // Days from -1 to 32 cover day 0, day -1 and the overflow past any month.
        const int64_t d = static_cast<int64_t>(rng() % 34) - 1;
        ASSERT_EQ(wt::date_to_mjd(y, m, d), wt::general_to_mjd(y, m, d))
            << y << '/' << m << '/' << d;
        wxl_gregorian_date a = make(y, m, d), b = a;
        int64_t ma = 0, mb = 0;
        // The return values and the MJD written through the second argument must agree, as must
        // the normalised records.
        ASSERT_EQ(wt::normalize(a, ma), wt::general_normalize(b, mb));
        ASSERT_EQ(ma, mb);
        ASSERT_TRUE(same(a, b)) << y << '/' << m << '/' << d;
    }
}

// ---- Easter ---------------------------------------------------------------------------------

// Gauss's Easter formula with Lichtenberg's corrections (1997): the date in March, which
// runs past 31 into April.
int64_t gauss_easter_march_day(int64_t y) {
    // k is the century; m and s are the century corrections. The integer divisions truncate, which
    // suits the positive years this test uses.
    const int64_t k  = y / 100;
    const int64_t m  = 15 + (3 * k + 3) / 4 - (8 * k + 13) / 25;
    const int64_t s  = 2 - (3 * k + 3) / 4;
    const int64_t a  = y % 19;
    const int64_t d  = (19 * a + m) % 30;
    const int64_t r  = (d + a / 11) / 29;
    const int64_t og = 21 + d - r;
    const int64_t sz = 7 - (y + y / 4 + s) % 7;
    const int64_t oe = 7 - (og - sz) % 7;
    // Example 2024: k = 20, m = 24, s = -13, a = 10, d = 4, r = 0, og = 25, sz = 3, oe = 6, so the
    // result is 31: March 31.
    return og + oe;
}

TEST(easter_diff, matches_gauss_for_1583_to_9999) {
    for (int64_t y = 1583; y <= 9999; ++y) {
        const int64_t march_day = gauss_easter_march_day(y);
        // Day march_day - 1 after 1 March, so 32 becomes April 1.
        const int64_t expected =
            chrono_mjd(chr::year{static_cast<int>(y)} / chr::March / 1) + march_day - 1;
        ASSERT_EQ(wxl_gregorian_date_easter_sunday_mjd(y), expected) << "year " << y;
    }
}

} // namespace
