// Kernels for the runs of plain string bytes, chosen once from the CPU's features.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wxl::reader {

// Returns the length of the run of plain bytes (0x20 to 0x7E except quote and backslash)
// at the start of p[0, n) and copies at least that run to dst[0, n). Bytes of dst beyond
// the run may be overwritten, never bytes at or beyond dst + n; nothing at or beyond
// p + n is read.
using plain_run_fn = std::size_t (*)(const std::uint8_t *p, std::size_t n,
                                     std::uint8_t *dst) noexcept;

struct scan_kernel {
    const char *name;
    bool (*usable)() noexcept;
    plain_run_fn plain_run;
};

std::size_t plain_run_scalar(const std::uint8_t *p, std::size_t n, std::uint8_t *dst) noexcept;
#if defined(__x86_64__) || defined(__i386__)
std::size_t plain_run_sse2(const std::uint8_t *p, std::size_t n, std::uint8_t *dst) noexcept;
std::size_t plain_run_avx2(const std::uint8_t *p, std::size_t n, std::uint8_t *dst) noexcept;
#endif

// The kernel in use: the best usable one unless a test forced another.
const scan_kernel &active_kernel() noexcept;

namespace testing {
// Makes readers opened from now on use the named kernel ("avx2", "sse2", "scalar"); NULL
// returns to the best one. False when the kernel is unknown or not usable here.
bool force_kernel(const char *name) noexcept;
// Names of the kernels usable on this machine, best first; count in *count.
const scan_kernel *usable_kernels(std::size_t *count) noexcept;
// Turns every bulk run and fused step of readers opened from now on off (true) or on.
void force_slow_path(bool on) noexcept;
bool slow_path_forced() noexcept;
} // namespace testing

} // namespace wxl::reader
