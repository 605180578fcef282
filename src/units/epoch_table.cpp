// Date-time epochs: the day zero of each time count that a date-time annotation may name.
// index  name        MJD of day zero  (civil date, proleptic Gregorian)
#include "units/wxl_unit_impl.hpp"

#include <iterator>

namespace wxl::units {

// clang-format off
constexpr epoch_row epochs[] = {
    /* 0 */ {"unix",    40587}, // 1970-01-01
    /* 1 */ {"tai",     36204}, // 1958-01-01
    /* 2 */ {"gps",     44244}, // 1980-01-06
    /* 3 */ {"mjd",         0}, // 1858-11-17
    /* 4 */ {"ntp",     15020}, // 1900-01-01
    /* 5 */ {"galileo", 51412}, // 1999-08-22
    /* 6 */ {"glonass", 50083}, // 1996-01-01
    /* 7 */ {"y2000",   51544}, // 2000-01-01
    /* 8 */ {"beidou",  53736}, // 2006-01-01
};
// clang-format on
static_assert(std::size(epochs) == epoch_count);
static_assert(epochs[WXL_EPOCH_GPS].mjd == 44244 && epochs[WXL_EPOCH_BEIDOU].name == "beidou");

} // namespace wxl::units
