// Text forms of native 64-bit integers in every base, and the base a type annotation names.
#pragma once

#include <cstdint>

#include "wexlan_units.h"

namespace wxl::scalar {

// Base for parsing a value under an annotation: 10 for float_fix, float_dec and datetime,
// otherwise the param, 10 when that is 0.
constexpr std::uint32_t parse_base(const wxl_type_annotation &t) noexcept {
    if (t.type == WXL_TYPE_FLOAT_FIX || t.type == WXL_TYPE_FLOAT_DEC || t.type == WXL_TYPE_DATETIME)
        return 10;
    return t.param == 0 ? 10 : t.param;
}

constexpr bool is_format_base(std::uint32_t base) noexcept {
    return (base >= 2 && base <= 62) || base == 64 || base == 85;
}

std::int32_t format_uint64(char *buf, std::uint64_t size, std::uint64_t value, std::uint32_t base,
                           std::uint32_t min_digits) noexcept;
std::int32_t format_int64(char *buf, std::uint64_t size, std::int64_t value, std::uint32_t base,
                          std::uint32_t min_digits) noexcept;
std::uint32_t min_digits_for_type(const wxl_type_annotation &t) noexcept;
bool parse_int64(const char *text, const wxl_type_annotation &t, std::int64_t &out) noexcept;
bool parse_uint64(const char *text, const wxl_type_annotation &t, std::uint64_t &out) noexcept;
bool looks_like_double(const char *text) noexcept;
bool parse_double_in_base(const char *text, std::int32_t base, double &out) noexcept;
std::int32_t format_double(char *buf, std::uint64_t size, const wxl_type_annotation &t,
                           double value) noexcept;

} // namespace wxl::scalar
