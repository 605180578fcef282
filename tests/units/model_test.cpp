// The unit value, the prefix rules, prefix factors and exponents, and the currency lookups.
#include "wexlan_units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The two prefix kinds the rules accept; any other kind value, such as 2 in the table below, is
// refused by the prefix rules.
constexpr uint32_t dec = WXL_UNIT_PREFIX_DECIMAL, bin = WXL_UNIT_PREFIX_BINARY;

// Appends the factors in order and sets count to their number; factors[count++] has no bound
// check, so a list longer than the factors array would write past it.
wxl_unit make(std::initializer_list<wxl_unit_factor> fs) {
    wxl_unit u{};
    for (const auto &f : fs) u.factors[u.count++] = f;
    return u;
}

// Count 9 is refused whatever the factors hold, while an empty unit and one holding identifier 0
// with exponent 1 both pass.
TEST(unit_valid, checks_count_identifiers_exponents_and_prefixes) {
    wxl_unit nine = make({
        {4, 1, dec, 0}
    });
    nine.count    = 9;
    EXPECT_FALSE(wxl_unit_valid(nine));
    EXPECT_TRUE(wxl_unit_valid(make({})));
    EXPECT_TRUE(wxl_unit_valid(make({
        {0, 1, dec, 0}
    })));
    EXPECT_TRUE(wxl_unit_valid(make({
        {4, 1,  dec, 15},
        {3, -2, dec, 0 }
    })));
    // 380 is the first identifier the check refuses and 379 the last it accepts.
    EXPECT_FALSE(wxl_unit_valid(make({
        {380, 1, dec, 0}
    })));
    EXPECT_TRUE(wxl_unit_valid(make({
        {379, 1, dec, 0}
    })));
    // A single factor with exponent 0 makes the whole unit invalid, even next to a valid factor.
    EXPECT_FALSE(wxl_unit_valid(make({
        {4, 1, dec, 0},
        {4, 0, dec, 0}
    })));
    // A binary prefix on identifier 4 breaks the prefix rules, so the unit check applies them to
    // each factor.
    EXPECT_FALSE(wxl_unit_valid(make({
        {4, 1, bin, 1}
    })));
    // Only the first count factors are read.
    wxl_unit one   = make({
          {4, 1, dec, 0}
    });
    // This slot lies past count 1, so its out-of-range identifier, kind and index must not affect
    // the result.
    one.factors[5] = {999, 0, 7, 7};
    EXPECT_TRUE(wxl_unit_valid(one));
}

// One row of the prefix table: the prefix kind and index, the identifier they are applied to, and
// the expected answer from wxl_prefix_unit_valid.
struct prefix_case {
    uint32_t kind, index, unit_id;
    bool valid;
};
// clang-format off
const prefix_case prefix_cases[] = {
    {dec, 15, 2,   true},   // kilobyte
    {bin, 1,  2,   true},   // kibibyte
    {dec, 10, 2,   false},  // millibyte
    {dec, 14, 1,   false},  // hectobit
    {dec, 13, 1,   false},  // decabit
    {dec, 24, 1,   true},   // quettabit
    {dec, 99, 2,   true},   // the rules do not bound the index
    {bin, 10, 1,   true},
    {bin, 1,  4,   false},  // binary prefix on metre
    {bin, 0,  4,   true},   // binary kind without prefix
    {dec, 15, 177, true},   // kilo-euro
    {dec, 77, 177, true},   // any decimal index on a currency
    {bin, 1,  177, false},  // kibi-euro
    {bin, 0,  177, false},  // not even binary index 0
    {dec, 15, 372, false},  // k on %
    {dec, 0,  372, true},
    {bin, 0,  377, true},
    {dec, 15, 348, false},  // k on Pfd
    {dec, 1,  360, false},
    {dec, 1,  361, true},   // ftUS takes prefixes
    {dec, 15, 371, true},
    {2,   0,  4,   false},  // unknown kind
    {dec, 0,  380, false},  // unknown unit
    {dec, 9,  0,   true},
};
// clang-format on

TEST(prefix_unit_valid, follows_the_prefix_rules) {
    // The streamed text names the failing row, since the loop otherwise reports only the
    // comparison.
    for (const auto &c : prefix_cases)
        EXPECT_EQ(wxl_prefix_unit_valid(wxl_unit_prefix{c.kind, c.index}, c.unit_id), c.valid)
            << "kind " << c.kind << " index " << c.index << " unit " << c.unit_id;
}

// The factor is the product over factors of the prefix power raised to the exponent: km² is (10³)²
// = 1e6, and ms⁻¹ is (10⁻³)⁻¹ = 1000; binary index 1 is 2¹⁰, so KiB² is 2²⁰ = 1048576, and index 3
// to the power -1 gives 2⁻³⁰.
TEST(unit_prefix_factor, multiplies_prefix_powers) {
    EXPECT_EQ(wxl_unit_prefix_factor(make({
                  {4, 2, dec, 15}
    })),
              1e6); // km²
    EXPECT_EQ(wxl_unit_prefix_factor(make({
                  {3, -1, dec, 10}
    })),
              1000.0); // ms⁻¹
    EXPECT_EQ(wxl_unit_prefix_factor(make({
                  {4, 1,  dec, 0},
                  {3, -2, dec, 0}
    })),
              1.0); // no prefix
    EXPECT_EQ(wxl_unit_prefix_factor(make({})), 1.0);
    EXPECT_EQ(wxl_unit_prefix_factor(make({
                  {2, 2, bin, 1}
    })),
              1048576.0); // KiB²
    EXPECT_EQ(wxl_unit_prefix_factor(make({
                  {2, -1, bin, 3}
    })),
              1.0 / 1073741824.0);
    // Decimal index 25 and binary index 11 lie past the prefix tables and contribute 1, as do a
    // zero exponent and exponent 12 below; only the M factor counts there, giving 1e6.
    EXPECT_EQ(wxl_unit_prefix_factor(make({
                  {4, 1, dec, 25},
                  {2, 1, bin, 11}
    })),
              1.0); // beyond
    EXPECT_EQ(wxl_unit_prefix_factor(make({
                  {4, 0, dec, 15},
                  {4, 1, dec, 16}
    })),
              1e6); // e = 0
    EXPECT_EQ(wxl_unit_prefix_factor(make({
                  {4, 12, dec, 15},
                  {4, 1,  dec, 16}
    })),
              1e6); // beyond 9
    // 10³⁰ to the ninth power is compared by ratio, because 1e270 need not equal the computed
    // double exactly.
    EXPECT_NEAR(wxl_unit_prefix_factor(make({
                    {4, 9, dec, 24}
    })) /
                    1e270,
                1.0, 1e-12);
}

// km²·µs⁻¹ gives 2·3 + (-1)·(-6) = 12; binary index 1 counts 10 and index 10 counts 100, so
// exponent -3 gives -300.
TEST(unit_prefix_exponent, sums_exponent_times_power) {
    EXPECT_EQ(wxl_unit_prefix_exponent(make({
                  {4, 2,  dec, 15},
                  {3, -1, dec, 9 }
    })),
              12); // km²·µs⁻¹
    EXPECT_EQ(wxl_unit_prefix_exponent(make({
                  {2, 1, bin, 1}
    })),
              10);
    EXPECT_EQ(wxl_unit_prefix_exponent(make({
                  {2, -3, bin, 10}
    })),
              -300);
    // Index 30 is past the table and adds 0; so do exponent 0 and the out-of-range exponent -10
    // below.
    EXPECT_EQ(wxl_unit_prefix_exponent(make({
                  {4, 1, dec, 30}
    })),
              0);
    EXPECT_EQ(wxl_unit_prefix_exponent(make({})), 0);
    EXPECT_EQ(wxl_unit_prefix_exponent(make({
                  {4, 0,   dec, 15},
                  {4, -10, dec, 15}
    })),
              0);
}

// Both conversions keep -9 through 9 and turn every other value into 0, so 0 is the answer both
// for exponent 0 and for any value out of range.
TEST(exponent_conversion, maps_outside_minus9_to_9_to_invalid) {
    for (int32_t v = -12; v <= 12; ++v) {
        const int32_t want = v >= -9 && v <= 9 ? v : 0;
        EXPECT_EQ(wxl_exponent_to_int(v), want) << v;
        EXPECT_EQ(wxl_int_to_exponent(v), want) << v;
    }
    EXPECT_EQ(wxl_int_to_exponent(INT32_MIN), WXL_UNIT_EXP_INVALID);
    EXPECT_EQ(wxl_exponent_to_int(INT32_MAX), 0);
}

// The table walks the range edges: 134–297 fiat, 298–347 crypto, 348–377 not a currency, 378–379
// fiat again, and nothing at 380 or above.
TEST(currency_kind, identifier_ranges) {
    struct kind_case {
        uint32_t id;
        bool currency, fiat, crypto;
    };
    const kind_case cases[] = {
        {0,          false, false, false},
        {133,        false, false, false},
        {134,        true,  true,  false},
        {297,        true,  true,  false},
        {298,        true,  false, true },
        {347,        true,  false, true },
        {348,        false, false, false},
        {377,        false, false, false},
        {378,        true,  true,  false},
        {379,        true,  true,  false},
        {380,        false, false, false},
        {UINT32_MAX, false, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(wxl_unit_is_currency(c.id), c.currency) << c.id;
        EXPECT_EQ(wxl_unit_is_fiat(c.id), c.fiat) << c.id;
        EXPECT_EQ(wxl_unit_is_crypto(c.id), c.crypto) << c.id;
    }
}

// Matching is exact and case-sensitive over the given length: extra or missing letters, lower case
// and an inner space all give 0.
TEST(parse_currency_str, finds_exact_upper_case_codes) {
    struct code_case {
        const char *code;
        uint32_t id;
    };
    const code_case cases[] = {
        {"EUR",   177},
        {"USD",   277},
        {"BTC",   298},
        {"DOGE",  326},
        {"ZWG",   378},
        {"XCG",   379},
        {"AED",   134},
        {"RUNE",  347},
        {"SRD",   261},
        {"SSP",   260},
        {"EURO",  0  },
        {"EU",    0  },
        {"eur",   0  },
        {"XYZ",   0  },
        {"BTCX",  0  },
        {"E UR",  0  },
        {"",      0  },
        {"EURUS", 0  },
    };
    for (const auto &c : cases)
        EXPECT_EQ(wxl_parse_currency_str(c.code, static_cast<uint32_t>(strlen(c.code))), c.id)
            << c.code;
    // A null text gives 0 even with a nonzero length.
    EXPECT_EQ(wxl_parse_currency_str(nullptr, 3), 0u);
    // Only the first three bytes are read, so "EURX" with length 3 matches EUR.
    EXPECT_EQ(wxl_parse_currency_str("EURX", 3), 177u); // the length counts, not a NUL
    // The NUL is read as an ordinary third byte, so "EU\0" matches no code.
    EXPECT_EQ(wxl_parse_currency_str("EU\0", 3), 0u);
}

// Each code is turned into its identifier first, so the loop also relies on wxl_parse_currency_str
// finding it.
TEST(currency_minor_unit, reports_decimal_places) {
    struct minor_case {
        const char *code;
        uint8_t minor;
    };
    const minor_case cases[] = {
        {"JPY",  0 },
        {"KWD",  3 },
        {"CLF",  4 },
        {"BTC",  8 },
        {"ETH",  18},
        {"NEAR", 24},
        {"EUR",  2 },
        {"XAU",  0 }
    };
    for (const auto &c : cases) {
        bool found        = false;
        const uint32_t id = wxl_parse_currency_str(c.code, static_cast<uint32_t>(strlen(c.code)));
        EXPECT_EQ(wxl_currency_minor_unit(id, &found), c.minor) << c.code;
        EXPECT_TRUE(found);
    }
    // The flag starts true to show that the call clears it for identifier 4, which is not a
    // currency, and returns 0.
    bool found = true;
    EXPECT_EQ(wxl_currency_minor_unit(4, &found), 0);
    EXPECT_FALSE(found);
    // The flag pointer may be null; the minor unit is still returned.
    EXPECT_EQ(wxl_currency_minor_unit(333, nullptr), 24);
}

// The row carries code, numeric code, name and crypto flag; the crypto row here has numeric code
// 0.
TEST(currency_info, returns_the_row_or_null) {
    const wxl_currency *xcg = wxl_currency_info(379);
    ASSERT_NE(xcg, nullptr);
    EXPECT_STREQ(xcg->code, "XCG");
    EXPECT_EQ(xcg->numeric, 532);
    EXPECT_STREQ(xcg->name, "Caribbean Guilder");
    EXPECT_EQ(xcg->is_crypto, 0);
    const wxl_currency *eth = wxl_currency_info(299);
    ASSERT_NE(eth, nullptr);
    EXPECT_STREQ(eth->code, "ETH");
    EXPECT_EQ(eth->numeric, 0);
    EXPECT_EQ(eth->is_crypto, 1);
    EXPECT_STREQ(wxl_currency_info(270)->name, "Tongan Pa'anga");
    // Identifiers outside the currency ranges, including the gap at 348, give a null row.
    EXPECT_EQ(wxl_currency_info(133), nullptr);
    EXPECT_EQ(wxl_currency_info(348), nullptr);
    EXPECT_EQ(wxl_currency_info(380), nullptr);
}

// Only the currency rule is checked here: a binary kind is refused on a currency even at index 0,
// while non-currency identifiers, including 500, pass with any prefix.
TEST(currency_prefix_valid, refuses_only_binary_prefixes_on_currencies) {
    EXPECT_TRUE(wxl_currency_prefix_valid(177, wxl_unit_prefix{dec, 15}));
    EXPECT_TRUE(wxl_currency_prefix_valid(177, wxl_unit_prefix{dec, 99}));
    EXPECT_FALSE(wxl_currency_prefix_valid(177, wxl_unit_prefix{bin, 0}));
    EXPECT_FALSE(wxl_currency_prefix_valid(298, wxl_unit_prefix{bin, 1}));
    EXPECT_TRUE(wxl_currency_prefix_valid(4, wxl_unit_prefix{bin, 1}));
    EXPECT_TRUE(wxl_currency_prefix_valid(500, wxl_unit_prefix{bin, 1}));
}

} // namespace
