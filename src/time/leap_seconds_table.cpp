// TAI - UTC as published by the IERS (Bulletin C 52 and the file leap-seconds.list, valid
// until a new leap second is announced): one row per change, from 1972-01-01 (10 s) to
// 2017-01-01 (37 s). Each offset takes effect at 00:00:00 UTC of the day named.
#include "time/leap_seconds.hpp"

namespace wxl::time {

// utc_start: UTC seconds since 1958-01-01 00:00:00 = (MJD of the day - 36204) * 86400
// tai_minus_utc: seconds
// tai_start: TAI seconds since 1958-01-01 00:00:00 of the same instant, utc_start + tai_minus_utc
constexpr leap_entry leap_table[leap_count] = {
    {441763200,  10, 441763210 }, // 1972-01-01 MJD 41317
    {457488000,  11, 457488011 }, // 1972-07-01 MJD 41499
    {473385600,  12, 473385612 }, // 1973-01-01 MJD 41683
    {504921600,  13, 504921613 }, // 1974-01-01 MJD 42048
    {536457600,  14, 536457614 }, // 1975-01-01 MJD 42413
    {567993600,  15, 567993615 }, // 1976-01-01 MJD 42778
    {599616000,  16, 599616016 }, // 1977-01-01 MJD 43144
    {631152000,  17, 631152017 }, // 1978-01-01 MJD 43509
    {662688000,  18, 662688018 }, // 1979-01-01 MJD 43874
    {694224000,  19, 694224019 }, // 1980-01-01 MJD 44239
    {741484800,  20, 741484820 }, // 1981-07-01 MJD 44786
    {773020800,  21, 773020821 }, // 1982-07-01 MJD 45151
    {804556800,  22, 804556822 }, // 1983-07-01 MJD 45516
    {867715200,  23, 867715223 }, // 1985-07-01 MJD 46247
    {946684800,  24, 946684824 }, // 1988-01-01 MJD 47161
    {1009843200, 25, 1009843225}, // 1990-01-01 MJD 47892
    {1041379200, 26, 1041379226}, // 1991-01-01 MJD 48257
    {1088640000, 27, 1088640027}, // 1992-07-01 MJD 48804
    {1120176000, 28, 1120176028}, // 1993-07-01 MJD 49169
    {1151712000, 29, 1151712029}, // 1994-07-01 MJD 49534
    {1199145600, 30, 1199145630}, // 1996-01-01 MJD 50083
    {1246406400, 31, 1246406431}, // 1997-07-01 MJD 50630
    {1293840000, 32, 1293840032}, // 1999-01-01 MJD 51179
    {1514764800, 33, 1514764833}, // 2006-01-01 MJD 53736
    {1609459200, 34, 1609459234}, // 2009-01-01 MJD 54832
    {1719792000, 35, 1719792035}, // 2012-07-01 MJD 56109
    {1814400000, 36, 1814400036}, // 2015-07-01 MJD 57204
    {1861920000, 37, 1861920037}, // 2017-01-01 MJD 57754
};

constexpr bool table_is_sound() {
    for (int i = 0; i < leap_count; ++i) {
        if (leap_table[i].utc_start % 86400 != 0) return false;  // at midnight
        if (leap_table[i].tai_minus_utc != 10 + i) return false; // one second each
        if (leap_table[i].tai_start != leap_table[i].utc_start + leap_table[i].tai_minus_utc)
            return false;
        if (i > 0 && leap_table[i].utc_start <= leap_table[i - 1].utc_start) return false;
    }
    return true;
}
static_assert(table_is_sound());
static_assert(leap_table[0].tai_minus_utc == tai_minus_utc_early);
static_assert(leap_table[leap_count - 1].utc_start == (57754 - tai_epoch_mjd) * 86400);

} // namespace wxl::time
