// The 64-bit word kernels under the big integers: the one-word primitives against the
// compiler's 128-bit arithmetic, including the versions for compilers without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bigint/words.hpp"

namespace {

using namespace wxl::bigint::wide;
using u128 = unsigned __int128;

// Each test adds its own offset to this base, so every test draws a different repeatable stream.
constexpr std::uint64_t seed = 0x5EED000000000004u;

// Boundary words mixed with random ones.
word pick(std::mt19937_64 &rng) {
    // Words at the sign bit, at the 32-bit boundary and at the all-ones extreme, where carries and
    // normalisation shifts change.
    constexpr word edges[] = {
        0,           1,           2, 0x7FFFFFFFFFFFFFFFu, 0x8000000000000000u, 0xFFFFFFFFFFFFFFFFu,
        0xFFFFFFFFu, 0x100000000u};
    // About a quarter of the picks are edge words, a quarter are random words shifted right to a
    // random size, and half are full random words.
    const auto r = rng() % 4;
    if (r == 0) return edges[rng() % std::size(edges)];
    if (r == 1) return rng() >> (rng() % 64);
    return rng();
}

TEST(words_primitives, products_match_128_bit_arithmetic) {
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 20000; ++i) {
        const word a = pick(rng), b = pick(rng);
        const u128 want = static_cast<u128>(a) * b;
        word hi1, hi2;
        // Each function returns the low word and writes the high word through the reference. The
        // portable and built-in versions must agree with each other and with u128.
        const word lo1 = mul_wide(a, b, hi1), lo2 = mul_wide_portable(a, b, hi2);
        ASSERT_EQ(lo1, static_cast<word>(want)) << std::hex << a << " * " << b;
        ASSERT_EQ(hi1, static_cast<word>(want >> 64)) << std::hex << a << " * " << b;
        ASSERT_EQ(lo2, lo1) << std::hex << a << " * " << b;
        ASSERT_EQ(hi2, hi1) << std::hex << a << " * " << b;
    }
}

TEST(words_primitives, divisions_match_128_bit_arithmetic) {
    std::mt19937_64 rng(seed + 1);
    for (int i = 0; i < 20000; ++i) {
        word d = pick(rng);
        // A zero divisor is replaced with 1, because division by zero is undefined.
        if (d == 0) d = 1;
        // Reducing `hi` modulo `d` keeps `hi < d`, so the quotient of the two-word dividend fits
        // in one word, as the division kernels require.
        const word hi = pick(rng) % d, lo = pick(rng);
        const u128 n = (static_cast<u128>(hi) << 64) | lo;
        const word q = static_cast<word>(n / d), r = static_cast<word>(n % d);
        word r1, r2, r3;
        ASSERT_EQ(div_wide(hi, lo, d, r1), q) << std::hex << hi << ":" << lo << " / " << d;
        ASSERT_EQ(r1, r);
        ASSERT_EQ(div_wide_portable(hi, lo, d, r2), q) << std::hex << hi << ":" << lo << " / " << d;
        ASSERT_EQ(r2, r);
        // The reciprocal division works on normalised operands.
        const reciprocal rec = make_reciprocal(d);
        // The ternary skips the shift when it is 0, because `lo >> 64` would be undefined.
        const word nhi       = rec.shift ? (hi << rec.shift) | (lo >> (64 - rec.shift)) : hi;
        ASSERT_EQ(div_preinv(nhi, lo << rec.shift, rec, r3), q)
            << std::hex << hi << ":" << lo << " / " << d;
        // The remainder comes back in the shifted scale, so shifting it right restores the true
        // remainder.
        ASSERT_EQ(r3 >> rec.shift, r);
    }
}

TEST(words_arrays, divrem_1_matches_128_bit_long_division) {
    std::mt19937_64 rng(seed + 2);
    for (int i = 0; i < 2000; ++i) {
        const std::size_t n = 1 + rng() % 20;
        std::vector<word> a(n), q(n), want(n);
        for (auto &w : a) w = pick(rng);
        word d = pick(rng);
        if (d == 0) d = 3;
        word rem = 0;
        // The reference divides from the top word down, carrying each remainder into the next
        // two-word step, as schoolbook division does.
        for (std::size_t k = n; k-- > 0;) {
            const u128 cur = (static_cast<u128>(rem) << 64) | a[k];
            want[k]        = static_cast<word>(cur / d);
            rem            = static_cast<word>(cur % d);
        }
        // `divrem_1` returns the final remainder and writes the quotient words, with the lowest
        // word first.
        ASSERT_EQ(divrem_1(q.data(), a.data(), n, d), rem) << "d " << std::hex << d;
        ASSERT_EQ(q, want) << "d " << std::hex << d;
        // The quotient may overwrite the dividend in place.
        ASSERT_EQ(divrem_1(a.data(), a.data(), n, d), rem); // in place
        ASSERT_EQ(a, want);
    }
}

TEST(words_arrays, long_division_reconstructs_the_dividend) {
    // u = q * v + r with r < v, checked with the array kernels' own product and sum, on
    // divisors with every kind of top word pattern.
    std::mt19937_64 rng(seed + 3);
    for (int i = 0; i < 1000; ++i) {
        // `nu` is at least `nv`, so the quotient has at least one word, and the divisor has at
        // least two words.
        const std::size_t nv = 2 + rng() % 12, nu = nv + rng() % 12;
        std::vector<word> v(nv), u(nu + 1), orig(nu), q(nu - nv + 1);
        for (auto &w : v) w = pick(rng);
        // Setting the top bit of the divisor's top word gives the normalised divisor that
        // `divrem_norm` requires.
        v[nv - 1] |= 0x8000000000000000u;
        for (std::size_t k = 0; k < nu; ++k) orig[k] = u[k] = pick(rng);
        // The dividend carries one extra zero word on top, as room for the division.
        u[nu] = 0;
        // The quotient of nu - nv + 1 words goes into `q`, and the remainder is left in the low
        // `nv` words of `u`.
        divrem_norm(q.data(), u.data(), nu, v.data(), nv);
        // remainder below the divisor
        bool below = false;
        // The comparison runs from the most significant word down, and the first differing word
        // decides the order. Equal words throughout would leave `below` false.
        for (std::size_t k = nv; k-- > 0;) {
            if (u[k] != v[k]) {
                below = u[k] < v[k];
                break;
            }
        }
        ASSERT_TRUE(below) << "case " << i;
        std::vector<word> back(nu + 1, 0);
        // The product of nu - nv + 1 and `nv` words fills all nu + 1 words of `back`.
        mul(back.data(), q.data(), q.size(), v.data(), nv);
        // Adds the remainder to the low `nv` words, then carries into the upper words one at a
        // time.
        word carry = add_n(back.data(), back.data(), u.data(), nv);
        for (std::size_t k = nv; k <= nu; ++k) {
            back[k] += carry;
            // After an unsigned add, a result smaller than the carry shows that it wrapped, so the
            // carry moves on.
            carry = back[k] < carry;
        }
        ASSERT_EQ(carry, 0u);
        // The original dividend had only `nu` words, so the rebuilt top word must be zero before
        // it is dropped.
        ASSERT_EQ(back[nu], 0u) << "case " << i;
        back.pop_back();
        ASSERT_EQ(back, orig) << "case " << i;
    }
}

} // namespace
