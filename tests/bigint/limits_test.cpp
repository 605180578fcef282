// Failure paths: the 1024-limb limit, caller buffers that cannot grow, and every allocating
// entry point with each of its allocations failing in turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bigint/bigint.hpp"
#include "bigint/bigint_support.hpp"
#include "support/alloc_fault.hpp"

namespace {

using namespace wxl::test;
using limbs_t = std::vector<std::uint32_t>;

// Copies the `count` used limbs, lowest limb first, so whole magnitudes can be compared with
// EXPECT_EQ. Capacity and sign are left out.
limbs_t limbs_of(const wxl_int &v) {
    return limbs_t(v.limbs, v.limbs + v.count);
}

// Builds a repeatable `count`-limb magnitude. Each salt shifts the generator's start, so different
// salts give different values. `count` must be at least 1, because `back()` is called on the
// vector.
limbs_t random_limbs_of(std::uint32_t count, std::uint64_t salt) {
    std::mt19937_64 rng(0x5EED000000000004u + salt);
    limbs_t l(count);
    for (auto &x : l) x = static_cast<std::uint32_t>(rng());
    // Setting the two top bits keeps the top limb nonzero. The value therefore really has `count`
    // limbs and a bit length of exactly 32 * count.
    l.back() |= 0xC0000000u;
    return l;
}

// A heap value holding `limbs` with exactly as much room as it needs.
int_ptr tight(const limbs_t &limbs, bool negative = false) {
    auto v = make_int();
    // Whatever room `reserve` granted, the next line records only the exact limb count. Any later
    // growth must then allocate again, which the fault sweeps below rely on.
    EXPECT_TRUE(wxl::bigint::reserve(*v, static_cast<std::uint32_t>(limbs.size())));
    v->capacity = static_cast<std::uint32_t>(limbs.size()); // no spare room beyond the limbs
    set_limbs(v.get(), limbs, negative);
    return v;
}

// An operation that may grow `v`, and what must hold after it succeeded.
struct growing_op {
    const char *name;
    std::function<bool(wxl_int *)> run;
};

// All 256 bits are set, so every operation in the table needs at least a ninth limb. Adding 1
// carries out to 2^256, and doubling carries out too. Multiplying by 0xFFFFFFFF or by 10^40 widens
// the value. Shifting by 5 moves set top bits out. Shifting by 300 (9 limbs plus 12 bits) adds
// about ten limbs. Bit 1000 lies in limb 31.
const limbs_t eight_ones(8, 0xFFFFFFFFu);
// Each entry returns the operation's success flag. `add_inplace` passes `v` as both operands, so
// it doubles the value through aliased arguments.
const std::vector<growing_op> growing_ops = {
    {"add_u32",     [](wxl_int *v) { return wxl_int_add_u32(v, 1); }           },
    {"mul_u32",     [](wxl_int *v) { return wxl_int_mul_u32(v, 0xFFFFFFFFu); } },
    {"mul_pow10",   [](wxl_int *v) { return wxl_int_mul_pow10(v, 40); }        },
    {"shl_bits",    [](wxl_int *v) { return wxl_int_shl(v, 5); }               },
    {"shl_limbs",   [](wxl_int *v) { return wxl_int_shl(v, 300); }             },
    {"setbit",      [](wxl_int *v) { return wxl_int_setbit(v, 1000); }         },
    {"add_inplace", [](wxl_int *v) { return wxl::bigint::add_inplace(*v, *v); }},
};

// A caller buffer of 8 limbs has no room for the growth. Each operation must answer false and
// leave limbs, sign, storage pointer and capacity as they were.
TEST(int_limits, growing_operations_fail_unchanged_on_a_full_caller_buffer) {
    for (const auto &op : growing_ops) {
        SCOPED_TRACE(op.name);
        // Fresh per operation, so a change left behind by one entry cannot hide a failure in the
        // next.
        buffer_int b(8);
        set_limbs(&b.v, eight_ones, true);
        EXPECT_FALSE(op.run(&b.v));
        EXPECT_EQ(limbs_of(b.v), eight_ones);
        EXPECT_TRUE(b.v.negative);
        EXPECT_EQ(b.v.limbs, b.storage.data());
        EXPECT_EQ(b.v.capacity, 8u);
    }
}

TEST(int_limits, growing_operations_fail_unchanged_at_1024_limbs) {
    // 1024 limbs of 32 bits is 32768 bits, the largest value the limit allows.
    const limbs_t full(1024, 0xFFFFFFFFu);
    for (const auto &op : growing_ops) {
        SCOPED_TRACE(op.name);
        auto v = make_int();
        set_limbs(v.get(), full, false);
        // Bit 1000 lies inside a 1024-limb value and would not grow it. Bit 32768 is the first bit
        // past the limit, so it must be refused.
        if (std::string(op.name) == "setbit") {
            EXPECT_FALSE(wxl_int_setbit(v.get(), 32768));
        } else {
            EXPECT_FALSE(op.run(v.get()));
        }
        EXPECT_EQ(limbs_of(*v), full);
    }
    // Operations that stay within the limit still work there.
    auto v = make_int(), q = make_int(), r = make_int();
    set_limbs(v.get(), full, false);
    // Multiplying by 1 keeps the count at 1024, so the limit check must look at the result's size
    // and not at the operation.
    EXPECT_TRUE(wxl_int_mul_u32(v.get(), 1));
    // `v` is both dividend and divisor, so the quotient is exactly 1. This also exercises aliased
    // inputs at the limit.
    EXPECT_TRUE(wxl_int_divrem(q.get(), r.get(), v.get(), v.get()));
    EXPECT_EQ(limbs_of(*q), (limbs_t{1}));
    // 2^32768 - 1 is odd, so the remainder is 1 and `v` becomes 2^32767 - 1, with a top limb of
    // 0x7FFFFFFF.
    EXPECT_EQ(wxl_int_div_u32(v.get(), 2), 1u);
    // Adding 1 gives 2^32767. The carry stops inside the top limb, so the value stays at 1024
    // limbs.
    EXPECT_TRUE(wxl_int_add_u32(v.get(), 1));
    EXPECT_EQ(v->count, 1024u);
}

TEST(int_limits, divrem_outputs_that_cannot_grow) {
    auto a = make_int(), b = make_int();
    set_limbs(a.get(), random_limbs_of(10, 1), false);
    set_limbs(b.get(), random_limbs_of(4, 2), false);
    // `a` has 10 limbs and `b` has 4, so the quotient needs 7 limbs and the remainder needs 4.
    // `q_small` and `r_small` are each one limb short.
    buffer_int q_small(6), r_ok(4), q_ok(7), r_small(3);
    // The quotient needs count(a) - count(b) + 1 limbs, the remainder count(b).
    EXPECT_FALSE(wxl_int_divrem(&q_small.v, &r_ok.v, a.get(), b.get()));
    // On failure both outputs end up as zero, not as a partial result.
    EXPECT_EQ(q_small.v.count + r_ok.v.count, 0u);
    EXPECT_FALSE(wxl_int_divrem(&q_ok.v, &r_small.v, a.get(), b.get()));
    EXPECT_EQ(q_ok.v.count + r_small.v.count, 0u);
    // With exactly enough room in both buffers, the same division succeeds.
    EXPECT_TRUE(wxl_int_divrem(&q_ok.v, &r_ok.v, a.get(), b.get()));
    // |a| < |b|: the remainder is a copy of a and must hold it.
    buffer_int q0(1), r0(3);
    // Here 4-limb `b` is divided by 10-limb `a`. The quotient is zero, but the remainder needs all
    // 4 limbs of `b`, and `r0` has only 3.
    EXPECT_FALSE(wxl_int_divrem(&q0.v, &r0.v, b.get(), a.get()));
}

// Runs op with allocation 1, 2, 3 ... failing; `fresh` builds the state before each round
// with no fault armed. Returns the number of rounds in which a fault fired.
template <class State>
unsigned sweep(std::function<State()> fresh, std::function<bool(State &)> op,
               std::function<void(State &)> check_failed, std::function<void(State &)> check_ok) {
    // Round n makes the n-th allocation fail. The loop ends at the first round in which the
    // operation makes fewer than n allocations.
    for (unsigned n = 1;; ++n) {
        // The state is built before the fault is armed, so setup allocations do not count toward
        // n.
        State s = fresh();
        bool ok, fired;
        {
            // The block scope disarms the fault before the checks run, so allocations made by the
            // assertions themselves are never failed.
            alloc_fault fault{n};
            ok    = op(s);
            fired = fault.fired();
        }
        // No fault fired, so the operation allocated fewer than n times. Every allocation point
        // has now been failed once.
        if (!fired) {
            EXPECT_TRUE(ok) << "round " << n;
            check_ok(s);
            // Rounds 1 to n-1 each failed an allocation, so n - 1 is the number of allocations the
            // operation makes on success.
            return n - 1;
        }
        EXPECT_FALSE(ok) << "round " << n;
        check_failed(s);
    }
}

// Fails the first allocation, then the second, until one round sees no fault. A null result must
// come back only while a fault fired.
TEST(int_oom, alloc_returns_null) {
    for (unsigned n = 1;; ++n) {
        alloc_fault fault{n};
        wxl_int *v = wxl_int_alloc();
        if (!fault.fired()) {
            EXPECT_NE(v, nullptr);
            wxl_int_free(v);
            // The first fault-free round is round 2, which means `wxl_int_alloc` allocates exactly
            // once.
            EXPECT_EQ(n, 2u); // one allocation
            break;
        }
        EXPECT_EQ(v, nullptr);
    }
}

TEST(int_oom, growing_operations_leave_the_value_unchanged) {
    // Without fault injection the sweep could never fire, so the test is skipped.
    if (!wxl::core::testing::fault_injection_available()) GTEST_SKIP();
    for (const auto &op : growing_ops) {
        SCOPED_TRACE(op.name);
        // `tight` leaves no spare room, so each operation's growth must allocate, and every failed
        // allocation must leave the negative 8-limb value intact.
        const unsigned rounds = sweep<int_ptr>([] { return tight(eight_ones, true); },
                                               [&](int_ptr &v) { return op.run(v.get()); },
                                               [](int_ptr &v) {
                                                   EXPECT_EQ(limbs_of(*v), eight_ones);
                                                   EXPECT_TRUE(v->negative);
                                               },
                                               [](int_ptr &v) { EXPECT_GT(v->count, 8u); });
        // At least one round failed an allocation, which proves the operation does allocate when
        // it grows.
        EXPECT_GE(rounds, 1u);
    }
}

TEST(int_oom, copy_reserve_and_conversions) {
    if (!wxl::core::testing::fault_injection_available()) GTEST_SKIP();
    // A 100-limb negative source. `mul` squares it into 200 limbs, which makes the target
    // allocate.
    const auto src = tight(random_limbs_of(100, 3), true);
    using op_fn    = std::function<bool(int_ptr &)>;
    struct case_t {
        const char *name;
        op_fn run;
    };
    // Each case starts from a fresh zero value that owns no storage, so even small results such as
    // 5 or -5 must allocate.
    const case_t cases[] = {
        {"copy",         [&](int_ptr &v) { return wxl_int_copy(v.get(), src.get()); }      },
        {"reserve",      [](int_ptr &v) { return wxl_int_reserve(v.get(), 300); }          },
        {"from_str",
         [](int_ptr &v) {
             return wxl_int_from_str(v.get(), "-123456789012345678901234567890", 10);
         }                                                                                 },
        {"from_str_hex",
         [](int_ptr &v) { return wxl_int_from_str(v.get(), "abcdef0123456789abcdef", 16); }},
        {"from_int64",   [](int_ptr &v) { return wxl_int_from_int64(v.get(), -5); }        },
        {"from_uint8",   [](int_ptr &v) { return wxl_int_from_uint8(v.get(), 5); }         },
        {"mul",          [&](int_ptr &v) { return wxl::bigint::mul(*v, *src, *src); }      },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned rounds = sweep<int_ptr>([] { return make_int(); }, c.run,
                                               [](int_ptr &v) {
                                                   EXPECT_EQ(v->count, 0u); // still (or again) zero
                                                   EXPECT_FALSE(v->negative);
                                               },
                                               [](int_ptr &v) { EXPECT_TRUE(v->capacity > 0); });
        EXPECT_GE(rounds, 1u);
    }
}

struct div_state {
    int_ptr a, b, q, r;
};

TEST(int_oom, divrem_answers_false_with_zero_outputs) {
    if (!wxl::core::testing::fault_injection_available()) GTEST_SKIP();
    struct shape {
        std::uint32_t na, nb;
    };
    // Long division, one-limb divisor, |a| < |b|, |a| = |b|.
    const shape shapes[] = {
        {300, 100},
        {20,  1  },
        {3,   5  },
        {4,   4  }
    };
    for (const auto &s : shapes) {
        SCOPED_TRACE(testing::Message() << s.na << " by " << s.nb);
        const limbs_t la      = random_limbs_of(s.na, 4),
                      lb      = s.na == s.nb ? la : random_limbs_of(s.nb, 5);
        const unsigned rounds = sweep<div_state>(
            [&] {
                // The dividend is negative and the divisor positive. Both are tight, and the
                // outputs start as empty values that must allocate.
                return div_state{tight(la, true), tight(lb), make_int(), make_int()};
            },
            [](div_state &d) { return wxl_int_divrem(d.q.get(), d.r.get(), d.a.get(), d.b.get()); },
            [](div_state &d) {
                // Any failed allocation must leave both outputs as plain non-negative zero.
                EXPECT_EQ(d.q->count + d.r->count, 0u);
                EXPECT_FALSE(d.q->negative || d.r->negative);
            },
            [](div_state &d) { EXPECT_GT(d.q->count + d.r->count, 0u); });
        EXPECT_GE(rounds, 1u);
    }
}

TEST(int_oom, to_str_answers_minus_one) {
    if (!wxl::core::testing::fault_injection_available()) GTEST_SKIP();
    // Decimal and base 3 take the division path, 85 is a base without a sign, and 16 takes the bit
    // path.
    for (std::uint32_t base : {10u, 3u, 85u, 16u}) {
        SCOPED_TRACE(base);
        // Bases 64 and 85 refuse a negative value, so the value is made positive only for 85 (64
        // is not in this list).
        const auto v = tight(random_limbs_of(300, 6), base != 85);
        // 300 limbs is 9600 bits, which is the bit length `random_limbs_of` guarantees.
        std::vector<char> buf(wxl_int_str_bufsize(32 * 300, base));
        std::string want;
        {
            // The reference text is produced once with no fault armed. Later rounds compare
            // against it.
            ASSERT_GT(wxl_int_to_str(v.get(), buf.data(), buf.size(), base), 0);
            want = buf.data();
        }
        // `to_str` writes into the caller's buffer, so the sweep state is a dummy int that is
        // never used.
        const unsigned rounds = sweep<int>(
            [] { return 0; },
            [&](int &) { return wxl_int_to_str(v.get(), buf.data(), buf.size(), base) > 0; },
            [](int &) {}, [&](int &) { EXPECT_EQ(want, buf.data()); });
        // Bases 10, 3 and 85 each allocate exactly once.
        EXPECT_EQ(rounds, base == 16 ? 0u : 1u); // powers of two work in place
    }
}

} // namespace
