// Conversions between big integers and the fixed-width integer types.
#include <cstdint>
#include <limits>
#include <type_traits>

#include "bigint/bigint.hpp"

namespace wxl::bigint {

// Zero returns with count 0 and no allocation. Any other value takes two limbs, enough for the
// 64-bit magnitude of every instantiated type.
template <class T> bool from_native(wxl_int &v, T x) noexcept {
    set_zero(v);
    if (x == 0) return true;
    if (!reserve(v, 2)) return false;
    // The magnitude in unsigned arithmetic, so that the most negative value converts exactly.
    bool negative = false;
    if constexpr (std::is_signed_v<T>) negative = x < 0;
    // Example: for int8_t x = -128 the cast gives 2^64 - 128, and the wrapping subtraction from 0
    // yields 128.
    const std::uint64_t mag =
        negative ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
    v.limbs[0] = static_cast<std::uint32_t>(mag);
    v.limbs[1] = static_cast<std::uint32_t>(mag >> 32);
    // A magnitude below 2^32, such as 5, keeps one limb.
    v.count    = v.limbs[1] != 0 ? 2 : 1;
    v.negative = negative;
    return true;
}

// Fails when the magnitude takes more than two limbs or lies outside T's range; out is written
// only on success.
template <class T> bool to_native(const wxl_int &v, T &out) noexcept {
    const std::uint32_t n = effective_count(v);
    if (n > 2) return false;
    const std::uint64_t mag =
        (n > 0 ? v.limbs[0] : 0) | (n > 1 ? std::uint64_t{v.limbs[1]} << 32 : 0);
    if constexpr (std::is_unsigned_v<T>) {
        if (v.negative || mag > std::numeric_limits<T>::max()) return false;
        out = static_cast<T>(mag);
    } else {
        constexpr std::uint64_t int64_max = std::numeric_limits<std::int64_t>::max();
        std::int64_t value;
        if (v.negative) {
            // A negative magnitude of exactly 2^63 is INT64_MIN, which negating the int64_t cast
            // would overflow, so it is chosen directly.
            if (mag > int64_max + 1) return false;
            value = mag == int64_max + 1 ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(mag);
        } else {
            if (mag > int64_max) return false;
            value = static_cast<std::int64_t>(mag);
        }
        // Narrower signed types are checked here, e.g. -129 fails for int8_t.
        if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
            return false;
        out = static_cast<T>(value);
    }
    return true;
}

#define WXLI_BIGINT_NATIVE(T)                                                                      \
    template bool from_native<T>(wxl_int &, T) noexcept;                                           \
    template bool to_native<T>(const wxl_int &, T &) noexcept;
WXLI_BIGINT_NATIVE(std::uint64_t)
WXLI_BIGINT_NATIVE(std::int64_t)
WXLI_BIGINT_NATIVE(std::uint32_t)
WXLI_BIGINT_NATIVE(std::int32_t)
WXLI_BIGINT_NATIVE(std::uint16_t)
WXLI_BIGINT_NATIVE(std::int16_t)
WXLI_BIGINT_NATIVE(std::uint8_t)
WXLI_BIGINT_NATIVE(std::int8_t)
#undef WXLI_BIGINT_NATIVE

} // namespace wxl::bigint
