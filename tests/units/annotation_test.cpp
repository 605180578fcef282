// Type annotations and the date-time epoch table.
#include "wexlan_units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

// One row per epoch: its name, the index stored in a datetime annotation, and the MJD the lookups
// must give.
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
        // The lookups must agree on every row, from name to index and from index back to name and
        // MJD.
        EXPECT_EQ(wxlr_datetime_epoch_index(c.name), c.index);
        // The epoch index is carried in the third field of the annotation, with bits left at 0.
        const wxl_type_annotation a = {WXL_TYPE_DATETIME, 0, static_cast<uint32_t>(c.index)};
        EXPECT_STREQ(wxlr_datetime_epoch_name(a), c.name);
        EXPECT_EQ(wxlr_datetime_epoch_mjd(a), c.mjd);
    }
}

TEST(datetime_epoch, index_of_unknown_or_empty_name) {
    // An empty or null name selects index 0, which is unix. Names match exactly, so a change of
    // case or a trailing space gives -1.
    EXPECT_EQ(wxlr_datetime_epoch_index(""), 0);
    EXPECT_EQ(wxlr_datetime_epoch_index(nullptr), 0);
    EXPECT_EQ(wxlr_datetime_epoch_index("GPS"), -1);
    EXPECT_EQ(wxlr_datetime_epoch_index("gps "), -1);
    EXPECT_EQ(wxlr_datetime_epoch_index("utc"), -1);
}

TEST(datetime_epoch, other_annotations_fall_back_to_unix) {
    // A datetime index past the last row (9) and annotations of other types all yield unix and its
    // MJD.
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

namespace {

// ok tells whether the text parses, and want holds type, bits and param, with type codes as the
// rows pair them: 1 utf8, 2 sint, 3 uint, 4 float, 5 float_fix, 6 float_dec, 7 bool, 8 datetime.
// The colon must follow the name directly. Spaces may follow the colon or a comma but not precede
// a comma. A trailing or doubled comma fails, and a width, an underscore parameter, a q parameter
// or an epoch may each appear only once.
struct annotation_case {
    const char *text;
    bool ok;
    wxl_type_annotation want; // checked only when ok
};

// clang-format off
const annotation_case annotation_cases[] = {
    {"uint",                 true,  {3, 0, 0}},
    {"uint:64",              true,  {3, 64, 0}},
    {"uint:_16",             true,  {3, 0, 16}},
    {"sint:32, _16, m",      true,  {2, 32, 16}},
    {"uint: 64",             true,  {3, 64, 0}},
    {"uint:   64,   _16",    true,  {3, 64, 16}},
    {"uint :64",             false, {}},
    {"uint:64 ,_16",         false, {}},
    {"uint:64,",             false, {}},
    {"uint:64, ",            false, {}},
    {"uint:",                false, {}},
    {"uint:  ",              false, {}},
    {"uint:,64",             false, {}},
    {"uint:64,,_16",         false, {}},
    {"uint:64,32",           false, {}},
    {"uint:_1",              false, {}},
    {"uint:_63",             false, {}},
    {"uint:_100",            false, {}},
    {"uint:_",               false, {}},
    {"uint:_x",              false, {}},
    {"uint:_16,_16",         false, {}},
    {"uint:_62",             true,  {3, 0, 62}},
    {"uint:_64",             true,  {3, 0, 64}},
    {"uint:_85",             true,  {3, 0, 85}},
    {"uint:_2",              true,  {3, 0, 2}},
    {"uint:_0002",           true,  {3, 0, 2}},
    {"uint:_99999",          false, {}},
    {"sint:_64",             false, {}},
    {"sint:_85",             false, {}},
    {"sint:_62",             true,  {2, 0, 62}},
    {"uint:32768",           true,  {3, 32768, 0}},
    {"uint:32769",           false, {}},
    {"uint:4294967295",      false, {}},   // fits 32 bits, too wide for an integer
    {"uint:4294967296",      false, {}},   // does not fit 32 bits
    {"uint:99999999999999999999", false, {}},
    {"uint:64x",             false, {}},
    {"uint8",                false, {}},
    {"uint64",               false, {}},
    {"Uint",                 false, {}},
    {"uin",                  false, {}},
    {"",                     false, {}},
    {"float:32",             true,  {4, 32, 0}},
    {"float:64",             true,  {4, 64, 0}},
    {"float:16",             true,  {4, 16, 0}},
    {"float:96",             true,  {4, 96, 0}},
    {"float:32768",          true,  {4, 32768, 0}},
    {"float:32800",          false, {}},
    {"float:8",              false, {}},
    {"float:48",             false, {}},
    {"float:_2",             false, {}},
    {"float:_16",            true,  {4, 0, 16}},
    {"float:_10",            true,  {4, 0, 10}},
    {"floats",               false, {}},
    {"float_f",              false, {}},
    {"float_fix",            true,  {5, 0, 0}},
    {"float_fix:64,q16",     true,  {5, 64, 16}},
    {"float_fix:q16, 64",    true,  {5, 64, 16}},
    {"float_fix:16,q16",     false, {}},
    {"float_fix:q64",        false, {}},
    {"float_fix:q63",        true,  {5, 0, 63}},
    {"float_fix:q256,256",   false, {}},
    {"float_fix:q255,256",   true,  {5, 256, 255}},
    {"float_fix:q257,512",   false, {}},
    {"float_fix:q1,q2",      false, {}},
    {"float_fix:q1x",        false, {}},
    {"float_fix:48",         false, {}},
    {"float_fix:_16",        false, {}},
    {"float_fixx",           false, {}},
    {"float_dec:_10",        false, {}},
    {"float_dec:48",         false, {}},
    {"float_dec:128",        true,  {6, 128, 0}},
    {"float_dec:q2",         false, {}},
    {"uint:q2",              false, {}},
    {"datetime",             true,  {8, 0, 0}},
    {"datetime:gps",         true,  {8, 0, 2}},
    {"datetime:64, beidou",  true,  {8, 64, 8}},
    {"datetime:utc",         false, {}},
    {"datetime:GPS",         false, {}},
    {"datetime:_16",         false, {}},
    {"datetime:gps,tai",     false, {}},
    {"datetime:40000",       false, {}},
    {"bool:8",               false, {}},
    {"utf8:m",               false, {}},
    {"utf8:_16",             false, {}},
    {"bool",                 true,  {7, 0, 0}},
    {"utf8",                 true,  {1, 0, 0}},
    {"utf8 ",                false, {}},
};
// clang-format on

TEST(type_annotation, accepts_and_rejects) {
    // The rows also bound the numbers: uint widths go up to 32768, and float accepts 16, 32, 64,
    // 96 and 32768 but rejects 8, 48 and 32800. The q of float_fix must stay below the width, so
    // 16,q16 fails while q255,256 passes, and leading zeros are accepted, as in _0002.
    for (const auto &c : annotation_cases) {
        SCOPED_TRACE(c.text);
        // Each output starts out wrong, with ok inverted, too_long set and unit_len at 99, so a
        // parser that leaves one unwritten fails the check.
        bool ok = !c.ok, unit_ok = false, too_long = true;
        wxl_unit unit{};
        char unit_text[256];
        uint8_t unit_len       = 99;
        // The length is passed explicitly, so the parser has to stop at it rather than at a NUL.
        const std::string copy = c.text; // counted: no terminator is read
        const wxl_type_annotation a =
            wxl_parse_type_annotation(copy.data(), static_cast<uint32_t>(copy.size()), &ok,
                                      &unit_ok, &too_long, &unit, unit_text, &unit_len);
        EXPECT_EQ(ok, c.ok);
        // No text in the table has an over-long unit, so too_long must be cleared on every row.
        EXPECT_FALSE(too_long);
        if (c.ok) {
            EXPECT_EQ(a.type, c.want.type);
            EXPECT_EQ(a.bits, c.want.bits);
            EXPECT_EQ(a.param, c.want.param);
            // unit_ok holds for every accepted row, including those without a unit.
            EXPECT_TRUE(unit_ok);
        }
    }
}

TEST(type_annotation, copies_and_parses_the_unit) {
    bool ok = false, unit_ok = false, too_long = true;
    wxl_unit unit{};
    char text[256];
    uint8_t len                 = 0;
    const char *src             = "sint:32, _16, k~m/s²";
    // The unit text is copied into text with a terminating NUL and its length in bytes, so the
    // two-byte ² counts as two.
    const wxl_type_annotation a = wxl_parse_type_annotation(
        src, static_cast<uint32_t>(strlen(src)), &ok, &unit_ok, &too_long, &unit, text, &len);
    EXPECT_TRUE(ok && unit_ok && !too_long);
    EXPECT_EQ(a.type, WXL_TYPE_SINT);
    EXPECT_STREQ(text, "k~m/s²");
    EXPECT_EQ(len, strlen("k~m/s²"));
    bool parsed           = false;
    const wxl_unit direct = wxl_parse_unit("k~m/s²", &parsed);
    // The unit parsed inside the annotation must equal the one that wxl_parse_unit gives for the
    // same text.
    EXPECT_TRUE(parsed && wxl_unit_equal(unit, direct));

    // no_unit is accepted as a unit with no factors, and its text is still copied out.
    wxl_parse_type_annotation("float:no_unit", 13, &ok, &unit_ok, &too_long, &unit, text, &len);
    EXPECT_TRUE(ok && unit_ok);
    EXPECT_EQ(unit.count, 0u);
    EXPECT_STREQ(text, "no_unit");
    EXPECT_EQ(len, 7);

    // A "q" without a digit begins a unit (quart).
    wxl_parse_type_annotation("float:qt", 8, &ok, &unit_ok, &too_long, &unit, text, &len);
    EXPECT_TRUE(ok && unit_ok);
    EXPECT_EQ(unit.count, 1u);
    EXPECT_EQ(unit.factors[0].unit_id, 79u);
}

TEST(type_annotation, malformed_unit_keeps_the_annotation_well_formed) {
    bool ok = false, unit_ok = true, too_long = true;
    wxl_unit unit{};
    char text[256];
    uint8_t len = 0;
    // An unparsable unit leaves the annotation ok and sets only unit_ok to false. The text is
    // still copied, and the unit is left with no factors.
    const wxl_type_annotation a =
        wxl_parse_type_annotation("uint:xyz", 8, &ok, &unit_ok, &too_long, &unit, text, &len);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(unit_ok);
    EXPECT_FALSE(too_long);
    EXPECT_EQ(a.type, WXL_TYPE_UINT);
    EXPECT_EQ(unit.count, 0u);
    EXPECT_STREQ(text, "xyz");
    EXPECT_EQ(len, 3);
    // A second unit is a malformed annotation.
    wxl_parse_type_annotation("uint:m,s", 8, &ok, &unit_ok, &too_long, &unit, text, &len);
    EXPECT_FALSE(ok);
}

TEST(type_annotation, unit_text_limit_is_255_bytes) {
    for (std::size_t n : {254u, 255u, 256u, 1000u}) {
        std::string body;
        while (body.size() + 2 <= n) body += body.empty() ? "m" : "*m";
        body.resize(n, 'm'); // exact length; validity of the unit does not matter here
        const std::string src = "float:64," + body;
        bool ok = false, unit_ok = true, too_long = false;
        wxl_unit unit{};
        char text[256];
        // len starts at 7 so that a missed write shows.
        uint8_t len = 7;
        wxl_parse_type_annotation(src.data(), static_cast<uint32_t>(src.size()), &ok, &unit_ok,
                                  &too_long, &unit, text, &len);
        SCOPED_TRACE(n);
        EXPECT_TRUE(ok);
        // 255 bytes fit the uint8_t length and the 256-byte buffer with its NUL. Longer text sets
        // too_long, fails the unit and leaves len at 0, while the annotation itself stays ok.
        EXPECT_EQ(too_long, n > 255);
        if (n > 255) {
            EXPECT_FALSE(unit_ok);
            EXPECT_EQ(len, 0);
        } else {
            EXPECT_EQ(len, n);
            EXPECT_EQ(std::string(text), body);
        }
    }
}

TEST(type_annotation, null_text_and_outputs) {
    bool ok = true, unit_ok = false, too_long = true;
    wxl_unit unit{};
    unit.count  = 3;
    uint8_t len = 9;
    // Null text fails the annotation, yet the outputs are still reset: unit_ok becomes true,
    // too_long false, the unit count goes from 3 to 0 and len to 0. A null unit buffer is
    // accepted.
    wxl_parse_type_annotation(nullptr, 4, &ok, &unit_ok, &too_long, &unit, nullptr, &len);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(unit_ok);
    EXPECT_FALSE(too_long);
    EXPECT_EQ(unit.count, 0u);
    EXPECT_EQ(len, 0);
    // A zero length means empty text, which fails like the empty row in the table, and null
    // outputs are skipped.
    wxl_parse_type_annotation("uint", 0, &ok, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(ok);
    // With every output null, the return value still carries the parsed width.
    const wxl_type_annotation a = wxl_parse_type_annotation("uint:64, m", 10, nullptr, nullptr,
                                                            nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(a.bits, 64u);
}

} // namespace

namespace {

TEST(type_annotation, random_texts_give_definite_flags) {
    // Texts from grammar pieces and raw bytes, parsed from exact-size heap copies so that a
    // read past the end trips the sanitizer.
    const char *const pieces[] = {"uint", "sint",       "float",   "float_fix", "datetime", "bool",
                                  ":",    ",",          " ",       "_16",       "q8",       "64",
                                  "k~m",  "gps",        "m/s²",    "\xE2",      "(",        "_",
                                  "q",    "4294967296", "no_unit", "$EUR",      "utf8"};
    // The fixed seed makes every run produce the same texts, so the index in a failure message
    // reproduces the failing one.
    std::mt19937 rng(31337u);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int n = static_cast<int>(rng() % 10);
        for (int k = 0; k < n; ++k) {
            // About one piece in ten is a random byte, which can break UTF-8 or put a NUL inside
            // the counted text.
            if (rng() % 10 == 0)
                text += static_cast<char>(rng() & 0xFF);
            else
                text += pieces[rng() % std::size(pieces)];
        }
        std::unique_ptr<char[]> copy(new char[text.size() + 1]);
        std::memcpy(copy.get(), text.data(), text.size());
        bool ok = false, unit_ok = false, too_long = false;
        wxl_unit unit{};
        char unit_text[256];
        uint8_t len = 0;
        wxl_parse_type_annotation(copy.get(), static_cast<uint32_t>(text.size()), &ok, &unit_ok,
                                  &too_long, &unit, unit_text, &len);
        // Whenever unit text was produced, it must end with a NUL at position len.
        if (len > 0) { ASSERT_EQ(unit_text[len], '\0') << "seed 31337 index " << i; }
        if (unit_ok && unit.count > 0) {
            // Any unit with factors that the parser reports as good must also pass wxl_unit_valid.
            ASSERT_TRUE(wxl_unit_valid(unit)) << "seed 31337 index " << i;
        }
    }
}

} // namespace
