// Calendar and time with extreme 64-bit inputs, against exact 128-bit references.
//
// Input: a mode byte, then 64-bit values, each either raw or an edge (the ends of int64, of
// the MJD range, of Easter's years, 0, epochs) moved by a small step. Properties:
// - dates to MJD equal a 128-bit proleptic Gregorian count, invalid exactly when that does
//   not fit (or the month is INT64_MIN); the fast conversion agrees wherever the checked one
//   succeeds; MJDs in range give back dates whose fields, weekday, leap year and day of year
//   agree with the single-field functions, and normalising agrees with both ways;
// - Easter Sunday is a Sunday in March or April, repeats after 5700000 years exactly, and
//   the feasts keep their distances;
// - second counts split into date-times and back; epoch moves and GNSS week times equal
//   128-bit results, invalid exactly on overflow; TAI to UTC and back returns the second
//   (or the one after, for an inserted leap second);
// - the holiday and banking-day functions find days that their predicates accept.
// UndefinedBehaviorSanitizer watches every signed operation for overflow.
#include "fuzz_support.hpp"

namespace {

using i128 = __int128;

constexpr int64_t i64_min = INT64_MIN, i64_max = INT64_MAX;

class values {
  public:
    explicit values(wxl::fuzz::byte_reader &in) : in_(in) {}
    int64_t next() {
        static constexpr int64_t edges[] = {i64_min,
                                            i64_max,
                                            0,
                                            1,
                                            -1,
                                            86400,
                                            WXL_TIME_MJD_MIN,
                                            WXL_TIME_MJD_MAX,
                                            WXL_TIME_EASTER_YEAR_MIN,
                                            WXL_TIME_EASTER_YEAR_MAX,
                                            36204,
                                            40587,
                                            44244,
                                            51412,
                                            106751991167300LL,
                                            -106751991167300LL,
                                            1861920037,
                                            25252734927766553LL / 12,
                                            i64_max / 86400,
                                            i64_min / 86400,
                                            i64_max / 604800,
                                            5700000};
        const uint8_t kind               = in_.u8();
        if (kind >= 128) return static_cast<int64_t>(in_.u64());
        const int64_t edge  = edges[kind % (sizeof edges / sizeof edges[0])];
        const int64_t delta = static_cast<int8_t>(in_.u8());
        int64_t out;
        return __builtin_add_overflow(edge, delta, &out) ? edge : out;
    }

  private:
    wxl::fuzz::byte_reader &in_;
};

i128 floor_div(i128 a, i128 b) {
    i128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
i128 floor_mod(i128 a, i128 b) {
    return a - floor_div(a, b) * b;
}

bool fits(i128 v) {
    return v >= i64_min && v <= i64_max;
}

// MJD of a proleptic Gregorian date, months and days rolling over (days from civil).
i128 ref_mjd(i128 year, i128 month, i128 day) {
    year += floor_div(month - 1, 12);
    month          = floor_mod(month - 1, 12) + 1;
    const i128 y   = month <= 2 ? year - 1 : year;
    const i128 era = floor_div(y, 400);
    const i128 yoe = y - era * 400;
    const i128 doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const i128 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 40587 + (day - 1);
}

bool leap(int64_t year) {
    const i128 y = year;
    return floor_mod(y, 4) == 0 && (floor_mod(y, 100) != 0 || floor_mod(y, 400) == 0);
}

std::string date_text(const wxl_gregorian_date &d) {
    return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

void dates(values &v) {
    wxl_gregorian_date d = {};
    d.year               = v.next();
    d.month              = v.next() % 40;
    d.day                = v.next() % 1000;
    if (v.next() & 1) d.month = v.next(); // extreme months too
    const std::string w = date_text(d);

    const int64_t mjd   = wxl_gregorian_date_to_mjd(&d);
    const i128 expected = ref_mjd(d.year, d.month, d.day);
    const bool valid    = d.month != i64_min && fits(expected) && expected != i64_min;
    WXL_FUZZ_CHECK(valid ? mjd == static_cast<int64_t>(expected) : mjd == WXL_TIME_INVALID,
                   w + " to_mjd " + std::to_string(mjd));
    if (valid)
        WXL_FUZZ_CHECK(wxl_gregorian_date_to_mjd_fast(&d) == mjd, w + " fast");
    else
        (void)wxl_gregorian_date_to_mjd_fast(&d);

    const bool in_range     = valid && mjd >= WXL_TIME_MJD_MIN && mjd <= WXL_TIME_MJD_MAX;
    wxl_gregorian_date norm = d;
    WXL_FUZZ_CHECK(wxl_gregorian_date_normalize(&norm) == in_range, w + " normalize");
    if (in_range) {
        wxl_gregorian_date back;
        WXL_FUZZ_CHECK(wxl_gregorian_date_from_mjd(&back, mjd), w);
        WXL_FUZZ_CHECK(wxl_gregorian_date_is_equal(&back, &norm), w + " normalize vs from_mjd");
        WXL_FUZZ_CHECK(wxl_gregorian_date_to_mjd(&back) == mjd, w + " back");
    } else {
        WXL_FUZZ_CHECK(std::memcmp(&norm, &d, sizeof d) == 0, w + " changed on failure");
    }
}

void mjds(values &v) {
    const int64_t mjd   = v.next();
    const std::string w = "mjd " + std::to_string(mjd);
    const int32_t wday  = wxl_gregorian_date_mjd_to_wday(mjd);
    WXL_FUZZ_CHECK(wday == static_cast<int32_t>(floor_mod(i128{mjd} + 3, 7)), w + " wday");
    wxl_gregorian_date d = {};
    const bool in_range  = mjd >= WXL_TIME_MJD_MIN && mjd <= WXL_TIME_MJD_MAX;
    WXL_FUZZ_CHECK(wxl_gregorian_date_from_mjd(&d, mjd) == in_range, w);
    WXL_FUZZ_CHECK(wxl_gregorian_date_mjd_in_leap_year(mjd) == (in_range && leap(d.year)), w);
    const int32_t yday = wxl_gregorian_date_mjd_to_yday(mjd);
    if (!in_range) {
        WXL_FUZZ_CHECK(yday == -1, w);
        return;
    }
    WXL_FUZZ_CHECK(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31, w);
    WXL_FUZZ_CHECK(ref_mjd(d.year, d.month, d.day) == mjd, w + " date " + date_text(d));
    WXL_FUZZ_CHECK(d.is_leap == leap(d.year) && d.day_of_week == wday && d.day_of_year == yday, w);
    WXL_FUZZ_CHECK(ref_mjd(d.year, 1, 1) + yday == mjd, w + " yday");
}

void easter(values &v) {
    const int64_t year  = v.next();
    const std::string w = "year " + std::to_string(year);
    const bool in_range = year >= WXL_TIME_EASTER_YEAR_MIN && year <= WXL_TIME_EASTER_YEAR_MAX;
    const int64_t mjd   = wxl_gregorian_date_easter_sunday_mjd(year);
    WXL_FUZZ_CHECK(in_range ? mjd != WXL_TIME_INVALID : mjd == WXL_TIME_INVALID, w);
    wxl_gregorian_date d = {}, f = {};
    WXL_FUZZ_CHECK(wxl_gregorian_date_calc_easter_sunday(&d, year) == in_range, w);
    if (!in_range) return;
    WXL_FUZZ_CHECK(d.year == year && (d.month == 3 || d.month == 4) && d.day_of_week == 0 &&
                       wxl_gregorian_date_to_mjd(&d) == mjd,
                   w + " easter " + date_text(d));
    // The Gregorian Easter cycle is 5700000 years of 2081882250 days.
    if (year <= WXL_TIME_EASTER_YEAR_MAX - 5700000)
        WXL_FUZZ_CHECK(wxl_gregorian_date_easter_sunday_mjd(year + 5700000) - mjd == 2081882250,
                       w + " cycle");
    WXL_FUZZ_CHECK(wxl_gregorian_date_calc_good_friday(&f, year) &&
                       wxl_gregorian_date_to_mjd(&f) == mjd - 2,
                   w);
    WXL_FUZZ_CHECK(wxl_gregorian_date_calc_easter_monday(&f, year) &&
                       wxl_gregorian_date_to_mjd(&f) == mjd + 1,
                   w);
    const bool late_ok = mjd + 50 <= WXL_TIME_MJD_MAX;
    if (wxl_gregorian_date_calc_ascension_day(&f, year))
        WXL_FUZZ_CHECK(wxl_gregorian_date_to_mjd(&f) == mjd + 39, w);
    else
        WXL_FUZZ_CHECK(mjd + 39 > WXL_TIME_MJD_MAX, w);
    WXL_FUZZ_CHECK(wxl_gregorian_date_calc_whit_monday(&f, year) == late_ok, w);
    if (late_ok) WXL_FUZZ_CHECK(wxl_gregorian_date_to_mjd(&f) == mjd + 50, w);
}

// seconds -> date-time -> seconds, as the format's rules compute it with checked arithmetic.
void seconds(values &v) {
    const int64_t s      = v.next();
    const uint32_t epoch = static_cast<uint32_t>(v.next());
    const std::string w  = "seconds " + std::to_string(s) + " epoch " + std::to_string(epoch);
    wxl_datetime dt      = {};
    WXL_FUZZ_CHECK(wxl_dt_epoch_seconds_to_datetime(&dt, epoch, s), w);
    const i128 day = floor_div(s, 86400) + epoch;
    const i128 r   = floor_mod(s, 86400);
    WXL_FUZZ_CHECK(
        dt.mjd == day && dt.hour == r / 3600 && dt.minute == r / 60 % 60 && dt.second == r % 60, w);
    WXL_FUZZ_CHECK(dt.submjd == r * 100000 / 86400 + (r * 100000 % 86400 >= 43200), w);
    WXL_FUZZ_CHECK(ref_mjd(dt.year, dt.month, dt.day) == dt.mjd, w);
    // Back: the count itself; a count whose day starts below INT64_MIN seconds may instead
    // be refused, as checking each product and sum on its own does.
    const i128 start  = (day - epoch) * 86400;
    const bool ok     = fits(start) && fits(start + r);
    const int64_t got = wxl_dt_datetime_to_epoch_seconds(&dt, epoch);
    WXL_FUZZ_CHECK(got == s || (!ok && got == WXL_TIME_INVALID),
                   w + " back " + std::to_string(got));

    // Moving between epochs.
    const uint32_t to = static_cast<uint32_t>(v.next());
    const i128 moved  = i128{s} + (i128{epoch} - to) * 86400;
    const int64_t mv  = wxl_dt_convert_epoch_seconds(epoch, to, s);
    WXL_FUZZ_CHECK(fits(moved) ? mv == static_cast<int64_t>(moved) : mv == WXL_TIME_INVALID,
                   w + " to " + std::to_string(to));

    // TAI to UTC and back: the same second, or the one after an inserted leap second.
    wxl_datetime utc = {};
    if (wxl_dt_tai_seconds_to_utc(&utc, s)) {
        const int64_t tai   = wxl_dt_utc_to_tai_seconds(&utc);
        const bool near_end = s > i64_max - 100 || s < i64_min + 200000;
        WXL_FUZZ_CHECK(tai == s || tai == s + 1 || (near_end && tai == WXL_TIME_INVALID),
                       w + " utc back " + std::to_string(tai));
    } else {
        WXL_FUZZ_CHECK(s < i64_min + 100, w + " tai_to_utc refused");
    }
    wxl_datetime local = {};
    (void)wxl_dt_tai_seconds_to_local_time(&local, s, v.next(), static_cast<int32_t>(v.next()));
    (void)wxl_dt_tai_second_is_dls_in_europe(s);
}

// The exact count, and whether the rules allow refusing it: a day count beyond
// +-106751991167300 may be refused even when the seconds bring the total back in range.
struct gnss_ref {
    int64_t value; // WXL_TIME_INVALID when the total does not fit
    bool may_refuse;
};

gnss_ref ref_gnss(int64_t ms, int64_t week, uint32_t gnss_epoch, uint32_t target) {
    i128 secs          = ms / 1000;
    const int64_t rest = ms % 1000;
    if (rest >= 500) ++secs;
    if (rest <= -500) --secs;
    const i128 days  = i128{gnss_epoch} - target + i128{week} * 7;
    const i128 total = days * 86400 + secs + (target == WXL_TIME_TAI_EPOCH_MJD ? 19 : 0);
    const bool big   = days > 106751991167300LL || days < -106751991167300LL;
    return {fits(total) ? static_cast<int64_t>(total) : WXL_TIME_INVALID, big};
}

bool agrees(int64_t got, gnss_ref ref) {
    return got == ref.value || (ref.may_refuse && got == WXL_TIME_INVALID);
}

void gnss(values &v) {
    const int64_t ms     = v.next();
    const int64_t week   = v.next();
    const uint32_t epoch = static_cast<uint32_t>(v.next());
    const std::string w = "ms " + std::to_string(ms) + " week " + std::to_string(week) + " epoch " +
                          std::to_string(epoch);
    WXL_FUZZ_CHECK(agrees(wxl_dt_epoch_seconds_from_gps_time(ms, week, epoch),
                          ref_gnss(ms, week, WXL_TIME_GPS_EPOCH_MJD, epoch)),
                   w + " gps");
    WXL_FUZZ_CHECK(agrees(wxl_dt_epoch_seconds_from_galileo_time(ms, week, epoch),
                          ref_gnss(ms, week, WXL_TIME_GALILEO_EPOCH_MJD, epoch)),
                   w + " galileo");
    WXL_FUZZ_CHECK(agrees(wxl_dt_tai_seconds_from_gps_time(ms, week),
                          ref_gnss(ms, week, WXL_TIME_GPS_EPOCH_MJD, WXL_TIME_TAI_EPOCH_MJD)),
                   w + " gps tai");
    WXL_FUZZ_CHECK(agrees(wxl_dt_tai_seconds_from_galileo_time(ms, week),
                          ref_gnss(ms, week, WXL_TIME_GALILEO_EPOCH_MJD, WXL_TIME_TAI_EPOCH_MJD)),
                   w + " galileo tai");
}

void banking(values &v) {
    wxl_gregorian_date in = {};
    in.year               = v.next();
    in.month              = v.next();
    in.day                = v.next();
    if (v.next() & 1) {
        in.month %= 14;
        in.day %= 40;
    }
    const std::string w = date_text(in);
    (void)wxl_gregorian_date_is_federal_holiday_in_germany(&in);
    (void)wxl_gregorian_date_is_business_day_in_germany(&in);
    (void)wxl_gregorian_date_is_daylight_saving_switch_in_germany(&in);
    (void)wxl_gregorian_date_is_day_before_daylight_saving_switch_in_germany(&in);
    const bool banking    = wxl_gregorian_date_is_banking_day_in_germany(&in);
    const int32_t quarter = static_cast<int32_t>(v.next() % 6);

    using finder    = bool (*)(wxl_gregorian_date *, const wxl_gregorian_date *);
    using predicate = bool (*)(const wxl_gregorian_date *);
    const struct {
        finder find;
        predicate is;
        bool banking_day;
        const char *name;
    } pairs[] = {
        {wxl_gregorian_date_get_first_banking_day_in_month,
         wxl_gregorian_date_is_first_banking_day_in_month,                 true,  "first"        },
        {wxl_gregorian_date_get_mid_banking_day_in_month,
         wxl_gregorian_date_is_mid_banking_day_in_month,                   true,  "mid"          },
        {wxl_gregorian_date_get_last_banking_day_in_month,
         wxl_gregorian_date_is_last_banking_day_in_month,                  true,  "last"         },
        {wxl_gregorian_date_get_penultimate_banking_day_in_month,
         wxl_gregorian_date_is_penultimate_banking_day_in_month,           true,  "penultimate"  },
        {wxl_gregorian_date_get_last_sunday_in_month,             nullptr, false, "last sunday"  },
        {wxl_gregorian_date_get_last_saturday_in_month,           nullptr, false, "last saturday"},
    };
    for (const auto &p : pairs) {
        wxl_gregorian_date out = {};
        if (!p.find(&out, &in)) continue;
        const std::string wo    = w + " " + p.name + " " + date_text(out);
        wxl_gregorian_date copy = out;
        WXL_FUZZ_CHECK(wxl_gregorian_date_normalize(&copy) &&
                           wxl_gregorian_date_is_equal(&copy, &out),
                       wo + " not normalised");
        if (p.banking_day) WXL_FUZZ_CHECK(wxl_gregorian_date_is_banking_day_in_germany(&out), wo);
        if (p.is) {
            WXL_FUZZ_CHECK(p.is(&out), wo);
            if (p.is(&in)) WXL_FUZZ_CHECK(banking, w + " " + p.name);
        }
    }
    wxl_gregorian_date out = {};
    if (wxl_gregorian_date_get_first_banking_day_in_quarter(quarter, &out, &in))
        WXL_FUZZ_CHECK(wxl_gregorian_date_is_first_banking_day_in_quarter(quarter, &out) &&
                           quarter >= 1 && quarter <= 4,
                       w + " quarter " + std::to_string(quarter));
    if (wxl_gregorian_date_get_last_banking_day_in_quarter(quarter, &out, &in))
        WXL_FUZZ_CHECK(wxl_gregorian_date_is_last_banking_day_in_quarter(quarter, &out) &&
                           quarter >= 1 && quarter <= 4,
                       w + " quarter " + std::to_string(quarter));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    wxl::fuzz::byte_reader in(data, size);
    const uint8_t mode = in.u8();
    values v(in);
    switch (mode % 6) {
    case 0:
        dates(v);
        break;
    case 1:
        mjds(v);
        break;
    case 2:
        easter(v);
        break;
    case 3:
        seconds(v);
        break;
    case 4:
        gnss(v);
        break;
    default:
        banking(v);
        break;
    }
    return 0;
}
