// The demultiplexer on hand-made chunks: varints at their limits, lengths split across
// chunks, chunks of several channels interleaved inside messages, several messages in one
// chunk, partial state dropped at each stream's end, and malformed input.
#include <gtest/gtest.h>

#include "stream/stream_support.hpp"

using namespace st;

namespace {

// Holds one demultiplexer wired to `log` through `message_log::on_message`. `log` is declared
// before `demux`, so it exists when its address is passed at construction. The destructor destroys
// the handle, and copying is deleted so that no two objects ever destroy the same demultiplexer.
struct demux_run {
    message_log log;
    wxlr_demux *demux;
    // The reader's own status from the last `read`. It is kept apart from `status()`, which asks
    // the demultiplexer, because a failure can belong to either one.
    wxl_status reader_status = 0;

    // The limit is passed through unchanged. The tests show that 0 admits 200000-byte messages but
    // refuses a length of 2^63, which needs `UINT64_MAX`.
    explicit demux_run(std::uint64_t max_message = 0)
        : demux(wxlr_demux_create(message_log::on_message, &log, max_message)) {}
    ~demux_run() { wxlr_demux_destroy(demux); }
    demux_run(const demux_run &)            = delete;
    demux_run &operator=(const demux_run &) = delete;

    // Reads the whole document through the reader with this demultiplexer as its event handler, so
    // messages land in `log`.
    bool read(const bytes &doc) { return read_with_demux(doc, demux, &reader_status); }
    wxl_status status() const { return wxlr_demux_error(demux); }
};

// Each int is cut to its low byte, so the hex literals in the tests are taken byte for byte.
bytes b(std::initializer_list<int> values) {
    bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// One event straight to the demultiplexer.
bool send_event(wxlr_demux *d, wxlr_event_kind kind, const bytes &text = {},
                std::uint32_t code = 0) {
    // Zero-initialised, so every field other than `code` and `text` reaches the demultiplexer as
    // zero.
    wxlr_event ev{};
    ev.code        = code;
    // An empty payload gets a non-null "" rather than the data pointer of an empty vector.
    ev.text        = text.empty() ? "" : reinterpret_cast<const char *>(text.data());
    ev.text_length = static_cast<std::uint32_t>(text.size());
    return wxlr_demux_on_event(d, kind, &ev);
}
// A chunk is an octets value event; the demultiplexer decodes only these, and only inside an octet
// stream.
bool send_chunk(wxlr_demux *d, const bytes &chunk) {
    return send_event(d, WXL_EVENT_VALUE, chunk, WXL_VALUE_OCTETS);
}

} // namespace

// ---- varints

TEST(demux_varint, channel_numbers_of_one_to_ten_bytes) {
    // Values sit at LEB128 length edges, 7 bits per byte: 127 is the last one-byte value, 128 the
    // first two-byte one, 16383 and 16384 cross from two to three bytes, 2^63-1 needs nine bytes,
    // and 2^63 and `UINT64_MAX` need ten.
    const std::uint64_t channels[] = {0,
                                      127,
                                      128,
                                      16383,
                                      16384,
                                      std::uint64_t{1} << 35,
                                      (std::uint64_t{1} << 63) - 1,
                                      std::uint64_t{1} << 63,
                                      UINT64_MAX};
    std::vector<bytes> chunks;
    // Each chunk is a channel varint, a length of 1 and one byte, so each chunk yields exactly one
    // message, in chunk order.
    for (std::uint64_t ch : channels) chunks.push_back(cat({leb128(ch), leb128(1), b({'x'})}));
    demux_run run;
    ASSERT_TRUE(run.read(octet_member("m", chunks)));
    ASSERT_EQ(run.log.seen.size(), std::size(channels));
    for (std::size_t i = 0; i < std::size(channels); ++i)
        EXPECT_EQ(run.log.seen[i].channel, channels[i]) << i;
}

TEST(demux_varint, hand_written_encodings) {
    struct varint_case {
        bytes channel;
        std::uint64_t value;
    };
    // The bytes 0xAC 0x02 give 0x2C + 2·128 = 44 + 256 = 300. Nine 0xFF bytes and a final 0x01 set
    // all 64 bits, and nine 0x80 bytes and a final 0x01 set only bit 63.
    const varint_case cases[] = {
        {b({0xAC, 0x02}),                                                 300                   },
        {b({0x80, 0x00}),                                                 0                     }, // a longer encoding than needed still decodes
        {b({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), UINT64_MAX            },
        {b({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}), std::uint64_t{1} << 63},
        {b({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), 0                     },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        demux_run run;
        // Every case is followed by length 1 and 'z', so a correctly decoded channel yields one
        // one-byte message.
        ASSERT_TRUE(run.read(octet_member("m", {cat({c.channel, b({0x01, 'z'})})})));
        ASSERT_EQ(run.log.seen.size(), 1u);
        EXPECT_EQ(run.log.seen[0].channel, c.value);
    }
}

TEST(demux_varint, malformed_channel_varints_are_out_of_sync) {
    // The tenth byte of a 64-bit varint can only supply bit 63, so any tenth byte above 1
    // overflows. A tenth byte of 0x81 still has its continuation bit set, which asks for an
    // eleventh byte.
    const bytes cases[] = {
        b({0x80}),                                                             // ends inside
        b({0xFF, 0xFF}),                                                       // ends inside
        b({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}),       // 10th above 1
        b({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7F}),       // 10th above 1
        b({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81, 0x00}), // 11 bytes
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "varint of " << c.size() << " bytes");
        demux_run run;
        EXPECT_FALSE(run.read(octet_member("m", {c})));
        // The demultiplexer records the varint fault as its own status. The reader only sees its
        // callback return false, hence the two different statuses.
        EXPECT_EQ(run.status(), WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC);
        EXPECT_EQ(run.reader_status, WXL_STATUS_SCANNER_CALLBACK_FAILED);
        EXPECT_TRUE(run.log.seen.empty());
    }
}

// The split moves 0, 1 or 2 length bytes into the first chunk. Because every chunk repeats channel
// 9, the decoder must resume the half-read length after the second chunk's channel prefix.
TEST(demux_varint, length_varint_split_across_chunks) {
    // 1000 = 0xE8 0x07; the channel varint starts every chunk.
    for (std::size_t split = 0; split <= 2; ++split) {
        SCOPED_TRACE(split);
        const bytes length = b({0xE8, 0x07});
        const bytes body   = pattern(1000, 4);
        const bytes first  = cat({leb128(9), bytes(length.begin(), length.begin() + split)});
        const bytes second = cat({leb128(9), bytes(length.begin() + split, length.end()), body});
        demux_run run;
        ASSERT_TRUE(run.read(octet_member("m", {first, second})));
        ASSERT_EQ(run.log.seen.size(), 1u);
        EXPECT_EQ(run.log.seen[0], (message{9, body, false}));
    }
}

TEST(demux_varint, length_varint_of_ten_bytes_spread_over_chunks) {
    // A length of 2^63 (ten bytes, the last 0x01) is well formed and above any limit; its
    // bytes arrive one chunk each.
    std::vector<bytes> chunks;
    // Each chunk is channel 4 plus one length byte: nine 0x80 bytes then 0x01, which gives 2^63 as
    // in the cases above.
    for (int i = 0; i < 9; ++i) chunks.push_back(b({0x04, 0x80}));
    chunks.push_back(b({0x04, 0x01}));
    // `UINT64_MAX` lets the 2^63 length pass the range check; `limited` uses the default limit,
    // which refuses it.
    demux_run run(UINT64_MAX);
    EXPECT_TRUE(run.read(octet_member("m", chunks))); // waits for the bytes, then is dropped
    demux_run limited;
    EXPECT_FALSE(limited.read(octet_member("m", chunks)));
    EXPECT_EQ(limited.status(), WXL_STATUS_VALUE_OUT_OF_RANGE);
}

TEST(demux_varint, malformed_length_varints_are_out_of_sync) {
    const bytes nine_more = b({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80});
    // Channel 4 and nine continuation bytes leave the tenth length byte still to come, so each
    // case below decides what the tenth and any eleventh byte are.
    const bytes start     = cat({b({0x04}), nine_more}); // channel 4, nine length bytes
    std::vector<std::vector<bytes>> cases;
    cases.push_back({cat({start, b({0x02})})});                 // 10th byte above 1
    cases.push_back({cat({start, b({0x81, 0x00})})});           // 11 bytes
    // The same faults arrive in a later chunk after its channel prefix, so the byte count of a
    // length varint must carry across chunks.
    cases.push_back({start, b({0x04, 0x02})});                  // 10th above 1, next chunk
    cases.push_back({start, b({0x04, 0x80}), b({0x04, 0x00})}); // 11 over 3 chunks
    for (const auto &chunks : cases) {
        SCOPED_TRACE(testing::Message() << chunks.size() << " chunks");
        // With no practical size limit, the only possible failure is the varint's form, never
        // `VALUE_OUT_OF_RANGE`.
        demux_run run(UINT64_MAX);
        EXPECT_FALSE(run.read(octet_member("m", chunks)));
        EXPECT_EQ(run.status(), WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC);
    }
}

// ---- reassembly

TEST(demux_assembly, chunks_of_channels_interleave_inside_messages) {
    // The three messages are 300, 5 and 200000 bytes long, and the last is spread over four
    // chunks.
    const bytes m1 = pattern(300, 1), m2 = pattern(5, 2), m3 = pattern(200000, 3);
    std::vector<bytes> chunks = {
        cat({leb128(1), leb128(300), bytes(m1.begin(), m1.begin() + 100)}),
        cat({leb128(3), leb128(200000), bytes(m3.begin(), m3.begin() + 60000)}),
        cat({leb128(2), leb128(5), bytes(m2.begin(), m2.begin() + 2)}),
        cat({leb128(1), bytes(m1.begin() + 100, m1.begin() + 299)}),
        cat({leb128(3), bytes(m3.begin() + 60000, m3.begin() + 125000)}),
        cat({leb128(2), bytes(m2.begin() + 2, m2.end())}),
        cat({leb128(3), bytes(m3.begin() + 125000, m3.begin() + 190000)}),
        cat({leb128(1), bytes(m1.begin() + 299, m1.end())}),
        cat({leb128(3), bytes(m3.begin() + 190000, m3.end())}),
    };
    demux_run run;
    ASSERT_TRUE(run.read(octet_member("m", chunks)));
    // Messages come out in the order they complete, not the order they start: m2 completes in
    // chunk 6, m1 in chunk 8 and m3 in chunk 9.
    EXPECT_EQ(run.log.seen, (std::vector<message>{
                                {2, m2, false},
                                {1, m1, false},
                                {3, m3, false}
    }));
}

TEST(demux_assembly, several_messages_in_one_chunk) {
    // Messages "ab", "" and "cde", then the first byte of a 130-byte message's length
    // (130 = 0x82 0x01); the next chunk brings the second length byte and the body.
    const bytes messages = cat({leb128(2), to_bytes("ab"), leb128(0), leb128(3), to_bytes("cde")});
    // The channel is written once per chunk; after it, whole messages follow back to back, each
    // with its own length, and leb128(0) makes an empty message.
    const bytes first    = cat({leb128(6), messages, b({0x82})});
    // The second chunk repeats channel 6 before the rest of the length: 0x82 then 0x01 gives 2 +
    // 1·128 = 130.
    const bytes second   = cat({leb128(6), b({0x01}), pattern(130, 5)});
    demux_run run;
    ASSERT_TRUE(run.read(octet_member("m", {first, second})));
    std::vector<message> expected;
    for (const bytes &m : {to_bytes("ab"), bytes(), to_bytes("cde"), pattern(130, 5)})
        expected.push_back({6, m, false});
    EXPECT_EQ(run.log.seen, expected);
}

TEST(demux_assembly, stream_end_drops_partial_messages) {
    // The first stream ends inside a message on channel 1 and inside a length on channel 2;
    // the second starts both channels afresh.
    const bytes doc =
        cat({octet_member("a", {cat({leb128(1), leb128(5), to_bytes("ab")}), b({0x02, 0x80})}),
             octet_member("b", {cat({leb128(1), leb128(2), to_bytes("xy")}),
                                cat({leb128(2), leb128(1), to_bytes("z")})})});
    demux_run run;
    ASSERT_TRUE(run.read(doc));
    // From the first stream, channel 1 had 2 of 5 bytes and channel 2 had only a length byte 0x80
    // with more to come. Both are dropped at that stream's end, so only the second stream's
    // messages appear.
    EXPECT_EQ(run.log.seen, (std::vector<message>{
                                {1, to_bytes("xy"), false},
                                {2, to_bytes("z"),  false}
    }));
}

TEST(demux_assembly, failed_read_leaves_nothing_for_the_next_document) {
    // The first document breaks off inside a message (bad chunk tag 7); the demultiplexer
    // never sees that stream's end. The next document's message must not be glued to it.
    bytes broken = to_bytes(".m=");
    broken.push_back(0x00);
    append(broken, b({0x01, 3, 0}));
    // This chunk declares 4 bytes on channel 1 but carries only "a", so channel 1 is mid-message
    // when the bad tag arrives.
    append(broken, cat({leb128(1), leb128(4), to_bytes("a")}));
    broken.push_back(0x07);
    demux_run run;
    EXPECT_FALSE(run.read(broken));
    EXPECT_EQ(run.reader_status, WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC);
    EXPECT_EQ(run.status(), WXL_STATUS_NONE); // the reader's failure, not the demux's
    // Had channel 1 kept its unfinished 4-byte message, the length byte 0x03 and "xy" of this
    // chunk would complete it. The log must hold only the new message.
    ASSERT_TRUE(run.read(octet_member("m", {cat({leb128(1), leb128(3), to_bytes("xyz")})})));
    EXPECT_EQ(run.log.seen, (std::vector<message>{
                                {1, to_bytes("xyz"), false}
    }));
}

TEST(demux_assembly, buffers_grow_and_are_reused) {
    // A small message after a large one on the same channel, and a large one after a small
    // one: the contents must never mix.
    const bytes big = pattern(150000, 1), small = pattern(10, 2), big2 = pattern(140000, 3);
    std::vector<bytes> chunks;
    // Cuts a message into chunks of at most 40000 bytes, each starting with channel 8. Only the
    // first chunk carries the length, so the later ones are pure continuation.
    auto add = [&](const bytes &m) {
        std::size_t pos = 0;
        bool first      = true;
        do {
            // For 150000 bytes this gives 40000, 40000, 40000 and 30000. The do-while still emits
            // one chunk for a message of any size.
            const std::size_t n = std::min<std::size_t>(m.size() - pos, 40000);
            chunks.push_back(cat({leb128(8), first ? leb128(m.size()) : bytes{},
                                  bytes(m.begin() + pos, m.begin() + pos + n)}));
            pos += n;
            first = false;
        } while (pos < m.size());
    };
    // Small, big, small, big2 on one channel: a leftover from the larger buffer would show up in
    // the second small message, and a short buffer would truncate big2.
    add(small);
    add(big);
    add(small);
    add(big2);
    demux_run run;
    ASSERT_TRUE(run.read(octet_member("m", chunks)));
    EXPECT_EQ(run.log.seen,
              (std::vector<message>{
                  {8, small, false},
                  {8, big,   false},
                  {8, small, false},
                  {8, big2,  false}
    }));
}

// ---- events handed over directly

TEST(demux_events, empty_chunk_is_out_of_sync) {
    demux_run run;
    ASSERT_TRUE(send_event(run.demux, WXL_EVENT_OCTETS_BEGIN));
    // A chunk must at least hold a channel varint, so an empty one inside a stream is a framing
    // fault.
    EXPECT_FALSE(send_chunk(run.demux, {}));
    EXPECT_EQ(run.status(), WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC);
}

TEST(demux_events, chunks_outside_an_octet_stream_are_ignored) {
    demux_run run;
    // This chunk comes before any octet stream and the later one after its end. Both are accepted
    // without decoding, so no message appears.
    EXPECT_TRUE(send_chunk(run.demux, b({0x01, 0x01, 'x'})));
    ASSERT_TRUE(send_event(run.demux, WXL_EVENT_OCTETS_BEGIN));
    ASSERT_TRUE(send_event(run.demux, WXL_EVENT_OCTETS_END));
    EXPECT_TRUE(send_chunk(run.demux, b({0x01, 0x01, 'x'})));
    EXPECT_TRUE(run.log.seen.empty());
}

TEST(demux_events, other_values_and_kinds_are_ignored) {
    demux_run run;
    ASSERT_TRUE(send_event(run.demux, WXL_EVENT_OCTETS_BEGIN));
    // A string value, an octets event with no record, and the listed event kinds each carry 0x80.
    // Decoded as a chunk, 0x80 would be an unfinished varint, so the status staying `NONE` shows
    // they were all skipped.
    EXPECT_TRUE(send_event(run.demux, WXL_EVENT_VALUE, b({0x80}), WXL_VALUE_STRING));
    EXPECT_TRUE(wxlr_demux_on_event(run.demux, WXL_EVENT_VALUE, nullptr));
    for (wxlr_event_kind kind : {4u, 5u, 6u, 7u, 8u, 10u, 11u, 12u, 13u, 14u, 99u})
        EXPECT_TRUE(send_event(run.demux, kind, b({0x80}), WXL_VALUE_OCTETS)) << kind;
    EXPECT_EQ(run.status(), WXL_STATUS_NONE);
    // The stream is still open and in sync, so a real chunk after the ignored events is decoded
    // normally.
    EXPECT_TRUE(send_chunk(run.demux, b({0x01, 0x01, 'x'}))); // still decoding
    EXPECT_EQ(run.log.seen.size(), 1u);
}

TEST(demux_events, null_demux_and_null_events) {
    wxlr_event ev{};
    // A null demultiplexer is refused by every call, reports `INVALID_ARGUMENT`, and can be
    // destroyed as a no-op.
    EXPECT_FALSE(wxlr_demux_on_event(nullptr, WXL_EVENT_KEY, &ev));
    EXPECT_EQ(wxlr_demux_error(nullptr), WXL_STATUS_INVALID_ARGUMENT);
    EXPECT_FALSE(wxlr_demux_set_key(nullptr, "a"));
    wxlr_demux_destroy(nullptr);

    // A key event without a record matches no filter.
    demux_run run;
    ASSERT_TRUE(wxlr_demux_set_key(run.demux, "m"));
    ASSERT_TRUE(send_event(run.demux, WXL_EVENT_KEY, to_bytes("m")));
    // This record-less key event replaces the match of "m" just made, so the octet stream that
    // follows is not decoded.
    EXPECT_TRUE(wxlr_demux_on_event(run.demux, WXL_EVENT_KEY, nullptr));
    ASSERT_TRUE(send_event(run.demux, WXL_EVENT_OCTETS_BEGIN));
    EXPECT_TRUE(send_chunk(run.demux, b({0x01, 0x01, 'x'})));
    EXPECT_TRUE(run.log.seen.empty());
}

TEST(demux_events, setting_a_key_forgets_the_last_match) {
    demux_run run;
    ASSERT_TRUE(wxlr_demux_set_key(run.demux, "m"));
    ASSERT_TRUE(send_event(run.demux, WXL_EVENT_KEY, to_bytes("m")));
    // Setting the key again after "m" matched clears the match, so the next stream is skipped.
    // Only a fresh key event "m" arms decoding again.
    ASSERT_TRUE(wxlr_demux_set_key(run.demux, "m"));
    ASSERT_TRUE(send_event(run.demux, WXL_EVENT_OCTETS_BEGIN));
    EXPECT_TRUE(send_chunk(run.demux, b({0x01, 0x01, 'x'})));
    EXPECT_TRUE(run.log.seen.empty());
    ASSERT_TRUE(send_event(run.demux, WXL_EVENT_OCTETS_END));
    ASSERT_TRUE(send_event(run.demux, WXL_EVENT_KEY, to_bytes("m")));
    ASSERT_TRUE(send_event(run.demux, WXL_EVENT_OCTETS_BEGIN));
    EXPECT_TRUE(send_chunk(run.demux, b({0x01, 0x01, 'x'})));
    EXPECT_EQ(run.log.seen.size(), 1u);
}

TEST(demux_events, fresh_demux_is_healthy) {
    demux_run run;
    EXPECT_EQ(run.status(), WXL_STATUS_NONE);
}

// ---- damaged input

TEST(demux_damage, documents_cut_at_every_byte_deliver_a_prefix) {
    // Written by the multiplexer; every cut gives whole, correct messages from the start,
    // and never a partial one.
    std::vector<message> sent;
    // Writes 24 messages on channels 0, 200, 400 and 600 in turn, with bodies of 0, 5, ..., 115
    // bytes; the channels from 200 upward need two-byte varints.
    mem_writer mw(8192);
    ASSERT_TRUE(wxlr_mux_begin(mw.w, "m"));
    for (std::uint32_t i = 0; i < 24; ++i) {
        const std::uint64_t channel = (i % 4) * 200;
        const bytes body            = pattern(i * 5, i);
        ASSERT_TRUE(wxlr_mux_send(mw.w, channel, body.data(), body.size()));
        sent.push_back({channel, body, false});
    }
    ASSERT_TRUE(wxlr_mux_end(mw.w));
    ASSERT_TRUE(wxlr_write_finish(mw.w));
    const bytes doc = mw.text();
    for (std::size_t cut = 0; cut < doc.size(); ++cut) {
        SCOPED_TRACE(cut);
        demux_run run;
        // Every non-empty cut leaves the reader failing, yet the demultiplexer's own status stays
        // `NONE` because the failure is the reader's.
        EXPECT_EQ(run.read(bytes(doc.begin(), doc.begin() + cut)), cut == 0); // empty is whole
        EXPECT_EQ(run.status(), WXL_STATUS_NONE);
        ASSERT_LE(run.log.seen.size(), sent.size());
        // Whatever arrived must be the first messages sent, in order and unchanged.
        for (std::size_t i = 0; i < run.log.seen.size(); ++i) EXPECT_EQ(run.log.seen[i], sent[i]);
    }
}

TEST(demux_damage, random_chunks_never_break_the_limits) {
    // Chunks of random bytes (fixed seed): the demultiplexer either decodes them or stops
    // with one of its statuses; no message exceeds the limit.
    std::uint32_t x = 20240607;
    // A 32-bit xorshift with shifts 13, 17 and 5, seeded with a fixed value, so every run sees the
    // same chunks.
    auto next       = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    int decoded = 0, messages = 0;
    for (int round = 0; round < 2000; ++round) {
        std::vector<bytes> chunks;
        // One to six chunks per round, each of 1 to 40 bytes.
        const int count = 1 + static_cast<int>(next() % 6);
        for (int c = 0; c < count; ++c) {
            bytes chunk(1 + next() % 40);
            for (auto &byte : chunk) {
                // Mostly small values, so that lengths stay within reach of the data.
                const std::uint32_t r = next();
                // A quarter of the bytes take bits 8 to 15 of `r`, so any value can appear; the
                // rest are 0 to 7, which makes single-byte channels and lengths that the following
                // bytes can satisfy.
                byte = static_cast<std::uint8_t>(r % 4 == 0 ? r >> 8 : (r >> 8) % 8);
            }
            chunks.push_back(chunk);
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Limit 16: longer declared lengths must end in `VALUE_OUT_OF_RANGE` instead of a
        // delivered message.
        demux_run run(16);
        const bool ok      = run.read(octet_member("m", chunks));
        const wxl_status s = run.status();
        // The read succeeds exactly when the demultiplexer reports no fault of its own.
        EXPECT_EQ(ok, s == WXL_STATUS_NONE);
        EXPECT_TRUE(s == WXL_STATUS_NONE || s == WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC ||
                    s == WXL_STATUS_VALUE_OUT_OF_RANGE)
            << wxl_error_to_string(s);
        for (const auto &m : run.log.seen) EXPECT_LE(m.data.size(), 16u);
        decoded += ok;
        messages += static_cast<int>(run.log.seen.size());
    }
    // Both outcomes occur, and messages do come out.
    EXPECT_GT(decoded, 100);
    EXPECT_LT(decoded, 1900);
    EXPECT_GT(messages, 1000);
}
