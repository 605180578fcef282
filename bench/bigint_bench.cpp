// Big integers against GMP: long division and base-10 text of wide values.
//
// Inputs come from a fixed seed; each pair of benchmarks first checks that both libraries
// give the same answer.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "wexlan_bigint.h"

namespace {

// Every benchmark reseeds with this value, so our side and GMP get identical operands.
constexpr std::uint64_t seed = 0x5EED000000000004u;

// One number held in both libraries. The struct owns both, and copying is deleted because a copy
// would free the same storage twice.
struct value {
    wxl_int *v = wxl_int_alloc();
    mpz_t z;
    value() { mpz_init(z); }
    ~value() {
        wxl_int_free(v);
        mpz_clear(z);
    }
    value(const value &)            = delete;
    value &operator=(const value &) = delete;
};

// A random value of exactly `bits` bits, in both representations.
void make_value(value &out, unsigned bits, std::mt19937_64 &rng) {
    // Fills bits/32 random 32-bit limbs, least significant first; for example, 2048 bits gives 64
    // limbs. Setting the top bit makes the value exactly `bits` bits long and never zero, so a
    // divisor made this way is nonzero.
    const unsigned limbs = bits / 32;
    wxl_int_reserve(out.v, limbs);
    for (unsigned i = 0; i < limbs; ++i) out.v->limbs[i] = static_cast<std::uint32_t>(rng());
    out.v->limbs[limbs - 1] |= 0x80000000u;
    out.v->count = limbs;
    // order -1, native endianness and no nails read the limbs exactly as they sit in the wxl_int,
    // so z holds the same value.
    mpz_import(out.z, limbs, -1, sizeof(std::uint32_t), 0, 0, out.v->limbs);
}

// Rebuilds v as a temporary mpz with the same import layout, applies the sign, and compares.
bool same(const wxl_int *v, const mpz_t z) {
    mpz_t t;
    mpz_init(t);
    mpz_import(t, v->count, -1, sizeof(std::uint32_t), 0, 0, v->limbs);
    if (v->negative) mpz_neg(t, t);
    const bool eq = mpz_cmp(t, z) == 0;
    mpz_clear(t);
    return eq;
}

// Checks one quotient and remainder against GMP, then times the same division. If SkipWithError is
// called before the loop, the timed loop does not run.
void divrem_ours(benchmark::State &state, unsigned bits) {
    std::mt19937_64 rng(seed);
    value a, b, q, r;
    make_value(a, bits, rng);
    // b is drawn after a from the same generator and has half as many bits, so it is the same
    // divisor in divrem_peer; for example, 2048 by 1024.
    make_value(b, bits / 2, rng);
    mpz_t zq, zr;
    mpz_inits(zq, zr, nullptr);
    // Both operands are positive, so GMP's truncating division agrees with any rounding
    // convention.
    mpz_tdiv_qr(zq, zr, a.z, b.z);
    if (!wxl_int_divrem(q.v, r.v, a.v, b.v) || !same(q.v, zq) || !same(r.v, zr))
        state.SkipWithError("answers differ from GMP");
    mpz_clears(zq, zr, nullptr);
    for (auto _ : state) {
        // q and r are overwritten on every iteration.
        benchmark::DoNotOptimize(wxl_int_divrem(q.v, r.v, a.v, b.v));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// Uses the same operands that divrem_ours checks against GMP.
void divrem_peer(benchmark::State &state, unsigned bits) {
    std::mt19937_64 rng(seed);
    value a, b, q, r;
    make_value(a, bits, rng);
    make_value(b, bits / 2, rng);
    for (auto _ : state) {
        mpz_tdiv_qr(q.z, r.z, a.z, b.z);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

std::string gmp_text(const mpz_t z) {
    // GMP's size estimate plus 2 leaves room for a sign and the terminator.
    std::vector<char> buf(mpz_sizeinbase(z, 10) + 2);
    mpz_get_str(buf.data(), 10, z);
    return buf.data();
}

void to_str_ours(benchmark::State &state) {
    std::mt19937_64 rng(seed);
    value a;
    make_value(a, 32768, rng);
    // The buffer is sized by the library for a 32768-bit value in base 10.
    std::vector<char> buf(wxl_int_str_bufsize(32768, 10));
    const std::int32_t len = wxl_int_to_str(a.v, buf.data(), buf.size(), 10);
    // A negative length signals failure; otherwise the digits must match GMP's text exactly.
    if (len < 0 || gmp_text(a.z) != buf.data()) state.SkipWithError("answers differ from GMP");
    for (auto _ : state) {
        benchmark::DoNotOptimize(wxl_int_to_str(a.v, buf.data(), buf.size(), 10));
        benchmark::ClobberMemory();
    }
    // Throughput is in output characters: len per iteration.
    state.SetBytesProcessed(state.iterations() * len);
}

void to_str_peer(benchmark::State &state) {
    std::mt19937_64 rng(seed);
    value a;
    make_value(a, 32768, rng);
    std::vector<char> buf(mpz_sizeinbase(a.z, 10) + 2);
    // The length is taken once, outside the loop, so that the throughput is counted in the same
    // units as to_str_ours.
    const auto len = static_cast<std::int64_t>(gmp_text(a.z).size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(mpz_get_str(buf.data(), 10, a.z));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * len);
}

// Parses GMP's text of the value into back, which is reused on each iteration. Throughput is
// counted in input characters.
void from_str_ours(benchmark::State &state) {
    std::mt19937_64 rng(seed);
    value a, back;
    make_value(a, 32768, rng);
    const std::string text = gmp_text(a.z);
    if (!wxl_int_from_str(back.v, text.c_str(), 10) || !same(back.v, a.z))
        state.SkipWithError("answers differ from GMP");
    for (auto _ : state) {
        benchmark::DoNotOptimize(wxl_int_from_str(back.v, text.c_str(), 10));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void from_str_peer(benchmark::State &state) {
    std::mt19937_64 rng(seed);
    value a, back;
    make_value(a, 32768, rng);
    const std::string text = gmp_text(a.z);
    for (auto _ : state) {
        benchmark::DoNotOptimize(mpz_set_str(back.z, text.c_str(), 10));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Runs while statics initialise, before the main from BENCHMARK_MAIN. The trailing arguments are
// forwarded to the function, which supplies the bit count of the dividend.
const bool registered = [] {
    benchmark::RegisterBenchmark("BM_int_divrem_2048_by_1024/vuvoriz", divrem_ours, 2048);
    benchmark::RegisterBenchmark("BM_int_divrem_2048_by_1024/peer", divrem_peer, 2048);
    benchmark::RegisterBenchmark("BM_int_divrem_32768_by_16384/vuvoriz", divrem_ours, 32768);
    benchmark::RegisterBenchmark("BM_int_divrem_32768_by_16384/peer", divrem_peer, 32768);
    benchmark::RegisterBenchmark("BM_int_to_str_10_32768/vuvoriz", to_str_ours);
    benchmark::RegisterBenchmark("BM_int_to_str_10_32768/peer", to_str_peer);
    benchmark::RegisterBenchmark("BM_int_from_str_10_32768/vuvoriz", from_str_ours);
    benchmark::RegisterBenchmark("BM_int_from_str_10_32768/peer", from_str_peer);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
