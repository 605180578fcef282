// Fast paths equal the reference paths: 10^6 generated inputs per check (label slow).
#include "fast_path_cases.hpp"

namespace {

constexpr std::uint64_t seed  = 9001;
constexpr std::uint64_t count = 1000000;

TEST(fast_path_long, binary64_parse_equals_reference) {
    const std::uint64_t decided = fast_path_cases::check_binary64_parse(seed, count);
    EXPECT_GT(decided, count * 95 / 100);
}

TEST(fast_path_long, precision53_parse_equals_reference) {
    fast_path_cases::check_precision53_parse(seed + 1, count);
}

TEST(fast_path_long, shortest_digits_equal_reference) {
    const std::uint64_t decided = fast_path_cases::check_shortest(seed + 2, count);
    EXPECT_GT(decided, count * 95 / 100);
}

} // namespace
