// Type annotations and the date-time epoch table.
#include "wexlan_units.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct epoch_case {
    const char *name;
    int32_t index;
    uint32_t mjd;
};
constexpr epoch_case epoch_cases[] = {
    {"unix",    0, 40587},
    {"tai",     1, 36204},
    {"gps",     2, 44244},
    {"mjd",     3, 0    },
    {"ntp",     4, 15020},
    {"galileo", 5, 51412},
    {"glonass", 6, 50083},
    {"y2000",   7, 51544},
    {"beidou",  8, 53736},
};

TEST(datetime_epoch, names_indexes_and_mjds_agree) {
    for (const auto &c : epoch_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wxlr_datetime_epoch_index(c.name), c.index);
        const wxl_type_annotation a = {WXL_TYPE_DATETIME, 0, static_cast<uint32_t>(c.index)};
        EXPECT_STREQ(wxlr_datetime_epoch_name(a), c.name);
        EXPECT_EQ(wxlr_datetime_epoch_mjd(a), c.mjd);
    }
}

TEST(datetime_epoch, index_of_unknown_or_empty_name) {
    EXPECT_EQ(wxlr_datetime_epoch_index(""), 0);
    EXPECT_EQ(wxlr_datetime_epoch_index(nullptr), 0);
    EXPECT_EQ(wxlr_datetime_epoch_index("GPS"), -1);
    EXPECT_EQ(wxlr_datetime_epoch_index("gps "), -1);
    EXPECT_EQ(wxlr_datetime_epoch_index("utc"), -1);
}

TEST(datetime_epoch, other_annotations_fall_back_to_unix) {
    const wxl_type_annotation cases[] = {
        {WXL_TYPE_DATETIME, 64, 9},
        {WXL_TYPE_UINT,     0,  2},
        {WXL_TYPE_NONE,     0,  0}
    };
    for (const auto &a : cases) {
        EXPECT_STREQ(wxlr_datetime_epoch_name(a), "unix");
        EXPECT_EQ(wxlr_datetime_epoch_mjd(a), 40587u);
    }
}

} // namespace
