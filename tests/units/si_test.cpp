// SI factors, offsets, dimensions, compatibility, conversion factors and reduction. The
// expected conversions are computed here from the defining relations of each unit (NIST
// SP 811, SI brochure), not read from the library's table.
#include "wexlan_units.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

// Checks the unit library's numeric services on parsed unit texts: the SI factor and offset of a
// unit, the factor between two units, the seven-entry dimension vector, compatibility and
// reduction. parse and si wrap the parser, so each case starts from text and a text that fails to
// parse fails the test at once; convert_cases feeds the table-driven conversion test. Each
// expected value is built from the defining constants below rather than typed as a bare result.
// The tests seed every output flag with the wrong value, so a function that leaves a flag
// untouched is caught. dec is the prefix-system value used when building wxl_unit factors by hand.
constexpr uint32_t dec = WXL_UNIT_PREFIX_DECIMAL;

// Records a non-fatal failure naming the text when parsing fails, but still returns the parsed
// unit, so the test goes on with whatever the parser produced.
wxl_unit parse(const char *text) {
    bool ok          = false;
    const wxl_unit u = wxl_parse_unit(text, &ok);
    EXPECT_TRUE(ok) << text;
    return u;
}

// The output pointers default to null, which wxl_unit_to_si_factor accepts, as the nullptr calls
// below show; note its argument order is has_offset, offset, ok, then the unit.
double si(const char *text, bool *ok = nullptr, bool *has_offset = nullptr,
          double *offset = nullptr) {
    return wxl_unit_to_si_factor(has_offset, offset, ok, parse(text));
}

// Defining constants, from which the expectations are derived.
constexpr double inch = 0.0254, foot = 12 * inch, yard = 3 * foot, mile = 5280 * foot;
// pound_force is the pound mass times standard gravity, so the psi, hp, lbf and slug expectations
// all reduce to these exact constants.
constexpr double pound = 0.45359237, g_n = 9.80665, pound_force = pound * g_n;
constexpr double pi = 3.14159265358979323846;

struct convert_case {
    const char *from, *to;
    double factor;
    // Applied to f / factor - 1; only the slug row loosens it.
    double tolerance = 1e-12; // relative
};
const convert_case convert_cases[] = {
    {"mi",    "k~m",   mile / 1000                       },
    {"psi",   "k~Pa",  pound_force / (inch * inch) / 1000},
    {"gal",   "L",     231 * inch *inch *inch * 1000     },
    {"lb",    "k~g",   pound                             },
    {"ft",    "in",    12                                },
    {"yd",    "ft",    3                                 },
    {"nmi",   "m",     1852                              },
    {"kn",    "m/s",   1852.0 / 3600                     },
    {"k~m/h", "m/s",   1 / 3.6                           },
    {"m/s",   "k~m/h", 3.6                               },
    {"h",     "min",   60                                },
    {"d",     "s",     86400                             },
    {"wk",    "d",     7                                 },
    {"k~W*h", "M~J",   3.6                               },
    {"cal",   "J",     4.184                             },
    {"hp",    "W",     550 * foot *pound_force           },
    {"atm",   "k~Pa",  101.325                           },
    {"bar",   "k~Pa",  100                               },
    {"Torr",  "Pa",    101325.0 / 760                    },
    {"ly",    "m",     299792458.0 * 365.25 * 86400      },
    {"ac",    "m^2",   4840 * yard *yard                 },
    {"mi^2",  "ac",    640                               },
    {"lbf",   "N",     pound_force                       },
    {"slug",  "k~g",   pound_force / foot,                 2e-11}, // catalogue value rounded to 11 digits
    {"kgf",       "N",          g_n                                  },
    {"°",       "rad",           pi / 180},
    {"arcmin",       "°",       1.0 / 60                               },
    {"grad",       "°",         0.9 },
    {"rev",       "°",          360                                },
    {"rpm",       "Hz",          1.0 / 60 },
    {"L",       "c~m^3",            1000                               },
    {"N*m",       "J",          1   },
    {"k~g*m/s^2",       "N",    1                         },
    {"Ki~B",       "B",         1024        },
    {"Gi~B",       "Mi~B",         1024                      },
    {"G~B",       "M~B",          1000          },
    {"k~B",       "B",          1000                        },
    {"K",       "°Ra",            1.8         },
    {"°C",       "°Re",          0.8                      },
    {"%",       "ppm",            1e4            },
    {"k~m^2*u~s^-1",       "m^2/s", 1e12         },
    {"u~m",       "m",          1e-6                         },
    {"m~s^-1",       "Hz",       1e3     },
};

TEST(unit_convert_factor, matches_defining_relations) {
    for (const auto &c : convert_cases) {
        // has_offset starts true so a function that never clears it fails every row but °C -> °Re,
        // the only row whose source scale has an offset; K -> °Ra carries none.
        bool ok = false, has_offset = true;
        const double f = wxl_unit_convert_factor(&ok, &has_offset, parse(c.from), parse(c.to));
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_TRUE(ok);
        // A ratio keeps the tolerance relative across factors from 1e-6 up to about 9.5e15 for the
        // light-year.
        EXPECT_NEAR(f / c.factor, 1.0, c.tolerance) << f << " vs " << c.factor;
        EXPECT_EQ(has_offset, std::string(c.from) == "°C");
    }
}

TEST(unit_convert_factor, refuses_scales_with_other_zero_points) {
    // Each pair mixes scales whose zero points differ, so no single factor converts them: the call
    // returns 0, clears ok and sets has_offset.
    const char *const refused[][2] = {
        {"°C", "°F" },
        {"°C", "K"   },
        {"K",   "°C" },
        {"°F", "°Ra"}
    };
    for (const auto &pair : refused) {
        // Seeds opposite to the expected results prove that both flags are written.
        bool ok = true, has_offset = false;
        EXPECT_EQ(wxl_unit_convert_factor(&ok, &has_offset, parse(pair[0]), parse(pair[1])), 0.0);
        EXPECT_FALSE(ok) << pair[0] << " -> " << pair[1];
        EXPECT_TRUE(has_offset);
    }
    bool ok = true, has_offset = true;
    // Plain incompatible dimensions also give 0 and failure, but has_offset stays false because
    // neither unit has an offset.
    EXPECT_EQ(wxl_unit_convert_factor(&ok, &has_offset, parse("m"), parse("s")), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(has_offset);
    // °C, °N and °Re share their zero point.
    const double f = wxl_unit_convert_factor(&ok, &has_offset, parse("°N"), parse("°Re"));
    EXPECT_TRUE(ok && has_offset);
    // 1 °N spans 100/33 °C and 1 °Re spans 1.25 °C, so 1 °N = (100/33) / 1.25 ≈ 2.42 °Re.
    EXPECT_NEAR(f, (100.0 / 33.0) / 1.25, 1e-12);
    wxl_unit_convert_factor(nullptr, nullptr, parse("m"), parse("s")); // flags may be omitted
}

TEST(unit_si_factor, prefixes_powers_and_offsets) {
    EXPECT_EQ(si("k~m"), 1000.0);
    EXPECT_EQ(si("h"), 3600.0);
    EXPECT_NEAR(si("k~W*h"), 3.6e6, 1e-6);
    EXPECT_EQ(si("Ki~B"), 1024.0);
    EXPECT_EQ(si("%"), 0.01);
    // The no_unit text gives factor 1.
    EXPECT_EQ(si("no_unit"), 1.0);
    // (10^3)^-2 = 1e-6, so the prefix is raised to the exponent together with its unit.
    EXPECT_NEAR(si("k~m^-2") * 1e6, 1.0, 1e-15);

    bool ok = false, has_offset = false;
    double offset  = 0;
    const double f = si("°F", &ok, &has_offset, &offset);
    EXPECT_TRUE(ok && has_offset);
    // Compared bit for bit: f is 5/9 and the offset is 459.67 * 5/9, so t °F maps to t * f +
    // offset kelvin.
    EXPECT_EQ(f, 0.5555555555555556);
    EXPECT_EQ(offset, 255.37222222222223);
    // 212 °F: 212 * 5/9 + 255.372 = 117.778 + 255.372 = 373.15.
    EXPECT_NEAR(212 * f + offset, (212 + 459.67) * 5 / 9, 1e-9); // 373.15 K
    const double de = si("°De", &ok, &has_offset, &offset);
    // The °De factor is negative: 0 gives 373.15 and 150 gives 273.15, so each degree is -100/150
    // = -2/3 K.
    EXPECT_NEAR(0 * de + offset, 373.15, 1e-12);
    EXPECT_NEAR(150 * de + offset, 273.15, 1e-9);
    // A quotient holding one offset unit to the first power still reports that unit's offset.
    si("°C/s", &ok, &has_offset, &offset);
    EXPECT_TRUE(ok && has_offset);
    EXPECT_EQ(offset, 273.15);
}

TEST(unit_si_factor, fails_for_currencies_and_offset_misuse) {
    // An offset unit may appear only once and only to the first power, so squared, multiplied,
    // repeated or inverted it has no factor; a currency has none either, with or without a prefix
    // or other factors.
    for (const char *text : {"°C^2", "°C*°F", "°C*°C", "°C^-1", "$EUR", "k~$EUR*m"}) {
        bool ok = true;
        si(text, &ok);
        EXPECT_FALSE(ok) << text;
    }
    // Hand-built units reach the converter without passing through the parser's checks.
    wxl_unit bad{};
    bad.count      = 1;
    bad.factors[0] = {4, 12, dec, 0}; // exponent beyond 9
    bool ok        = true;
    wxl_unit_to_si_factor(nullptr, nullptr, &ok, bad);
    EXPECT_FALSE(ok);
    // Identifier 380 is one past the 380 rows of si_conv_table that tables_test checks.
    bad.factors[0] = {380, 1, dec, 0};
    wxl_unit_to_si_factor(nullptr, nullptr, &ok, bad);
    EXPECT_FALSE(ok);
    // A product that overflows is no factor.
    wxl_unit_to_si_factor(nullptr, nullptr, &ok, parse("Q~pc^9*Q~pc^9*Q~pc^9"));
    // Three factors of exponent 9, 27 in all, push the product past the double range.
    EXPECT_FALSE(ok);
}

TEST(unit_dimension_vector, exponents_of_base_units) {
    struct dim_case {
        const char *text;
        std::array<int32_t, 7> dim;
    };
    // Entries follow the order metre, kilogram, second, ampere, kelvin, mole, candela, as the J, V
    // and kat rows show; angle and information units are dimensionless.
    const dim_case cases[] = {
        {"J",           {2, 1, -2, 0, 0, 0, 0} },
        {"k~g*m^2/s^2", {2, 1, -2, 0, 0, 0, 0} },
        {"V",           {2, 1, -3, -1, 0, 0, 0}},
        {"F",           {-2, -1, 4, 2, 0, 0, 0}},
        {"lx",          {-2, 0, 0, 0, 0, 0, 1} },
        {"kat",         {0, 0, -1, 0, 0, 1, 0} },
        {"°C/s",       {0, 0, -1, 0, 1, 0, 0} },
        {"rad",         {0, 0, 0, 0, 0, 0, 0}  },
        {"B",           {0, 0, 0, 0, 0, 0, 0}  },
        {"no_unit",     {0, 0, 0, 0, 0, 0, 0}  },
        {"m^9/m^-9",    {18, 0, 0, 0, 0, 0, 0} },
    };
    // m^9/m^-9 gives 18, so only each factor's own exponent is bounded, not the merged sum.
    for (const auto &c : cases) {
        // Filled with 9 so an entry the function leaves unwritten shows up as a mismatch.
        int32_t d[7] = {9, 9, 9, 9, 9, 9, 9};
        EXPECT_TRUE(wxl_unit_dimension_vector(d, parse(c.text))) << c.text;
        for (int k = 0; k < 7; ++k) EXPECT_EQ(d[k], c.dim[k]) << c.text << " " << k;
    }
    int32_t d[7];
    // A currency unit and a null output pointer both make the call return false.
    EXPECT_FALSE(wxl_unit_dimension_vector(d, parse("$EUR")));
    EXPECT_FALSE(wxl_unit_dimension_vector(nullptr, parse("m")));
    wxl_unit bad{};
    bad.count      = 1;
    bad.factors[0] = {4, 10, dec, 0};
    // Exponent 10 fails here, in line with the bound of 9 used elsewhere.
    EXPECT_FALSE(wxl_unit_dimension_vector(d, bad));
}

TEST(units_compatible, by_dimension_and_information_powers) {
    struct compat_case {
        const char *a, *b;
        bool compatible;
    };
    // Compatibility follows the dimension vector, with two exceptions. Bit and byte count as
    // distinct powers: B with b, B/s with b/s and b with no_unit are refused, while B*B matches
    // B^2. A currency is compatible with nothing, not even itself. Offsets play no part, so °C and
    // K pass.
    const compat_case cases[] = {
        {"k~m",     "mi",      true },
        {"B",       "k~B",     true },
        {"B",       "b",       false},
        {"b",       "no_unit", false},
        {"rad",     "no_unit", true },
        {"$EUR",    "k~$EUR",  false},
        {"$EUR",    "$EUR",    false},
        {"no_unit", "no_unit", true },
        {"J",       "N*m",     true },
        {"Hz",      "Bq",      true },
        {"B/s",     "b/s",     false},
        {"B*B",     "B^2",     true },
        {"m",       "s",       false},
        {"°C",     "K",       true },
        {"%",       "no_unit", true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(wxl_units_compatible(parse(c.a), parse(c.b)), c.compatible)
            << c.a << " ~ " << c.b;
    // A count of 9 makes the unit invalid, so it fails even against itself.
    wxl_unit nine = parse("m");
    nine.count    = 9;
    EXPECT_FALSE(wxl_units_compatible(nine, nine));
}

// Prints each factor as {unit_id,exponent,prefix_index}, leaving out the prefix system; an empty
// unit gives an empty string.
std::string factors_of(const wxl_unit &u) {
    std::string s;
    for (uint32_t i = 0; i < u.count; ++i)
        s += "{" + std::to_string(u.factors[i].unit_id) + "," +
             std::to_string(u.factors[i].exponent) + "," +
             std::to_string(u.factors[i].prefix_index) + "}";
    return s;
}

TEST(unit_reduce, merges_removes_prefixes_and_orders) {
    struct reduce_case {
        const char *text, *reduced;
        double scale;
        bool inexact;
    };
    // Reduction merges equal units by summing exponents, drops factors that cancel, and moves
    // prefixes into scale: k~m*m gives m^2 with scale 1000, and m~m*k~m gives 10^-3 * 10^3 = 1.
    // The expected orders put positive exponents before negative ones, larger magnitudes first
    // within each sign, and equal exponents by ascending identifier. A merged exponent beyond 9
    // removes the factor, folds its SI factor into scale (foot^10 for ft, 1 for m and for a
    // currency) and sets inexact.
    const reduce_case cases[] = {
        {"k~m*m",     "{4,2,0}",                1000,          false               },
        {"m*s*m",     "{4,2,0}{3,1,0}",         1,             false               },
        {"m*s",       "{3,1,0}{4,1,0}",         1,             false               },
        {"k~g*m/s^2", "{4,1,0}{5,1,0}{3,-2,0}", 1000,          false               },
        {"m/m",       "",                       1,             false               },
        {"m^5*m^5",   "",                       1,             true                },
        {"ft^5*ft^5", "",                       std::pow(foot, 10),                  true},
        {"ft^-5*ft^-5",           "",                       std::pow(foot,                        -10),         true},
        {"$EUR^5*$EUR^5",       "",                               1,                              true                                 },
        {"Ki~B/k~B",       "",                               1.024,      false},
        {"s^-1*m^-3*A^2*K^-3",      "{6,2,0}{4,-3,0}{7,-3,0}{3,-1,0}",                              1,                   false                },
        {"m~m*k~m",      "{4,2,0}",                              1,                 false      },
    };
    for (const auto &c : cases) {
        double scale     = 0;
        // Seeded opposite to the expectation so that an unwritten flag fails.
        bool inexact     = !c.inexact;
        const wxl_unit r = wxl_unit_reduce(&scale, &inexact, parse(c.text));
        EXPECT_EQ(factors_of(r), c.reduced) << c.text;
        EXPECT_NEAR(scale / c.scale, 1.0, 1e-12) << c.text;
        EXPECT_EQ(inexact, c.inexact) << c.text;
    }
    // Both outputs may be null.
    const wxl_unit r = wxl_unit_reduce(nullptr, nullptr, parse("m*m"));
    EXPECT_EQ(factors_of(r), "{4,2,0}");
}

TEST(unit_reduce, skips_invalid_factors) {
    // Invalid factors are dropped silently: unlike an overflowing merged exponent, they leave
    // inexact false and scale 1, and only the first factor survives.
    wxl_unit u{};
    u.count      = 5;
    u.factors[0] = {4, 1, dec, 0};
    u.factors[1] = {0, 3, dec, 0};    // placeholder
    u.factors[2] = {4, 0, dec, 0};    // exponent 0
    u.factors[3] = {381, 1, dec, 0};  // unknown identifier
    u.factors[4] = {4, 1000, dec, 0}; // exponent beyond 9
    double scale = 0;
    bool inexact = true;
    EXPECT_EQ(factors_of(wxl_unit_reduce(&scale, &inexact, u)), "{4,1,0}");
    EXPECT_EQ(scale, 1.0);
    EXPECT_FALSE(inexact);
}

} // namespace
