// The C++ interface in wexlan.hpp, compiled as C++17: owners, optional getters, the reader
// with a lambda, the typed writer and the unit value type.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "wexlan.hpp"

// The build fails unless this file is compiled as exactly C++17, so the checks cover the header's
// C++17 surface and not a newer one.
static_assert(__cplusplus == 201703L, "this test checks the header under C++17");

namespace {

// Shared by several tests: .big does not fit 64 bits and .neg is negative, so both probe the range
// checks of the typed getters.
const char config[] = "#!wexlan 1.1\n"
                      ".name = \"press\";\n"
                      ".config = { .ports = <uint:16> [8080, 8081, 443]; .height = 1.65 m; };\n"
                      ".big = <uint:128> 340282366920938463463374607431768211455;\n"
                      ".neg = -5;\n";

TEST(cpp_header, document_getters_are_optional) {
    // A document tests true only when parsing succeeded; otherwise error() carries the status
    // whose name the assertion prints.
    wxl::document doc = wxl::document::parse(config);
    ASSERT_TRUE(doc) << doc.error().name();
    // get<T> takes a dotted path with an index and gives an empty optional when the path is
    // missing, the value has another kind, or the number does not fit T.
    EXPECT_EQ(doc.get<std::uint16_t>(".config.ports[2]"), std::optional<std::uint16_t>(443));
    EXPECT_EQ(doc.get<std::uint8_t>(".config.ports[0]"), std::nullopt); // 8080 does not fit
    // -5 fits no unsigned type, yet it fits int8_t on the next line.
    EXPECT_EQ(doc.get<std::uint32_t>(".neg"), std::nullopt);
    EXPECT_EQ(doc.get<std::int8_t>(".neg"), std::optional<std::int8_t>(-5));
    EXPECT_EQ(doc.get<std::string_view>(".name"), std::optional<std::string_view>("press"));
    EXPECT_EQ(doc.get<bool>(".name"), std::nullopt);
    EXPECT_EQ(doc.get<double>(".missing"), std::nullopt);
    // The 128-bit value in .big exceeds uint64_t, so even the widest built-in unsigned getter
    // refuses it.
    EXPECT_EQ(doc.get<std::uint64_t>(".big"), std::nullopt);

    // lookup also accepts the path without its leading dot.
    wxl::node height = doc.lookup("config.height");
    ASSERT_TRUE(height);
    EXPECT_EQ(height.as<wxl::unit>()->to_string(), "m");
    // in() converts the stored value to another unit: 1.65 m divided by 0.3048 m per foot is about
    // 5.413 ft, and an incompatible unit such as seconds gives an empty result.
    auto feet = height.in(*wxl::unit::parse("ft"));
    ASSERT_TRUE(feet);
    EXPECT_NEAR(*feet, 1.65 / 0.3048, 1e-12);
    EXPECT_FALSE(height.in(*wxl::unit::parse("s")));
    // A node can be indexed by key and then by position, and size() counts the three array
    // elements.
    EXPECT_EQ(doc.lookup(".config")["ports"].size(), 3u);
    EXPECT_EQ(doc.lookup(".config")["ports"][1].as<int>(), std::optional<int>(8081));
}

TEST(cpp_header, failed_parse_reports_status) {
    // 300 is above the 255 that uint:8 holds, so the parse fails with a named status rather than
    // truncating.
    wxl::document doc = wxl::document::parse(".a = <uint:8> 300;\n");
    EXPECT_FALSE(doc);
    EXPECT_EQ(doc.error().name(), "value_out_of_range");
    wxl::document dup = wxl::document::parse(".a = 1;\n.a = 2;\n");
    EXPECT_FALSE(dup);
    EXPECT_EQ(dup.error().name(), "duplicate_struct_key");
}

TEST(cpp_header, reader_takes_a_lambda) {
    wxl::reader r;
    std::vector<std::string> keys;
    int values = 0;
    // The lambda sees each event in document order and returns true to keep reading, so the nested
    // keys ports and height appear between config and big.
    ASSERT_TRUE(r.read(config, [&](const wxl::event &e) {
        if (e.kind == WXL_EVENT_KEY) keys.emplace_back(e.text());
        if (e.kind == WXL_EVENT_VALUE) ++values;
        return true;
    }));
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "config", "ports", "height", "big", "neg"}));
    // Seven is name, height, big and neg plus the three elements of ports.
    EXPECT_EQ(values, 7);

    // A callback that stops the read.
    EXPECT_FALSE(r.read(config, [](const wxl::event &) { return false; }));
    // A callback that stops the read is reported with its own status, distinct from a syntax
    // error.
    EXPECT_EQ(r.error().what.name(), "scanner_callback_failed");

    // Without a callback the read still checks values, and the error records the line of the
    // offending statement, here the second.
    EXPECT_FALSE(r.read(".a = 1;\n.b = <uint:8> 256;\n"));
    EXPECT_EQ(r.error().what.code, WXL_STATUS_VALUE_OUT_OF_RANGE);
    EXPECT_EQ(r.error().line, 2u);
}

TEST(cpp_header, writer_output_reads_back) {
    auto big = wxl::big_int::parse("123456789012345678901234567890");
    ASSERT_TRUE(big);
    wxl::writer w;
    // version() writes the header line that the parser expects first.
    ASSERT_TRUE(w.version());
    // The writer must escape the tab and the quotes for the text to parse back unchanged.
    EXPECT_TRUE(w.string("name", "tab\there \"quoted\""));
    EXPECT_TRUE(w.uint("count", 36, 8));
    EXPECT_TRUE(w.real("height", 1.65, *wxl::unit::parse("m")));
    EXPECT_TRUE(w.begin_struct("motor"));
    EXPECT_TRUE(w.boolean("enabled", true));
    EXPECT_TRUE(w.sint("offset", -12, 16, *wxl::unit::parse("m~m")));
    EXPECT_TRUE(w.end_struct());
    EXPECT_TRUE(w.big("id", *big, 128));
    // finish() fails if any earlier call failed, so this one check covers every write above.
    ASSERT_TRUE(w.finish()) << w.error().name();

    wxl::document doc = wxl::document::parse(w.text());
    ASSERT_TRUE(doc) << doc.error().name() << "\n" << w.text();
    EXPECT_EQ(doc.get<std::string_view>(".name"),
              std::optional<std::string_view>("tab\there \"quoted\""));
    EXPECT_EQ(doc.get<std::uint8_t>(".count"), std::optional<std::uint8_t>(36));
    EXPECT_EQ(doc.get<double>(".height"), std::optional<double>(1.65));
    EXPECT_EQ(doc.get<bool>(".motor.enabled"), std::optional<bool>(true));
    EXPECT_EQ(doc.get<std::int16_t>(".motor.offset"), std::optional<std::int16_t>(-12));
    // The unit survives the round trip and compares equal to one parsed directly.
    EXPECT_EQ(doc.lookup(".motor.offset").as<wxl::unit>(), wxl::unit::parse("m~m"));

    // A value that does not fit its width is refused and the error stays.
    wxl::writer bad(false);
    // 300 does not fit 8 bits, so the call fails, its error stays set and finish() fails as well.
    EXPECT_FALSE(bad.uint("x", 300, 8));
    EXPECT_EQ(bad.error().name(), "value_out_of_range");
    EXPECT_FALSE(bad.finish());
}

TEST(cpp_header, units_parse_print_compare_convert) {
    auto kmh = wxl::unit::parse("k~m/h");
    auto ms  = wxl::unit::parse("m/s");
    ASSERT_TRUE(kmh && ms);
    EXPECT_FALSE(wxl::unit::parse("zorkmid"));
    EXPECT_FALSE(wxl::unit::parse(""));
    // to_string keeps the prefix form; by default a product prints with a middle dot, and
    // to_string(true) prints an ASCII asterisk.
    EXPECT_EQ(kmh->to_string(), "k~m/h");
    EXPECT_EQ(wxl::unit::parse("k~W*h")->to_string(), "k~W·h");
    EXPECT_EQ(wxl::unit::parse("k~W*h")->to_string(true), "k~W*h");
    // compatible() compares dimensions while == compares the units themselves, so km/h and m/s are
    // compatible but unequal.
    EXPECT_TRUE(kmh->compatible(*ms));
    EXPECT_NE(*kmh, *ms);
    EXPECT_EQ(*wxl::unit::parse("m/s"), *ms);
    // 36 km/h is 36 × 1000 / 3600 = 10 m/s, and the SI factor of km/h is 1000 / 3600 = 1 / 3.6.
    EXPECT_NEAR(*kmh->convert(36, *ms), 10.0, 1e-12);
    EXPECT_NEAR(*kmh->si_factor(), 1 / 3.6, 1e-15);
    // 100 °C comes out as 212 °F only if the offset is applied as well as the scale.
    EXPECT_NEAR(*wxl::unit::parse("°C")->convert(100, *wxl::unit::parse("°F")), 212.0, 1e-9);
    EXPECT_FALSE(kmh->convert(1, *wxl::unit::parse("s")));
    EXPECT_TRUE(wxl::unit().empty());
}

TEST(cpp_header, big_numbers_own_their_memory) {
    // The second argument is the base: -ff in base 16 prints as -255 in decimal.
    auto a = wxl::big_int::parse("-ff", 16);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->to_string(), "-255");
    EXPECT_EQ(a->to_i64(), std::optional<int64_t>(-255));
    // copy() makes a separate big_int, and compare() returns 0 when the values are equal.
    wxl::big_int b = a->copy();
    EXPECT_EQ(compare(*a, b), 0);
    EXPECT_FALSE(wxl::big_int::parse("12x"));
    // 400 digits are far beyond 64 bits, so the text round-trips while to_i64 stays empty.
    auto huge = wxl::big_int::parse(std::string(400, '9'));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->to_string(), std::string(400, '9'));
    EXPECT_FALSE(huge->to_i64());

    // 0.1 parsed with 200 as the second argument still converts to the double nearest 0.1, and its
    // printed form parses back to the same text.
    auto f = wxl::big_float::parse("0.1", 200);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->to_double(), std::optional<double>(0.1));
    auto back = wxl::big_float::parse(f->to_string(), 200);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->to_string(), f->to_string());
    EXPECT_FALSE(wxl::big_float(0).valid());
}

} // namespace
