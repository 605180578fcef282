// Allocation-failure sweeps with a leak check per round.
//
// A sweep runs an operation again and again, making its 1st, 2nd, 3rd ... allocation fail,
// once with a transient fault (only that call fails) and once with a persistent one (that
// call and every later one), until a round runs past every allocation. The operation arms
// the fault right before the call under test and disarms it right after (so the checks
// that follow run with memory), records what happened in a round without touching the heap,
// and releases everything it made. The heap in use must be the same before and after each
// round (heap_count.cpp counts it).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "core/alloc.hpp"

namespace wxl::robust {

// Bytes in use on the heap (heap_count.cpp).
std::size_t heap_in_use();

struct round {
    std::uint64_t n      = 0;     // the allocation that fails
    bool persistent      = false; // and every later one
    bool fired           = false; // the fault hit the call under test
    bool ok              = false; // the call reported success
    bool absorbed        = false; // a documented fallback made the fault harmless
    bool consistent      = true;  // everything left behind behaves as documented
    std::uint32_t detail = 0;     // a status or count, for messages
};

inline void arm(const round &r) {
    core::testing::fault_arm(r.n, r.persistent);
}

inline void disarm(round &r) {
    r.fired = core::testing::fault_fired();
    core::testing::fault_arm(0, false);
}

// Runs op (void(round &)) under every fault; returns the rounds in which a fault fired.
template <class Op> unsigned sweep(const char *what, Op op) {
    round first;
    op(first); // lazily made state (tables, thread-local data) outside the counts
    EXPECT_TRUE(first.ok && first.consistent)
        << what << ": without a fault, detail " << first.detail;
    unsigned fired_rounds = 0;
    for (const bool persistent : {false, true}) {
        for (std::uint64_t n = 1;; ++n) {
            round r;
            r.n                      = n;
            r.persistent             = persistent;
            const std::size_t before = heap_in_use();
            op(r);
            core::testing::fault_arm(0, false);
            const std::size_t after = heap_in_use();
            SCOPED_TRACE(::testing::Message() << what << ": allocation " << n
                                              << (persistent ? " and later" : "") << " fails");
            EXPECT_EQ(after, before) << "heap grew: a leak";
            EXPECT_TRUE(r.consistent) << "detail " << r.detail;
            if (!r.fired) {
                EXPECT_TRUE(r.ok) << "detail " << r.detail;
                break;
            }
            ++fired_rounds;
            if (!r.absorbed) { EXPECT_FALSE(r.ok) << "a failed allocation reported as success"; }
            if (n > 100000) {
                ADD_FAILURE() << "no end to the allocations";
                break;
            }
        }
    }
    return fired_rounds;
}

} // namespace wxl::robust
