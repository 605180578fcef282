// Nationwide German public holidays, banking and business days, the banking days that
// settlement calendars name (first, mid, penultimate, last of a month or quarter), the last
// weekdays of a month and the days on which daylight saving time switches.
#pragma once

#include <cstdint>

#include "wexlan_time.h"

namespace wxl::time {

// Predicates on dates that are normalised first; false when that fails.
bool is_federal_holiday(const wxl_gregorian_date &date) noexcept;
bool is_banking_day(const wxl_gregorian_date &date) noexcept;
bool is_business_day(const wxl_gregorian_date &date) noexcept;
bool is_dst_switch(const wxl_gregorian_date &date) noexcept;
bool is_day_before_dst_switch(const wxl_gregorian_date &date) noexcept;

enum class banking_day_kind { first, mid, penultimate, last };

// Finders: year and month as given (month may roll over); out untouched on failure.
bool find_banking_day(wxl_gregorian_date &out, std::int64_t year, std::int64_t month,
                      banking_day_kind kind) noexcept;
bool find_quarter_banking_day(wxl_gregorian_date &out, std::int32_t quarter, std::int64_t year,
                              banking_day_kind kind) noexcept;
bool find_last_weekday(wxl_gregorian_date &out, std::int64_t year, std::int64_t month,
                       std::int32_t wday) noexcept;

// True when the normalised date equals the finder's result for its own month or quarter.
bool is_banking_day_of_month(const wxl_gregorian_date &date, banking_day_kind kind) noexcept;
bool is_banking_day_of_quarter(const wxl_gregorian_date &date, std::int32_t quarter,
                               banking_day_kind kind) noexcept;

} // namespace wxl::time
