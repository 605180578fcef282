// The one allocation layer of the library. Every heap use goes through these functions so
// that a test build can make the Nth call fail (see fault_arm) and check that each caller
// returns its documented failure and leaks nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace wxl::core {

void *mem_malloc(std::size_t size) noexcept;
void *mem_calloc(std::size_t count, std::size_t size) noexcept;
void *mem_realloc(void *ptr, std::size_t size) noexcept;
void mem_free(void *ptr) noexcept;

// Typed helpers: uninitialised or zeroed arrays of trivially constructible T.
template <class T> T *mem_alloc_array(std::size_t count) noexcept {
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T *>(mem_malloc(count * sizeof(T)));
}
template <class T> T *mem_calloc_array(std::size_t count) noexcept {
    return static_cast<T *>(mem_calloc(count, sizeof(T)));
}

// Move-only owner of one block from the layer; frees it on every early return.
template <class T> class owned {
  public:
    owned() noexcept = default;
    explicit owned(T *ptr) noexcept : ptr_(ptr) {}
    owned(const owned &)            = delete;
    owned &operator=(const owned &) = delete;
    owned(owned &&other) noexcept : ptr_(other.release()) {}
    owned &operator=(owned &&other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~owned() { mem_free(ptr_); }

    T *get() const noexcept { return ptr_; }
    T *operator->() const noexcept { return ptr_; }
    T &operator[](std::size_t i) const noexcept { return ptr_[i]; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }
    T *release() noexcept { return std::exchange(ptr_, nullptr); }
    void reset(T *ptr = nullptr) noexcept { mem_free(std::exchange(ptr_, ptr)); }

  private:
    T *ptr_ = nullptr;
};

// Fault injection, compiled in when WXLI_FAULT_INJECTION is defined (test builds). The
// counters are per thread, so a test arms only its own thread.
namespace testing {
// After arming, allocation call number `nth` (counted from 1 from this call on) fails; with
// `persistent` every later call fails too. nth == 0 disarms.
void fault_arm(std::uint64_t nth, bool persistent) noexcept;
// True once an armed fault has made a call fail.
bool fault_fired() noexcept;
// Allocation calls (malloc, calloc, realloc) seen on this thread since the last arm.
std::uint64_t alloc_calls() noexcept;
// True when the library was built with fault injection.
bool fault_injection_available() noexcept;
} // namespace testing

} // namespace wxl::core
