// The allocation layer's fault injection, and the wide range checks under failing memory:
// a check that cannot get scratch memory answers "does not fit", never "fits", and leaks
// nothing (the sanitizer run checks the leaks).
#include <gtest/gtest.h>

#include <string>

#include "support/alloc_fault.hpp"
#include "wexlan_scalar.h"

namespace {

using wxl::test::alloc_fault;

TEST(alloc_layer, nth_call_fails_once_or_for_good) {
    if (!wxl::core::testing::fault_injection_available()) GTEST_SKIP();
    {
        alloc_fault fault{2};
        void *a = wxl::core::mem_malloc(8);
        void *b = wxl::core::mem_malloc(8);
        void *c = wxl::core::mem_calloc(1, 8);
        EXPECT_NE(a, nullptr);
        EXPECT_EQ(b, nullptr);
        EXPECT_NE(c, nullptr);
        EXPECT_TRUE(fault.fired());
        EXPECT_EQ(fault.calls(), 3u);
        wxl::core::mem_free(a);
        wxl::core::mem_free(c);
    }
    {
        alloc_fault fault{1, true};
        EXPECT_EQ(wxl::core::mem_malloc(8), nullptr);
        EXPECT_EQ(wxl::core::mem_realloc(nullptr, 8), nullptr);
    }
    void *ok = wxl::core::mem_malloc(8); // disarmed again
    EXPECT_NE(ok, nullptr);
    wxl::core::mem_free(ok);
}

struct wide_case {
    std::string text;
    uint32_t width;
    uint32_t base;
    bool is_signed;
};

TEST(range_oom, wide_checks_take_no_heap) {
    if (!wxl::core::testing::fault_injection_available()) GTEST_SKIP();
    const wide_case cases[] = {
        {"340282366920938463463374607431768211455", 128,  10, false}, // at the limit
        { std::string(32,                                     'f'),  128, 16, false},
        { std::string("-8").append(31,                                     '0'),  128, 16,  true},
        { std::string(1000,                                     '1'), 1000,  2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text + " width " + std::to_string(c.width));
        alloc_fault all{1, true}; // every allocation would fail
        EXPECT_TRUE(c.is_signed ? wxl_validate_sint_range(c.text.c_str(), c.width, c.base)
                                : wxl_validate_uint_range(c.text.c_str(), c.width, c.base));
        EXPECT_FALSE(all.fired());
        EXPECT_EQ(all.calls(), 0u);
    }
}

} // namespace
