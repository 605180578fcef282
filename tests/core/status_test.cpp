/*
 * Checks the status-name table and the version queries. Every status below WXL_STATUS_COUNT must
 * have its own name, values outside the table must map to "unknown_error", and the numeric library
 * version must spell the same text as the version string.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "wexlan.h"

// Each in-range status must have a name other than the fallback, and no two statuses may share
// one.
TEST(status_names, cover_every_value_once) {
    std::set<std::string> seen;
    for (int32_t s = 0; s < WXL_STATUS_COUNT; ++s) {
        const char *name = wxl_error_to_string(s);
        ASSERT_NE(name, nullptr);
        EXPECT_STRNE(name, "unknown_error") << s;
        EXPECT_TRUE(seen.insert(name).second) << "duplicate name " << name;
    }
}

TEST(status_names, ends_and_outside) {
    struct status_case {
        int32_t status;
        const char *name;
    };
    // The cases cover the first value, named statuses, 46 as the last named value, and values
    // above and below the table, which fall back to "unknown_error".
    constexpr status_case cases[] = {
        {0,                                  "none"                              },
        {WXL_STATUS_UNKNOWN_TOKEN_TYPE,      "unknown_token_type"                },
        {WXL_STATUS_SCANNER_CALLBACK_FAILED, "scanner_callback_failed"           },
        {WXL_STATUS_RECOVERED,               "recovered"                         },
        {46,                                 "datetime_literal_unsupported_epoch"},
        {47,                                 "unknown_error"                     },
        {-1,                                 "unknown_error"                     },
        {INT32_MIN,                          "unknown_error"                     },
    };
    for (const auto &c : cases) EXPECT_STREQ(wxl_error_to_string(c.status), c.name) << c.status;
}

TEST(version, number_and_text_agree) {
    EXPECT_EQ(wxlr_version(), 10100);
    EXPECT_STREQ(wxlr_version_string(), "1.1.0");
    // The number packs major × 10000 + minor × 100 + patch, so 10100 reads as 1.1.0.
    int32_t v        = wxlr_version();
    std::string text = std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." +
                       std::to_string(v % 100);
    EXPECT_EQ(text, wxlr_version_string());
}

// Each output pointer may be NULL on its own, and the non-NULL one is still filled with 1.
TEST(version, spec_version_accepts_null) {
    uint16_t major = 0, minor = 0;
    wxlr_spec_version(nullptr, nullptr);
    wxlr_spec_version(&major, nullptr);
    EXPECT_EQ(major, 1);
    wxlr_spec_version(nullptr, &minor);
    EXPECT_EQ(minor, 1);
}
