// Dimensional analysis and conversion to SI: factors, offsets, dimension vectors,
// compatibility, conversion factors and reduction to a merged, prefix-free form.
#include "units/wexlan_si_units.hpp"

#include "units/unit_names.hpp"

#include <cmath>
#include <limits>

namespace wxl::units {

void wxl_verify_conv_table() noexcept {
    for (uint32_t i = 0; i < unit_id_count; ++i) {
        if (is_currency(i)) continue;
        assert((uint32_t)si_conv_table[i].base == i && "si_conv_table: .base mismatch at index i");
    }
}

namespace {

// The table is constant and checked at compile time too; the run-time check runs once per
// process, before the first read, behind the thread-safe guard of a local static.
void verify_conv_table_once() noexcept {
    static const bool verified = (wxl_verify_conv_table(), true);
    (void)verified;
}


// A factor the SI operations can use: a known identifier, a decimal or binary prefix that
// the unit accepts, and an exponent in -9..9 other than 0.
bool factor_valid(const wxl_unit_factor &f) noexcept {
    return f.unit_id < unit_id_count && f.prefix_kind <= prefix_binary &&
           exponent_to_int(f.exponent) != 0 &&
           prefix_unit_valid(f.prefix_kind, f.prefix_index, f.unit_id);
}

uint32_t used_count(const wxl_unit &u) noexcept {
    return u.count < max_factors ? u.count : max_factors;
}

// 10^n exactly for |n| <= 22, else correctly rounded by the library.
double pow10(int32_t n) noexcept {
    static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return n >= 0 && n <= 22 ? exact[n] : std::pow(10.0, n);
}

double scale_by_pow10(double x, int32_t n) noexcept {
    return n >= 0 ? x * pow10(n) : x / pow10(-n);
}

// A double held as m x 2^e (m from frexp), so that a long product never leaves the doubles
// on the way. Scaling by powers of two is exact, so each step rounds as the plain operation
// does wherever that stays among the normal doubles.
struct scaled {
    double m = 0.5; // 1.0
    int e    = 1;

    static scaled of(double x) noexcept {
        scaled s;
        s.m = std::frexp(x, &s.e);
        return s;
    }
    void mul(const scaled &o) noexcept {
        int k;
        m = std::frexp(m * o.m, &k);
        e += o.e + k;
    }
    void div(const scaled &o) noexcept {
        int k;
        m = std::frexp(m / o.m, &k);
        e += k - o.e;
    }
    double value() const noexcept { return std::ldexp(m, e); }
};

// f^n for n >= 0 by repeated squaring, as power() but scaled.
scaled scaled_power(double f, int32_t n) noexcept {
    scaled result;
    scaled base = scaled::of(f);
    while (n > 0) {
        if (n & 1) result.mul(base);
        base.mul(base);
        n >>= 1;
    }
    return result;
}

} // namespace

double unit_to_si_factor(const wxl_unit &u, bool &has_offset, double &offset, bool &ok) noexcept {
    verify_conv_table_once();
    has_offset = false;
    offset     = 0.0;
    ok         = true;
    // Scaled, the product is the same in any order of the factors, and only the result
    // must lie among the doubles (G~qntl^9*G~qntl^9*G~qntl^9*G~qntl^9/G~atm^8 is 4e212).
    scaled c;
    for (uint32_t i = 0; i < used_count(u); ++i) {
        const wxl_unit_factor &f = u.factors[i];
        if (!factor_valid(f) || is_currency(f.unit_id)) return ok = false, c.value();
        const si_conv_row &row = si_conv_table[f.unit_id];
        const int32_t n        = wxli_exp_abs(f.exponent);
        scaled p               = scaled_power(prefix_factor(f.prefix_kind, f.prefix_index), n);
        p.mul(scaled_power(row.factor, n));
        if (f.exponent < 0)
            c.div(p);
        else
            c.mul(p);
        if (row.has_offset) {
            if (f.exponent != 1 || has_offset) return ok = false, c.value();
            has_offset = true;
            offset     = row.offset;
        }
    }
    // A size beyond the doubles, or below the normal ones, is no size of the unit.
    const double result = c.value();
    if (!std::isfinite(result) || std::fabs(result) < std::numeric_limits<double>::min())
        ok = false;
    return result;
}

bool unit_dimension_vector(const wxl_unit &u, dimension &d) noexcept {
    verify_conv_table_once();
    d = dimension{};
    for (uint32_t i = 0; i < used_count(u); ++i) {
        const wxl_unit_factor &f = u.factors[i];
        if (!factor_valid(f) || is_currency(f.unit_id)) return false;
        const dimension &row = si_conv_table[f.unit_id].dim;
        for (std::size_t k = 0; k < dimension_count; ++k) d[k] += f.exponent * row[k];
    }
    return true;
}

bool units_compatible(const wxl_unit &a, const wxl_unit &b) noexcept {
    if (a.count > max_factors || b.count > max_factors) return false;
    // Bits and bytes are dimensionless in the table; they match only the same powers of
    // themselves, never plain numbers or each other.
    const auto information = [](const wxl_unit &u, uint32_t id) {
        int32_t sum = 0;
        for (uint32_t i = 0; i < u.count; ++i)
            if (u.factors[i].unit_id == id) sum += exponent_to_int(u.factors[i].exponent);
        return sum;
    };
    if (information(a, unit_id_bit) != information(b, unit_id_bit)) return false;
    if (information(a, unit_id_byte) != information(b, unit_id_byte)) return false;
    dimension da{}, db{};
    return unit_dimension_vector(a, da) && unit_dimension_vector(b, db) && da == db;
}

double unit_convert_factor(const wxl_unit &from, const wxl_unit &to, bool &ok,
                           bool &has_offset) noexcept {
    ok         = true;
    has_offset = false;
    if (!units_compatible(from, to)) return ok = false, 0.0;
    bool off1 = false, off2 = false, ok1 = false, ok2 = false;
    double o1 = 0.0, o2 = 0.0;
    const double f1 = unit_to_si_factor(from, off1, o1, ok1);
    const double f2 = unit_to_si_factor(to, off2, o2, ok2);
    if (!ok1 || !ok2) return ok = false, 0.0;
    // Two representable sizes can still have a quotient beyond the doubles (Q~m^9 to q~m^9).
    const double q = f1 / f2;
    if (!std::isfinite(q) || q == 0.0) return ok = false, 0.0;
    if (!off1 && !off2) return q;
    has_offset               = true;
    constexpr double epsilon = 2.220446049250313e-16;
    if (off1 && off2 && std::fabs(o1 - o2) <= std::fabs(o1 + o2) * epsilon + epsilon) return q;
    return ok = false, 0.0;
}

namespace {
// A scale that overflowed, or fell below the normal doubles (where it loses digits, down to
// 0 for a~nmi^9*a~mmHg^9 and its 10^-324), no longer gives the size.
bool scale_representable(double scale) noexcept {
    return std::isfinite(scale) && std::fabs(scale) >= std::numeric_limits<double>::min();
}
} // namespace

wxl_unit unit_reduce(const wxl_unit &u, double &scale, bool &inexact) noexcept {
    verify_conv_table_once();
    scale   = 1.0;
    inexact = false;
    struct item {
        uint32_t unit_id;
        int32_t exponent, pow10, pow2;
    };
    item items[max_factors] = {};
    uint32_t item_count     = 0;
    for (uint32_t i = 0; i < used_count(u); ++i) {
        const wxl_unit_factor &f = u.factors[i];
        if (f.unit_id == 0 || !factor_valid(f)) continue; // skipped silently
        uint32_t k = 0;
        while (k < item_count && items[k].unit_id != f.unit_id) ++k;
        if (k == item_count) items[item_count++] = {f.unit_id, 0, 0, 0};
        items[k].exponent += f.exponent;
        if (f.prefix_kind == prefix_binary)
            items[k].pow2 += f.exponent * prefix_power(prefix_binary, f.prefix_index);
        else
            items[k].pow10 += f.exponent * prefix_power(prefix_decimal, f.prefix_index);
    }
    wxl_unit r{};
    for (uint32_t k = 0; k < item_count; ++k) {
        const item &it = items[k];
        scale          = std::ldexp(scale_by_pow10(scale, it.pow10), it.pow2);
        if (!scale_representable(scale)) inexact = true;
        if (it.exponent == 0) continue; // cancelled
        if (it.exponent >= -9 && it.exponent <= 9) {
            r.factors[r.count++] = {it.unit_id, it.exponent, prefix_decimal, 0};
            continue;
        }
        // Beyond one factor's reach: move its size into the scale and drop it.
        inexact = true;
        if (!is_currency(it.unit_id)) {
            const double p = power(si_conv_table[it.unit_id].factor,
                                   it.exponent < 0 ? -it.exponent : it.exponent);
            scale          = it.exponent < 0 ? scale / p : scale * p;
            if (!scale_representable(scale)) inexact = true;
        }
    }
    // Canonical order (stable insertion sort): positive exponents first, larger first;
    // then negative ones, larger magnitude first; ties by increasing identifier.
    const auto before = [](const wxl_unit_factor &a, const wxl_unit_factor &b) {
        const bool a_pos = a.exponent > 0, b_pos = b.exponent > 0;
        if (a_pos != b_pos) return a_pos;
        if (a.exponent != b.exponent)
            return a_pos ? a.exponent > b.exponent : a.exponent < b.exponent;
        return a.unit_id < b.unit_id;
    };
    for (uint32_t i = 1; i < r.count; ++i)
        for (uint32_t j = i; j > 0 && before(r.factors[j], r.factors[j - 1]); --j) {
            const wxl_unit_factor t = r.factors[j];
            r.factors[j]            = r.factors[j - 1];
            r.factors[j - 1]        = t;
        }
    return r;
}

} // namespace wxl::units
