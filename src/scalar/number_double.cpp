// Doubles as text under a type annotation, through the big-float parser and formatter.
#include <cstring>

#include "scalar/number_text.hpp"
#include "wexlan_bigfloat.h"
#include "wexlan_scalar.h"

namespace wxl::scalar {

bool parse_double_in_base(const char *text, std::int32_t base, double &out) noexcept {
    if (!text || (base != 10 && base != 16)) return false;
    // binary64: 11 exponent bits, 52 fraction bits, bias 1023, two 32-bit words
    std::uint32_t words[2] = {0, 0};
    wxl_float_strtoieee_bin(text, base, 11, 52, 1023, words, 2);
    const std::uint64_t bits = (std::uint64_t{words[1]} << 32) | words[0];
    std::memcpy(&out, &bits, sizeof out);
    return true;
}

std::int32_t format_double(char *buf, std::uint64_t size, const wxl_type_annotation &t,
                           double value) noexcept {
    if (!buf || size < 2) return -1;
    const std::uint32_t width    = t.bits == 0 ? 64 : t.bits;
    const std::int32_t precision = width <= 52 ? static_cast<std::int32_t>(width) : 53;
    std::uint64_t word           = 0; // one word holds any precision up to 64 bits
    wxl_float scratch;
    wxl_float_init_buf(&scratch, precision, &word, 1);
    if (!wxl_float_from_double(&scratch, value)) return -1;
    const std::uint32_t base = parse_base(t);
    if (base > 36) return -1;
    return wxl_float_to_str(&scratch, buf, size, static_cast<std::int32_t>(base));
}

} // namespace wxl::scalar
