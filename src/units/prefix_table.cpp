// Decimal (SI) and binary (IEC 80000-13) prefixes, by index; index 0 is no prefix.
// index  printed symbol  factor  power (of ten, or of two)
#include "units/unit_names.hpp"

#include <iterator>

namespace wxl::units {

// clang-format off
constexpr decimal_prefix decimal_prefixes[] = {
    /*  0 */ {"",   1.0,    0},
    /*  1 */ {"q",  1e-30, -30},
    /*  2 */ {"r",  1e-27, -27},
    /*  3 */ {"y",  1e-24, -24},
    /*  4 */ {"z",  1e-21, -21},
    /*  5 */ {"a",  1e-18, -18},
    /*  6 */ {"f",  1e-15, -15},
    /*  7 */ {"p",  1e-12, -12},
    /*  8 */ {"n",  1e-9,   -9},
    /*  9 */ {"µ",  1e-6,   -6}, // U+00B5; "u" is accepted as well
    /* 10 */ {"m",  1e-3,   -3},
    /* 11 */ {"c",  1e-2,   -2},
    /* 12 */ {"d",  1e-1,   -1},
    /* 13 */ {"da", 1e1,     1},
    /* 14 */ {"h",  1e2,     2},
    /* 15 */ {"k",  1e3,     3},
    /* 16 */ {"M",  1e6,     6},
    /* 17 */ {"G",  1e9,     9},
    /* 18 */ {"T",  1e12,   12},
    /* 19 */ {"P",  1e15,   15},
    /* 20 */ {"E",  1e18,   18},
    /* 21 */ {"Z",  1e21,   21},
    /* 22 */ {"Y",  1e24,   24},
    /* 23 */ {"R",  1e27,   27},
    /* 24 */ {"Q",  1e30,   30},
};

// Each factor is 1024 times the one before. The decimal literals up to Yi and the hex literals
// 2^90 and 2^100 are all powers of two, which a double holds exactly.
constexpr binary_prefix binary_prefixes[] = {
    /*  0 */ {"",   1.0,                          0},
    /*  1 */ {"Ki", 1024.0,                      10},
    /*  2 */ {"Mi", 1048576.0,                   20},
    /*  3 */ {"Gi", 1073741824.0,                30},
    /*  4 */ {"Ti", 1099511627776.0,             40},
    /*  5 */ {"Pi", 1125899906842624.0,          50},
    /*  6 */ {"Ei", 1152921504606846976.0,       60},
    /*  7 */ {"Zi", 1180591620717411303424.0,    70},
    /*  8 */ {"Yi", 1208925819614629174706176.0, 80},
    /*  9 */ {"Ri", 0x1p90,                      90},
    /* 10 */ {"Qi", 0x1p100,                    100},
};
// clang-format on
static_assert(std::size(decimal_prefixes) == decimal_prefix_count);
// Tying each table's length to its declared count makes a row added or removed without updating
// the count a compile error.
static_assert(std::size(binary_prefixes) == binary_prefix_count);

// Compares each row with a running product that starts at 1.0 and grows by 1024 per row. Powers of
// two multiply exactly in doubles, so the test is exact equality, and one mistyped digit in any
// literal fails the build.
constexpr bool binary_factors_exact() {
    double f = 1.0;
    for (const auto &p : binary_prefixes) {
        if (p.factor != f) return false;
        f *= 1024.0;
    }
    return true;
}
static_assert(binary_factors_exact());

} // namespace wxl::units
