// Test helper: makes the library's Nth allocation fail for the lifetime of the object.
#pragma once

#include <cstdint>

#include "core/alloc.hpp"

namespace wxl::test {

class alloc_fault {
  public:
    explicit alloc_fault(std::uint64_t nth, bool persistent = false) noexcept {
        core::testing::fault_arm(nth, persistent);
    }
    ~alloc_fault() { core::testing::fault_arm(0, false); }
    alloc_fault(const alloc_fault &)            = delete;
    alloc_fault &operator=(const alloc_fault &) = delete;

    bool fired() const noexcept { return core::testing::fault_fired(); }
    std::uint64_t calls() const noexcept { return core::testing::alloc_calls(); }
};

// Runs op with allocation 1, 2, 3 ... failing until op runs past every allocation. Calls
// on_fail(ok) for each round where a fault fired and returns the number of such rounds.
template <class Op, class Check> unsigned sweep_alloc_faults(Op op, Check on_fail) {
    for (unsigned n = 1;; ++n) {
        alloc_fault fault{n};
        auto ok = op();
        if (!fault.fired()) return n - 1;
        on_fail(ok);
    }
}

} // namespace wxl::test
