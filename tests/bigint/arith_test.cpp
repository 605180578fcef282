// Representation, growth and arithmetic of big integers: the edge cases, one table each.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bigint/bigint_support.hpp"

namespace {

using namespace wxl::test;
using limbs_t = std::vector<std::uint32_t>;

// Copies only the first `count` limbs, so spare capacity is never compared, but high zero limbs
// inside `count` are, which is how the tests see whether a result was normalised.
limbs_t limbs_of(const wxl_int &v) {
    return limbs_t(v.limbs, v.limbs + v.count);
}

// Goes through set_limbs, which drops the sign when `limbs` is empty, so make({}, true) is a
// non-negative zero; tests that need a negative zero set `negative` afterwards.
int_ptr make(const limbs_t &limbs, bool negative = false) {
    auto v = make_int();
    set_limbs(v.get(), limbs, negative);
    return v;
}

TEST(int_alloc, starts_empty_and_owning) {
    auto v = make_int();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->limbs, nullptr);
    EXPECT_EQ(v->capacity, 0u);
    EXPECT_EQ(v->count, 0u);
    EXPECT_FALSE(v->negative);
    EXPECT_TRUE(v->owns_limbs);
    // Freeing a null record must simply return.
    wxl_int_free(nullptr); // ignored
}

TEST(int_reserve, doubles_from_eight_up_to_the_limit) {
    struct step {
        std::uint32_t n;
        bool ok;
        std::uint32_t capacity;
    };
    // The steps run in order on one value, so each capacity follows from the one before: 8 doubles
    // to 16 for n 9, 64 is short of 100 so 100 is used, 2000 for n 1001 is capped at 1024, and the
    // refused 1025 leaves 200 in place.
    constexpr step steps[] = {
        {0,    true,  0   }, // nothing needed
        {1,    true,  8   }, // first growth: 8
        {8,    true,  8   }, // enough room
        {9,    true,  16  }, // doubled
        {17,   true,  32  }, // doubled
        {100,  true,  100 }, // doubling not enough: raised to n
        {101,  true,  200 }, // doubled
        {1025, false, 200 }, // above the limit: unchanged
        {500,  true,  500 }, // raised to n
        {501,  true,  1000}, // doubled
        {1001, true,  1024}, // doubling capped at 1024
        {1024, true,  1024},
    };
    auto v = make_int();
    for (const auto &s : steps) {
        SCOPED_TRACE(testing::Message() << "n " << s.n);
        EXPECT_EQ(wxl_int_reserve(v.get(), s.n), s.ok);
        EXPECT_EQ(v->capacity, s.capacity);
    }
    // Every growth, including the jump to the cap, leaves the whole capacity zero-filled, not just
    // the first `n` limbs.
    for (std::uint32_t i = 0; i < v->capacity; ++i) ASSERT_EQ(v->limbs[i], 0u) << i;
}

// A value over a caller buffer can use its full capacity but is never moved to a larger block; the
// limb pointer must still be the vector's data.
TEST(int_reserve, never_grows_a_caller_buffer) {
    buffer_int b(4);
    EXPECT_TRUE(wxl_int_reserve(&b.v, 4));
    EXPECT_FALSE(wxl_int_reserve(&b.v, 5));
    EXPECT_EQ(b.v.capacity, 4u);
    EXPECT_EQ(b.v.limbs, b.storage.data());
    EXPECT_FALSE(wxl_int_reserve(nullptr, 1));
}

TEST(int_state, zero_norm_and_is_zero) {
    // Three limbs with two high zeros: not zero, and norm trims `count` to 1 and returns it.
    auto v = make({5, 0, 0}, true); // not in normal form
    EXPECT_FALSE(wxl_int_is_zero(v.get()));
    EXPECT_EQ(wxl_int_norm(v.get()), 1u);
    EXPECT_EQ(v->count, 1u);
    const std::uint32_t cap = v->capacity;
    // Zeroing clears count and sign but keeps the allocation, so the capacity stays the same.
    wxl_int_zero(v.get());
    EXPECT_EQ(v->count, 0u);
    EXPECT_FALSE(v->negative);
    EXPECT_EQ(v->capacity, cap);
    EXPECT_TRUE(wxl_int_is_zero(v.get()));
    EXPECT_TRUE(wxl_int_is_zero(nullptr));
    // Two zero limbs still count as zero, so is_zero looks at limb values and not only at `count`.
    auto z = make({0, 0}); // zero limbs only: zero
    EXPECT_TRUE(wxl_int_is_zero(z.get()));
    EXPECT_EQ(wxl_int_norm(nullptr), 0u);
    wxl_int_zero(nullptr);
}

TEST(int_copy, copies_limbs_count_and_sign) {
    auto a = make({1, 2, 3}, true), b = make_int();
    EXPECT_TRUE(wxl_int_copy(b.get(), a.get()));
    EXPECT_EQ(limbs_of(*b), (limbs_t{1, 2, 3}));
    EXPECT_TRUE(b->negative);
    // Copying a record onto itself succeeds and changes nothing.
    EXPECT_TRUE(wxl_int_copy(a.get(), a.get())); // same record
    buffer_int small(2);
    // Three limbs cannot fit a two-limb caller buffer, so the copy fails and the destination keeps
    // count 0.
    EXPECT_FALSE(wxl_int_copy(&small.v, a.get()));
    EXPECT_EQ(small.v.count, 0u);
    // The shallow copy shares a's limbs; only its count is pushed past 1024, so the refusal comes
    // from the count check.
    wxl_int bogus = *a;
    bogus.count   = 1025; // more limbs than any value may have
    EXPECT_FALSE(wxl_int_copy(b.get(), &bogus));
    EXPECT_FALSE(wxl_int_copy(nullptr, a.get()));
    EXPECT_FALSE(wxl_int_copy(b.get(), nullptr));
}

TEST(int_add_u32, carries_and_grows) {
    struct add_case {
        limbs_t in;
        std::uint32_t x;
        limbs_t out;
    };
    const add_case cases[] = {
        {{},                            0, {}       }, // no-op
        {{},                            7, {7}      }, // zero becomes one limb
        {{5},                           0, {5}      }, // no-op
        {{0xFFFFFFFFu},                 1, {0, 1}   }, // carry appends a limb
        {{0xFFFFFFFFu, 0xFFFFFFFFu, 4}, 2, {1, 0, 5}}, // carry stops where absorbed
        {{0xFFFFFFFEu, 0xFFFFFFFFu},    3, {1, 0, 1}}, // carry runs through every limb
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " limbs " << c.in.size());
        // The sign is requested for every case, but set_limbs keeps it only for non-empty input,
        // hence the expected sign on the sign check below.
        auto v = make(c.in, true);
        EXPECT_TRUE(wxl_int_add_u32(v.get(), c.x));
        EXPECT_EQ(limbs_of(*v), c.out);
        EXPECT_EQ(v->negative, !c.in.empty()); // the sign is untouched
    }
    EXPECT_FALSE(wxl_int_add_u32(nullptr, 1));
}

// 1024 all-ones limbs plus 1 would need a 1025th limb; the add fails and every limb keeps its old
// value, with no partial carry written.
TEST(int_add_u32, fails_past_the_limit_unchanged) {
    const limbs_t ones(1024, 0xFFFFFFFFu);
    auto v = make(ones);
    EXPECT_FALSE(wxl_int_add_u32(v.get(), 1));
    EXPECT_EQ(limbs_of(*v), ones);
}

// 0xFFFFFFFF squared is 0xFFFFFFFE00000001, stored low limb first as {1, 0xFFFFFFFE}; 0x80000000
// times 2 carries into a new third limb.
TEST(int_mul_u32, multiplies_by_one_limb) {
    struct mul_case {
        limbs_t in;
        std::uint32_t x;
        limbs_t out;
    };
    const mul_case cases[] = {
        {{0xFFFFFFFFu},    0xFFFFFFFFu, {1, 0xFFFFFFFEu}}, // two limbs, low first
        {{3},              5,           {15}            },
        {{},               5,           {}              },
        {{0, 0x80000000u}, 2,           {0, 0, 1}       },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x);
        auto v = make(c.in);
        EXPECT_TRUE(wxl_int_mul_u32(v.get(), c.x));
        EXPECT_EQ(limbs_of(*v), c.out);
    }
    // Multiplying by zero leaves count 0, and the negative flag must go with it so no negative
    // zero remains.
    auto v = make({1, 2}, true);
    EXPECT_TRUE(wxl_int_mul_u32(v.get(), 0)); // zero clears the sign
    EXPECT_EQ(v->count, 0u);
    EXPECT_FALSE(v->negative);
    EXPECT_FALSE(wxl_int_mul_u32(nullptr, 2));
}

TEST(int_mul_pow10, steps_by_ten_to_the_nine) {
    auto v = make({1});
    EXPECT_TRUE(wxl_int_mul_pow10(v.get(), 19)); // 10^9 * 10^9 * 10
    // 10^19 = 0x8AC7230489E80000
    EXPECT_EQ(limbs_of(*v), (limbs_t{0x89E80000u, 0x8AC72304u}));
    // Zero and negative exponents are accepted as no-ops, leaving 10^19 untouched.
    EXPECT_TRUE(wxl_int_mul_pow10(v.get(), 0));
    EXPECT_TRUE(wxl_int_mul_pow10(v.get(), -5));
    EXPECT_EQ(limbs_of(*v), (limbs_t{0x89E80000u, 0x8AC72304u}));
    EXPECT_FALSE(wxl_int_mul_pow10(nullptr, 1));
}

// 3 * 0x55555555 = 0xFFFFFFFF, one short of 2^32, so the quotient is 0x55555555 and the returned
// remainder is 1; the sign flag is left as it was.
TEST(int_div_u32, divides_and_returns_the_remainder) {
    auto v = make({0, 1}, true); // 2^32
    EXPECT_EQ(wxl_int_div_u32(v.get(), 3), 1u);
    EXPECT_EQ(limbs_of(*v), (limbs_t{0x55555555u}));
    EXPECT_TRUE(v->negative);
    // A zero divisor or a null value returns 0xFFFFFFFF and leaves the value alone.
    EXPECT_EQ(wxl_int_div_u32(v.get(), 0), 0xFFFFFFFFu); // division by zero
    EXPECT_EQ(limbs_of(*v), (limbs_t{0x55555555u}));
    EXPECT_EQ(wxl_int_div_u32(nullptr, 3), 0xFFFFFFFFu);
    // Dividing by a larger divisor gives quotient 0 and returns the whole value as remainder, with
    // the emptied quotient trimmed to count 0.
    EXPECT_EQ(wxl_int_div_u32(v.get(), 0x55555556u), 0x55555555u);
    EXPECT_EQ(v->count, 0u); // normal form
}

TEST(int_shl, shifts_within_the_limit) {
    auto v = make({1});
    // Bit 32767 is the top bit of limb 1023, the highest bit any value may hold; one bit further
    // fails with the value unchanged.
    EXPECT_TRUE(wxl_int_shl(v.get(), 32767));
    ASSERT_EQ(v->count, 1024u);
    EXPECT_EQ(v->limbs[1023], 0x80000000u);
    for (std::uint32_t i = 0; i < 1023; ++i) ASSERT_EQ(v->limbs[i], 0u) << i;
    auto w = make({1});
    EXPECT_FALSE(wxl_int_shl(w.get(), 32768));
    EXPECT_EQ(limbs_of(*w), (limbs_t{1})); // unchanged
    auto x = make({0x80000001u}, true);
    // Shifting by 33 moves a whole limb and then one bit: 0x80000001 << 1 is 0x100000002, giving
    // limbs 2 and 1 above a zero limb; the sign is kept.
    EXPECT_TRUE(wxl_int_shl(x.get(), 33));
    EXPECT_EQ(limbs_of(*x), (limbs_t{0, 2, 1}));
    EXPECT_TRUE(x->negative);
    EXPECT_TRUE(wxl_int_shl(x.get(), 0));
    EXPECT_TRUE(wxl_int_shl(x.get(), -4));
    EXPECT_EQ(limbs_of(*x), (limbs_t{0, 2, 1}));
    // Unlike the other operations, shl on null reports success.
    EXPECT_TRUE(wxl_int_shl(nullptr, 3));
    auto z = make_int();
    // Zero shifted left stays zero and does not grow to the shifted length.
    EXPECT_TRUE(wxl_int_shl(z.get(), 40));
    EXPECT_EQ(z->count, 0u);
}

TEST(int_shr, drops_bits_and_clears_the_sign_only_when_all_limbs_go) {
    auto v = make({1, 2, 3}, true);
    // 96 bits remove all three limbs whole, which also clears the sign.
    wxl_int_shr(v.get(), 96);
    EXPECT_EQ(v->count, 0u);
    EXPECT_FALSE(v->negative);
    auto w = make({1, 2, 3}, true);
    // 33 bits drop limb 0 whole, then shift {2, 3} right by one: the low bit of 3 moves into the
    // top of the new low limb, giving 0x80000001, and 3 >> 1 leaves 1.
    wxl_int_shr(w.get(), 33);
    EXPECT_EQ(limbs_of(*w), (limbs_t{0x80000001u, 1}));
    EXPECT_TRUE(w->negative);
    auto x = make({1}, true); // shifting out the bits but not the limb keeps the sign
    wxl_int_shr(x.get(), 1);
    EXPECT_EQ(x->count, 0u);
    EXPECT_TRUE(x->negative);
    auto y = make({6});
    wxl_int_shr(y.get(), -1);
    wxl_int_shr(y.get(), 0);
    EXPECT_EQ(limbs_of(*y), (limbs_t{6}));
    wxl_int_shr(nullptr, 1);
}

TEST(int_bits, bitlen_getbit_setbit) {
    // 0x10 in limb 1 is bit 32 + 4 = 36, so the bit length is 37.
    auto v = make({0, 0x10});
    EXPECT_EQ(wxl_int_bitlen(v.get()), 37u);
    EXPECT_EQ(wxl_int_bitlen(nullptr), 0u);
    EXPECT_EQ(wxl_int_getbit(v.get(), 36), 1);
    EXPECT_EQ(wxl_int_getbit(v.get(), 35), 0);
    EXPECT_EQ(wxl_int_getbit(v.get(), -1), 0);
    EXPECT_EQ(wxl_int_getbit(v.get(), 64), 0);
    EXPECT_EQ(wxl_int_getbit(nullptr, 0), 0);
    // Setting bit 100 grows the value to limb 3 (100 / 32), bit 4, and zero-fills limb 2 in
    // between.
    EXPECT_TRUE(wxl_int_setbit(v.get(), 100)); // grows, zero-fills
    EXPECT_EQ(limbs_of(*v), (limbs_t{0, 0x10, 0, 0x10}));
    EXPECT_TRUE(wxl_int_setbit(v.get(), 0));
    EXPECT_EQ(v->limbs[0], 1u);
    auto w = make_int();
    EXPECT_TRUE(wxl_int_setbit(w.get(), 32767));
    EXPECT_EQ(w->count, 1024u);
    EXPECT_EQ(wxl_int_bitlen(w.get()), 32768u);
    EXPECT_FALSE(wxl_int_setbit(w.get(), 32768));
    EXPECT_FALSE(wxl_int_setbit(w.get(), -1));
    EXPECT_FALSE(wxl_int_setbit(nullptr, 1));
}

TEST(int_cmp, orders_signed_values) {
    struct cmp_case {
        limbs_t a;
        bool a_neg;
        limbs_t b;
        bool b_neg;
        int want;
    };
    const cmp_case cases[] = {
        {{},     true,  {},     false, 0 }, // zeros are equal whatever their flags
        {{5},    true,  {3},    false, -1}, // -5 < 3
        {{5},    true,  {3},    true,  -1}, // -5 < -3
        {{3},    true,  {5},    true,  1 }, // -3 > -5
        {{},     true,  {5},    false, -1}, // 0 < 5
        {{},     true,  {5},    true,  1 }, // 0 > -5
        {{0, 1}, false, {7},    false, 1 },
        {{7, 1}, false, {8, 1}, false, -1},
        {{7, 1}, true,  {7, 1}, true,  0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "want " << c.want);
        // The signs are set on the records after make, since set_limbs would drop a sign on an
        // empty limb list and the first cases need a negative zero.
        auto a = make(c.a), b = make(c.b);
        a->negative = c.a_neg;
        b->negative = c.b_neg;
        EXPECT_EQ(wxl_int_cmp(a.get(), b.get()), c.want);
        // Each case is also checked with its arguments swapped, which must give the opposite
        // result.
        EXPECT_EQ(wxl_int_cmp(b.get(), a.get()), -c.want);
    }
    auto five = make({5}, true);
    // Null is treated as zero, so -5 compares below it.
    EXPECT_EQ(wxl_int_cmp(five.get(), nullptr), -1); // NULL counts as zero
    EXPECT_EQ(wxl_int_cmp(nullptr, nullptr), 0);
}

TEST(int_sub_inplace, subtracts_magnitudes) {
    auto a = make({0, 1}, true), b = make({1}, false);
    // Only magnitudes are subtracted: 2^32 - 1 gives one 0xFFFFFFFF limb, and a keeps its negative
    // flag even though b is positive.
    EXPECT_TRUE(wxl_int_sub_inplace(a.get(), b.get()));
    EXPECT_EQ(limbs_of(*a), (limbs_t{0xFFFFFFFFu}));
    EXPECT_TRUE(a->negative); // signs kept
    EXPECT_TRUE(wxl_int_sub_inplace(a.get(), a.get()));
    EXPECT_EQ(a->count, 0u);
    auto five = make({5}), seven = make({7});
    // When the subtrahend is larger the call reports failure and leaves the wrapped difference,
    // 2^32 - 2 in one limb.
    EXPECT_FALSE(wxl_int_sub_inplace(five.get(), seven.get())); // 5 - 7: wrapped
    EXPECT_EQ(limbs_of(*five), (limbs_t{0xFFFFFFFEu}));
    EXPECT_FALSE(wxl_int_sub_inplace(nullptr, seven.get()));
    EXPECT_FALSE(wxl_int_sub_inplace(seven.get(), nullptr));
}

TEST(int_sub_inplace, never_grows_the_minuend) {
    buffer_int a(1);
    a.v.limbs[0] = 3;
    a.v.count    = 1;
    auto b       = make({1, 1});
    // Subtracting 2^32 + 1 from 3 needs more limbs than the one-limb buffer has; the minuend keeps
    // its capacity and count and holds 3 - 1 in its low limb.
    EXPECT_FALSE(wxl_int_sub_inplace(&a.v, b.get()));
    EXPECT_EQ(a.v.capacity, 1u);
    EXPECT_EQ(a.v.count, 1u);
    EXPECT_EQ(a.v.limbs[0], 2u); // the low limb of the wrapped difference
}

// One table row per division: dividend and divisor limbs with their signs, and the expected
// quotient and remainder with theirs.
struct div_case {
    limbs_t a;
    bool a_neg;
    limbs_t b;
    bool b_neg;
    limbs_t q;
    bool q_neg;
    limbs_t r;
    bool r_neg;
};
// Quotients truncate towards zero and remainders take the dividend's sign unless zero; 2^64 /
// (2^32 + 1) gives 2^32 - 1 remainder 1, because (2^32 + 1)(2^32 - 1) = 2^64 - 1.
const div_case div_cases[] = {
    {{7},       true,  {2},       false, {3},           true,  {1},       true }, // -7 / 2 = -3 r -1
    {{7},       false, {2},       true,  {3},           true,  {1},       false}, // 7 / -2 = -3 r 1
    {{0, 0, 1}, false, {1, 1},    false, {0xFFFFFFFFu}, false, {1},       false}, // 2^64 / (2^32+1)
    {{9, 8, 7}, true,  {9, 8, 7}, false, {1},           true,  {},        false}, // x / x
    {{9, 8, 7}, true,  {9, 8, 7}, true,  {1},           false, {},        false},
    {{},        true,  {3},       false, {},            false, {},        false}, // 0 / 3
    {{5},       true,  {0, 1},    false, {},            false, {5},       true }, // |a| < |b|
    {{6},       true,  {3},       false, {2},           true,  {},        false}, // exact: r has no sign
    {{1, 2, 3}, false, {1, 2, 4}, false, {},            false, {1, 2, 3}, false}, // same length, smaller
};

TEST(int_divrem, truncates_towards_zero) {
    for (std::size_t i = 0; i < std::size(div_cases); ++i) {
        const auto &c = div_cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        auto a = make(c.a), b = make(c.b), q = make_int(), r = make_int();
        a->negative = c.a_neg;
        b->negative = c.b_neg;
        // ASSERT stops the case at once if the call fails, so stale outputs are never compared.
        ASSERT_TRUE(wxl_int_divrem(q.get(), r.get(), a.get(), b.get()));
        EXPECT_EQ(limbs_of(*q), c.q);
        EXPECT_EQ(q->negative, c.q_neg);
        EXPECT_EQ(limbs_of(*r), c.r);
        EXPECT_EQ(r->negative, c.r_neg);
    }
}

TEST(int_divrem, refuses_zero_null_and_aliased_arguments) {
    auto a = make({7}), zero = make_int(), q = make({1}, true), r = make({1}, true);
    // A zero divisor fails, and the outputs, which started as -1, are left as non-negative zeros.
    EXPECT_FALSE(wxl_int_divrem(q.get(), r.get(), a.get(), zero.get()));
    EXPECT_EQ(q->count + r->count, 0u); // q and r zero
    EXPECT_FALSE(q->negative || r->negative);
    auto negative_zero      = make_int();
    negative_zero->negative = true;
    // A zero with the negative flag set is still refused as a divisor.
    EXPECT_FALSE(wxl_int_divrem(q.get(), r.get(), a.get(), negative_zero.get()));
    EXPECT_FALSE(wxl_int_divrem(q.get(), r.get(), a.get(), nullptr));
    EXPECT_FALSE(wxl_int_divrem(q.get(), r.get(), nullptr, a.get()));
    EXPECT_FALSE(wxl_int_divrem(nullptr, r.get(), a.get(), a.get()));
    EXPECT_FALSE(wxl_int_divrem(q.get(), nullptr, a.get(), a.get()));
    // An output that is also an input: refused before anything changes.
    EXPECT_FALSE(wxl_int_divrem(a.get(), r.get(), a.get(), q.get()));
    EXPECT_FALSE(wxl_int_divrem(q.get(), a.get(), a.get(), q.get()));
    EXPECT_FALSE(wxl_int_divrem(q.get(), q.get(), a.get(), a.get()));
    // a still holds 7 after the refused calls that named it as an output.
    EXPECT_EQ(limbs_of(*a), (limbs_t{7}));
}

TEST(int_divrem, accepts_inputs_out_of_normal_form) {
    // The same division as the 2^64 / (2^32 + 1) row, but with high zero limbs on both inputs; the
    // outputs still come back trimmed.
    auto a = make({0, 0, 1, 0, 0}), b = make({1, 1, 0}), q = make_int(), r = make_int();
    ASSERT_TRUE(wxl_int_divrem(q.get(), r.get(), a.get(), b.get()));
    EXPECT_EQ(limbs_of(*q), (limbs_t{0xFFFFFFFFu}));
    EXPECT_EQ(limbs_of(*r), (limbs_t{1}));
}

} // namespace
