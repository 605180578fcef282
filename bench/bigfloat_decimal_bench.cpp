// Decimal64 interchange against GCC's own conversions (libgcc's BID routines), on 10^5 random
// finite doubles from a fixed seed:
//   - encoding: wxl_float_to_dec64 of 53-bit floats holding the doubles, against GCC's double
//     to _Decimal64 conversion (and ours once more with wxl_float_from_double in the loop);
//   - decoding: wxl_float_from_dec64 into a 53-bit float, against GCC's _Decimal64 to double
//     conversion, on the patterns of those doubles (16 digits: not the doubles themselves).
// Each group checks that the answers agree before it times anything.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "wexlan_bigfloat.h"

// GCC's DD mode is the 64-bit decimal float, so gcc_d64 gives C++ code the _Decimal64 type, and
// casts to and from it go through GCC's own conversions.
typedef float gcc_d64 __attribute__((mode(DD)));

namespace {

// The same count, seed and finite filter as bigfloat_bench.cpp, so both files draw the same
// doubles.
constexpr std::size_t input_count = 100000;

// Holds the inputs, built once: the doubles, a 53-bit float for each double, and the encoding of
// each float. floats[i] is set up over &words[i], so words must not be resized once the floats
// exist.
struct inputs {
    std::vector<double> doubles;
    std::vector<std::uint64_t> words; // one mantissa word per float
    std::vector<wxl_float> floats;    // 53-bit floats over `words`
    // Our own encodings: check_encoding confirms them against GCC, and the decoding benchmarks
    // take them as input.
    std::vector<std::uint64_t> patterns;

    inputs() {
        std::mt19937_64 rng(12345);
        while (doubles.size() < input_count) {
            const std::uint64_t bits = rng();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            if (std::isfinite(d)) doubles.push_back(d);
        }
        // All three vectors reach full size before the loop, so the addresses given to
        // wxl_float_init_buf stay fixed.
        words.resize(input_count);
        floats.resize(input_count);
        patterns.resize(input_count);
        for (std::size_t i = 0; i < input_count; ++i) {
            wxl_float_init_buf(&floats[i], 53, &words[i], 1);
            wxl_float_from_double(&floats[i], doubles[i]);
            wxl_float_to_dec64(&floats[i], &patterns[i]);
        }
    }
};

const inputs &data() {
    static const inputs d;
    return d;
}

// Reinterprets a stored 64-bit pattern as GCC's decimal type so that GCC can compare or convert
// it.
gcc_d64 as_d64(std::uint64_t bits) {
    gcc_d64 d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// ---- encoding -------------------------------------------------------------------------------

void check_encoding(benchmark::State &state) {
    // Runs before timing in each encoding benchmark. It checks the patterns built by the inputs
    // constructor, not the output of the timed loop.
    const inputs &in = data();
    for (std::size_t i = 0; i < input_count; ++i) {
        // GCC rounds the double to a 16-digit decimal, and that value must equal the decimal our
        // encoder produced.
        const gcc_d64 theirs = static_cast<gcc_d64>(in.doubles[i]);
        if (!(as_d64(in.patterns[i]) == theirs)) { // value equality: cohorts compare equal
            state.SkipWithError(("answers differ at index " + std::to_string(i)).c_str());
            return;
        }
    }
}

// Times the encoding alone, because the floats already hold the doubles; out is allocated before
// the loop, so the timed loop does no allocation.
void BM_to_dec64_vuvoriz(benchmark::State &state) {
    check_encoding(state);
    const inputs &in = data();
    std::vector<std::uint64_t> out(input_count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < input_count; ++i) wxl_float_to_dec64(&in.floats[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
        // ClobberMemory makes the stores into out count as visible, so they are not dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input_count));
}

// Includes the double-to-float step on every iteration, which makes it comparable to the peer,
// whose work also starts from a double. A single float over one stack word is reused for all the
// inputs.
void BM_to_dec64_vuvoriz_from_double(benchmark::State &state) {
    check_encoding(state);
    const inputs &in = data();
    std::vector<std::uint64_t> out(input_count);
    std::uint64_t word;
    wxl_float f;
    wxl_float_init_buf(&f, 53, &word, 1);
    for (auto _ : state) {
        for (std::size_t i = 0; i < input_count; ++i) {
            wxl_float_from_double(&f, in.doubles[i]);
            wxl_float_to_dec64(&f, &out[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input_count));
}

// GCC's double to _Decimal64 cast, on the same doubles.
void BM_to_dec64_peer(benchmark::State &state) {
    check_encoding(state);
    const inputs &in = data();
    std::vector<gcc_d64> out(input_count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < input_count; ++i) out[i] = static_cast<gcc_d64>(in.doubles[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input_count));
}

BENCHMARK(BM_to_dec64_vuvoriz)->Name("BM_to_dec64/vuvoriz");
BENCHMARK(BM_to_dec64_vuvoriz_from_double)->Name("BM_to_dec64/vuvoriz_from_double");
BENCHMARK(BM_to_dec64_peer)->Name("BM_to_dec64/peer");

// ---- decoding -------------------------------------------------------------------------------

void check_decoding(benchmark::State &state) {
    // The decoding check uses one reusable 53-bit float over a single stack word, as the timed
    // benchmark does.
    const inputs &in = data();
    std::uint64_t word;
    wxl_float f;
    wxl_float_init_buf(&f, 53, &word, 1);
    for (std::size_t i = 0; i < input_count; ++i) {
        // The patterns hold 16 digits, so this value is usually not in.doubles[i]; our result is
        // checked against GCC's, not against the source doubles.
        const double theirs = static_cast<double>(as_d64(in.patterns[i]));
        double ours         = 0;
        // Fails if either of our calls reports failure. It also fails if the values differ where
        // GCC's result has a magnitude of at least DBL_MIN.
        if (!wxl_float_from_dec64(&f, in.patterns[i]) || !wxl_float_to_double(&f, &ours) ||
            (std::fabs(theirs) >= DBL_MIN && ours != theirs)) {
            // (subnormal doubles: the 53-bit float rounds before binary64 does)
            state.SkipWithError(("answers differ at index " + std::to_string(i)).c_str());
            return;
        }
    }
}

// Times decoding into the float alone, with no conversion to double. Summing the exponents keeps
// each decode live.
void BM_from_dec64_vuvoriz(benchmark::State &state) {
    check_decoding(state);
    const inputs &in = data();
    std::uint64_t word;
    wxl_float f;
    wxl_float_init_buf(&f, 53, &word, 1);
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < input_count; ++i) {
            wxl_float_from_dec64(&f, in.patterns[i]);
            sum += f.exponent;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input_count));
}

// GCC's decimal to double conversion. The sum of the doubles keeps each conversion live.
void BM_from_dec64_peer(benchmark::State &state) {
    check_decoding(state);
    const inputs &in = data();
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < input_count; ++i)
            sum += static_cast<double>(as_d64(in.patterns[i]));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input_count));
}

BENCHMARK(BM_from_dec64_vuvoriz)->Name("BM_from_dec64/vuvoriz");
BENCHMARK(BM_from_dec64_peer)->Name("BM_from_dec64/peer");

} // namespace

BENCHMARK_MAIN();
