// Powers of ten and five that fit one 64-bit word, derived at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace wxl::bigfloat {

template <std::uint64_t Base, std::size_t Count> constexpr auto make_powers() {
    std::array<std::uint64_t, Count> t{};
    t[0] = 1;
    for (std::size_t i = 1; i < Count; ++i) t[i] = t[i - 1] * Base;
    return t;
}

inline constexpr auto pow10_u64 = make_powers<10, 20>(); // 10^0 .. 10^19
inline constexpr auto pow5_u64  = make_powers<5, 28>();  // 5^0 .. 5^27
static_assert(pow10_u64[19] == 10000000000000000000u);
static_assert(pow5_u64[27] == 7450580596923828125u && pow5_u64[27] < (std::uint64_t{1} << 63));

} // namespace wxl::bigfloat
