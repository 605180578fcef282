// Multiplexed streams written with a writer and taken apart by a reader with the
// demultiplexer: the chunk layout, messages of every interesting size on channels of every
// varint size, interleaving, the key filter, the limits and the writer's refusals.
#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

#include "stream/stream_support.hpp"

using namespace st;

namespace {

// Octet chunks as a reader delivers them, and, per delivered message, how many chunks had
// arrived by then (the collector is on_event, the demultiplexer the observer, so the
// chunk that completes a message is counted before the message arrives).
struct chunk_log {
    // Holds a copy of each octet chunk's bytes, in the order the reader delivered them.
    std::vector<bytes> chunks;
    // Always returns true, so the log never stops the reader. Events other than octet values are
    // ignored.
    static bool on_event(void *user, wxlr_event_kind kind, const wxlr_event *ev) {
        auto &log = *static_cast<chunk_log *>(user);
        if (kind == WXL_EVENT_VALUE && ev->code == WXL_VALUE_OCTETS)
            log.chunks.emplace_back(ev->text, ev->text + ev->text_length);
        return true;
    }
};

// Reads the document once, in the constructor, through a demultiplexer that has an optional size
// limit and key filter. It keeps the messages, the chunks and both statuses for the test to check
// afterwards.
struct round_trip {
    message_log messages;
    chunk_log chunks;
    // Entry i is the chunk count when message i was delivered. Message i therefore spans chunks
    // chunks_at_message[i-1] up to but not including chunks_at_message[i], with index 0 starting
    // at zero.
    std::vector<std::size_t> chunks_at_message;
    wxlr_demux *demux = nullptr;
    bool ok           = false;
    wxl_status reader_status{};

    static bool on_message(void *user, std::uint64_t channel, const std::uint8_t *p,
                           std::uint64_t n) {
        auto &rt = *static_cast<round_trip *>(user);
        // Records the count before forwarding, so a message_log that returns false still has its
        // index entry.
        rt.chunks_at_message.push_back(rt.chunks.chunks.size());
        return message_log::on_message(&rt.messages, channel, p, n);
    }

    // A max_message of 0 gives the demultiplexer's default limit, which
    // default_message_limit_is_2_26 shows is 2^26. A null key means no filter.
    explicit round_trip(const bytes &doc, std::uint64_t max_message = 0,
                        const char *key = nullptr) {
        // The demultiplexer must exist before the reader runs, because the observer lambda
        // dereferences demux.
        demux = wxlr_demux_create(on_message, this, max_message);
        EXPECT_TRUE(wxlr_demux_set_key(demux, key));
        // Both callbacks get this record as user_data: chunks first, then the demultiplexer.
        wxlr_read_options o{};
        o.user_data = this;
        o.on_event  = [](void *user, wxlr_event_kind kind, const wxlr_event *ev) {
            return chunk_log::on_event(&static_cast<round_trip *>(user)->chunks, kind, ev);
        };
        o.observer = [](void *user, wxlr_event_kind kind, const wxlr_event *ev) {
            return wxlr_demux_on_event(static_cast<round_trip *>(user)->demux, kind, ev);
        };
        wxlr_reader *r = wxlr_reader_create();
        // If opening fails, the && skips wxlr_read and ok stays false. The reader status is taken
        // before the reader is destroyed.
        ok = wxlr_open_read_mem(r, doc.data(), doc.size(), nullptr, 0, &o) && wxlr_read(r);
        reader_status = wxlr_reader_get_error(r);
        wxlr_reader_destroy(r);
    }
    // The demultiplexer is destroyed here rather than in the constructor, so that demux_status can
    // still report its error after the read.
    ~round_trip() { wxlr_demux_destroy(demux); }
    wxl_status demux_status() const { return wxlr_demux_error(demux); }
};

struct sent {
    std::uint64_t channel;
    bytes data;
};

// One document: member "m" holding the messages, written with the multiplexer.
bytes mux_document(const std::vector<sent> &messages, std::size_t capacity = 1 << 20) {
    // The default capacity is 1 MiB. Tests with larger messages pass more, for example 12 << 20
    // for the million-byte messages.
    mem_writer mw(capacity);
    EXPECT_TRUE(wxlr_mux_begin(mw.w, "m"));
    for (const auto &m : messages)
        EXPECT_TRUE(wxlr_mux_send(mw.w, m.channel, m.data.data(), m.data.size()));
    EXPECT_TRUE(wxlr_mux_end(mw.w));
    EXPECT_TRUE(wxlr_write_finish(mw.w));
    // The sink's error is checked only after finish, so it covers every earlier call.
    EXPECT_EQ(mw.error(), WXL_STATUS_NONE);
    return mw.text();
}

// Smallest channel number that needs n varint bytes (n from 1 to 10).
std::uint64_t channel_of_size(unsigned n) {
    // Each varint byte carries 7 bits. With n=2 this gives 1<<7 = 128, the first two-byte value;
    // n=10 gives 1<<63. Channel 0 is the smallest one-byte value.
    return n == 1 ? 0 : std::uint64_t{1} << (7 * (n - 1));
}

} // namespace

// ---- layout

TEST(mux_send, channel_300_is_ac_02) {
    // 300 is 0b1_0010_1100. Its low 7 bits 0x2C with the continuation bit give 0xAC, and 300>>7 =
    // 2 gives 0x02. Then come the length varint 0x02 and "hi", so one chunk of 5 bytes.
    const bytes doc      = mux_document({
             {300, to_bytes("hi")}
    });
    const bytes expected = octet_member("m", {
                                                 bytes{0xAC, 0x02, 0x02, 'h', 'i'}
    });
    EXPECT_EQ(doc, expected);
}

// The chunk holds channel 5 and length 0 and has no body bytes.
TEST(mux_send, empty_message_is_one_chunk_of_two_varints) {
    const bytes doc = mux_document({
        {5, {}}
    });
    EXPECT_EQ(doc, octet_member("m", {
                                         bytes{0x05, 0x00}
    }));
}

// 100000 bytes on channel 3. The header is 0x03 plus the length varint 0xA0 0x8D 0x06: 100000&0x7F
// = 0x20 with the continuation bit gives 0xA0, 781&0x7F = 0x0D gives 0x8D, and 6 gives 0x06. That
// leaves 65532 body bytes in the first 65536-byte chunk.
TEST(mux_send, message_of_100000_bytes_is_two_chunks) {
    const bytes body = pattern(100000, 3);
    round_trip rt(mux_document({
        {3, body}
    }));
    ASSERT_TRUE(rt.ok);
    ASSERT_EQ(rt.chunks.chunks.size(), 2u);
    const bytes &first  = rt.chunks.chunks[0];
    const bytes &second = rt.chunks.chunks[1];
    ASSERT_EQ(first.size(), 65536u);
    EXPECT_EQ(bytes(first.begin(), first.begin() + 4), (bytes{0x03, 0xA0, 0x8D, 0x06}));
    // The continuation chunk repeats only the channel byte, with no length, and carries the
    // remaining 100000 - 65532 = 34468 bytes.
    ASSERT_EQ(second.size(), 1u + 34468u);
    EXPECT_EQ(second[0], 0x03);
    EXPECT_TRUE(std::equal(first.begin() + 4, first.end(), body.begin()));
    EXPECT_TRUE(std::equal(second.begin() + 1, second.end(), body.begin() + 65532));
    ASSERT_EQ(rt.messages.seen.size(), 1u);
    EXPECT_EQ(rt.messages.seen[0], (message{3, body, false}));
}

// On a one-byte channel, 1 tag byte plus a 3-byte length plus 65532 body bytes make exactly 65536,
// which a 16-bit length field writes as 0x00 0x00.
TEST(mux_send, a_chunk_of_65536_bytes_carries_length_bytes_00_00) {
    const bytes doc = mux_document({
        {1, pattern(65532, 1)}
    });
    // ".m=" 0x00, then tag 1 and the 16-bit length.
    ASSERT_GT(doc.size(), 7u);
    EXPECT_EQ(bytes(doc.begin() + 3, doc.begin() + 7), (bytes{0x00, 0x01, 0x00, 0x00}));
    // The total is 3 for ".m=", 1 for the 0x00, the tag and 16-bit length, the 65536-byte chunk,
    // and two more single bytes. Two bytes are too few for another chunk header, so the message
    // took one chunk.
    EXPECT_EQ(doc.size(), 3u + 1u + 3u + 65536u + 1u + 1u);
}

// ---- round trips

TEST(mux_round_trip, every_size_on_every_varint_size_of_channel) {
    // 65532 fills one chunk exactly on a one-byte channel, 65533 spills into a second, and 1000000
    // spans many chunks.
    const std::size_t sizes[] = {0, 1, 65532, 65533, 1000000};
    std::vector<sent> messages;
    for (unsigned n = 1; n <= 10; ++n) {
        // The smallest and the largest channel number of each varint size.
        const std::uint64_t low  = channel_of_size(n);
        const std::uint64_t high = n == 10 ? UINT64_MAX : channel_of_size(n + 1) - 1;
        // Odd sizes (1 and 65533) go on the largest channel of each varint size, and even sizes on
        // the smallest. That gives 50 messages covering both ends of all ten varint sizes.
        for (std::size_t size : sizes)
            messages.push_back({(size & 1) ? high : low,
                                pattern(size, static_cast<std::uint32_t>(n * 31 + size))});
    }
    // 12 MiB leaves room for the ten one-million-byte messages plus their headers.
    round_trip rt(mux_document(messages, 12 << 20));
    ASSERT_TRUE(rt.ok) << wxl_error_to_string(rt.reader_status) << " / "
                       << wxl_error_to_string(rt.demux_status());
    ASSERT_EQ(rt.messages.seen.size(), messages.size());
    // done is the index of the first chunk of the message being checked.
    std::size_t done = 0;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "message " << i << " channel " << messages[i].channel
                                        << " size " << messages[i].data.size());
        EXPECT_EQ(rt.messages.seen[i].channel, messages[i].channel);
        EXPECT_TRUE(rt.messages.seen[i].data == messages[i].data);
        EXPECT_FALSE(rt.messages.seen[i].null_bytes);
        // Every chunk of a message but its last fills 65536 bytes; none is larger.
        const std::size_t end = rt.chunks_at_message[i];
        // Every message, even an empty one, arrives in at least one chunk of its own.
        ASSERT_GT(end, done);
        for (std::size_t c = done; c < end; ++c) {
            if (c + 1 < end) { EXPECT_EQ(rt.chunks.chunks[c].size(), 65536u) << "chunk " << c; }
            EXPECT_LE(rt.chunks.chunks[c].size(), 65536u) << "chunk " << c;
        }
        done = end;
    }
    // After the last message no chunk is left over, so no chunk carried bytes that became no
    // message.
    EXPECT_EQ(done, rt.chunks.chunks.size());
}

TEST(mux_round_trip, sizes_around_a_chunk_take_one_or_two_chunks) {
    // On a one-byte channel a message of 65532 bytes has a three-byte length and fills one
    // chunk exactly; one byte more needs a second chunk.
    for (std::size_t size : {std::size_t{65532}, std::size_t{65533}}) {
        SCOPED_TRACE(size);
        round_trip rt(mux_document({
            {7, pattern(size, 9)}
        }));
        ASSERT_TRUE(rt.ok);
        EXPECT_EQ(rt.chunks.chunks.size(), size == 65532 ? 1u : 2u);
        // In both cases the first chunk is full. The 65533-byte message puts its last byte in a
        // second chunk after a repeated channel byte.
        EXPECT_EQ(rt.chunks.chunks[0].size(), 65536u);
        ASSERT_EQ(rt.messages.seen.size(), 1u);
        EXPECT_EQ(rt.messages.seen[0].data, pattern(size, 9));
    }
}

TEST(mux_round_trip, interleaved_channels_keep_their_order) {
    std::vector<sent> messages;
    // Channels cycle 1, 1000, 5, with one- and two-byte varints. Sizes (i*7919)%150000 run from 0
    // (at i=0) up to more than two chunks, so chunks of different channels alternate.
    for (std::uint32_t i = 0; i < 40; ++i)
        messages.push_back({i % 3 == 0   ? 1u
                            : i % 3 == 1 ? 1000u
                                         : 5u,
                            pattern((i * 7919) % 150000, i)});
    round_trip rt(mux_document(messages, 4 << 20));
    ASSERT_TRUE(rt.ok);
    ASSERT_EQ(rt.messages.seen.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rt.messages.seen[i].channel, messages[i].channel);
        EXPECT_TRUE(rt.messages.seen[i].data == messages[i].data);
    }
}

TEST(mux_round_trip, empty_message_has_a_buffer) {
    // Channel 0 and UINT64_MAX are the extreme channel values. Empty messages must still arrive
    // with null_bytes false, that is, with a buffer rather than a null pointer.
    round_trip rt(mux_document({
        {0,          {}},
        {UINT64_MAX, {}}
    }));
    ASSERT_TRUE(rt.ok);
    EXPECT_EQ(rt.messages.seen, (std::vector<message>{
                                    {0,          {}, false},
                                    {UINT64_MAX, {}, false}
    }));
}

TEST(mux_round_trip, demux_without_callback_checks_and_drops) {
    // With no callback the demultiplexer still parses and checks the stream and discards each
    // message. A clean read leaves its error at NONE.
    wxlr_demux *d = wxlr_demux_create(nullptr, nullptr, 0);
    EXPECT_TRUE(read_with_demux(mux_document({
                                    {1, to_bytes("abc")}
    }),
                                d));
    EXPECT_EQ(wxlr_demux_error(d), WXL_STATUS_NONE);
    wxlr_demux_destroy(d);
}

TEST(mux_round_trip, through_a_pipe) {
    const std::vector<sent> messages = {
        {1,              pattern(1000000, 1)},
        {2,              pattern(3,                             2)},
        {1,            pattern(70000,3)},
        {3,{}    }
    };
    // Built only for its size: the pipe test writes the same messages again, live, from the
    // producer thread.
    const bytes doc = mux_document(messages, 2 << 20);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The writer runs on its own thread because a pipe buffers only a bounded amount. Writing the
    // million-byte message before reading would block with nothing draining the pipe.
    std::thread producer([&] {
        wxlr_sink sink;
        wxlr_sink_to_fd(&sink, fds[1]);
        wxlr_writer *w = wxlr_writer_create();
        EXPECT_TRUE(wxlr_open_write_sink(w, &sink, false, nullptr));
        EXPECT_TRUE(wxlr_mux_begin(w, "m"));
        for (const auto &m : messages)
            EXPECT_TRUE(wxlr_mux_send(w, m.channel, m.data.data(), m.data.size()));
        EXPECT_TRUE(wxlr_mux_end(w));
        EXPECT_TRUE(wxlr_write_finish(w));
        wxlr_writer_destroy(w);
        // Closing the write end after finish is what lets the reader see end of input and return.
        close(fds[1]);
    });
    message_log log;
    wxlr_demux *d = wxlr_demux_create(message_log::on_message, &log, 0);
    wxlr_read_options o{};
    // Here the demultiplexer is the on_event callback itself, with itself as user_data, and there
    // is no chunk log or observer.
    o.on_event  = wxlr_demux_on_event;
    o.user_data = d;
    wxlr_source source;
    wxlr_source_from_fd(&source, fds[0]);
    wxlr_reader *r = wxlr_reader_create();
    ASSERT_TRUE(wxlr_open_read_source(r, &source, nullptr, &o));
    EXPECT_TRUE(wxlr_read(r)) << wxl_error_to_string(wxlr_reader_get_error(r));
    // Joined before the read end is closed and before the messages are checked, so the producer's
    // expectations have all run.
    producer.join();
    close(fds[0]);
    ASSERT_EQ(log.seen.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(log.seen[i].channel, messages[i].channel);
        EXPECT_TRUE(log.seen[i].data == messages[i].data) << i;
    }
    wxlr_reader_destroy(r);
    wxlr_demux_destroy(d);
}

TEST(mux_round_trip, channels_persist_across_documents) {
    message_log log;
    wxlr_demux *d = wxlr_demux_create(message_log::on_message, &log, 0);
    // The same demultiplexer reads two separate documents in turn. The second document's messages
    // on channels 2 and 1 decode and are delivered after the first's, in send order.
    EXPECT_TRUE(read_with_demux(mux_document({
                                    {1, to_bytes("a")},
                                    {2, to_bytes("b")}
    }),
                                d));
    EXPECT_TRUE(read_with_demux(mux_document({
                                    {2, to_bytes("c")},
                                    {1, to_bytes("d")}
    }),
                                d));
    EXPECT_EQ(log.seen, (std::vector<message>{
                            {1, to_bytes("a"), false},
                            {2, to_bytes("b"), false},
                            {2, to_bytes("c"), false},
                            {1, to_bytes("d"), false}
    }));
    wxlr_demux_destroy(d);
}

// ---- the key filter

namespace {

// .a = mux(1: "A"); .x = 1; .b = mux(1: "B"); .s = { .b = mux(1: "S") }; .bb = mux(1: "BB");
bytes filter_document() {
    mem_writer mw(4096);
    wxlr_writer *w = mw.w;
    // Each member is begin, one send, end. The && chain stops at the first failing call.
    EXPECT_TRUE(wxlr_mux_begin(w, "a") && wxlr_mux_send(w, 1, "A", 1) && wxlr_mux_end(w));
    EXPECT_TRUE(wxlr_write_uint(w, "x", 0, 1));
    EXPECT_TRUE(wxlr_mux_begin(w, "b") && wxlr_mux_send(w, 1, "B", 1) && wxlr_mux_end(w));
    EXPECT_TRUE(wxlr_write_struct_start(w, "s"));
    // Inside struct "s" the octet member's key is "c", which the filter case "c" selects.
    EXPECT_TRUE(wxlr_mux_begin(w, "c") && wxlr_mux_send(w, 1, "S", 1) && wxlr_mux_end(w));
    EXPECT_TRUE(wxlr_write_struct_end(w));
    EXPECT_TRUE(wxlr_mux_begin(w, "bb") && wxlr_mux_send(w, 1, "BB", 2) && wxlr_mux_end(w));
    EXPECT_TRUE(wxlr_write_finish(w));
    return mw.text();
}

} // namespace

TEST(demux_filter, decodes_only_the_chosen_key) {
    struct filter_case {
        const char *key;
        const char *expected; // the messages' bytes, concatenated
    };
    // Each case reads the same document with a new round_trip. got is the concatenation of every
    // delivered message's bytes.
    const filter_case cases[] = {
        {nullptr, "ABSBB"}, // no filter: every octet stream
        {"a",     "A"    },
        {"b",     "B"    }, // not "bb": same bytes and same length only
        {"c",     "S"    }, // a key inside a struct counts like any other
        {"bb",    "BB"   },
        {"s",     ""     }, // the struct's own key holds no octet stream
        {"z",     ""     },
        {"",      ""     },
    };
    const bytes doc = filter_document();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key ? c.key : "(none)");
        round_trip rt(doc, 0, c.key);
        EXPECT_TRUE(rt.ok);
        std::string got;
        for (const auto &m : rt.messages.seen) got.append(m.data.begin(), m.data.end());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(demux_filter, changing_and_removing_the_filter) {
    message_log log;
    wxlr_demux *d   = wxlr_demux_create(message_log::on_message, &log, 0);
    const bytes doc = filter_document();
    // The second set_key replaces the first, so the first read delivers only "B". Clearing the key
    // lets the second read deliver "ABSBB", which gives "BABSBB".
    ASSERT_TRUE(wxlr_demux_set_key(d, "a"));
    ASSERT_TRUE(wxlr_demux_set_key(d, "b"));
    EXPECT_TRUE(read_with_demux(doc, d));
    ASSERT_TRUE(wxlr_demux_set_key(d, nullptr));
    EXPECT_TRUE(read_with_demux(doc, d));
    std::string got;
    for (const auto &m : log.seen) got.append(m.data.begin(), m.data.end());
    EXPECT_EQ(got, "BABSBB");
    wxlr_demux_destroy(d);
}

// ---- limits

TEST(demux_limits, message_size_limit_is_inclusive) {
    // 70000 is larger than one chunk, so the inclusive limit is also checked for a message spread
    // over two chunks.
    for (std::uint64_t max : {std::uint64_t{1}, std::uint64_t{100}, std::uint64_t{70000}}) {
        SCOPED_TRACE(max);
        {
            round_trip rt(mux_document({
                              {1, pattern(max, 1)}
            }),
                          max);
            EXPECT_TRUE(rt.ok);
            EXPECT_EQ(rt.messages.seen.size(), 1u);
        }
        {
            // "x" arrives first. The next message is one byte over the limit and is refused, with
            // VALUE_OUT_OF_RANGE in the demultiplexer. The reader reports only that its callback
            // failed.
            round_trip rt(mux_document({
                              {1,                to_bytes("x")},
                              { 1, pattern(max + 1,            1)}
            }),
                          max);
            EXPECT_FALSE(rt.ok);
            EXPECT_EQ(rt.reader_status, WXL_STATUS_SCANNER_CALLBACK_FAILED);
            EXPECT_EQ(rt.demux_status(), WXL_STATUS_VALUE_OUT_OF_RANGE);
            EXPECT_EQ(rt.messages.seen.size(), 1u); // only "x"
        }
    }
}

TEST(demux_limits, default_message_limit_is_2_26) {
    // Only the length is sent; the stream then ends inside the message, which is dropped.
    const std::uint64_t limit = std::uint64_t{1} << 26;
    for (std::uint64_t length : {limit, limit + 1}) {
        SCOPED_TRACE(length);
        // Channel 1, then the length varint, then just two body bytes. At the limit the length is
        // accepted and the truncated message is never delivered; one byte over, the length alone
        // is rejected.
        const bytes doc = octet_member("m", {cat({leb128(1), leb128(length), to_bytes("ab")})});
        round_trip rt(doc);
        EXPECT_EQ(rt.ok, length == limit);
        EXPECT_EQ(rt.demux_status(),
                  length == limit ? WXL_STATUS_NONE : WXL_STATUS_VALUE_OUT_OF_RANGE);
        EXPECT_TRUE(rt.messages.seen.empty());
    }
}

TEST(demux_limits, at_most_4096_channels) {
    std::vector<sent> messages;
    // 4096 distinct channels: 0, 977, 1954 and so on up to 4095*977. Only channel 0 repeats, and
    // it is still accepted.
    for (std::uint64_t ch = 0; ch < 4096; ++ch) messages.push_back({ch * 977, {}});
    messages.push_back({0, to_bytes("old")}); // a known channel is still fine
    {
        round_trip rt(mux_document(messages));
        EXPECT_TRUE(rt.ok);
        EXPECT_EQ(rt.messages.seen.size(), 4097u);
    }
    // 1 is not a multiple of 977, so it is a new channel beyond the 4096 already seen. It fails
    // with OCTET_STREAM_OUT_OF_SYNC, and "never" is not delivered either.
    messages.push_back({1, to_bytes("new")}); // the 4097th distinct channel
    messages.push_back({2, to_bytes("never")});
    round_trip rt(mux_document(messages));
    EXPECT_FALSE(rt.ok);
    EXPECT_EQ(rt.demux_status(), WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC);
    EXPECT_EQ(rt.messages.seen.size(), 4097u);
}

TEST(demux_limits, on_message_false_stops_the_reader) {
    message_log log;
    log.stop_at   = 1;
    wxlr_demux *d = wxlr_demux_create(message_log::on_message, &log, 0);
    // s receives the reader's status from read_with_demux.
    wxl_status s  = 0;
    EXPECT_FALSE(read_with_demux(mux_document({
                                     {1, to_bytes("a")},
                                     {1, to_bytes("b")},
                                     {1, to_bytes("c")}
    }),
                                 d, &s));
    // The callback's false result shows up as SCANNER_CALLBACK_FAILED both in the reader and in
    // the demultiplexer's own error. Only two messages are logged, so "c" is never delivered.
    EXPECT_EQ(s, WXL_STATUS_SCANNER_CALLBACK_FAILED);
    EXPECT_EQ(wxlr_demux_error(d), WXL_STATUS_SCANNER_CALLBACK_FAILED);
    EXPECT_EQ(log.seen.size(), 2u);
    wxlr_demux_destroy(d);
}

// ---- the writer side

TEST(mux_writer, null_writer_fails) {
    // Each call fails with no writer in which to record an error.
    EXPECT_FALSE(wxlr_mux_begin(nullptr, "m"));
    EXPECT_FALSE(wxlr_mux_send(nullptr, 1, "x", 1));
    EXPECT_FALSE(wxlr_mux_end(nullptr));
}

TEST(mux_writer, bad_arguments_record_invalid_argument_and_write_nothing) {
    {
        mem_writer mw(256);
        EXPECT_FALSE(wxlr_mux_begin(mw.w, nullptr));
        EXPECT_EQ(mw.error(), WXL_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(wxlr_writer_bytes_written(mw.w), 0u);
    }
    {
        mem_writer mw(256);
        ASSERT_TRUE(wxlr_mux_begin(mw.w, "m"));
        // Taken after begin, so the comparison covers only what the refused send would have
        // written.
        const auto before = wxlr_writer_bytes_written(mw.w);
        EXPECT_FALSE(wxlr_mux_send(mw.w, 1, nullptr, 1));
        EXPECT_EQ(mw.error(), WXL_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(wxlr_writer_bytes_written(mw.w), before);
    }
}

TEST(mux_writer, sending_outside_an_octet_stream_is_refused) {
    mem_writer mw(256);
    EXPECT_FALSE(wxlr_mux_send(mw.w, 1, "x", 1));
    EXPECT_EQ(mw.error(), WXL_STATUS_INVALID_ARGUMENT);
    // A second writer is used because the first already holds an error, and errors are sticky.
    mem_writer mw2(256);
    EXPECT_FALSE(wxlr_mux_end(mw2.w));
    EXPECT_EQ(mw2.error(), WXL_STATUS_INVALID_ARGUMENT);
}

TEST(mux_writer, unfinished_stream_cannot_be_finished) {
    mem_writer mw(256);
    ASSERT_TRUE(wxlr_mux_begin(mw.w, "m"));
    ASSERT_TRUE(wxlr_mux_send(mw.w, 1, "x", 1));
    // finish is refused while an octet stream opened by mux_begin is still open.
    EXPECT_FALSE(wxlr_write_finish(mw.w));
    EXPECT_EQ(mw.error(), WXL_STATUS_INCOMPLETE_WXLR_STREAM);
}

TEST(mux_writer, full_sink_stops_the_message) {
    // The 70000-byte buffer is smaller than the 100000-byte message, so the send fails partway.
    mem_writer mw(70000);
    ASSERT_TRUE(wxlr_mux_begin(mw.w, "m"));
    const bytes body = pattern(100000, 1);
    EXPECT_FALSE(wxlr_mux_send(mw.w, 1, body.data(), body.size()));
    EXPECT_EQ(mw.error(), WXL_STATUS_SINK_BUFFER_EXHAUSTED);
    EXPECT_FALSE(wxlr_mux_end(mw.w)); // errors are sticky
}

TEST(mux_writer, invalid_key_is_the_writers_refusal) {
    mem_writer mw(256);
    EXPECT_FALSE(wxlr_mux_begin(mw.w, "not a key"));
    EXPECT_EQ(mw.error(), WXL_STATUS_INVALID_ARGUMENT);
    mem_writer mw2(256);
    // An empty key gets its own status, distinct from the INVALID_ARGUMENT given to a malformed
    // key.
    EXPECT_FALSE(wxlr_mux_begin(mw2.w, ""));
    EXPECT_EQ(mw2.error(), WXL_STATUS_EMPTY_IDENTIFIER);
}
