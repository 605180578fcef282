// Documents of several GiB through generated sources: the reader keeps its memory constant
// (no allocation while reading, resident memory sampled along the way), counts text and
// file bytes in 64 bits, and stops at limits beyond 2^32 exactly where they lie.
// Label slow: seconds in an ordinary build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/alloc.hpp"
#include "wexlan.h"

namespace {

// A stream of `head`, `count` copies of `unit`, then `tail`, made up as it is read.
struct generated {
    std::string head, unit, tail;
    uint64_t count = 0;
    uint64_t pos   = 0; // bytes handed out so far

    uint64_t total() const { return head.size() + unit.size() * count + tail.size(); }

    static bool read(wxlr_source *src, uint8_t *buf, uint32_t cap, uint32_t *n) {
        generated *g = nullptr;
        std::memcpy(&g, &src->user[0], sizeof g);
        uint32_t got = 0;
        while (got < cap && g->pos < g->total()) {
            const uint64_t body_end = g->head.size() + g->unit.size() * g->count;
            const char *from;
            uint64_t avail;
            if (g->pos < g->head.size()) {
                from  = g->head.data() + g->pos;
                avail = g->head.size() - g->pos;
            } else if (g->pos < body_end) {
                const uint64_t in_unit = (g->pos - g->head.size()) % g->unit.size();
                from                   = g->unit.data() + in_unit;
                avail                  = g->unit.size() - in_unit;
            } else {
                from  = g->tail.data() + (g->pos - body_end);
                avail = g->total() - g->pos;
            }
            const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(avail, cap - got));
            std::memcpy(buf + got, from, take);
            got += take;
            g->pos += take;
        }
        *n = got;
        return true;
    }

    wxlr_source source() {
        pos             = 0;
        wxlr_source src = {};
        src.read        = read;
        generated *self = this;
        std::memcpy(&src.user[0], &self, sizeof self);
        return src;
    }
};

// Resident memory in bytes, read without the heap.
uint64_t resident_bytes() {
    char buf[128] = {};
    const int fd  = open("/proc/self/statm", O_RDONLY);
    if (fd < 0) return 0;
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return 0;
    unsigned long long size = 0, resident = 0;
    if (std::sscanf(buf, "%llu %llu", &size, &resident) != 2) return 0;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

struct watcher {
    uint64_t chunks = 0, chunk_bytes = 0, values = 0, events = 0;
    uint64_t peak = 0;
    static bool on_event(void *user, uint32_t kind, const wxlr_event *e) {
        auto *w = static_cast<watcher *>(user);
        if (kind == WXL_EVENT_VALUE && e->code == WXL_VALUE_OCTETS) {
            ++w->chunks;
            w->chunk_bytes += e->text_length;
        } else if (kind == WXL_EVENT_VALUE) {
            ++w->values;
        }
        if (++w->events % 4096 == 0) w->peak = std::max(w->peak, resident_bytes());
        return true;
    }
};

struct outcome {
    bool ok;
    wxl_status status;
    uint64_t offset;
    uint64_t allocations;
};

outcome read_generated(generated &g, wxlr_read_options o, watcher &w) {
    o.user_data     = &w;
    o.on_event      = watcher::on_event;
    wxlr_reader *r  = wxlr_reader_create();
    wxlr_source src = g.source();
    EXPECT_TRUE(wxlr_open_read_source(r, &src, nullptr, &o));
    // Allocation calls on this thread are counted from here (nothing fails: nth 0).
    wxl::core::testing::fault_arm(0, false);
    const bool ok         = wxlr_read(r);
    const uint64_t allocs = wxl::core::testing::alloc_calls();
    const outcome out{ok, wxlr_reader_get_error(r), wxlr_reader_get_error_offset(r), allocs};
    wxlr_reader_destroy(r);
    return out;
}

constexpr uint64_t gib = uint64_t{1} << 30;

TEST(huge, octet_streams_beyond_4_gib_in_constant_memory) {
    generated g;
    g.head = "#!wexlan 1.1\n.blob = ";
    g.head += '\0';
    g.unit = std::string("\x01\x00\x00", 3);
    for (int i = 0; i < 65536; ++i) g.unit += static_cast<char>(i * 31 + 7);
    g.count = 70000; // 4.27 GiB of chunks
    g.tail  = std::string(1, '\0') + ";\n.after = 1;\n";
    ASSERT_GT(g.total(), 4 * gib);

    const uint64_t before = resident_bytes();
    watcher w;
    wxlr_read_options o = {};
    o.max_file          = g.total(); // exactly the stream: passes
    const outcome all   = read_generated(g, o, w);
    EXPECT_TRUE(all.ok) << wxl_error_to_string(static_cast<int32_t>(all.status));
    EXPECT_EQ(w.chunks, g.count);
    EXPECT_EQ(w.chunk_bytes, g.count * 65536);
    EXPECT_EQ(w.values, 1u); // .after
    EXPECT_EQ(all.allocations, 0u);
    EXPECT_LT(w.peak, before + 64 * 1024 * 1024) << "resident memory grew while reading";

    // One byte short of the stream: the file limit fails, counted in 64 bits.
    watcher w2;
    o.max_file         = g.total() - 1;
    const outcome over = read_generated(g, o, w2);
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.status, WXL_STATUS_FILE_TOO_LONG);
    EXPECT_GE(over.offset, g.total() - 1 - WXLR_READ_BUFFER_BYTES);
    EXPECT_LE(over.offset, g.total());
}

TEST(huge, text_beyond_4_gib_stops_at_its_limit_exactly) {
    generated g;
    g.head  = "#!wexlan 1.1\n";
    g.unit  = ".s = \"" + std::string(60000, 'x') + "\";\n";
    g.count = (4 * gib + 12345) / g.unit.size() + 1;
    g.tail  = ".end = 1;";
    ASSERT_GT(g.total(), 4 * gib);

    wxlr_read_options o = {};
    o.max_text          = g.total(); // all of it is text: passes
    watcher w;
    const uint64_t before = resident_bytes();
    const outcome all     = read_generated(g, o, w);
    EXPECT_TRUE(all.ok) << wxl_error_to_string(static_cast<int32_t>(all.status));
    EXPECT_EQ(w.values, g.count + 1);
    EXPECT_EQ(all.allocations, 0u);
    EXPECT_LT(w.peak, before + 64 * 1024 * 1024);

    // One byte less: the last byte fails, and the offset is the limit.
    watcher w2;
    o.max_text         = g.total() - 1;
    const outcome over = read_generated(g, o, w2);
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.status, WXL_STATUS_TEXT_DATA_TOO_LONG);
    EXPECT_EQ(over.offset, g.total() - 1);
    EXPECT_EQ(w2.values, g.count);
}

TEST(huge, default_text_limit_stops_at_2_gib) {
    generated g;
    g.unit  = ".s = \"" + std::string(65000, 'y') + "\";";
    g.count = 2 * gib / g.unit.size() + 2;
    watcher w;
    const outcome out = read_generated(g, {}, w);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.status, WXL_STATUS_TEXT_DATA_TOO_LONG);
    EXPECT_EQ(out.offset, uint64_t{WXLR_DEFAULT_MAX_TEXT});
}

} // namespace
