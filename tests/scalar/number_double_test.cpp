// Doubles as text under an annotation: parsing against glibc strtod, formatting against the
// shortest round-trip digits of std::to_chars, and the documented cases.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "wexlan_scalar.h"

namespace {

wxl_type_annotation ann(uint32_t type, uint32_t bits, uint32_t param) {
    wxl_type_annotation t{};
    t.type  = type;
    t.bits  = bits;
    t.param = param;
    return t;
}

uint64_t bits_of(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

double random_double(std::mt19937_64 &rng) {
    for (;;) {
        uint64_t b = rng();
        double d;
        std::memcpy(&d, &b, sizeof d);
        if (std::isfinite(d)) return d;
    }
}

TEST(parse_double, matches_strtod_on_shortest_and_long_texts) {
    constexpr unsigned seed = 31;
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 20000; ++i) {
        double d = random_double(rng);
        char text[64];
        if (i % 2 == 0) {
            auto r = std::to_chars(text, text + sizeof text - 1, d);
            *r.ptr = '\0';
        } else {
            std::snprintf(text, sizeof text, "%.*e", static_cast<int>(rng() % 25), d);
        }
        double got = 1.0;
        ASSERT_TRUE(wxl_parse_double(text, ann(WXL_TYPE_FLOAT, 64, 0), &got));
        double want = std::strtod(text, nullptr);
        ASSERT_EQ(bits_of(got), bits_of(want)) << "seed " << seed << " index " << i << " " << text;
    }
}

TEST(parse_double, hexadecimal_under_base_16) {
    std::mt19937_64 rng(32);
    for (int i = 0; i < 5000; ++i) {
        double d = random_double(rng);
        char text[64];
        std::snprintf(text, sizeof text, "%a", d);
        double got = 0;
        ASSERT_TRUE(wxl_parse_double(text, ann(WXL_TYPE_FLOAT, 64, 16), &got));
        ASSERT_EQ(bits_of(got), bits_of(d)) << text;
    }
}

TEST(parse_double, bases_and_refusals) {
    double d = 7;
    EXPECT_TRUE(wxl_parse_double_in_base("1.5", 10, &d));
    EXPECT_EQ(d, 1.5);
    EXPECT_TRUE(wxl_parse_double_in_base("abc", 10, &d)); // no number: +0, callers check syntax
    EXPECT_EQ(bits_of(d), 0u);
    EXPECT_TRUE(wxl_parse_double_in_base("-inf", 10, &d));
    EXPECT_TRUE(std::isinf(d) && d < 0);
    EXPECT_FALSE(wxl_parse_double_in_base("1", 8, &d));
    EXPECT_FALSE(wxl_parse_double_in_base(nullptr, 10, &d));
    EXPECT_FALSE(wxl_parse_double_in_base("1", 10, nullptr));
    // float_fix, float_dec and datetime read decimal whatever their param
    EXPECT_TRUE(wxl_parse_double("10", ann(WXL_TYPE_FLOAT_FIX, 32, 16), &d));
    EXPECT_EQ(d, 10.0);
    EXPECT_TRUE(wxl_parse_double("10", ann(WXL_TYPE_FLOAT, 64, 16), &d));
    EXPECT_EQ(d, 16.0);
    EXPECT_FALSE(wxl_parse_double("10", ann(WXL_TYPE_FLOAT, 64, 2), &d));
}

// Digits and exponent of a scientific text, for comparing two spellings of one decimal.
struct decimal_form {
    std::string digits;
    long exponent;
};
decimal_form decimal_of(const char *text) {
    decimal_form f{"", 0};
    const char *p = text;
    if (*p == '-') ++p;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.') f.digits += *p;
    if (*p == 'e') f.exponent = std::strtol(p + 1, nullptr, 10);
    while (f.digits.size() > 1 && f.digits.back() == '0') f.digits.pop_back();
    return f;
}

TEST(format_double, shortest_digits_like_to_chars) {
    constexpr unsigned seed = 33;
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 20000; ++i) {
        double d = random_double(rng);
        char ours[96], theirs[64];
        int32_t n = wxl_format_double(ours, sizeof ours, ann(WXL_TYPE_FLOAT, 64, 0), d);
        ASSERT_GT(n, 0);
        ASSERT_EQ(static_cast<size_t>(n), std::strlen(ours));
        ASSERT_EQ(bits_of(std::strtod(ours, nullptr)), bits_of(d)) << ours;
        auto r =
            std::to_chars(theirs, theirs + sizeof theirs - 1, d, std::chars_format::scientific);
        *r.ptr         = '\0';
        decimal_form a = decimal_of(ours), b = decimal_of(theirs);
        // A subnormal double is held at the full 53 bits, where it needs more digits to be
        // told from its neighbours than the double itself does: longer, never shorter.
        if (std::fpclassify(d) == FP_SUBNORMAL) {
            ASSERT_GE(a.digits.size(), b.digits.size()) << ours << " vs " << theirs;
            continue;
        }
        // the same length always; the same digits unless both neighbours read back (a tie)
        ASSERT_EQ(a.digits.size(), b.digits.size())
            << "seed " << seed << " index " << i << " " << ours << " vs " << theirs;
        if (a.digits != b.digits || a.exponent != b.exponent) {
            ASSERT_EQ(bits_of(std::strtod(theirs, nullptr)), bits_of(d))
                << ours << " vs " << theirs;
        }
    }
}

TEST(format_double, documented_cases) {
    char buf[96];
    EXPECT_GT(wxl_format_double(buf, sizeof buf, ann(WXL_TYPE_FLOAT, 64, 0), 0.1), 0);
    EXPECT_STREQ(buf, "1e-1");
    EXPECT_GT(wxl_format_double(buf, sizeof buf, ann(WXL_TYPE_FLOAT, 0, 0), 123.5), 0);
    EXPECT_STREQ(buf, "1.235e+2");
    EXPECT_GT(wxl_format_double(buf, sizeof buf, ann(WXL_TYPE_FLOAT, 64, 16), 123.5), 0);
    EXPECT_STREQ(buf, "1.eep+6");
    // width 16: rounded to 16 significant bits first, then the shortest text at that precision
    EXPECT_GT(wxl_format_double(buf, sizeof buf, ann(WXL_TYPE_FLOAT, 16, 0), 0.1), 0);
    EXPECT_STREQ(buf, "1e-1");
    EXPECT_GT(wxl_format_double(buf, sizeof buf, ann(WXL_TYPE_FLOAT, 8, 0), 1.0 / 3), 0);
    EXPECT_STREQ(buf, "3.34e-1");
    EXPECT_GT(wxl_format_double(buf, sizeof buf, ann(WXL_TYPE_FLOAT_DEC, 64, 16), 2.5), 0);
    EXPECT_STREQ(buf, "2.5e+0"); // decimal whatever the param
    EXPECT_EQ(wxl_format_double(buf, sizeof buf, ann(WXL_TYPE_FLOAT, 64, 8), 1.0), -1);
    EXPECT_EQ(wxl_format_double(buf, sizeof buf, ann(WXL_TYPE_FLOAT, 64, 62), 1.0), -1);
    EXPECT_EQ(wxl_format_double(nullptr, 10, ann(WXL_TYPE_FLOAT, 64, 0), 1.0), -1);
    EXPECT_EQ(wxl_format_double(buf, 1, ann(WXL_TYPE_FLOAT, 64, 0), 1.0), -1);
    EXPECT_EQ(wxl_format_double(buf, 4, ann(WXL_TYPE_FLOAT, 64, 0), -0.0), -1); // "-0.0" needs 5
    EXPECT_EQ(wxl_format_double(buf, 5, ann(WXL_TYPE_FLOAT, 64, 0), -0.0), 4);
    EXPECT_STREQ(buf, "-0.0");
}

} // namespace
