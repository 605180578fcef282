// Keys, bare words, references, decimal numbers and the escape table.
#include <gtest/gtest.h>

#include "wexlan_scalar.h"

namespace {

// Pairs an input text with whether the validator under test must accept it; the identifier,
// reference and number tables all use it.
struct text_case {
    const char *text;
    bool ok;
};

// Each row is checked against both wxl_validate_identifier and wxl_validate_symbol, so the two
// must agree on every case. Accepted names start with a letter, an underscore or a well-formed
// multi-byte sequence, and may go on with digits, '-' and '+'. A leading digit or sign, the empty
// text, a space, a dot, brackets, a refused code point, or malformed UTF-8 (cut off, overlong,
// surrogate, too large) makes a row false.
constexpr text_case identifier_cases[] = {
    {"key",               true },
    {"_x",                true },
    {"a-b+c",             true },
    {"a1",                true },
    {"Gr\xC3\xB6\xC3\x9F"
     "e",            true },
    {"\xC3\xA9t\xC3\xA9", true }, // starts with a lead byte from 0xC3
    {"1a",                false},
    {"-a",                false},
    {"",                  false},
    {"a b",               false},
    {"a.b",               false},
    {"a[0]",              false},
    {"\xC2\xB7x",         false}, // middle dot first (U+00B7)
    {"a\xC2\xB0",         false}, // degree sign inside (U+00B0)
    {"a\xC3",             false}, // cut-off sequence
    {"a\xE0\x80\x80",     false}, // overlong
    {"a\xED\xA0\x80",     false}, // surrogate
    {"\xF4\x90\x80\x80",  false}, // above U+10FFFF
};

TEST(identifier, keys_and_bare_words) {
    for (const auto &c : identifier_cases) {
        // Streaming c.text names the failing input in the report.
        EXPECT_EQ(wxl_validate_identifier(c.text), c.ok) << c.text;
        EXPECT_EQ(wxl_validate_symbol(c.text), c.ok) << c.text;
    }
    EXPECT_FALSE(wxl_validate_identifier(nullptr));
    EXPECT_FALSE(wxl_validate_symbol(nullptr));
}

// A reference is '.' plus a name, then any mix of ".name" segments and bracketed decimal indexes.
// ".a[1]b" shows a name may follow an index directly. Empty, non-digit or negative indexes, an
// unclosed bracket, a trailing dot and trailing junk are refused.
constexpr text_case reference_cases[] = {
    {".a",            true },
    {".a.b",          true },
    {".a[0]",         true },
    {".a[0][12].b_c", true },
    {".a[1]b",        true },
    {".a[1][2].c",    true },
    {".\xC3\xA4[3]",  true },
    {"a",             false},
    {".",             false},
    {".a.",           false},
    {"..",            false},
    {".a[]",          false},
    {".a[x]",         false},
    {".a[1",          false},
    {".1a",           false},
    {".a ",           false},
    {".a]",           false},
    {".a^",           false},
    {".a\\",          false},
    {"",              false},
    {".a[-1]",        false},
};

TEST(reference, paths) {
    for (const auto &c : reference_cases) EXPECT_EQ(wxl_validate_reference(c.text), c.ok) << c.text;
    EXPECT_FALSE(wxl_validate_reference(nullptr));
}

// Only '-' may lead, and the mantissa needs a digit on at least one side of a single '.'. The
// optional e/E exponent takes an optional sign and at least one digit. Leading zeros pass, while
// hex, "inf" and trailing space are refused.
constexpr text_case number_cases[] = {
    {"0",       true },
    {"-0",      true },
    {"1.",      true },
    {".5",      true },
    {"1e10",    true },
    {"1E+5",    true },
    {"-2.5e-3", true },
    {"007",     true },
    {"+1",      false},
    {"-",       false},
    {"e5",      false},
    {"1e",      false},
    {"1.2.3",   false},
    {"1e5.5",   false},
    {"0x10",    false},
    {"inf",     false},
    {"",        false},
    {".",       false},
    {"-.",      false},
    {"1e+",     false},
    {"1 ",      false},
    {"1e5e5",   false},
};

TEST(decimal_number, syntax) {
    for (const auto &c : number_cases) EXPECT_EQ(wxl_validate_number(c.text), c.ok) << c.text;
    EXPECT_FALSE(wxl_validate_number(nullptr));
}

// The table is indexed by the byte after a backslash, with zero meaning "no escape". Counting the
// nonzero entries proves exactly these seven are mapped.
TEST(escape_table, maps_the_seven_escapes_only) {
    const uint8_t *t = wxl_get_escape_repl_table();
    ASSERT_NE(t, nullptr);
    struct esc {
        unsigned char after;
        uint8_t repl;
    };
    constexpr esc escapes[] = {
        {'"',  0x22},
        {'\\', 0x5C},
        {'f',  0x0C},
        {'n',  0x0A},
        {'r',  0x0D},
        {'t',  0x09},
        {'v',  0x0B}
    };
    unsigned nonzero = 0;
    // Reads indexes 0 to 255, so the returned table must hold at least 256 entries.
    for (unsigned b = 0; b < 256; ++b) nonzero += t[b] != 0;
    EXPECT_EQ(nonzero, 7u);
    for (const auto &e : escapes) EXPECT_EQ(t[e.after], e.repl) << e.after;
    // Escapes known from other formats must stay unmapped here.
    for (unsigned char b : {'b', 'a', '0', '/', 'u'}) EXPECT_EQ(t[b], 0) << b;
}

} // namespace
