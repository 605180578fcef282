// Field-wise equality of the calendar records. The records have padding, whose bytes are
// not part of the value, so they are never compared with memcmp.
#pragma once

#include "wexlan_time.h"

inline bool same(const wxl_gregorian_date &a, const wxl_gregorian_date &b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.is_leap == b.is_leap &&
           a.day_of_week == b.day_of_week && a.day_of_year == b.day_of_year;
}

inline bool same(const wxl_datetime &a, const wxl_datetime &b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.is_leap == b.is_leap &&
           a.day_of_week == b.day_of_week && a.day_of_year == b.day_of_year && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second && a.mjd == b.mjd && a.submjd == b.submjd;
}
