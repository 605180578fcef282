// Exported shims of the units family.
#include "wexlan_units.h"

#include "units/wxl_unit_impl.hpp"

#include <cstring>

using namespace wxl::units;

namespace {
const epoch_row &annotation_epoch(const wxl_type_annotation &a) noexcept {
    return epochs[a.type == WXL_TYPE_DATETIME && a.param < epoch_count ? a.param : 0];
}
} // namespace

extern "C" {

WXL_API const char *wxlr_datetime_epoch_name(wxl_type_annotation annotation) noexcept {
    return annotation_epoch(annotation).name.data();
}

WXL_API uint32_t wxlr_datetime_epoch_mjd(wxl_type_annotation annotation) noexcept {
    return annotation_epoch(annotation).mjd;
}

WXL_API int32_t wxlr_datetime_epoch_index(const char *name) noexcept {
    if (!name || !*name) return 0;
    return epoch_index(name, std::strlen(name));
}

} // extern "C"
