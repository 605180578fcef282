// Unit expressions: grammar, prefixes, currencies, powers, nesting and limits.
#include "wexlan_units.h"

#include "units/unit_names.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using factors          = std::vector<wxl_unit_factor>;
// The two prefix kinds the parser produces; every factor without a prefix comes back with the
// decimal kind and index 0.
constexpr uint32_t dec = WXL_UNIT_PREFIX_DECIMAL, bin = WXL_UNIT_PREFIX_BINARY;

// Parses a counted copy on the heap, sized exactly, so that a read past the end is caught.
wxl_unit parse_exact(const std::string &text, bool &ok) {
    // The copy has no trailing NUL, so the parser has only the length to stop at; empty text still
    // gets one byte so that the buffer is never zero-sized.
    std::unique_ptr<char[]> copy(new char[text.size() ? text.size() : 1]);
    std::memcpy(copy.get(), text.data(), text.size());
    return wxl_parse_unit_n(copy.get(), static_cast<uint32_t>(text.size()), &ok);
}

// Prints at most eight factors, so a unit whose count is too large cannot make it read past the
// array.
std::string show(const wxl_unit &u) {
    std::string s = "{";
    for (uint32_t i = 0; i < u.count && i < 8; ++i) {
        const wxl_unit_factor &f = u.factors[i];
        s += " {" + std::to_string(f.unit_id) + "," + std::to_string(f.exponent) + "," +
             std::to_string(f.prefix_kind) + "," + std::to_string(f.prefix_index) + "}";
    }
    return s + " }";
}

// Compares in written order and field by field, unlike wxl_unit_equal, which ignores order; a
// differing count fails at once.
bool same_factors(const wxl_unit &u, const factors &want) {
    if (u.count != want.size()) return false;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const wxl_unit_factor &a = u.factors[i], &b = want[i];
        if (a.unit_id != b.unit_id || a.exponent != b.exponent || a.prefix_kind != b.prefix_kind ||
            a.prefix_index != b.prefix_index)
            return false;
    }
    return true;
}

// An accepted text with the factors the parser must produce for it.
struct parse_case {
    const char *text;
    factors want; // in order, as written
};

// clang-format off
const parse_case accepted[] = {
    {"m",            {{4, 1, dec, 0}}},
    {"k~m",          {{4, 1, dec, 15}}},
    {"m/s^2",        {{4, 1, dec, 0}, {3, -2, dec, 0}}},
    {"m·s⁻²",        {{4, 1, dec, 0}, {3, -2, dec, 0}}},
    {"m*s^-2",       {{4, 1, dec, 0}, {3, -2, dec, 0}}},
    {"m/s/s",        {{4, 1, dec, 0}, {3, -1, dec, 0}, {3, -1, dec, 0}}},
    {"k~g/m*s",      {{5, 1, dec, 15}, {4, -1, dec, 0}, {3, -1, dec, 0}}},  // "/" stays on
    {"k~g/(m*s)",    {{5, 1, dec, 15}, {4, -1, dec, 0}, {3, -1, dec, 0}}},
    {"k~g/(m/s)",    {{5, 1, dec, 15}, {4, -1, dec, 0}, {3, 1, dec, 0}}},
    {"k~g*m^2/s^2",  {{5, 1, dec, 15}, {4, 2, dec, 0}, {3, -2, dec, 0}}},
    {"k~g·m²/s²",    {{5, 1, dec, 15}, {4, 2, dec, 0}, {3, -2, dec, 0}}},
    {"m^+2",         {{4, 2, dec, 0}}},
    {"m⁺²",          {{4, 2, dec, 0}}},
    {"m¹",           {{4, 1, dec, 0}}},
    {"m³",           {{4, 3, dec, 0}}},
    {"s⁻¹",          {{3, -1, dec, 0}}},
    {"m⁴*m⁵*m⁶*m⁷*m⁸*m⁹", {{4, 4, dec, 0}, {4, 5, dec, 0}, {4, 6, dec, 0}, {4, 7, dec, 0}, {4, 8, dec, 0}, {4, 9, dec, 0}}},
    {"m^9/s^-9",     {{4, 9, dec, 0}, {3, 9, dec, 0}}},
    {"$USD",         {{277, 1, dec, 0}}},
    {"k~$EUR",       {{177, 1, dec, 15}}},
    {"k~$EUR^2",     {{177, 2, dec, 15}}},
    {"da~$EUR",      {{177, 1, dec, 13}}},
    {"µ~$BTC",       {{298, 1, dec, 9}}},
    {"$DOGE/k~g",    {{326, 1, dec, 0}, {5, -1, dec, 15}}},
    {"$XCG",         {{379, 1, dec, 0}}},
    {"Ki~B",         {{2, 1, bin, 1}}},
    {"Qi~b",         {{1, 1, bin, 10}}},
    {"k~B",          {{2, 1, dec, 15}}},
    {"Q~B",          {{2, 1, dec, 24}}},
    {"da~m",         {{4, 1, dec, 13}}},
    {"µ~m",          {{4, 1, dec, 9}}},
    {"u~m",          {{4, 1, dec, 9}}},
    {"m~in",         {{45, 1, dec, 10}}},     // milli-inch, not "min"
    {"min",          {{30, 1, dec, 0}}},
    {"d",            {{32, 1, dec, 0}}},
    {"Da",           {{40, 1, dec, 0}}},
    {"P~Pa",         {{12, 1, dec, 19}}},
    {"°C",           {{34, 1, dec, 0}}},
    {"°F/h",         {{63, 1, dec, 0}, {31, -1, dec, 0}}},
    {"\xE2\x84\xA6", {{16, 1, dec, 0}}},      // Ω, U+2126
    {"M~ohm",        {{16, 1, dec, 16}}},
    {"\xC3\x85",     {{50, 1, dec, 0}}},      // Å, U+00C5
    {"atmosphere_technical", {{127, 1, dec, 0}}},
    {"k~atmosphere_technical^-2", {{127, -2, dec, 15}}},
    {"%",            {{372, 1, dec, 0}}},
    {"Pfd",          {{348, 1, dec, 0}}},
    {"(m)",          {{4, 1, dec, 0}}},
    {"((m))/((s))",  {{4, 1, dec, 0}, {3, -1, dec, 0}}},
    {"m*(no_unit)",  {{4, 1, dec, 0}}},
    {"m/(s*(k~g))",  {{4, 1, dec, 0}, {3, -1, dec, 0}, {5, -1, dec, 15}}},
    {"no_unit",      {}},
    {"m*m*m*m*m*m*m*m", factors(8, wxl_unit_factor{4, 1, dec, 0})},
};

// Among the refused texts: a prefix without "~", a power on a group, exponents 0 or 10, stacked
// superscripts, spaces, empty or unclosed groups, a dangling operator, lower-case currency codes,
// prefixes the rules refuse, no_unit combined with anything, nine factors in any layout, and
// truncated multibyte sequences.
const char *const rejected[] = {
    "", "km", "kilometre", "kg", "(m/s)^2", "m^0", "m^10", "m^-0", "m²²", "m⁰", "m*", "*m",
    "m**s", "m s", " m", "m ", "()", "(no_unit)", "no_unit*m", "(m", "m)", "((m)", "m(s)",
    "(m)s", "m/", "/m", "m·", "m\xC2", "\xC2\xB7m", "^2", "⁻²", "m^", "m^+", "m⁻", "Ki~$EUR",
    "$usd", "$EURO", "$EU", "$", "k~$", "k~$eur", "xx~$EUR", "~$EUR", "m~B", "c~B", "d~b",
    "Ki~m", "k~%", "k~Pfd", "Ki~%", "k~~m", "kk~m", "~m", "k~", "x~m", "K~m", "k~m~$EUR",
    "m*m*m*m*m*m*m*m*m", "m·m·m·m·m·m·m·m·m", "(m*m*m*m)*(m*m*m*m*m)", "no_unit ", "NO_UNIT",
    "\xE2\x84\xA6\xE2\x84", "m\xE2\x81\xBB", "\xC2\xB5m",
};
// clang-format on

TEST(unit_parse, accepts_well_formed_expressions) {
    // Each text is parsed twice, once from an exact-size counted copy and once as a NUL-terminated
    // string, and the two results must agree.
    for (const auto &c : accepted) {
        SCOPED_TRACE(c.text);
        bool ok          = false;
        const wxl_unit u = parse_exact(c.text, ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(same_factors(u, c.want)) << show(u);
        bool ok_nul = false;
        // wxl_unit_equal ignores order, so this checks that the NUL-terminated form yields the
        // same unit as the counted form.
        EXPECT_TRUE(wxl_unit_equal(wxl_parse_unit(c.text, &ok_nul), u));
        EXPECT_TRUE(ok_nul);
    }
}

// The flag is preset to true each time, so a parser that never writes it would fail the check.
TEST(unit_parse, rejects_malformed_expressions) {
    for (const char *text : rejected) {
        SCOPED_TRACE(text);
        bool ok = true;
        parse_exact(text, ok);
        EXPECT_FALSE(ok);
        ok = true;
        wxl_parse_unit(text, &ok);
        EXPECT_FALSE(ok);
    }
}

// A null text, a zero length and a null pointer with a nonzero length all report false and give a
// unit with count 0.
TEST(unit_parse, null_and_empty_give_false_and_zero_unit) {
    bool ok          = true;
    const wxl_unit a = wxl_parse_unit(nullptr, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(a.count, 0u);
    ok               = true;
    const wxl_unit b = wxl_parse_unit_n("m", 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(b.count, 0u);
    ok = true;
    wxl_parse_unit_n(nullptr, 3, &ok);
    EXPECT_FALSE(ok);
    // Passing no flag pointer must still parse without touching one.
    wxl_parse_unit("m", nullptr); // the flag may be omitted
}

// With length 1 only "m" is read, and the unread "/s" does not matter.
TEST(unit_parse, counted_text_stops_at_its_length) {
    bool ok          = false;
    const wxl_unit u = wxl_parse_unit_n("m/s", 1, &ok); // only "m"
    EXPECT_TRUE(ok);
    EXPECT_TRUE(same_factors(u, {
                                    {4, 1, dec, 0}
    }));
    // A NUL inside the counted text is an ordinary byte that the grammar refuses, so it does not
    // end the text early.
    const std::string with_nul("m\0", 2);
    parse_exact(with_nul, ok);
    EXPECT_FALSE(ok);
    parse_exact(std::string("m*\0s", 4), ok);
    EXPECT_FALSE(ok);
}

// Depths 0 through 16 parse to plain metre; 17 and deeper are refused.
TEST(unit_parse, nesting_limit_is_sixteen_levels) {
    for (int depth = 0; depth <= 20; ++depth) {
        const std::string text = std::string(depth, '(') + "m" + std::string(depth, ')');
        bool ok                = false;
        const wxl_unit u       = parse_exact(text, ok);
        EXPECT_EQ(ok, depth <= 16) << depth;
        if (ok) {
            EXPECT_TRUE(same_factors(u, {
                                            {4, 1, dec, 0}
            }));
        }
    }
    bool ok = true;
    // A hundred thousand open parentheses must still return, with the flag false.
    parse_exact(std::string(100000, '(') + "m" + std::string(100000, ')'), ok);
    EXPECT_FALSE(ok);
}

// Every entry of unit_names must parse alone to its identifier with no prefix.
TEST(unit_parse, every_name_parses_to_its_identifier) {
    for (const auto &row : wxl::units::unit_names) {
        const std::string name(row.name);
        SCOPED_TRACE(name);
        bool ok          = false;
        const wxl_unit u = parse_exact(name, ok);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(same_factors(u, {
                                        {row.unit_id, 1, dec, 0}
        }));
        // Despite its name this is the exponent -2 form, checking that a signed power attaches to
        // each name.
        const wxl_unit squared = parse_exact(name + "^-2", ok);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(same_factors(squared, {
                                              {row.unit_id, -2, dec, 0}
        }));
    }
}

// A prefix as written and the kind and index the parser must give it.
struct prefix_symbol {
    const char *text;
    uint32_t kind, index;
};
// Decimal indexes 1–24 and binary 1–10; both "µ" and "u" give index 9.
const prefix_symbol prefix_symbols[] = {
    {"q",  dec, 1 },
    {"r",  dec, 2 },
    {"y",  dec, 3 },
    {"z",  dec, 4 },
    {"a",  dec, 5 },
    {"f",  dec, 6 },
    {"p",  dec, 7 },
    {"n",  dec, 8 },
    {"µ", dec, 9 },
    {"u",  dec, 9 },
    {"m",  dec, 10},
    {"c",  dec, 11},
    {"d",  dec, 12},
    {"da", dec, 13},
    {"h",  dec, 14},
    {"k",  dec, 15},
    {"M",  dec, 16},
    {"G",  dec, 17},
    {"T",  dec, 18},
    {"P",  dec, 19},
    {"E",  dec, 20},
    {"Z",  dec, 21},
    {"Y",  dec, 22},
    {"R",  dec, 23},
    {"Q",  dec, 24},
    {"Ki", bin, 1 },
    {"Mi", bin, 2 },
    {"Gi", bin, 3 },
    {"Ti", bin, 4 },
    {"Pi", bin, 5 },
    {"Ei", bin, 6 },
    {"Zi", bin, 7 },
    {"Yi", bin, 8 },
    {"Ri", bin, 9 },
    {"Qi", bin, 10},
};

// Every prefix on every name must be accepted exactly when wxl_prefix_unit_valid allows that pair,
// so the parser and the rules cannot drift apart.
TEST(unit_parse, every_prefix_on_every_name_follows_the_prefix_rules) {
    for (const auto &row : wxl::units::unit_names)
        for (const auto &p : prefix_symbols) {
            const std::string text = std::string(p.text) + "~" + std::string(row.name);
            bool ok                = false;
            const wxl_unit u       = parse_exact(text, ok);
            const bool allowed =
                wxl_prefix_unit_valid(wxl_unit_prefix{p.kind, p.index}, row.unit_id);
            ASSERT_EQ(ok, allowed) << text;
            if (ok) {
                EXPECT_TRUE(same_factors(u,
                                         {
                                             {row.unit_id, 1, p.kind, p.index}
                }))
                    << text;
            }
        }
}

// Each currency parses bare, with a decimal prefix and the power -3, and is refused with a binary
// prefix.
TEST(unit_parse, every_currency_parses_with_and_without_prefix) {
    for (uint32_t id = 0; id < WXL_UNIT_ID_COUNT; ++id) {
        if (!wxl_unit_is_currency(id)) continue;
        // Relies on wxl_currency_info returning a row for every identifier that
        // wxl_unit_is_currency accepts.
        const std::string code = wxl_currency_info(id)->code;
        bool ok                = false;
        EXPECT_TRUE(same_factors(parse_exact("$" + code, ok),
                                 {
                                     {id, 1, dec, 0}
        }))
            << code;
        EXPECT_TRUE(ok);
        EXPECT_TRUE(same_factors(parse_exact("M~$" + code + "⁻³", ok), {
                                                                           {id, -3, dec, 16}
        }));
        EXPECT_TRUE(ok);
        parse_exact("Ki~$" + code, ok);
        EXPECT_FALSE(ok) << code;
    }
}

// The parser finds names by hash; recognition is defined by the scan for the longest name
// that is a suffix. Both must agree on every name and every suffix of every name, bare and
// behind prefixes, stray bytes and currency markers.
TEST(unit_parse, hash_lookup_resolves_like_suffix_scan) {
    // The heads mix valid prefixes, invalid ones, a bare "~", a currency marker and a stray lead
    // byte, so that both lookups also see partial and malformed names.
    const char *const heads[] = {"",    "k~", "da~", "Ki~", "µ~", "u~", "x~",  "~",    "k",
                                 "kk~", "m~", "$",   "k~$", "~~", "Ki", "d~a", "\xC2~"};
    std::size_t compared      = 0;
    for (const auto &row : wxl::units::unit_names)
        for (std::size_t cut = 0; cut < row.name.size(); ++cut)
            for (const char *head : heads) {
                const std::string text = head + std::string(row.name.substr(cut));
                wxl_unit_factor fast{}, scan{};
                // The false argument selects the hash lookup and true the suffix scan; both fill a
                // factor only when they report success.
                const bool ok_fast =
                    wxl::units::resolve_name(text.data(), text.size(), false, fast);
                const bool ok_scan = wxl::units::resolve_name(text.data(), text.size(), true, scan);
                ASSERT_EQ(ok_fast, ok_scan) << text;
                if (ok_fast) {
                    // On success, the identifier and prefix must match; the exponent is not
                    // compared.
                    ASSERT_TRUE(fast.unit_id == scan.unit_id &&
                                fast.prefix_kind == scan.prefix_kind &&
                                fast.prefix_index == scan.prefix_index)
                        << text;
                }
                ++compared;
            }
    // The lower bound shows that the loops really ran over the name table.
    EXPECT_GT(compared, 20000u);
}

TEST(unit_parse, random_bytes_never_crash_and_agree_with_reference_lookup) {
    // Texts built from grammar pieces and raw bytes; each is parsed from an exact-size heap
    // copy (a read past the end trips the sanitizer) and must give a definite flag.
    const char *const pieces[] = {"m",       "k~",  "s", "^2", "^-",  "⁻", "²",    "·",    "*",
                                  "/",       "(",   ")", "$",  "EUR", "~", "\xC2", "\xE2", "\x81",
                                  "no_unit", "Ki~", "B", "\0", "°",   "9", "^"};
    // A fixed seed makes each failure reproducible from the index in its message.
    std::mt19937 rng(20240611u);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int n = static_cast<int>(rng() % 12);
        for (int k = 0; k < n; ++k) {
            // One piece in eight is a random raw byte instead of a grammar piece.
            if (rng() % 8 == 0)
                text += static_cast<char>(rng() & 0xFF);
            else {
                const char *p = pieces[rng() % std::size(pieces)];
                // The "\0" piece is an empty C string, so it is appended explicitly as one NUL
                // byte.
                text += *p ? std::string(p) : std::string(1, '\0');
            }
        }
        bool ok          = false;
        const wxl_unit u = parse_exact(text, ok);
        // Any text the parser accepts must produce a unit that wxl_unit_valid accepts.
        if (ok) { EXPECT_TRUE(wxl_unit_valid(u)) << "seed 20240611 index " << i; }
        wxl_unit_factor fast{}, scan{};
        // Empty text is skipped because resolve_name is only called here with at least one byte.
        if (!text.empty()) {
            const bool a = wxl::units::resolve_name(text.data(), text.size(), false, fast);
            const bool b = wxl::units::resolve_name(text.data(), text.size(), true, scan);
            ASSERT_EQ(a, b) << "seed 20240611 index " << i;
        }
    }
}

// Order is ignored, but each factor counts separately: m*m is not m^2, and m*m*s differs from
// m*s*s.
TEST(unit_equal, compares_factors_in_any_order) {
    struct equal_case {
        const char *a, *b;
        bool equal;
    };
    const equal_case cases[] = {
        {"m*s",     "s*m",     true },
        {"m*m",     "m^2",     false},
        {"no_unit", "no_unit", true },
        {"k~m",     "m",       false},
        {"k~B",     "Ki~B",    false},
        {"m*m*s",   "m*s*s",   false},
        {"m/s",     "s^-1*m",  true },
        {"m*m*s",   "s*m*m",   true },
        {"$EUR",    "$USD",    false},
    };
    for (const auto &c : cases) {
        bool ok_a = false, ok_b = false;
        const wxl_unit a = wxl_parse_unit(c.a, &ok_a), b = wxl_parse_unit(c.b, &ok_b);
        ASSERT_TRUE(ok_a && ok_b) << c.a << " " << c.b;
        EXPECT_EQ(wxl_unit_equal(a, b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(wxl_unit_equal(b, a), c.equal) << c.b << " vs " << c.a;
    }
    // An empty unit and one holding the placeholder identifier 0 are unequal, although both print
    // as "no_unit".
    wxl_unit zero{}, neutral{};
    neutral.count      = 1;
    neutral.factors[0] = {0, 1, dec, 0};
    EXPECT_TRUE(wxl_unit_equal(zero, zero));
    EXPECT_FALSE(wxl_unit_equal(zero, neutral));
}

// With count 9 only the first eight slots are compared, so equal slots there make the units equal.
TEST(unit_equal, reads_only_the_first_eight_factors) {
    wxl_unit a{}, b{};
    a.count = b.count = 9;
    for (int i = 0; i < 8; ++i) a.factors[i] = b.factors[i] = {4, 1, dec, 0};
    EXPECT_TRUE(wxl_unit_equal(a, b));
}

} // namespace
