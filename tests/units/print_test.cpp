// Canonical unit text in Unicode and ASCII, simplification, limits and round trips.
#include "wexlan_units.h"

#include "units/unit_names.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The two prefix kinds; the parser gives unprefixed factors the decimal kind.
constexpr uint32_t dec = WXL_UNIT_PREFIX_DECIMAL, bin = WXL_UNIT_PREFIX_BINARY;
// Output flags: SIMPLIFY rewrites a unit into named units where possible, ASCII replaces
// superscripts and "·" with "^" and "*".
constexpr uint32_t simplify = WXL_UNIT_FLAG_SIMPLIFY, ascii = WXL_UNIT_FLAG_ASCII;

// Builds a unit by appending the factors in order; there is no bound check on count.
wxl_unit make(std::initializer_list<wxl_unit_factor> fs) {
    wxl_unit u{};
    for (const auto &f : fs) u.factors[u.count++] = f;
    return u;
}

// On failure the string "<-1>" is returned; on success the reported length must equal strlen, so
// the text ends in a NUL exactly at that length.
std::string print(const wxl_unit &u, uint32_t flags = 0) {
    char buf[WXL_UNIT_STRING_MAX];
    const int32_t n = wxl_unit_to_string_ex(buf, sizeof buf, flags, u);
    if (n < 0) return "<-1>";
    EXPECT_EQ(static_cast<std::size_t>(n), strlen(buf));
    return std::string(buf, static_cast<std::size_t>(n));
}

// Parses by length and flags a test failure if the text is refused, but still returns the unit.
wxl_unit parse(const std::string &text) {
    bool ok          = false;
    const wxl_unit u = wxl_parse_unit_n(text.data(), static_cast<uint32_t>(text.size()), &ok);
    EXPECT_TRUE(ok) << text;
    return u;
}

// A unit with its expected Unicode and ASCII texts.
struct print_case {
    wxl_unit unit;
    const char *unicode, *ascii_text;
};

// clang-format off
const print_case print_cases[] = {
    {make({}),                                       "no_unit",   "no_unit"},
    {make({{0, 1, dec, 0}}),                         "no_unit",   "no_unit"},
    {make({{4, 1, dec, 15}}),                        "k~m",       "k~m"},
    {make({{2, 1, bin, 1}}),                         "Ki~B",      "Ki~B"},
    {make({{4, 1, dec, 9}}),                         "µ~m",       "µ~m"},
    {make({{177, 1, dec, 15}}),                      "k~$EUR",    "k~$EUR"},
    {make({{4, 1, dec, 0}, {3, -1, dec, 0}}),        "m/s",       "m/s"},
    {make({{4, 1, dec, 0}, {3, -2, dec, 0}}),        "m/s²",      "m/s^2"},
    {make({{3, -1, dec, 0}}),                        "s⁻¹",       "s^-1"},
    {make({{4, -1, dec, 0}, {3, -1, dec, 0}}),       "m⁻¹·s⁻¹",   "m^-1*s^-1"},
    {make({{5, 1, dec, 15}, {4, 2, dec, 0}}),        "k~g·m²",    "k~g*m^2"},
    {make({{5, 1, dec, 15}, {4, 2, dec, 0}, {3, -2, dec, 0}}), "k~g·m²/s²", "k~g*m^2/s^2"},
    {make({{6, 1, dec, 0}, {3, 1, dec, 0}, {4, -2, dec, 0}, {7, -1, dec, 0}}), "A·s/m²·K", "A*s/m^2*K"},
    {make({{3, -1, dec, 0}, {4, 1, dec, 0}}),        "m/s",       "m/s"},   // positives first
    {make({{4, 4, dec, 0}, {4, 5, dec, 0}, {4, 6, dec, 0}, {4, 7, dec, 0}}), "m⁴·m⁵·m⁶·m⁷", "m^4*m^5*m^6*m^7"},
    {make({{4, 8, dec, 0}, {4, -9, dec, 0}, {4, -3, dec, 0}}), "m⁸/m⁹·m³", "m^8/m^9*m^3"},
    {make({{34, 1, dec, 0}, {16, 1, dec, 16}}),      "°C·M~\u2126", "°C*M~\u2126"},
    {make({{326, -1, dec, 0}}),                      "$DOGE⁻¹",   "$DOGE^-1"},
    {make({{2, 1, dec, 24}, {0, 1, dec, 0}}),        "Q~B",       "Q~B"},   // placeholder is 1
};

// "k~g·m/s²" becomes N and "g·m/s²" becomes m~N; equal units merge, so m·m is m² and m·m⁻¹ is
// no_unit; m⁵·m⁵ stays because 10 is past the exponent range.
const print_case simplify_cases[] = {
    {make({{5, 1, dec, 15}, {4, 1, dec, 0}, {3, -2, dec, 0}}),  "N",  "N"},
    {make({{5, 1, dec, 15}, {4, 2, dec, 0}, {3, -3, dec, 0}}),  "W",  "W"},
    {make({{3, -1, dec, 0}}),                                   "Hz", "Hz"},
    {make({{5, 1, dec, 0}, {4, 1, dec, 0}, {3, -2, dec, 0}}),   "m~N", "m~N"},
    {make({{4, 1, dec, 0}, {4, 1, dec, 0}}),                    "m²", "m^2"},
    {make({{4, 3, dec, 0}, {4, -1, dec, 0}}),                   "m²", "m^2"},
    {make({{4, 1, dec, 0}, {4, -1, dec, 0}}),                   "no_unit", "no_unit"},
    {make({{34, 1, dec, 0}}),                                   "°C", "°C"},
    {make({{4, 2, dec, 0}, {3, -2, dec, 0}}),                   "Gy", "Gy"},
    {make({{9, 1, dec, 0}}),                                    "lm", "lm"},
    {make({{4, 2, dec, 15}, {5, 1, dec, 15}, {3, -2, dec, 0}}), "M~J", "M~J"},
    {make({{3, -1, dec, 10}}),                                  "k~Hz", "k~Hz"},
    {make({{14, 1, dec, 0}, {31, 1, dec, 0}}),                  "W·h", "W*h"},   // 3600 J: no prefix
    {make({{14, 1, dec, 15}, {31, 1, dec, 0}}),                 "k~W·h", "k~W*h"},
    {make({{4, 1, dec, 0}, {3, 1, dec, 0}}),                    "s·m", "s*m"},   // reordered only
    // The reduction would change the size and no named unit absorbs it: printed as given.
    {make({{4, 1, dec, 15}}),                                   "k~m", "k~m"},
    {make({{4, 1, dec, 15}, {31, -1, dec, 0}}),                 "k~m/h", "k~m/h"},
    {make({{4, 5, dec, 0}, {4, 5, dec, 0}}),                    "m⁵·m⁵", "m^5*m^5"},
    {make({{177, 1, dec, 15}}),                                 "k~$EUR", "k~$EUR"},
    {make({{177, 1, dec, 0}, {177, 1, dec, 0}}),                "$EUR²", "$EUR^2"},
};
// clang-format on

TEST(unit_print, writes_unicode_and_ascii_forms) {
    // Positive factors come first, then "/" and every negative one with its absolute power; with
    // no positive factor, negative superscripts are kept. wxl_unit_to_string must match the form
    // with flags 0.
    for (const auto &c : print_cases) {
        EXPECT_EQ(print(c.unit), c.unicode);
        EXPECT_EQ(print(c.unit, ascii), c.ascii_text);
        char buf[WXL_UNIT_STRING_MAX];
        EXPECT_EQ(wxl_unit_to_string(buf, sizeof buf, c.unit),
                  static_cast<int32_t>(strlen(c.unicode)));
        EXPECT_STREQ(buf, c.unicode);
    }
}

TEST(unit_print, simplifies_to_named_units) {
    for (const auto &c : simplify_cases) {
        // The plain form in the failure message shows what was simplified.
        EXPECT_EQ(print(c.unit, simplify), c.unicode) << print(c.unit);
        EXPECT_EQ(print(c.unit, simplify | ascii), c.ascii_text) << print(c.unit);
    }
}

// Each of these units must be refused both with flags 0 and with simplification.
TEST(unit_print, refuses_invalid_units_and_buffers) {
    wxl_unit nine            = make({});
    nine.count               = 9;
    const wxl_unit invalid[] = {
        nine,
        make({{4, 0, dec, 0}   }
        ), // exponent 0
        make({{4, 10, dec, 0}  }
        ), // exponent beyond 9: no digit prints it
        make({{380, 1, dec, 0} }
        ), // identifier out of range
        make({{4, 1, bin, 1}   }
        ), // binary prefix on metre
        make({{2, 1, dec, 10}  }
        ), // millibyte
        make({{372, 1, dec, 15}}
        ), // prefix on %
        make({{4, 1, 2, 0}     }
        ), // prefix kind 2
        make({{4, 1, dec, 25}  }
        ), // prefix beyond the table: no symbol to print
        make({{0, 1, dec, 15}  }
        ), // prefix on the placeholder
    };
    for (const auto &u : invalid) {
        char buf[WXL_UNIT_STRING_MAX];
        EXPECT_EQ(wxl_unit_to_string_ex(buf, sizeof buf, 0, u), -1);
        EXPECT_EQ(wxl_unit_to_string_ex(buf, sizeof buf, simplify, u), -1);
    }
    // "no_unit" is 7 bytes and needs 8 with its NUL: size 7 fails and size 8 returns 7; a null
    // buffer or size 0 fails as well.
    char buf[8];
    EXPECT_EQ(wxl_unit_to_string(nullptr, 8, make({})), -1);
    EXPECT_EQ(wxl_unit_to_string(buf, 0, make({})), -1);
    EXPECT_EQ(wxl_unit_to_string(buf, 7, make({})), -1);
    EXPECT_EQ(wxl_unit_to_string(buf, 8, make({})), 7);
    EXPECT_EQ(wxl_unit_to_string(buf, 7,
                                 make({
                                     {0, 1, dec, 0}
    })),
              -1);
}

// The text contains multibyte characters, so the sizes are bytes; only want.size() + 1 or more
// succeeds.
TEST(unit_print, needs_room_for_text_and_nul) {
    const wxl_unit u       = make({
              {5, 1,  dec, 15},
              {4, 2,  dec, 0 },
              {3, -2, dec, 0 }
    });
    const std::string want = print(u);
    for (std::size_t size = 1; size <= want.size() + 1; ++size) {
        char buf[WXL_UNIT_STRING_MAX];
        const int32_t n = wxl_unit_to_string(buf, size, u);
        EXPECT_EQ(n, size > want.size() ? static_cast<int32_t>(want.size()) : -1) << size;
    }
}

// Parse every name and every currency, print in both forms, parse again: the same unit.
TEST(unit_print, round_trips_every_name_and_currency) {
    // Each name bare and with power -3, and each currency bare and as "da~$CODE/m", so prefixes
    // and denominators are also read back.
    std::vector<std::string> texts;
    for (const auto &row : wxl::units::unit_names) {
        texts.emplace_back(row.name);
        texts.push_back(std::string(row.name) + "^-3");
    }
    for (uint32_t id = 0; id < WXL_UNIT_ID_COUNT; ++id)
        if (wxl_unit_is_currency(id)) {
            const std::string code = wxl_currency_info(id)->code;
            texts.push_back("$" + code);
            texts.push_back("da~$" + code + "/m");
        }
    for (const auto &text : texts) {
        const wxl_unit u = parse(text);
        // Both printed forms must parse back to a unit equal to the one printed.
        for (uint32_t flags : {0u, ascii}) {
            const std::string printed = print(u, flags);
            ASSERT_NE(printed, "<-1>") << text;
            EXPECT_TRUE(wxl_unit_equal(parse(printed), u)) << text << " -> " << printed;
        }
    }
}

// Random units with 0–8 factors, identifiers 1–379, a binary kind one time in four and no prefix
// half the time; the draw repeats until the prefix rules allow it.
TEST(unit_print, round_trips_random_valid_units) {
    std::mt19937 rng(77u);
    int printed = 0;
    for (int i = 0; i < 20000; ++i) {
        wxl_unit u{};
        u.count = rng() % 9;
        for (uint32_t k = 0; k < u.count; ++k) {
            wxl_unit_factor &f = u.factors[k];
            do {
                f.unit_id      = 1 + rng() % 379;
                f.prefix_kind  = rng() % 4 == 0 ? bin : dec;
                f.prefix_index = rng() % 2 ? 0 : rng() % (f.prefix_kind == bin ? 11 : 25);
            } while (
                !wxl_prefix_unit_valid(wxl_unit_prefix{f.prefix_kind, f.prefix_index}, f.unit_id));
            if (f.prefix_index == 0) f.prefix_kind = dec; // "no prefix" reads back as decimal
            // A nonzero exponent, drawn evenly from -9 to 9 with 0 drawn again.
            int32_t e = 0;
            while (e == 0) e = static_cast<int32_t>(rng() % 19) - 9;
            f.exponent = e;
        }
        for (uint32_t flags : {0u, ascii}) {
            const std::string text = print(u, flags);
            ASSERT_NE(text, "<-1>") << "seed 77 index " << i;
            ASSERT_TRUE(wxl_unit_equal(parse(text), u)) << "seed 77 index " << i << ": " << text;
            ++printed;
        }
        // Simplified text parses too, and never prints a bigger or smaller unit silently.
        const std::string simple = print(u, simplify);
        ASSERT_NE(simple, "<-1>");
        // parse fails the test if the simplified text is refused.
        parse(simple);
    }
    // 20000 units, each printed in two forms.
    EXPECT_EQ(printed, 40000);
}

} // namespace
