// The output path: direct sinks at once, other sinks in 65536-byte blocks, sinks that
// refuse at every possible place, descriptor sinks, and the canonicalising observer's sink.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "writer/writer_support.hpp"

using namespace wt;

namespace {

// A custom sink that records each write and refuses the write numbered refuse_at (from 1).
struct recording {
    // Holds the bytes of each accepted write, in order. Refused writes are not added, so
    // writes.size() is the number of accepted calls.
    std::vector<std::string> writes;
    // A value of 0 never refuses, because writes.size()+1 is at least 1.
    int refuse_at     = 0;
    // Counts every flush call, including refused ones.
    int flushes       = 0;
    bool refuse_flush = false;
};

// The recording pointer is stored byte by byte in the sink's user area by recording_sink. memcpy
// copies it back out without casting the storage.
recording *state_of(wxlr_sink *sink) {
    recording *r = nullptr;
    std::memcpy(&r, &sink->user[0], sizeof r);
    return r;
}

// The refusal check comes before recording, so a refused call changes neither writes nor
// sink->written. With refuse_at=2, the first call sees 0+1≠2 and records; the second sees 1+1=2
// and refuses.
bool record_write(wxlr_sink *sink, const uint8_t *data, uint32_t count) {
    recording *r = state_of(sink);
    if (static_cast<int>(r->writes.size()) + 1 == r->refuse_at) return false;
    r->writes.emplace_back(reinterpret_cast<const char *>(data), count);
    sink->written += count;
    return true;
}

// The flush is counted before the answer is chosen.
bool record_flush(wxlr_sink *sink) {
    recording *r = state_of(sink);
    ++r->flushes;
    return !r->refuse_flush;
}

// Value-initialisation leaves every field not set here at zero. Only the pointer to r is copied,
// so r must outlive every use of the returned sink.
wxlr_sink recording_sink(recording *r, bool direct = false) {
    wxlr_sink s{};
    s.write  = record_write;
    s.flush  = record_flush;
    s.direct = direct ? 1 : 0;
    std::memcpy(&s.user[0], &r, sizeof r);
    return s;
}

// Joins the writes in order so that block-split output can be compared with a single-buffer
// rendering.
std::string joined(const recording &r) {
    std::string all;
    for (const std::string &w : r.writes) all += w;
    return all;
}

// One member whose text makes the document exactly `total` bytes: .s="xxx...";
std::vector<step> document_of(size_t total) {
    // The fixed parts, ".s=", the two quotes and ";", take 6 bytes, so total must be at least 6.
    // For total 65536, the string holds 65530 'x'.
    return {key("s"), str(std::string(total - 6, 'x'))};
}

// Stops at the first refused event and returns false without sending the remaining steps.
bool send_all(wxlr_writer *w, const std::vector<step> &steps) {
    for (const step &s : steps) {
        const wxlr_event e = to_event(s);
        if (!wxlr_write_event(w, s.kind, &e)) return false;
    }
    return true;
}

// A 65536-byte document exactly fills one block, so a buffered sink receives nothing until finish
// and then gets a single full block and one flush.
TEST(writer_sink, exactly_one_block_goes_out_at_finish) {
    recording rec;
    const wxlr_sink sink = recording_sink(&rec);
    wxlr_writer *w       = wxlr_writer_create();
    ASSERT_TRUE(wxlr_open_write_sink(w, &sink, false, nullptr));
    ASSERT_TRUE(send_all(w, document_of(65536))); // the final ";" will be byte 65536
    EXPECT_TRUE(rec.writes.empty());
    // Only 65535 bytes count before finish because the closing ";" of the last member is written
    // either when the next member starts or at finish.
    EXPECT_EQ(wxlr_writer_bytes_written(w), 65535u);
    ASSERT_TRUE(wxlr_write_finish(w));
    ASSERT_EQ(rec.writes.size(), 1u);
    EXPECT_EQ(rec.writes[0].size(), 65536u);
    EXPECT_EQ(rec.flushes, 1);
    wxlr_writer_destroy(w);
}

// The 65537th byte is what forces the full block out. Before that, the writer keeps buffering even
// though the buffer holds 65535 bytes.
TEST(writer_sink, byte_65537_sends_one_full_block_first) {
    recording rec;
    const wxlr_sink sink = recording_sink(&rec);
    wxlr_writer *w       = wxlr_writer_create();
    ASSERT_TRUE(wxlr_open_write_sink(w, &sink, false, nullptr));
    ASSERT_TRUE(send_all(w, document_of(65536)));
    EXPECT_TRUE(rec.writes.empty()); // 65535 bytes buffered
    ASSERT_TRUE(send_all(w, {key("t"), null_value()}));
    ASSERT_EQ(rec.writes.size(), 1u); // the ";" of .s was byte 65536; "." of .t is 65537
    EXPECT_EQ(rec.writes[0].size(), 65536u);
    // The three extra bytes are ".t=". The ";" after the null value is held back until finish, in
    // the same way as the ";" of .s.
    EXPECT_EQ(wxlr_writer_bytes_written(w), 65536u + 3);
    ASSERT_TRUE(wxlr_write_finish(w));
    ASSERT_EQ(rec.writes.size(), 2u);
    // Finish emits the held ";" and sends the remaining 4 bytes as a second, short write.
    EXPECT_EQ(rec.writes[1], ".t=;");
    wxlr_writer_destroy(w);
}

// With 200000 document bytes, three writes of 65536 bytes take 196608 of them and the fourth write
// carries the rest. The rendering flag is passed both to the writer and to write_steps, so the
// joined writes must match exactly.
TEST(writer_sink, long_text_is_split_into_full_blocks) {
    recording rec;
    const wxlr_sink sink = recording_sink(&rec);
    wxlr_writer *w       = wxlr_writer_create();
    ASSERT_TRUE(wxlr_open_write_sink(w, &sink, true, nullptr));
    const std::vector<step> doc = document_of(200000);
    ASSERT_TRUE(send_all(w, doc));
    ASSERT_TRUE(wxlr_write_finish(w));
    ASSERT_EQ(rec.writes.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rec.writes[i].size(), 65536u);
    EXPECT_EQ(joined(rec), write_steps(doc, true).text);
    wxlr_writer_destroy(w);
}

// An unclosed struct makes finish fail before anything reaches the sink. Both the write and flush
// counters must stay at zero.
TEST(writer_sink, finish_with_open_struct_flushes_nothing) {
    recording rec;
    const wxlr_sink sink = recording_sink(&rec);
    wxlr_writer *w       = wxlr_writer_create();
    ASSERT_TRUE(wxlr_open_write_sink(w, &sink, false, nullptr));
    ASSERT_TRUE(send_all(w, {key("s"), struct_begin()}));
    EXPECT_FALSE(wxlr_write_finish(w));
    EXPECT_TRUE(rec.writes.empty());
    EXPECT_EQ(rec.flushes, 0);
    wxlr_writer_destroy(w);
}

// A document with every kind of piece, to cut at every byte.
std::vector<step> mixed_document() {
    // Covers a key, a string needing an escape, a nested struct, a number with a unit, an array
    // holding a number and a null, and octets with one chunk. A cut at any byte therefore lands
    // inside every kind of piece.
    return {key("name"),   str("a\tb"),        key("s"),     struct_begin(),
            key("n"),      num_unit("5", "m"), struct_end(), key("v"),
            array_begin(), num("1"),           null_value(), array_end(),
            key("o"),      octets_begin(),     chunk("xyz"), octets_end()};
}

// Each memory capacity below the full size must fail with SINK_BUFFER_EXHAUSTED and keep a prefix
// of the full text no longer than the capacity. The error offset must equal the bytes kept;
// capacity 0 is run as 1. The final check shows that exactly full.size() bytes is enough.
TEST(writer_sink, memory_sink_full_at_every_byte) {
    const std::string full = write_steps(mixed_document(), true, true).text;
    ASSERT_FALSE(full.empty());
    for (size_t cap = 0; cap < full.size(); ++cap) {
        SCOPED_TRACE(cap);
        const written r = write_steps(mixed_document(), true, true, true, cap == 0 ? 1 : cap);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.status, static_cast<wxl_status>(WXL_STATUS_SINK_BUFFER_EXHAUSTED));
        EXPECT_EQ(full.compare(0, r.text.size(), r.text), 0);
        EXPECT_LE(r.text.size(), cap == 0 ? 1 : cap);
        EXPECT_EQ(r.error_offset, r.text.size());
    }
    EXPECT_TRUE(write_steps(mixed_document(), true, true, true, full.size()).ok);
}

// A 4-byte memory buffer cannot hold the header line, so the open itself fails. A direct sink that
// refuses its first write fails the open with the same status, and the same writer is reused after
// its failed first open.
TEST(writer_sink, header_refused_at_open) {
    char buf[4];
    wxlr_writer *w = wxlr_writer_create();
    wxlr_write_options o{};
    o.write_header = 1;
    EXPECT_FALSE(wxlr_open_write_mem(w, buf, sizeof buf, false, &o));
    EXPECT_EQ(wxlr_writer_get_error(w), static_cast<wxl_status>(WXL_STATUS_SINK_BUFFER_EXHAUSTED));
    recording rec;
    rec.refuse_at          = 1;
    const wxlr_sink direct = recording_sink(&rec, true);
    EXPECT_FALSE(wxlr_open_write_sink(w, &direct, false, &o));
    EXPECT_EQ(wxlr_writer_get_error(w), static_cast<wxl_status>(WXL_STATUS_SINK_BUFFER_EXHAUSTED));
    wxlr_writer_destroy(w);
}

// A probe run records each piece a direct sink receives; concatenated, the pieces must equal the
// single-buffer rendering. Each later run refuses piece n, for every n from 1 up to the probe's
// count.
TEST(writer_sink, direct_custom_sink_refusing_each_piece) {
    recording probe;
    {
        const wxlr_sink sink = recording_sink(&probe, true);
        wxlr_writer *w       = wxlr_writer_create();
        ASSERT_TRUE(wxlr_open_write_sink(w, &sink, false, nullptr));
        ASSERT_TRUE(send_all(w, mixed_document()));
        ASSERT_TRUE(wxlr_write_finish(w));
        wxlr_writer_destroy(w);
    }
    EXPECT_EQ(joined(probe), write_steps(mixed_document(), false).text);
    for (size_t n = 1; n <= probe.writes.size(); ++n) {
        SCOPED_TRACE(n);
        recording rec;
        rec.refuse_at        = static_cast<int>(n);
        const wxlr_sink sink = recording_sink(&rec, true);
        wxlr_writer *w       = wxlr_writer_create();
        ASSERT_TRUE(wxlr_open_write_sink(w, &sink, false, nullptr));
        const bool ok = send_all(w, mixed_document()) && wxlr_write_finish(w);
        EXPECT_FALSE(ok);
        EXPECT_EQ(wxlr_writer_get_error(w),
                  static_cast<wxl_status>(WXL_STATUS_SINK_BUFFER_EXHAUSTED));
        // Refusing piece n leaves n-1 accepted writes. The error offset equals the byte count of
        // those accepted writes, since refused bytes are never recorded.
        EXPECT_EQ(rec.writes.size(), n - 1); // nothing after the refusal
        EXPECT_EQ(wxlr_writer_get_error_offset(w), joined(rec).size());
        wxlr_writer_destroy(w);
    }
}

// A 150000-byte document gives blocks of 65536, 65536 and 18928, so n=3 is refused only at finish.
// A buffered sink's refusal reports WRITING_TO_SINK, where a direct sink reports
// SINK_BUFFER_EXHAUSTED.
TEST(writer_sink, buffered_sink_refusing_each_block) {
    const std::vector<step> doc = document_of(150000);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        recording rec;
        rec.refuse_at        = n;
        const wxlr_sink sink = recording_sink(&rec);
        wxlr_writer *w       = wxlr_writer_create();
        ASSERT_TRUE(wxlr_open_write_sink(w, &sink, false, nullptr));
        const bool ok = send_all(w, doc) && wxlr_write_finish(w);
        EXPECT_FALSE(ok);
        EXPECT_EQ(wxlr_writer_get_error(w), static_cast<wxl_status>(WXL_STATUS_WRITING_TO_SINK));
        EXPECT_EQ(rec.writes.size(), static_cast<size_t>(n - 1));
        // The error stays set, so a second finish fails without calling the sink again.
        EXPECT_FALSE(wxlr_write_finish(w)); // sticky
        wxlr_writer_destroy(w);
    }
    // A refused flush at finish gives the same status as a refused write.
    recording rec;
    rec.refuse_flush     = true;
    const wxlr_sink sink = recording_sink(&rec);
    wxlr_writer *w       = wxlr_writer_create();
    ASSERT_TRUE(wxlr_open_write_sink(w, &sink, false, nullptr));
    ASSERT_TRUE(send_all(w, {key("a"), null_value()}));
    EXPECT_FALSE(wxlr_write_finish(w));
    EXPECT_EQ(wxlr_writer_get_error(w), static_cast<wxl_status>(WXL_STATUS_WRITING_TO_SINK));
    wxlr_writer_destroy(w);
}

// The document fits in two blocks. The 13 extra bytes counted are the header line that
// write_header adds.
TEST(writer_sink, descriptor_sink_writes_the_document) {
    FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int fd = fileno(file);
    wxlr_sink sink;
    wxlr_sink_to_fd(&sink, fd);
    wxlr_writer *w = wxlr_writer_create();
    wxlr_write_options o{};
    o.write_header              = 1;
    const std::vector<step> doc = document_of(100000);
    ASSERT_TRUE(wxlr_open_write_sink(w, &sink, false, &o));
    ASSERT_TRUE(send_all(w, doc));
    ASSERT_TRUE(wxlr_write_finish(w));
    EXPECT_EQ(wxlr_writer_bytes_written(w), 100000u + 13);
    wxlr_writer_destroy(w);
    std::string back(100000 + 13, '\0');
    // pread reads from offset 0 without depending on the file position, which the writer's writes
    // have moved to the end.
    ASSERT_EQ(pread(fd, back.data(), back.size(), 0), static_cast<ssize_t>(back.size()));
    EXPECT_EQ(back, write_steps(doc, false, true).text);
    std::fclose(file);
}

// Both pipe ends are closed before the sink is made. The small document stays in the buffer, so
// the failure shows only when finish tries to write.
TEST(writer_sink, closed_descriptor_fails_at_finish) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[1]);
    close(fds[0]);
    wxlr_sink sink;
    wxlr_sink_to_fd(&sink, fds[1]);
    wxlr_writer *w = wxlr_writer_create();
    ASSERT_TRUE(wxlr_open_write_sink(w, &sink, false, nullptr));
    ASSERT_TRUE(send_all(w, {key("a"), num("1")}));
    EXPECT_FALSE(wxlr_write_finish(w));
    EXPECT_EQ(wxlr_writer_get_error(w), static_cast<wxl_status>(WXL_STATUS_WRITING_TO_SINK));
    wxlr_writer_destroy(w);
}

// The canonicalising observer on its own.
TEST(writer_canon, edge_cases) {
    // A zero-initialised sink, like a null one, makes create return null. The calls below show
    // that every observer function accepts a null observer: the two bool calls return true and the
    // others do nothing.
    wxlr_sink bad{};
    EXPECT_EQ(wxlr_canon_observer_create(nullptr, false), nullptr);
    EXPECT_EQ(wxlr_canon_observer_create(&bad, false), nullptr);
    EXPECT_TRUE(wxlr_canon_observer_on_event(nullptr, WXL_EVENT_KEY, nullptr));
    EXPECT_TRUE(wxlr_canon_observer_finish(nullptr));
    wxlr_canon_observer_set_version(nullptr, 1, 1);
    wxlr_canon_observer_destroy(nullptr);

    // Feeds each event, stopping at the first refusal. It then checks that nothing reached the
    // sink before finish.
    const auto observe = [](uint16_t major, uint16_t minor, const std::vector<step> &steps,
                            recording &rec) {
        const wxlr_sink sink   = recording_sink(&rec);
        wxlr_canon_observer *o = wxlr_canon_observer_create(&sink, false);
        wxlr_canon_observer_set_version(o, major, minor);
        bool ok = true;
        for (const step &s : steps) {
            const wxlr_event e = to_event(s);
            ok                 = ok && wxlr_canon_observer_on_event(o, s.kind, &e);
        }
        EXPECT_TRUE(rec.writes.empty()); // held in the 65536-byte buffer until finish
        ok = ok && wxlr_canon_observer_finish(o);
        wxlr_canon_observer_destroy(o);
        return ok;
    };
    recording none, zero, versioned;
    const std::vector<step> doc = {doc_begin(), key("a"), boolean("on"), doc_end()};
    // Version 0.0 writes no header line. The boolean word "on" comes out in canonical form as
    // "true".
    ASSERT_TRUE(observe(0, 0, doc, zero));
    EXPECT_EQ(joined(zero), ".a=true;");
    ASSERT_TRUE(observe(1, 0, doc, versioned));
    EXPECT_EQ(joined(versioned), "#!wexlan 1.0\n.a=true;");
    EXPECT_EQ(versioned.flushes, 0); // finish hands over the bytes without flushing
    // An empty event list gives empty output and still succeeds.
    ASSERT_TRUE(observe(0, 0, {}, none));
    EXPECT_EQ(joined(none), "");
}

// Depths 1 to 255 are accepted; the 256th nested array begin is refused.
TEST(writer_canon, arrays_deeper_than_255_fail) {
    recording rec;
    const wxlr_sink sink   = recording_sink(&rec);
    wxlr_canon_observer *o = wxlr_canon_observer_create(&sink, false);
    const wxlr_event e     = to_event(array_begin());
    for (int i = 0; i < 255; ++i)
        ASSERT_TRUE(wxlr_canon_observer_on_event(o, WXL_EVENT_ARRAY_BEGIN, &e));
    EXPECT_FALSE(wxlr_canon_observer_on_event(o, WXL_EVENT_ARRAY_BEGIN, &e));
    wxlr_canon_observer_destroy(o);
}

// The sink is direct, so the key event itself reaches the sink and the first refused write fails
// that event at once.
TEST(writer_canon, refusing_sink_is_reported) {
    recording rec;
    rec.refuse_at          = 1;
    const wxlr_sink sink   = recording_sink(&rec, true);
    wxlr_canon_observer *o = wxlr_canon_observer_create(&sink, true);
    const wxlr_event k     = to_event(key("a"));
    EXPECT_FALSE(wxlr_canon_observer_on_event(o, WXL_EVENT_KEY, &k));
    wxlr_canon_observer_destroy(o);
}

} // namespace
