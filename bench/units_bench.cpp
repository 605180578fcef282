// Unit parsing and printing: wxl_parse_unit and wxl_unit_to_string_ex against UDUNITS-2's
// ut_parse and ut_format, on a mix of everyday units written as each library spells them.
// Before timing, both libraries convert 0 and 1 of every unit to a reference unit and the
// answers must agree; each printed text must parse back to the same unit.
#include <benchmark/benchmark.h>

#include <udunits2.h>

#include <cmath>
#include <cstring>
#include <string>

#include "wexlan_units.h"

namespace {

struct unit_case {
    const char *ours, *ours_ref; // our text and a reference unit of the same kind
    const char *peer, *peer_ref; // the nearest UDUNITS-2 text and its reference
};
// clang-format off
const unit_case cases[] = {
    {"m",          "m",     "m",          "m"},
    {"k~m/s²",     "m/s^2", "km/s²",      "m/s^2"},
    {"k~g·m²/s²",  "J",     "kg·m²/s²",   "J"},
    {"k~$EUR",     "$EUR",  "kEUR",       "EUR"},   // EUR added to UDUNITS-2 as a base unit
    {"°C",         "K",     "°C",         "K"},
    {"Ki~B",       "B",     "1024 byte",  "byte"},  // UDUNITS-2 has no binary prefixes
};
// clang-format on
constexpr int case_count = static_cast<int>(std::size(cases));

ut_system *peer_system() {
    static ut_system *system = [] {
        ut_set_error_message_handler(ut_ignore);
        ut_system *s = ut_read_xml(nullptr);
        if (s) {
            ut_unit *eur = ut_new_base_unit(s);
            ut_map_symbol_to_unit("EUR", UT_UTF8, eur);
            ut_map_unit_to_symbol(eur, "EUR", UT_UTF8);
            ut_map_unit_to_symbol(eur, "EUR", UT_ASCII);
            ut_free(eur);
        }
        return s;
    }();
    return system;
}

wxl_unit ours_parse(const char *text) {
    bool ok          = false;
    const wxl_unit u = wxl_parse_unit(text, &ok);
    return ok ? u : wxl_unit{9, {}}; // count 9: invalid, fails every later check
}

// Value x in the case's unit expressed in its reference unit.
double ours_convert(const unit_case &c, double x) {
    const wxl_unit u = ours_parse(c.ours), ref = ours_parse(c.ours_ref);
    if (!wxl_unit_valid(u) || !wxl_unit_valid(ref)) return NAN;
    if (u.count == 1 && wxl_unit_is_currency(u.factors[0].unit_id)) // no SI meaning
        return x * wxl_unit_prefix_factor(u) / wxl_unit_prefix_factor(ref);
    bool ok1 = false, ok2 = false, off1 = false, off2 = false;
    double o1 = 0, o2 = 0;
    const double f1 = wxl_unit_to_si_factor(&off1, &o1, &ok1, u);
    const double f2 = wxl_unit_to_si_factor(&off2, &o2, &ok2, ref);
    if (!ok1 || !ok2 || !wxl_units_compatible(u, ref)) return NAN;
    return (x * f1 + o1 - o2) / f2;
}

double peer_convert(const unit_case &c, double x) {
    ut_unit *u   = ut_parse(peer_system(), c.peer, UT_UTF8);
    ut_unit *ref = ut_parse(peer_system(), c.peer_ref, UT_UTF8);
    double y     = NAN;
    if (u && ref) {
        if (cv_converter *cv = ut_get_converter(u, ref)) {
            y = cv_convert_double(cv, x);
            cv_free(cv);
        }
    }
    ut_free(u);
    ut_free(ref);
    return y;
}

bool answers_agree(std::string &why) {
    if (!peer_system()) return why = "UDUNITS-2 database not found", false;
    for (const auto &c : cases)
        for (double x : {0.0, 1.0}) {
            const double a = ours_convert(c, x), b = peer_convert(c, x);
            if (!(std::fabs(a - b) <= 1e-12 * std::fabs(b) + 1e-12))
                return why = std::string(c.ours) + ": " + std::to_string(a) + " vs " +
                             std::to_string(b),
                       false;
        }
    return true;
}

void BM_unit_parse_ours(benchmark::State &state) {
    std::string why;
    if (!answers_agree(why)) state.SkipWithError(why.c_str());
    for (auto _ : state)
        for (const auto &c : cases) {
            bool ok          = false;
            const wxl_unit u = wxl_parse_unit(c.ours, &ok);
            benchmark::DoNotOptimize(u);
            benchmark::DoNotOptimize(ok);
        }
    state.SetItemsProcessed(state.iterations() * case_count);
}

void BM_unit_parse_peer(benchmark::State &state) {
    std::string why;
    if (!answers_agree(why)) state.SkipWithError(why.c_str());
    ut_system *system = peer_system();
    for (auto _ : state)
        for (const auto &c : cases) {
            ut_unit *u = ut_parse(system, c.peer, UT_UTF8);
            benchmark::DoNotOptimize(u);
            ut_free(u);
        }
    state.SetItemsProcessed(state.iterations() * case_count);
}

template <bool Ascii> void BM_unit_format_ours(benchmark::State &state) {
    constexpr uint32_t flags = Ascii ? WXL_UNIT_FLAG_ASCII : 0;
    wxl_unit units[case_count];
    for (int i = 0; i < case_count; ++i) {
        units[i] = ours_parse(cases[i].ours);
        char buf[WXL_UNIT_STRING_MAX];
        bool ok = false;
        if (wxl_unit_to_string_ex(buf, sizeof buf, flags, units[i]) < 0 ||
            !wxl_unit_equal(wxl_parse_unit(buf, &ok), units[i]) || !ok)
            state.SkipWithError(cases[i].ours);
    }
    char buf[WXL_UNIT_STRING_MAX];
    for (auto _ : state)
        for (const auto &u : units) {
            const int32_t n = wxl_unit_to_string_ex(buf, sizeof buf, flags, u);
            benchmark::DoNotOptimize(n);
            benchmark::DoNotOptimize(buf);
        }
    state.SetItemsProcessed(state.iterations() * case_count);
}

// The ASCII text must parse back to the same unit. UDUNITS-2 does not read back its own
// UTF-8 text of scaled units ("1000 m·s⁻²"), so there only the formatting must succeed.
template <bool Ascii> void BM_unit_format_peer(benchmark::State &state) {
    constexpr ut_encoding encoding = Ascii ? UT_ASCII : UT_UTF8;
    ut_system *system              = peer_system();
    if (!system) return state.SkipWithError("UDUNITS-2 database not found");
    ut_unit *units[case_count];
    for (int i = 0; i < case_count; ++i) {
        units[i] = ut_parse(system, cases[i].peer, UT_UTF8);
        char buf[128];
        const int n   = units[i] ? ut_format(units[i], buf, sizeof buf, encoding) : -1;
        const bool ok = n > 0 && n < static_cast<int>(sizeof buf);
        ut_unit *back = ok && Ascii ? ut_parse(system, buf, UT_ASCII) : nullptr;
        if (!ok || (Ascii && (!back || ut_compare(back, units[i]) != 0)))
            state.SkipWithError(cases[i].peer);
        ut_free(back);
    }
    char buf[128];
    for (auto _ : state)
        for (ut_unit *u : units) {
            const int n = ut_format(u, buf, sizeof buf, encoding);
            benchmark::DoNotOptimize(n);
            benchmark::DoNotOptimize(buf);
        }
    state.SetItemsProcessed(state.iterations() * case_count);
    for (ut_unit *u : units) ut_free(u);
}

BENCHMARK(BM_unit_parse_ours)->Name("BM_unit_parse/vuvoriz");
BENCHMARK(BM_unit_parse_peer)->Name("BM_unit_parse/peer");
BENCHMARK(BM_unit_format_ours<false>)->Name("BM_unit_format/vuvoriz");
BENCHMARK(BM_unit_format_peer<false>)->Name("BM_unit_format/peer");
BENCHMARK(BM_unit_format_ours<true>)->Name("BM_unit_format_ascii/vuvoriz");
BENCHMARK(BM_unit_format_peer<true>)->Name("BM_unit_format_ascii/peer");

} // namespace

BENCHMARK_MAIN();
