// Range checks of integers written in a base, for any width.
#pragma once

#include <cstdint>

namespace wxl::scalar {

bool validate_uint_range(const char *text, std::uint32_t width, std::uint32_t base) noexcept;
bool validate_sint_range(const char *text, std::uint32_t width, std::uint32_t base) noexcept;

} // namespace wxl::scalar
