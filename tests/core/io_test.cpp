// Byte sources and sinks on memory and on real descriptors.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "wexlan_core.h"

namespace {

// The constructor uses EXPECT, not ASSERT, so a failed pipe() leaves both ends at -1. The
// destructor then closes nothing.
struct pipe_fds {
    int rd = -1, wr = -1;
    pipe_fds() {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        rd = fds[0];
        wr = fds[1];
    }
    ~pipe_fds() {
        if (rd >= 0) close(rd);
        if (wr >= 0) close(wr);
    }
    // Setting wr to -1 after closing keeps the destructor from closing the descriptor a second
    // time.
    void close_write() { close(wr), wr = -1; }
};

// The flags are not checked for errors. The current flags are kept and O_NONBLOCK is added.
void set_nonblocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// count starts at 99 so the test can see it overwritten. An empty block reports success with 0
// bytes, which is end of input.
TEST(mem_source, empty_block_ends_at_once) {
    wxlr_source src;
    wxlr_source_from_mem(&src, nullptr, 0);
    uint8_t buf[4];
    uint32_t count = 99;
    EXPECT_TRUE(src.read(&src, buf, sizeof buf, &count));
    EXPECT_EQ(count, 0u);
}

// The length is above 4 GiB, so it does not fit 32 bits. One read is capped by the 16-byte buffer,
// and the remainder must stay exact as a 64-bit value.
TEST(mem_source, hands_out_capacity_and_keeps_64_bit_remainder) {
    static const uint8_t block[16] = {1, 2, 3};
    const uint64_t big             = (5ull << 30) + 7; // only the first 16 bytes are ever read here
    wxlr_source src;
    wxlr_source_from_mem(&src, block, big);
    uint8_t buf[16];
    uint32_t count = 0;
    ASSERT_TRUE(src.read(&src, buf, sizeof buf, &count));
    EXPECT_EQ(count, 16u);
    EXPECT_EQ(src.remaining, big - 16);
    EXPECT_EQ(buf[2], 3);
}

// Filling the record with 0xAB first shows that setup zeroes the user room and fd, not just the
// fields it sets.
TEST(mem_source, record_is_zeroed_apart_from_its_fields) {
    wxlr_source src;
    std::memset(&src, 0xAB, sizeof src);
    wxlr_source_from_mem(&src, "x", 1);
    for (uint64_t u : src.user) EXPECT_EQ(u, 0u);
    EXPECT_EQ(src.fd, 0);
}

// A memory sink is direct. Capacity shrinks with each write, so an exact fit of 10 succeeds and
// one byte more is refused. An empty write or a flush at full capacity still succeeds, and a NULL
// sink counts 0.
TEST(mem_sink, all_or_nothing) {
    uint8_t buf[10] = {};
    wxlr_sink sink;
    wxlr_sink_to_mem(&sink, buf, sizeof buf);
    EXPECT_EQ(wxlr_sink_bytes_written(&sink), 0u);
    EXPECT_EQ(sink.direct, 1);
    const uint8_t ten[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(sink.write(&sink, ten, 10));
    EXPECT_FALSE(sink.write(&sink, ten, 1));
    EXPECT_EQ(wxlr_sink_bytes_written(&sink), 10u);
    EXPECT_EQ(sink.capacity, 0u);
    EXPECT_TRUE(sink.write(&sink, ten, 0));
    EXPECT_TRUE(sink.flush(&sink));
    EXPECT_EQ(wxlr_sink_bytes_written(nullptr), 0u);
}

// A write larger than the capacity is refused whole. No bytes are copied and neither capacity nor
// data moves.
TEST(mem_sink, refused_write_changes_nothing) {
    uint8_t buf[4] = {};
    wxlr_sink sink;
    wxlr_sink_to_mem(&sink, buf, sizeof buf);
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(sink.write(&sink, five, 5));
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(sink.capacity, 4u);
    EXPECT_EQ(sink.data, buf);
}

// Once the write end is closed, the first read returns all 5 bytes and the next returns 0.
TEST(fd_source, reads_a_pipe_to_its_end) {
    pipe_fds p;
    ASSERT_EQ(write(p.wr, "hello", 5), 5);
    p.close_write();
    wxlr_source src;
    wxlr_source_from_fd(&src, p.rd);
    uint8_t buf[8];
    uint32_t count = 0;
    ASSERT_TRUE(src.read(&src, buf, sizeof buf, &count));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(std::memcmp(buf, "hello", 5), 0);
    ASSERT_TRUE(src.read(&src, buf, sizeof buf, &count));
    EXPECT_EQ(count, 0u);
}

// The pipe is empty and non-blocking, and the writer thread only sends after 50 ms. A read that
// took EAGAIN as end of input would return 0, so the source must wait for data.
TEST(fd_source, waits_for_a_nonblocking_pipe_that_is_not_ready) {
    pipe_fds p;
    set_nonblocking(p.rd);
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(write(p.wr, "abc", 3), 3);
    });
    wxlr_source src;
    wxlr_source_from_fd(&src, p.rd);
    uint8_t buf[8];
    uint32_t count = 0;
    bool ok        = src.read(&src, buf, sizeof buf, &count);
    late.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(count, 3u); // not 0: the empty pipe is no end of input
}

// With the write end closed, a non-blocking read reports end of input as success with 0 bytes, not
// as an error.
TEST(fd_source, hangup_on_a_nonblocking_pipe_is_end_of_input) {
    pipe_fds p;
    set_nonblocking(p.rd);
    p.close_write();
    wxlr_source src;
    wxlr_source_from_fd(&src, p.rd);
    uint8_t buf[8];
    uint32_t count = 99;
    EXPECT_TRUE(src.read(&src, buf, sizeof buf, &count));
    EXPECT_EQ(count, 0u);
}

// The descriptor number is closed before use. The read must fail, reset count to 0 and leave errno
// at EBADF.
TEST(fd_source, closed_descriptor_fails) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    close(fds[1]);
    wxlr_source src;
    wxlr_source_from_fd(&src, fds[0]);
    uint8_t buf[8];
    uint32_t count = 99;
    errno          = 0;
    EXPECT_FALSE(src.read(&src, buf, sizeof buf, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(errno, EBADF);
}

// A descriptor sink is not direct. A zero-length write with a NULL buffer succeeds and adds
// nothing to the count.
TEST(fd_sink, writes_and_counts) {
    pipe_fds p;
    wxlr_sink sink;
    wxlr_sink_to_fd(&sink, p.wr);
    EXPECT_EQ(sink.direct, 0);
    ASSERT_TRUE(sink.write(&sink, reinterpret_cast<const uint8_t *>("data"), 4));
    EXPECT_TRUE(sink.write(&sink, nullptr, 0));
    EXPECT_EQ(wxlr_sink_bytes_written(&sink), 4u);
    char buf[8];
    EXPECT_EQ(read(p.rd, buf, sizeof buf), 4);
}

// On a device that is always full, the write fails with ENOSPC and no bytes are counted.
TEST(fd_sink, full_device_reports_enospc) {
    int fd = open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    wxlr_sink sink;
    wxlr_sink_to_fd(&sink, fd);
    errno = 0;
    EXPECT_FALSE(sink.write(&sink, reinterpret_cast<const uint8_t *>("x"), 1));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(wxlr_sink_bytes_written(&sink), 0u);
    close(fd);
}

TEST(fd_sink, closed_descriptor_fails) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    close(fds[1]);
    wxlr_sink sink;
    wxlr_sink_to_fd(&sink, fds[1]);
    EXPECT_FALSE(sink.write(&sink, reinterpret_cast<const uint8_t *>("x"), 1));
}

// The non-blocking pipe is filled until the kernel answers EAGAIN. After 50 ms the reader drains
// exactly what was filled plus the sink's chunk. The sink write must wait through the full pipe
// and deliver all 4096 bytes.
TEST(fd_sink, waits_while_a_nonblocking_pipe_is_full) {
    pipe_fds p;
    set_nonblocking(p.wr);
    // Fill the pipe until the kernel refuses more.
    static uint8_t chunk[4096];
    size_t filled = 0;
    for (;;) {
        ssize_t rc = write(p.wr, chunk, sizeof chunk);
        if (rc < 0) break;
        filled += static_cast<size_t>(rc);
    }
    ASSERT_EQ(errno, EAGAIN);
    std::atomic<size_t> drained{0};
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        uint8_t buf[4096];
        while (drained < filled + sizeof chunk) {
            ssize_t rc = read(p.rd, buf, sizeof buf);
            if (rc <= 0) break;
            drained += static_cast<size_t>(rc);
        }
    });
    wxlr_sink sink;
    wxlr_sink_to_fd(&sink, p.wr);
    bool ok = sink.write(&sink, chunk, sizeof chunk);
    reader.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(wxlr_sink_bytes_written(&sink), sizeof chunk);
    EXPECT_EQ(drained.load(), filled + sizeof chunk);
}

// A custom source keeps its own state in the room after the named fields.
bool counting_read(wxlr_source *src, uint8_t *buf, uint32_t cap, uint32_t *count) {
    // user[0] holds how many bytes remain. Each call hands out at most cap bytes of 'z' and
    // returns 0 once nothing is left.
    uint64_t &left = src->user[0];
    uint32_t n     = left < cap ? static_cast<uint32_t>(left) : cap;
    std::memset(buf, 'z', n);
    left -= n;
    *count = n;
    return true;
}

// The copy carries user[0] = 10, so reading it in 4-byte steps yields 4, 4, 2 and then 0.
TEST(custom_source, state_travels_with_a_copy_of_the_record) {
    wxlr_source src{};
    src.read         = counting_read;
    src.user[0]      = 10;
    wxlr_source copy = src; // readers copy the record by value
    uint8_t buf[4];
    uint32_t count = 0, total = 0;
    do {
        ASSERT_TRUE(copy.read(&copy, buf, sizeof buf, &count));
        total += count;
    } while (count != 0);
    EXPECT_EQ(total, 10u);
}

} // namespace
