// Counts the bytes in use on the heap, for the per-round leak check of the allocation
// sweeps: the process's malloc family forwards to glibc's and keeps a running total of the
// usable sizes. (glibc's own statistics count blocks parked in its per-thread cache as in
// use, so they cannot tell a leak from a free.) Under AddressSanitizer its allocator is
// asked instead, and nothing is replaced here.
#include <malloc.h>

#include <atomic>
#include <cstddef>

#include "robust/oom_support.hpp"

#if !defined(__SANITIZE_ADDRESS__)

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *ptr, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void *ptr);
}

namespace {

std::atomic<std::size_t> live_bytes{0};

void *counted(void *p) {
    if (p) live_bytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
    return p;
}

} // namespace

extern "C" {

void *malloc(std::size_t size) noexcept {
    return counted(__libc_malloc(size));
}

void *calloc(std::size_t count, std::size_t size) noexcept {
    return counted(__libc_calloc(count, size));
}

void free(void *ptr) noexcept {
    if (ptr) live_bytes.fetch_sub(malloc_usable_size(ptr), std::memory_order_relaxed);
    __libc_free(ptr);
}

void *realloc(void *ptr, std::size_t size) noexcept {
    const std::size_t old = ptr ? malloc_usable_size(ptr) : 0;
    void *p               = __libc_realloc(ptr, size);
    if (p || size == 0) {
        live_bytes.fetch_sub(old, std::memory_order_relaxed);
        counted(p);
    }
    return p;
}

void *memalign(std::size_t alignment, std::size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

void *aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void **out, std::size_t alignment, std::size_t size) noexcept {
    void *p = __libc_memalign(alignment, size);
    if (!p) return 12; // ENOMEM
    *out = counted(p);
    return 0;
}

} // extern "C"

std::size_t wxl::robust::heap_in_use() {
    return live_bytes.load(std::memory_order_relaxed);
}

#else

// The sanitizer runtime's count (declared here: g++ does not ship allocator_interface.h).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

std::size_t wxl::robust::heap_in_use() {
    return __sanitizer_get_current_allocated_bytes();
}

#endif
