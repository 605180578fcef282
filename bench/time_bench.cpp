// Calendar and leap-second conversions against std::chrono: date to day count and back
// (year_month_day <-> sys_days), and UTC <-> TAI where the peer is chrono's civil arithmetic
// plus std::upper_bound over the same leap-second table (libstdc++ 12 has no utc_clock).
// Inputs: 4096 date-times between 1900 and 2100 from a fixed seed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "time/leap_seconds.hpp"
#include "wexlan_time.h"

namespace {

namespace chr = std::chrono;

// unix_mjd is the day number whose chrono sys_days count is zero, as used when building sys.
// tai_mjd is the epoch day of the library's second counts. day is the number of seconds per day.
constexpr int64_t unix_mjd = 40587, tai_mjd = 36204, day = 86400;
constexpr size_t count = 4096;

// Parallel vectors: index i in each holds the same input, in the library's form and in chrono's
// form.
struct inputs {
    std::vector<wxl_gregorian_date> dates;
    std::vector<chr::year_month_day> ymds;
    std::vector<int64_t> mjds;
    std::vector<chr::sys_days> sys;
    std::vector<wxl_datetime> utcs;
    std::vector<chr::sys_seconds> utc_secs;
    std::vector<int64_t> tais;
};

const inputs &data() {
    static const inputs in = [] {
        inputs r;
        std::mt19937_64 rng(20240331);
        const int64_t first = 15020, last = 88069; // 1900-01-01 .. 2100-01-01
        for (size_t i = 0; i < count; ++i) {
            // Days are drawn from [first, last), and times of day from 0 to 86399 seconds.
            const int64_t mjd = first + static_cast<int64_t>(rng() % (last - first));
            const int64_t tod = static_cast<int64_t>(rng() % day);
            wxl_gregorian_date g{};
            // The broken-down dates come from the library's own converter. answers_agree then
            // checks that converter against chrono independently.
            wxl_gregorian_date_from_mjd(&g, mjd);
            r.dates.push_back(g);
            r.ymds.push_back(chr::year{static_cast<int>(g.year)} /
                             chr::month{static_cast<unsigned>(g.month)} /
                             chr::day{static_cast<unsigned>(g.day)});
            r.mjds.push_back(mjd);
            r.sys.push_back(chr::sys_days{chr::days{mjd - unix_mjd}});
            wxl_datetime dt{};
            // Seconds are counted from tai_mjd. For example, mjd = tai_mjd + 1 and tod = 60 give
            // 86,460.
            wxl_dt_epoch_seconds_to_datetime(&dt, static_cast<uint32_t>(tai_mjd),
                                             (mjd - tai_mjd) * day + tod);
            r.utcs.push_back(dt);
            r.utc_secs.push_back(chr::sys_seconds{chr::seconds{(mjd - unix_mjd) * day + tod}});
            // The expected TAI values from the library become the inputs of the TAI-to-UTC
            // benchmarks.
            r.tais.push_back(wxl_dt_utc_to_tai_seconds(&dt));
        }
        return r;
    }();
    return in;
}

// ---- the peer: chrono and std::upper_bound --------------------------------------------------

using wxl::time::leap_count;
using wxl::time::leap_table;

int64_t peer_to_mjd(const chr::year_month_day &ymd) {
    // Moves from chrono's day count to the MJD scale; a count of 0 gives 40587.
    return chr::sys_days{ymd}.time_since_epoch().count() + unix_mjd;
}

// utc is in seconds from tai_mjd. upper_bound finds the first entry starting after utc, and the
// entry before it holds the offset in force. The table must be sorted by utc_start. Times before
// the first entry get 10.
int64_t peer_offset_at_utc(int64_t utc) {
    const auto *end = leap_table + leap_count;
    const auto *it  = std::upper_bound(leap_table, end, utc,
                                       [](int64_t v, const auto &e) { return v < e.utc_start; });
    return it == leap_table ? 10 : (it - 1)->tai_minus_utc;
}

int64_t peer_offset_at_tai(int64_t tai) {
    const auto *end = leap_table + leap_count;
    const auto *it  = std::upper_bound(leap_table, end, tai, [](int64_t v, const auto &e) {
        // Compares in TAI by shifting each entry's start by that entry's own offset, so it mirrors
        // the UTC search.
        return v < e.utc_start + e.tai_minus_utc;
    });
    return it == leap_table ? 10 : (it - 1)->tai_minus_utc;
}

int64_t peer_utc_to_tai(chr::sys_seconds utc) {
    // Moves from chrono's epoch to tai_mjd's by adding (40587 - 36204) * 86400 = 378,691,200
    // seconds.
    const int64_t u = utc.time_since_epoch().count() + (unix_mjd - tai_mjd) * day;
    return u + peer_offset_at_utc(u);
}

struct peer_utc {
    chr::year_month_day ymd;
    chr::hh_mm_ss<chr::seconds> hms;
};

peer_utc peer_tai_to_utc(int64_t tai) {
    const chr::sys_seconds t{
        chr::seconds{tai - peer_offset_at_tai(tai) - (unix_mjd - tai_mjd) * day}};
    // floor, not truncation, keeps times before chrono's epoch, such as those in 1900, on the
    // right day with a non-negative time of day.
    const auto days = chr::floor<chr::days>(t);
    return {chr::year_month_day{days}, chr::hh_mm_ss<chr::seconds>{t - days}};
}

// ---- answers agree before timing ------------------------------------------------------------

bool answers_agree() {
    const inputs &in = data();
    // Every input and every conversion is checked, and the check stops at the first disagreement.
    for (size_t i = 0; i < count; ++i) {
        wxl_gregorian_date g{};
        if (wxl_gregorian_date_to_mjd(&in.dates[i]) != peer_to_mjd(in.ymds[i])) return false;
        if (wxl_gregorian_date_to_mjd_fast(&in.dates[i]) != peer_to_mjd(in.ymds[i])) return false;
        if (!wxl_gregorian_date_from_mjd(&g, in.mjds[i])) return false;
        const chr::year_month_day ymd{in.sys[i]};
        if (g.year != int{ymd.year()} || g.month != unsigned{ymd.month()} ||
            g.day != unsigned{ymd.day()})
            return false;
        // A copy is taken, because the call may normalise the record it is given.
        wxl_datetime dt = in.utcs[i];
        if (wxl_dt_utc_to_tai_seconds(&dt) != peer_utc_to_tai(in.utc_secs[i])) return false;
        if (!wxl_dt_tai_seconds_to_utc(&dt, in.tais[i])) return false;
        const peer_utc p = peer_tai_to_utc(in.tais[i]);
        if (dt.year != int{p.ymd.year()} || dt.month != unsigned{p.ymd.month()} ||
            dt.day != unsigned{p.ymd.day()} || dt.hour != p.hms.hours().count() ||
            dt.minute != p.hms.minutes().count() || dt.second != p.hms.seconds().count())
            return false;
    }
    return true;
}

template <class F> void run(benchmark::State &state, F body) {
    // The full check runs outside timing before each benchmark. A failure marks the run as failed
    // but still times it.
    if (!answers_agree()) state.SkipWithError("answers differ");
    for (auto _ : state)
        for (size_t i = 0; i < count; ++i) body(i);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

// ---- benchmarks -----------------------------------------------------------------------------

void BM_date_to_mjd_ours(benchmark::State &state) {
    const inputs &in = data();
    run(state, [&](size_t i) {
        int64_t mjd = wxl_gregorian_date_to_mjd(&in.dates[i]);
        benchmark::DoNotOptimize(mjd);
    });
}
void BM_date_to_mjd_fast_ours(benchmark::State &state) {
    const inputs &in = data();
    run(state, [&](size_t i) {
        int64_t mjd = wxl_gregorian_date_to_mjd_fast(&in.dates[i]);
        benchmark::DoNotOptimize(mjd);
    });
}
void BM_date_to_mjd_peer(benchmark::State &state) {
    const inputs &in = data();
    run(state, [&](size_t i) {
        int64_t mjd = peer_to_mjd(in.ymds[i]);
        benchmark::DoNotOptimize(mjd);
    });
}

void BM_date_from_mjd_ours(benchmark::State &state) {
    const inputs &in = data();
    // g lives outside the lambda and is overwritten on every call.
    wxl_gregorian_date g{};
    run(state, [&](size_t i) {
        wxl_gregorian_date_from_mjd(&g, in.mjds[i]);
        benchmark::DoNotOptimize(g);
    });
}
void BM_date_from_mjd_peer(benchmark::State &state) {
    const inputs &in = data();
    run(state, [&](size_t i) {
        chr::year_month_day ymd{in.sys[i]};
        benchmark::DoNotOptimize(ymd);
    });
}

// The same six fields as the library fills: weekday, leap flag and day of the year too.
void BM_date_from_mjd_six_fields_peer(benchmark::State &state) {
    const inputs &in = data();
    run(state, [&](size_t i) {
        const chr::sys_days d = in.sys[i];
        const chr::year_month_day ymd{d};
        wxl_gregorian_date g;
        g.year        = int{ymd.year()};
        g.month       = unsigned{ymd.month()};
        g.day         = unsigned{ymd.day()};
        g.is_leap     = ymd.year().is_leap();
        // c_encoding numbers Sunday as 0.
        g.day_of_week = static_cast<int32_t>(chr::weekday{d}.c_encoding());
        // Subtracting January 1 of the same year makes January 1 day 0.
        g.day_of_year =
            static_cast<int32_t>((d - chr::sys_days{ymd.year() / chr::January / 1}).count());
        benchmark::DoNotOptimize(g);
    });
}

void BM_utc_to_tai_ours(benchmark::State &state) {
    const inputs &in               = data();
    // The copy is made once per benchmark run, not per iteration, so later iterations pass records
    // that are already normalised.
    std::vector<wxl_datetime> utcs = in.utcs; // the call normalises its record in place
    run(state, [&](size_t i) {
        int64_t tai = wxl_dt_utc_to_tai_seconds(&utcs[i]);
        benchmark::DoNotOptimize(tai);
    });
}
void BM_utc_to_tai_peer(benchmark::State &state) {
    const inputs &in = data();
    run(state, [&](size_t i) {
        // From the broken-down date and time, as the library starts.
        const wxl_datetime &dt   = in.utcs[i];
        // Builds seconds from the date and the hour, minute and second fields, so the peer also
        // pays for the broken-down-to-seconds step.
        const chr::sys_seconds t = chr::sys_days{in.ymds[i]} + chr::hours{dt.hour} +
                                   chr::minutes{dt.minute} + chr::seconds{dt.second};
        int64_t tai = peer_utc_to_tai(t);
        benchmark::DoNotOptimize(tai);
    });
}

void BM_tai_to_utc_ours(benchmark::State &state) {
    const inputs &in = data();
    wxl_datetime dt{};
    run(state, [&](size_t i) {
        wxl_dt_tai_seconds_to_utc(&dt, in.tais[i]);
        benchmark::DoNotOptimize(dt);
    });
}
void BM_tai_to_utc_peer(benchmark::State &state) {
    const inputs &in = data();
    run(state, [&](size_t i) {
        peer_utc p = peer_tai_to_utc(in.tais[i]);
        benchmark::DoNotOptimize(p);
    });
}

// Each library benchmark is listed next to its chrono peer of the same conversion.
BENCHMARK(BM_date_to_mjd_ours)->Name("BM_date_to_mjd/vuvoriz");
BENCHMARK(BM_date_to_mjd_fast_ours)->Name("BM_date_to_mjd_fast/vuvoriz");
BENCHMARK(BM_date_to_mjd_peer)->Name("BM_date_to_mjd/peer");
BENCHMARK(BM_date_from_mjd_ours)->Name("BM_date_from_mjd/vuvoriz");
BENCHMARK(BM_date_from_mjd_peer)->Name("BM_date_from_mjd/peer");
BENCHMARK(BM_date_from_mjd_six_fields_peer)->Name("BM_date_from_mjd_six_fields/peer");
BENCHMARK(BM_utc_to_tai_ours)->Name("BM_utc_to_tai/vuvoriz");
BENCHMARK(BM_utc_to_tai_peer)->Name("BM_utc_to_tai/peer");
BENCHMARK(BM_tai_to_utc_ours)->Name("BM_tai_to_utc/vuvoriz");
BENCHMARK(BM_tai_to_utc_peer)->Name("BM_tai_to_utc/peer");

} // namespace

BENCHMARK_MAIN();
