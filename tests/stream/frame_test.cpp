// Frames and document streams: the frame layout, reading through memory, slow sources and
// pipes, truncation at every byte, bad headers, limits and per-document results.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#include "stream/stream_support.hpp"
#include "support/alloc_fault.hpp"

using namespace st;

namespace {

// Keys of every document of a stream, in order, and how many documents began and ended.
struct event_log {
    std::vector<std::string> keys;
    unsigned begins = 0;
    unsigned ends   = 0;

    // Always returns true, so logging never stops a read.
    static bool on_event(void *user, wxlr_event_kind kind, const wxlr_event *ev) {
        auto &log = *static_cast<event_log *>(user);
        if (kind == WXL_EVENT_KEY) log.keys.emplace_back(ev->text, ev->text_length);
        if (kind == WXL_EVENT_DOCUMENT_BEGIN) ++log.begins;
        if (kind == WXL_EVENT_DOCUMENT_END) ++log.ends;
        return true;
    }
};

// The status a lone reader gives for a document; the stream must report the same.
wxl_status status_of(const std::string &doc, const wxlr_read_options *o = nullptr) {
    // A fresh reader over the document in memory, read once. Its status is the reference a
    // stream's per-document result must match.
    wxlr_reader *r = wxlr_reader_create();
    EXPECT_TRUE(wxlr_open_read_mem(r, doc.data(), doc.size(), nullptr, 0, o));
    wxlr_read(r);
    const wxl_status s = wxlr_reader_get_error(r);
    wxlr_reader_destroy(r);
    return s;
}

struct stream_result {
    bool ok;
    std::uint64_t count;
    document_log log;
};

// Overrides `on_document` and `user_data` in the given options, so callers set only the other
// fields. `count` starts at 12345 so the tests see whether the stream wrote it.
stream_result read_stream(feed &f, wxlr_doc_stream_options o = {}) {
    stream_result res{};
    o.on_document = document_log::on_document;
    o.user_data   = &res.log;
    res.count     = 12345;
    res.ok        = wxlr_doc_stream_read(&f.source, &o, &res.count);
    return res;
}

// The first document has a header line and keys a and b, the second is empty, and the third nests
// c and d, so keys a, b, c, d across the stream.
const std::vector<std::string> three_docs = {
    "#!wexlan 1.1\n.a = 1;\n.b = \"two\";\n",
    "",
    ".c = { .d = [1, 2, 3]; };",
};

// The stream is the frames of each document laid end to end.
bytes stream_of(const std::vector<std::string> &docs) {
    bytes out;
    for (const auto &d : docs) append(out, frame(d));
    return out;
}

} // namespace

// ---- writing frames

TEST(frame_write, writes_magic_length_and_payload) {
    collect c;
    ASSERT_TRUE(wxlr_frame_write(&c.sink, ".a=1;", 5));
    EXPECT_EQ(c.data, frame(".a=1;"));
    // The header is the four bytes "WXF1" followed by the payload length as 8 little-endian bytes:
    // 5 then seven zeros.
    const bytes expected_header = {'W', 'X', 'F', '1', 5, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes(c.data.begin(), c.data.begin() + 12), expected_header);
    // The header and the payload go to the sink as two separate writes of 12 and 5 bytes.
    EXPECT_EQ(c.calls, (std::vector<std::uint64_t>{12, 5}));
}

TEST(frame_write, zero_length_writes_only_the_header) {
    collect c;
    ASSERT_TRUE(wxlr_frame_write(&c.sink, nullptr, 0));
    EXPECT_EQ(c.data, frame_header(0));
    EXPECT_EQ(c.calls.size(), 1u);
}

TEST(frame_write, length_is_little_endian_64_bit) {
    // Any length goes into the header unchanged; the sink refuses the payload so that no
    // data has to exist behind the pointer.
    for (std::uint64_t length : {std::uint64_t{0x0102030405060708}, UINT64_MAX}) {
        collect c;
        // The write at index 1, the payload, is refused, so only the 12-byte header is kept.
        c.refuse_at     = 1;
        const char byte = 0;
        EXPECT_FALSE(wxlr_frame_write(&c.sink, &byte, length));
        EXPECT_EQ(c.data, frame_header(length));
    }
}

TEST(frame_write, rejects_bad_arguments) {
    collect c;
    wxlr_sink no_write{};
    EXPECT_FALSE(wxlr_frame_write(nullptr, "x", 1));
    EXPECT_FALSE(wxlr_frame_write(&no_write, "x", 1));
    // A missing sink, a sink without a write function, and null data with a nonzero length are
    // each refused before any write.
    EXPECT_FALSE(wxlr_frame_write(&c.sink, nullptr, 1));
    EXPECT_TRUE(c.calls.empty());
}

TEST(frame_write, stops_at_the_first_refusal) {
    for (std::size_t refuse_at : {0, 1}) {
        SCOPED_TRACE(refuse_at);
        collect c;
        c.refuse_at = refuse_at;
        EXPECT_FALSE(wxlr_frame_write(&c.sink, "abc", 3));
        // Only accepted writes are recorded, so refusing the header leaves none and refusing the
        // payload leaves the header alone.
        EXPECT_EQ(c.calls.size(), refuse_at);
    }
}

TEST(frame_write, cuts_payloads_into_pieces_of_at_most_2_30_bytes) {
    // An address range reserved but never touched: the sink only counts.
    const std::uint64_t length = (std::uint64_t{1} << 31) + 5;
    void *area =
        mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    collect c;
    // The sink does not keep the bytes, so the reserved pages are not copied into the collector.
    c.keep = false;
    EXPECT_TRUE(wxlr_frame_write(&c.sink, area, length));
    EXPECT_EQ(c.calls, (std::vector<std::uint64_t>{12, 1u << 30, 1u << 30, 5}));
    munmap(area, length);
}

TEST(frame_write, memory_sink_full_fails) {
    std::uint8_t buf[14];
    wxlr_sink sink;
    // 14 bytes hold exactly one frame of "ab": 12 header bytes plus 2. The next header does not
    // fit, so even an empty frame fails.
    wxlr_sink_to_mem(&sink, buf, sizeof buf);
    EXPECT_TRUE(wxlr_frame_write(&sink, "ab", 2));
    EXPECT_FALSE(wxlr_frame_write(&sink, nullptr, 0));
}

// ---- reading streams

TEST(doc_stream_read, empty_source_ends_cleanly) {
    bytes none;
    feed f(none);
    const auto res = read_stream(f);
    EXPECT_TRUE(res.ok);
    // An empty source is a stream of zero documents, not a truncated one.
    EXPECT_EQ(res.count, 0u);
    EXPECT_TRUE(res.log.seen.empty());
}

TEST(doc_stream_read, rejects_missing_source) {
    wxlr_source no_read{};
    std::uint64_t count = 7;
    EXPECT_FALSE(wxlr_doc_stream_read(nullptr, nullptr, &count));
    // `count` is reset to 0 even when the call is refused.
    EXPECT_EQ(count, 0u);
    count = 7;
    EXPECT_FALSE(wxlr_doc_stream_read(&no_read, nullptr, &count));
    EXPECT_EQ(count, 0u);
}

TEST(doc_stream_read, reads_every_document_with_the_reader_options) {
    event_log events;
    wxlr_read_options ro{};
    ro.on_event  = event_log::on_event;
    ro.user_data = &events;
    wxlr_doc_stream_options o{};
    o.reader_options = &ro;
    const bytes s    = stream_of(three_docs);
    feed f(s);
    const auto res = read_stream(f, o);
    EXPECT_TRUE(res.ok);
    EXPECT_EQ(res.count, 3u);
    // Three records, one per document in index order, all successful.
    EXPECT_EQ(res.log.seen, (std::vector<document_seen>{
                                {0, true, 0},
                                {1, true, 0},
                                {2, true, 0}
    }));
    EXPECT_EQ(events.keys, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(events.begins, 3u);
    EXPECT_EQ(events.ends, 3u);
}

TEST(doc_stream_read, null_options_and_count_are_allowed) {
    const bytes s = stream_of(three_docs);
    feed f(s);
    EXPECT_TRUE(wxlr_doc_stream_read(&f.source, nullptr, nullptr));
    // The stream reads the source to its end even with no options and nowhere to put the count.
    EXPECT_EQ(f.left(), 0u);
}

TEST(doc_stream_read, zero_length_frame_is_an_empty_document) {
    event_log events;
    wxlr_read_options ro{};
    ro.on_event  = event_log::on_event;
    ro.user_data = &events;
    wxlr_doc_stream_options o{};
    o.reader_options = &ro;
    // A header with length 0 and no payload still counts as a document, with one begin and one end
    // event.
    const bytes s    = frame_header(0);
    feed f(s);
    const auto res = read_stream(f, o);
    EXPECT_TRUE(res.ok);
    EXPECT_EQ(res.count, 1u);
    EXPECT_EQ(events.begins, 1u);
    EXPECT_EQ(events.ends, 1u);
}

TEST(doc_stream_read, truncated_anywhere_ends_false_after_whole_frames) {
    const bytes s                 = stream_of(three_docs);
    std::vector<std::size_t> ends = {0};
    // `ends` holds each frame's end offset, counted as 12 header bytes plus the document's size.
    for (const auto &d : three_docs) ends.push_back(ends.back() + 12 + d.size());
    ASSERT_EQ(ends.back(), s.size());
    // `step` caps the bytes per read: all at once, one byte, or five bytes.
    for (std::size_t step : {SIZE_MAX, std::size_t{1}, std::size_t{5}}) {
        for (std::size_t cut = 0; cut <= s.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "cut " << cut << " step " << step);
            const bytes part(s.begin(), s.begin() + cut);
            feed f(part, step);
            const auto res      = read_stream(f);
            std::uint64_t whole = 0;
            while (whole + 1 < ends.size() && ends[whole + 1] <= cut) ++whole;
            EXPECT_EQ(res.ok, ends[whole] == cut);
            EXPECT_EQ(res.count, whole);
            EXPECT_EQ(res.log.seen.size(), whole);
        }
    }
}

TEST(doc_stream_read, second_header_of_five_bytes) {
    bytes s = frame(".a=1;");
    // The second header stops after 5 of its 12 bytes, so the first document counts and the stream
    // fails.
    append(s, bytes{'W', 'X', 'F', '1', 0});
    feed f(s);
    const auto res = read_stream(f);
    EXPECT_FALSE(res.ok);
    EXPECT_EQ(res.count, 1u);
}

TEST(doc_stream_read, bad_magic_stops_the_stream) {
    // Each magic differs from "WXF1" in a single byte, including by letter case.
    for (const char *magic : {"XXF1", "WYF1", "WXG1", "WXF2", "wxf1", "WXF0"}) {
        SCOPED_TRACE(magic);
        bytes s = frame(".a=1;");
        append(s, frame_header(5, magic));
        append(s, std::string(".b=2;"));
        feed f(s);
        const auto res = read_stream(f);
        EXPECT_FALSE(res.ok);
        EXPECT_EQ(res.count, 1u);
        EXPECT_EQ(f.left(), 5u); // the payload behind the bad header is not read
    }
}

TEST(doc_stream_read, frame_limit_is_inclusive) {
    wxlr_doc_stream_options o{};
    // The limit covers the payload only: ".abcdef=1;" is exactly 10 bytes and passes, while 11
    // bytes fail.
    o.max_frame_size     = 10;
    const bytes at_limit = frame(".abcdef=1;");
    feed f1(at_limit);
    const auto res1 = read_stream(f1, o);
    EXPECT_TRUE(res1.ok);
    EXPECT_EQ(res1.count, 1u);

    const bytes above = frame(".abcdefg=1;");
    feed f2(above);
    const auto res2 = read_stream(f2, o);
    EXPECT_FALSE(res2.ok);
    EXPECT_EQ(res2.count, 0u);
    // All 11 payload bytes remain unread, so the length is checked from the header before any
    // payload is read.
    EXPECT_EQ(f2.left(), 11u); // refused before any payload byte was read
}

TEST(doc_stream_read, default_limit_is_2_28) {
    // A header alone: a length within the limit goes on to read the payload (a second read,
    // which finds the end); a larger one is refused after the header.
    for (std::uint64_t length : {std::uint64_t{1} << 28, (std::uint64_t{1} << 28) + 1}) {
        SCOPED_TRACE(length);
        const bytes s = frame_header(length);
        feed f(s);
        const auto res = read_stream(f);
        EXPECT_FALSE(res.ok);
        // Both lengths fail because no payload follows. A length of 2^28 passes the default check
        // and makes a second read that finds the end, while 2^28 + 1 is refused after the header
        // read alone.
        EXPECT_EQ(f.reads, length == (1u << 28) ? 2u : 1u);
    }
}

TEST(doc_stream_read, huge_length_allocates_only_as_bytes_arrive) {
    bytes none;
    std::uint64_t baseline = 0;
    {
        feed f(none);
        wxl::test::alloc_fault counter{0};
        EXPECT_TRUE(wxlr_doc_stream_read(&f.source, nullptr, nullptr));
        // The allocation count of an empty stream is the baseline subtracted below.
        baseline = counter.calls();
    }
    bytes s = frame_header(UINT64_MAX);
    append(s, pattern(100000, 1));
    wxlr_doc_stream_options o{};
    o.max_frame_size = UINT64_MAX;
    // 100000 bytes arrive 3000 at a time behind a header that claims `UINT64_MAX`, with no size
    // limit to stop it.
    feed f(s, 3000);
    wxl::test::alloc_fault counter{0};
    EXPECT_FALSE(wxlr_doc_stream_read(&f.source, &o, nullptr));
    // The stream consumes every byte that arrives before it fails at the source's end.
    EXPECT_EQ(f.left(), 0u);
    if (wxl::core::testing::fault_injection_available()) {
        // 4096 bytes, then doubling to 8192 ... 131072 as the 100000 bytes come in.
        EXPECT_EQ(counter.calls() - baseline, 6u);
    }
}

TEST(doc_stream_read, payload_buffer_grows_only_when_full) {
    // A 10000-byte payload: 4096 bytes first, doubled to 8192 once full, then (8192 being
    // above half the length) the full length. Each read asks for the free room only.
    struct asking_feed : feed {
        std::vector<std::uint32_t> asked;
        // Replaces the source's read function with one that records each requested capacity and
        // then delegates to `feed::read`.
        explicit asking_feed(const bytes &b) : feed(b) { source.read = &asking_feed::read_asked; }
        static bool read_asked(wxlr_source *s, std::uint8_t *buffer, std::uint32_t capacity,
                               std::uint32_t *count) {
            reinterpret_cast<asking_feed *>(s)->asked.push_back(capacity);
            return feed::read(s, buffer, capacity, count);
        }
    };
    std::string doc(10000, ' ');
    doc.replace(0, 5, ".a=1;");
    const bytes s = frame(doc);
    asking_feed f(s);
    EXPECT_TRUE(wxlr_doc_stream_read(&f.source, nullptr, nullptr));
    // The requests are 12 for the header, 4096 into the first buffer, and 4096 of free room after
    // doubling to 8192. Then come 10000 − 8192 = 1808 after growing to the full length, and 12 for
    // the next header, which finds the end.
    EXPECT_EQ(f.asked, (std::vector<std::uint32_t>{12, 4096, 4096, 1808, 12}));
}

TEST(doc_stream_read, failed_document_ends_the_stream_unless_told_to_go_on) {
    const std::vector<std::string> docs = {".a=1;", ".b=!;", ".c=2;"};
    // The failed document's expected status is taken from a lone reader, so the stream must report
    // the same value.
    const wxl_status bad                = status_of(docs[1]);
    ASSERT_NE(bad, WXL_STATUS_NONE);
    const bytes s = stream_of(docs);
    {
        feed f(s);
        const auto res = read_stream(f);
        EXPECT_FALSE(res.ok);
        // By default, the failed second document is counted and reported, and the third is never
        // read.
        EXPECT_EQ(res.count, 2u);
        EXPECT_EQ(res.log.seen, (std::vector<document_seen>{
                                    {0, true,  0  },
                                    {1, false, bad}
        }));
    }
    {
        wxlr_doc_stream_options o{};
        // With `continue_on_error`, the third document is read and the stream as a whole succeeds,
        // though the second still reports its failure.
        o.continue_on_error = 1;
        feed f(s);
        const auto res = read_stream(f, o);
        EXPECT_TRUE(res.ok);
        EXPECT_EQ(res.count, 3u);
        EXPECT_EQ(res.log.seen, (std::vector<document_seen>{
                                    {0, true,  0  },
                                    {1, false, bad},
                                    {2, true,  0  }
        }));
    }
}

TEST(doc_stream_read, on_document_false_stops_the_stream) {
    const bytes s = stream_of(three_docs);
    feed f(s);
    wxlr_doc_stream_options o{};
    document_log log;
    // `on_document` returns false at document 1, which ends the stream even with
    // `continue_on_error` set. The stopping document is still counted.
    log.stop_at         = 1;
    o.on_document       = document_log::on_document;
    o.user_data         = &log;
    o.continue_on_error = 1;
    std::uint64_t count = 0;
    EXPECT_FALSE(wxlr_doc_stream_read(&f.source, &o, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(log.seen.size(), 2u);
}

TEST(doc_stream_read, reader_limits_apply_to_every_document) {
    wxlr_read_options ro{};
    // The reader options apply afresh to each document, so ".abc" (three characters) passes and
    // ".abcd" fails in the same stream.
    ro.max_identifier                   = 3;
    const std::vector<std::string> docs = {".abc=1;", ".abcd=1;"};
    const wxl_status too_long           = status_of(docs[1], &ro);
    EXPECT_EQ(too_long, WXL_STATUS_IDENTIFIER_TOO_LONG);
    wxlr_doc_stream_options o{};
    o.reader_options    = &ro;
    o.continue_on_error = 1;
    const bytes s       = stream_of(docs);
    feed f(s);
    const auto res = read_stream(f, o);
    EXPECT_TRUE(res.ok);
    EXPECT_EQ(res.log.seen, (std::vector<document_seen>{
                                {0, true,  0       },
                                {1, false, too_long}
    }));
}

TEST(doc_stream_read, failing_source_ends_false) {
    const bytes s = stream_of(three_docs);
    // Fail at the first read, inside the first header, inside a payload, at a boundary.
    for (unsigned fail_after : {0u, 1u, 3u, 7u}) {
        SCOPED_TRACE(fail_after);
        // The source gives 4 bytes per read and fails after `fail_after` reads. In every case the
        // first document never completes, so the count stays 0.
        feed f(s, 4);
        f.fail_after   = fail_after;
        const auto res = read_stream(f);
        EXPECT_FALSE(res.ok);
        EXPECT_EQ(res.count, 0u);
    }
}

TEST(doc_stream_read, source_claiming_more_than_asked_is_a_failure) {
    const bytes s = stream_of(three_docs);
    feed f(s, 4);
    // A source reporting more bytes than requested is treated as a failure at once, before any
    // document completes.
    f.overclaim    = 1;
    const auto res = read_stream(f);
    EXPECT_FALSE(res.ok);
    EXPECT_EQ(res.count, 0u);
}

TEST(doc_stream_read, large_payload_through_a_slow_source) {
    std::string doc;
    for (int i = 0; i < 3000; ++i) doc += ".k" + std::to_string(i) + "=" + std::to_string(i) + ";";
    event_log events;
    wxlr_read_options ro{};
    ro.on_event  = event_log::on_event;
    ro.user_data = &events;
    wxlr_doc_stream_options o{};
    o.reader_options = &ro;
    const bytes s    = stream_of({doc, doc});
    // Reads of 997 bytes fall across both frame headers and inside keys of the 3000-member
    // documents, 6000 keys in all.
    feed f(s, 997);
    const auto res = read_stream(f, o);
    EXPECT_TRUE(res.ok);
    EXPECT_EQ(res.count, 2u);
    ASSERT_EQ(events.keys.size(), 6000u);
    EXPECT_EQ(events.keys[5999], "k2999");
}

TEST(doc_stream_read, frames_through_a_pipe) {
    std::string big;
    for (int i = 0; i < 30000; ++i) big += ".k" + std::to_string(i) + "=" + std::to_string(i) + ";";
    ASSERT_GT(big.size(), 300000u); // several times a pipe's buffer
    const std::vector<std::string> docs = {".a=1;", big, "", ".z=\"end\";"};
    for (bool truncate : {false, true}) {
        SCOPED_TRACE(truncate);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The producer writes into the pipe while this thread reads. The documents exceed the
        // pipe's buffer, so the writes block until the reader drains them.
        std::thread producer([&] {
            wxlr_sink sink;
            wxlr_sink_to_fd(&sink, fds[1]);
            for (const auto &d : docs) wxlr_frame_write(&sink, d.data(), d.size());
            if (truncate) { // a header whose payload never comes
                const bytes h = frame_header(5);
                // A bare header written through the sink's write function, with no payload, so the
                // reader meets the end inside a frame.
                sink.write(&sink, h.data(), static_cast<std::uint32_t>(h.size()));
            }
            close(fds[1]);
        });
        event_log events;
        wxlr_read_options ro{};
        ro.on_event  = event_log::on_event;
        ro.user_data = &events;
        wxlr_doc_stream_options o{};
        o.reader_options = &ro;
        wxlr_source source;
        wxlr_source_from_fd(&source, fds[0]);
        std::uint64_t count = 0;
        // `join` comes only after reading, because the producer cannot finish until the reader
        // drains the pipe. The truncated header makes only the result false; all four documents
        // still count.
        EXPECT_EQ(wxlr_doc_stream_read(&source, &o, &count), !truncate);
        producer.join();
        close(fds[0]);
        EXPECT_EQ(count, 4u);
        // 30002 keys: one from ".a=1;", 30000 from the big document, none from the empty one and
        // one from ".z".
        EXPECT_EQ(events.keys.size(), 30002u);
        EXPECT_EQ(events.keys.back(), "z");
    }
}

TEST(doc_stream_read, frames_written_to_memory_read_back) {
    bytes buf(4096);
    wxlr_sink sink;
    wxlr_sink_to_mem(&sink, buf.data(), buf.size());
    for (const auto &d : three_docs) ASSERT_TRUE(wxlr_frame_write(&sink, d.data(), d.size()));
    wxlr_source source;
    // The read covers only the bytes the sink wrote, not the whole 4096-byte buffer.
    wxlr_source_from_mem(&source, buf.data(), wxlr_sink_bytes_written(&sink));
    std::uint64_t count = 0;
    EXPECT_TRUE(wxlr_doc_stream_read(&source, nullptr, &count));
    EXPECT_EQ(count, 3u);
}

// ---- short memory

TEST(doc_stream_read, every_failed_allocation_ends_false) {
    std::string big;
    for (int i = 0; i < 2000; ++i) big += ".k" + std::to_string(i) + "=1;";
    // Four documents with 1500-byte reads, so allocations happen for headers, payload growth and
    // each document's reader.
    const bytes s         = stream_of({".a=1;", big, "", ".b=2;"});
    const unsigned rounds = wxl::test::sweep_alloc_faults(
        [&] {
            feed f(s, 1500);
            std::uint64_t count = 99;
            const bool ok       = wxlr_doc_stream_read(&f.source, nullptr, &count);
            EXPECT_LE(count, 4u);
            return ok;
        },
        [](bool ok) { EXPECT_FALSE(ok); });
    if (wxl::core::testing::fault_injection_available()) { EXPECT_GT(rounds, 5u); }
}
