// Status names and version constants shared by the library's components.
#pragma once

#include <cstdint>

#include "wexlan_core.h"

namespace wxl::core {

// The fixed name of a status; "unknown_error" for values outside the enumeration.
const char *status_name(std::uint32_t status) noexcept;

inline constexpr const char *version_text = "1.1.0";
inline constexpr std::uint16_t spec_major = 1;
inline constexpr std::uint16_t spec_minor = 1;
static_assert(WXL_VERSION_NUMBER ==
              WXL_VERSION_MAJOR * 10000 + WXL_VERSION_MINOR * 100 + WXL_VERSION_PATCH);

} // namespace wxl::core
