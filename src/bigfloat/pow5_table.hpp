// The 128 leading bits of the powers of five from 5^-342 to 5^350 (pow5_table.cpp), for the
// binary64 parsing and the shortest formatting fast paths.
#pragma once

#include <cstdint>

namespace wxl::bigfloat {

struct pow5_entry {
    std::uint64_t hi, lo; // P = hi * 2^64 + lo, 2^127 <= P < 2^128, truncated
    std::int32_t log2;    // floor(log2(5^q)): 5^q = (P + d) * 2^(log2 - 127), 0 <= d < 1
};

inline constexpr int pow5_min_q   = -342;
inline constexpr int pow5_max_q   = 350;
inline constexpr int pow5_count   = pow5_max_q - pow5_min_q + 1;
inline constexpr int pow5_exact_q = 55; // 5^0 .. 5^55 fit 128 bits: d = 0

extern const pow5_entry pow5_table[pow5_count];

inline const pow5_entry &pow5(int q) noexcept {
    return pow5_table[q - pow5_min_q];
}

} // namespace wxl::bigfloat
