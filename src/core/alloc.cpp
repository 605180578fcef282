/*
 * Sends every allocation through the C allocator after a per-thread check that can make the call
 * fail on purpose. In fault-injection builds should_fail counts each malloc, calloc and realloc
 * call and fails the armed call number, or every later one too when the fault is persistent; other
 * builds fold the check to false. A zero size or count is raised to one byte. mem_free is never
 * counted and never fails.
 */
#include "core/alloc.hpp"

#include <cstdlib>

namespace wxl::core {

namespace {

#ifdef WXLI_FAULT_INJECTION
// Per-thread state of the injected fault: calls made since the last arm, the call number that
// fails (0 means disarmed), whether later calls fail too, and whether a failure has happened.
struct fault_state {
    std::uint64_t calls = 0;
    std::uint64_t nth   = 0;
    bool persistent     = false;
    bool fired          = false;
};
thread_local fault_state fault;

// True when this allocation call must fail.
bool should_fail() noexcept {
    ++fault.calls;
    if (fault.nth == 0) return false;
    // With nth = 3, calls 1 and 2 succeed and call 3 fails; when persistent, calls 4, 5 and on
    // fail as well.
    if (fault.calls == fault.nth || (fault.persistent && fault.calls > fault.nth)) {
        fault.fired = true;
        return true;
    }
    return false;
}
#else
constexpr bool should_fail() noexcept {
    return false;
}
#endif

} // namespace

void *mem_malloc(std::size_t size) noexcept {
    if (should_fail()) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void *mem_calloc(std::size_t count, std::size_t size) noexcept {
    if (should_fail()) return nullptr;
    // Either dimension being zero becomes a one-by-one request, so the product stays nonzero.
    if (count == 0 || size == 0) count = size = 1;
    return std::calloc(count, size);
}

void *mem_realloc(void *ptr, std::size_t size) noexcept {
    if (should_fail()) return nullptr;
    // An injected failure returns null before realloc runs, so ptr still owns its block, as after
    // a real realloc failure.
    return std::realloc(ptr, size == 0 ? 1 : size);
}

void mem_free(void *ptr) noexcept {
    std::free(ptr);
}

namespace testing {

#ifdef WXLI_FAULT_INJECTION
void fault_arm(std::uint64_t nth, bool persistent) noexcept {
    // Resets the call counter, so nth counts from the next allocation call on this thread.
    fault = fault_state{0, nth, persistent, false};
}
bool fault_fired() noexcept {
    return fault.fired;
}
std::uint64_t alloc_calls() noexcept {
    return fault.calls;
}
bool fault_injection_available() noexcept {
    return true;
}
#else
void fault_arm(std::uint64_t, bool) noexcept {}
bool fault_fired() noexcept {
    return false;
}
std::uint64_t alloc_calls() noexcept {
    return 0;
}
bool fault_injection_available() noexcept {
    return false;
}
#endif

} // namespace testing

} // namespace wxl::core
