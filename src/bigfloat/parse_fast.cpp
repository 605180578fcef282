// Fast paths of text parsing and the dispatch between them and the exact reference.
#include <cstring>

#include "bigfloat/bigfloat.hpp"

namespace wxl::bigfloat {

bool binary64_from_text_fast(const number_text &, std::uint64_t &) noexcept {
    return false;
}

bool from_text(wxl_float &f, const number_text &t) noexcept {
    return from_text_reference(f, t);
}

void ieee_from_text(const number_text &t, std::uint32_t w, std::uint32_t m, std::int32_t bias,
                    std::uint32_t *out) noexcept {
    ieee_from_text_reference(t, w, m, bias, out);
}

} // namespace wxl::bigfloat
