/*
 * Implements the byte source and sink callbacks for POSIX descriptors and memory blocks. The
 * descriptor versions retry on EINTR and, on EAGAIN or EWOULDBLOCK, block in poll until the
 * descriptor is ready, so a non-blocking descriptor behaves like a blocking one. The memory
 * versions move the data pointer forward and reduce the remaining count or capacity as they go.
 * Each sink write adds what it delivered to the sink's written counter.
 */
#include "core/io.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace wxl::core {

namespace {

// Waits without a time limit until fd is ready for `events`. False when poll fails (other
// than by EINTR), returns 0, or reports POLLERR or POLLNVAL. POLLHUP alone is not a failure:
// the next read then sees the end of input.
bool wait_ready(int fd, short events) noexcept {
    for (;;) {
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, -1);
        if (rc < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // With an infinite timeout a zero result should not occur; it is still treated as failure
        // so the callers never loop on it.
        if (rc == 0) return false;
        if ((p.revents & (POLLERR | POLLNVAL)) != 0) return false;
        return true;
    }
}

bool would_block(int err) noexcept {
    return err == EAGAIN || err == EWOULDBLOCK;
}

} // namespace

bool fd_source_read(wxlr_source *source, uint8_t *buffer, uint32_t capacity,
                    uint32_t *count) noexcept {
    for (;;) {
        // A result of 0 is the end of input and counts as success with count 0; a short read is
        // passed on as is.
        ssize_t rc = ::read(source->fd, buffer, capacity);
        if (rc >= 0) {
            *count = static_cast<uint32_t>(rc);
            return true;
        }
        int err = errno;
        if (err == EINTR) continue;
        // If the wait itself fails, the loop falls through and reports the read as failed with
        // count 0.
        if (would_block(err) && wait_ready(source->fd, POLLIN)) continue;
        *count = 0;
        return false;
    }
}

bool mem_source_read(wxlr_source *source, uint8_t *buffer, uint32_t capacity,
                     uint32_t *count) noexcept {
    // Hands over at most capacity bytes; with 10 bytes left and capacity 4, reads return 4, 4, 2
    // and then 0.
    uint64_t n = std::min<uint64_t>(source->remaining, capacity);
    if (n != 0) {
        std::memcpy(buffer, source->data, n);
        source->data += n;
        source->remaining -= n;
    }
    *count = static_cast<uint32_t>(n);
    return true;
}

bool fd_sink_write(wxlr_sink *sink, const uint8_t *data, uint32_t count) noexcept {
    uint32_t left = count;
    while (left != 0) {
        ssize_t rc = ::write(sink->fd, data, left);
        // Partial writes are counted at once and the rest retried, so written stays accurate even
        // when a later write fails.
        if (rc > 0) {
            sink->written += static_cast<uint64_t>(rc);
            data += rc;
            left -= static_cast<uint32_t>(rc);
            continue;
        }
        // A zero-byte write while bytes remain cannot make progress, so it is reported as a full
        // device.
        if (rc == 0) {
            errno = ENOSPC;
            return false;
        }
        int err = errno;
        if (err == EINTR) continue;
        if (would_block(err) && wait_ready(sink->fd, POLLOUT)) continue;
        return false;
    }
    return true;
}

bool mem_sink_write(wxlr_sink *sink, const uint8_t *data, uint32_t count) noexcept {
    // All or nothing: a write larger than the space left copies nothing and leaves the sink
    // unchanged.
    if (sink->capacity < count) return false;
    if (count != 0) {
        std::memcpy(sink->data, data, count);
        sink->data += count;
        sink->capacity -= count;
        sink->written += count;
    }
    return true;
}

bool noop_flush(wxlr_sink *) noexcept {
    return true;
}

} // namespace wxl::core
