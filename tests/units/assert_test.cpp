// The exponent helpers stop the process on a broken precondition, with fixed texts. This file
// turns assertions on whatever the build type, and the helpers have internal linkage, so the
// copies compiled here keep them.
#undef NDEBUG
#include "units/wxl_unit_impl.hpp"

#include <gtest/gtest.h>

namespace {

using namespace wxl::units;

TEST(unit_impl, exponent_helpers_accept_valid_exponents) {
    for (int32_t e = -9; e <= 9; ++e) {
        if (e == 0) continue;
        EXPECT_EQ(wxli_exp_abs(e), e < 0 ? -e : e);
        EXPECT_EQ(wxli_prefix_exp_int(wxl_unit_factor{4, e, 0, 0}), e);
    }
}

TEST(unit_impl_death, exponent_helpers_assert_with_fixed_texts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(wxli_exp_abs(exp_invalid), "e != exp_invalid");
    EXPECT_DEATH(wxli_exp_abs(12), "v != 0");
    EXPECT_DEATH(wxli_exp_abs(-10), "v != 0");
    EXPECT_DEATH(wxli_prefix_exp_int(wxl_unit_factor{4, 0, 0, 0}), "c.exponent != exp_invalid");
}

} // namespace
