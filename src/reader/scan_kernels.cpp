// Kernel choice and the scalar kernel, which defines what every other kernel must return.
#include "reader/scan_kernels.hpp"

#include <atomic>
#include <cstring>

namespace wxl::reader {

namespace {

// Chooses the kernel for runs of plain string bytes, walking the table from best to worst and
// taking the first one the CPU supports; this choice is made once per process. Tests can force a
// named kernel or turn bulk paths off through relaxed atomics. is_plain and the scalar kernel
// define the result every vector kernel must match.
constexpr bool is_plain(std::uint8_t b) noexcept {
    return b >= 0x20 && b <= 0x7E && b != '"' && b != '\\';
}

#if defined(__x86_64__) || defined(__i386__)
bool has_avx2() noexcept {
    return __builtin_cpu_supports("avx2") != 0;
}
bool has_sse2() noexcept {
    return __builtin_cpu_supports("sse2") != 0;
}
#endif
bool always() noexcept {
    return true;
}

// Best first; the scalar kernel is always usable.
const scan_kernel kernels[] = {
#if defined(__x86_64__) || defined(__i386__)
    {"avx2",   has_avx2, plain_run_avx2  },
    {"sse2",   has_sse2, plain_run_sse2  },
#endif
    {"scalar", always,   plain_run_scalar},
};
constexpr std::size_t kernel_count = sizeof kernels / sizeof kernels[0];

// Index of a forced kernel, or -1 for the best usable one.
std::atomic<int> forced{-1};
std::atomic<bool> slow_only{false};

std::size_t best_kernel() noexcept {
    for (std::size_t i = 0; i < kernel_count; ++i)
        if (kernels[i].usable()) return i;
    // The last entry's check always returns true, so the loop returns before here; this keeps the
    // index in range regardless.
    return kernel_count - 1;
}

} // namespace

std::size_t plain_run_scalar(const std::uint8_t *p, std::size_t n, std::uint8_t *dst) noexcept {
    std::size_t i = 0;
    // Stops at the first byte outside 0x20 to 0x7E, or at a quote or backslash. For example, the
    // bytes ab"c give 2.
    while (i < n && is_plain(p[i])) {
        dst[i] = p[i];
        ++i;
    }
    return i;
}

const scan_kernel &active_kernel() noexcept {
    const int f = forced.load(std::memory_order_relaxed);
    // A forced index wins. Otherwise the best kernel is found on the first call and kept in a
    // static.
    if (f >= 0) return kernels[f];
    static const std::size_t best = best_kernel();
    return kernels[best];
}

namespace testing {

bool force_kernel(const char *name) noexcept {
    if (!name) {
        forced.store(-1, std::memory_order_relaxed);
        return true;
    }
    for (std::size_t i = 0; i < kernel_count; ++i)
        if (std::strcmp(kernels[i].name, name) == 0 && kernels[i].usable()) {
            forced.store(static_cast<int>(i), std::memory_order_relaxed);
            return true;
        }
    return false;
}

void force_slow_path(bool on) noexcept {
    slow_only.store(on, std::memory_order_relaxed);
}

bool slow_path_forced() noexcept {
    return slow_only.load(std::memory_order_relaxed);
}

const scan_kernel *usable_kernels(std::size_t *count) noexcept {
    // The slice runs from the best usable kernel to the scalar one at the end of the table.
    std::size_t first = best_kernel();
    *count            = kernel_count - first;
    return kernels + first;
}

} // namespace testing

} // namespace wxl::reader
