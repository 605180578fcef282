// Double parsing and formatting through the big-float paths, against the platform and the
// fastest peers, on 10^5 inputs generated from a fixed seed:
//   - parsing 17-digit texts of random doubles, and short decimals ("1.5", "0.001",
//     "-42.125"): wxl_float_strtod against glibc strtod and fast_float::from_chars;
//   - formatting random doubles shortest with wxl_format_double (width 64, base 10) against
//     std::to_chars (shortest) and snprintf("%.17g").
// Each group checks that the answers agree before it times anything.
#include <benchmark/benchmark.h>

#include <fast_float/fast_float.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "wexlan_bigfloat.h"
#include "wexlan_scalar.h"

namespace {

// Every input set holds this many entries, and the items and bytes that each benchmark reports are
// counted per pass over all of them.
constexpr std::size_t input_count = 100000;

// Reinterprets random 64-bit patterns as doubles, so the values spread evenly over exponents
// rather than over magnitudes. Infinities and NaNs are dropped, so the loop may draw more than
// input_count patterns before it keeps input_count finite ones. The fixed seed gives every run and
// every benchmark the same list.
std::vector<double> make_doubles() {
    std::mt19937_64 rng(12345);
    std::vector<double> v;
    while (v.size() < input_count) {
        const std::uint64_t bits = rng();
        double d;
        // memcpy reinterprets the bits without the aliasing problems of a pointer cast.
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) v.push_back(d);
    }
    return v;
}

// Built once, on the first call, and shared by the 17-digit texts and every format benchmark, so
// each of them sees the same values.
const std::vector<double> &doubles() {
    static const std::vector<double> v = make_doubles();
    return v;
}

// With short_decimals false, text i is the %.17g form of doubles()[i], enough digits for any
// double to read back exactly. With true, it is a short random decimal drawn from a separate seed.
std::vector<std::string> make_texts(bool short_decimals) {
    std::mt19937_64 rng(54321);
    std::vector<std::string> texts;
    char buf[64];
    for (std::size_t i = 0; i < input_count; ++i) {
        if (short_decimals) {
            // up to four integer digits and up to three fraction digits, some negative
            const int frac_digits = static_cast<int>(rng() % 4);
            // One draw in four flips the sign, but a whole part of 0 stays 0, so every negative
            // short text has a nonzero integer part.
            const long whole      = static_cast<long>(rng() % 10000) * (rng() % 4 == 0 ? -1 : 1);
            // The fraction is reduced below 10^frac_digits and zero-padded to that width; for
            // example, frac_digits 3 and 1007 % 1000 = 7 give "whole.007", and frac_digits 2 and
            // 457 give 457 % 100 = 57, so "whole.57".
            if (frac_digits == 0)
                std::snprintf(buf, sizeof buf, "%ld", whole);
            else
                std::snprintf(buf, sizeof buf, "%ld.%0*lu", whole, frac_digits,
                              static_cast<unsigned long>(rng() % 1000) % (frac_digits == 1 ? 10
                                                                          : frac_digits == 2
                                                                              ? 100
                                                                              : 1000));
        } else {
            std::snprintf(buf, sizeof buf, "%.17g", doubles()[i]);
        }
        texts.emplace_back(buf);
    }
    return texts;
}

// The first call builds both sets, whichever one it asks for.
const std::vector<std::string> &texts(bool short_decimals) {
    static const std::vector<std::string> long_texts  = make_texts(false),
                                          short_texts = make_texts(true);
    return short_decimals ? short_texts : long_texts;
}

// Feeds SetBytesProcessed, so the reported throughput is in bytes of input text per second.
std::size_t total_bytes(const std::vector<std::string> &t) {
    std::size_t n = 0;
    for (const auto &s : t) n += s.size();
    return n;
}

// ---- parsing --------------------------------------------------------------------------------

enum class parser { vuvoriz, glibc, fast_float };

// Gives each contender the same signature. The fast_float branch ignores the returned error code,
// so d stays 0 if nothing parses. The final return is reached only for a value outside the three
// enumerators.
double parse_one(parser which, const std::string &s) {
    switch (which) {
    case parser::vuvoriz:
        return wxl_float_strtod(s.c_str());
    case parser::glibc:
        return std::strtod(s.c_str(), nullptr);
    case parser::fast_float: {
        double d = 0;
        fast_float::from_chars(s.data(), s.data() + s.size(), d);
        return d;
    }
    }
    return 0;
}

// Which and Short are template parameters, so each of the six registrations below is its own
// instantiation with no runtime dispatch on the input set.
template <parser Which, bool Short> void BM_parse(benchmark::State &state) {
    const auto &t = texts(Short);
    for (const auto &s : t) {
        // Compares against glibc strtod with memcmp rather than ==, so the two results must match
        // bit for bit; -0.0 and 0.0, for example, count as different.
        const double a = parse_one(Which, s), b = std::strtod(s.c_str(), nullptr);
        if (std::memcmp(&a, &b, sizeof a) != 0) {
            state.SkipWithError(("answers differ on " + s).c_str());
            return;
        }
    }
    // Summing the results keeps every parse live for DoNotOptimize.
    for (auto _ : state) {
        double sum = 0;
        for (const auto &s : t) sum += parse_one(Which, s);
        benchmark::DoNotOptimize(sum);
    }
    // For example, 3 iterations over 10^5 texts report 3×10^5 items.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(t)));
}

BENCHMARK(BM_parse<parser::vuvoriz, false>)->Name("BM_parse_17_digits/vuvoriz");
BENCHMARK(BM_parse<parser::glibc, false>)->Name("BM_parse_17_digits/glibc_strtod");
BENCHMARK(BM_parse<parser::fast_float, false>)->Name("BM_parse_17_digits/fast_float");
BENCHMARK(BM_parse<parser::vuvoriz, true>)->Name("BM_parse_short/vuvoriz");
BENCHMARK(BM_parse<parser::glibc, true>)->Name("BM_parse_short/glibc_strtod");
BENCHMARK(BM_parse<parser::fast_float, true>)->Name("BM_parse_short/fast_float");

// ---- formatting -----------------------------------------------------------------------------

enum class formatter { vuvoriz, to_chars, snprintf17 };

// Returns the length each formatter reports; BM_format treats a negative result as failure.
int format_one(formatter which, double d, char *buf, std::size_t size) {
    switch (which) {
    case formatter::vuvoriz: {
        const wxl_type_annotation t = {WXL_TYPE_FLOAT, 64, 0};
        return wxl_format_double(buf, size, t, d);
    }
    case formatter::to_chars: {
        // to_chars writes no terminator, so one is added after the text so that strtod and the
        // error message in BM_format can read buf.
        const auto r = std::to_chars(buf, buf + size, d);
        *r.ptr       = '\0';
        return static_cast<int>(r.ptr - buf);
    }
    case formatter::snprintf17:
        return std::snprintf(buf, size, "%.17g", d);
    }
    return -1;
}

// The single 96-byte buf is reused for every value in both the check and the timed loop.
template <formatter Which> void BM_format(benchmark::State &state) {
    const auto &v = doubles();
    char buf[96];
    for (double d : v) {
        // the text must read back to the same double (normal doubles: a 53-bit float keeps
        // full precision below 2^-1022, where binary64 has fewer bits)
        if (format_one(Which, d, buf, sizeof buf) < 0 ||
            (std::fabs(d) >= 0x1p-1021 && std::strtod(buf, nullptr) != d)) {
            state.SkipWithError((std::string("answers differ on ") + buf).c_str());
            return;
        }
    }
    for (auto _ : state) {
        std::size_t total = 0;
        // Adding up the lengths makes every call's result count toward the output.
        for (double d : v) total += static_cast<std::size_t>(format_one(Which, d, buf, sizeof buf));
        benchmark::DoNotOptimize(total);
        // Passing buf keeps the writes into it from being treated as dead stores.
        benchmark::DoNotOptimize(buf);
    }
    // Only items are reported, because the input here is doubles rather than text.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}

BENCHMARK(BM_format<formatter::vuvoriz>)->Name("BM_format_double/vuvoriz");
BENCHMARK(BM_format<formatter::to_chars>)->Name("BM_format_double/to_chars");
BENCHMARK(BM_format<formatter::snprintf17>)->Name("BM_format_double/snprintf_17g");

} // namespace

BENCHMARK_MAIN();
