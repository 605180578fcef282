// Embedded documents: written as octet-stream members, read back byte for byte and parsed
// with wxlr_parse_embedded.
#include <gtest/gtest.h>

#include "stream/stream_support.hpp"

using namespace st;

namespace {

// The octet chunks of each key of a document, as the reader delivers them.
struct octets_by_key {
    // One entry per octet stream, paired with the key that was current when the stream began,
    // holding that stream's chunks in arrival order.
    std::vector<std::pair<std::string, std::vector<bytes>>> members;
    // The most recent key; `OCTETS_BEGIN` copies it into a new member.
    std::string key;
    // Returns true for every event so that parsing always runs to the end. Value chunks are
    // appended to the last member that began.
    static bool on_event(void *user, wxlr_event_kind kind, const wxlr_event *ev) {
        auto &o = *static_cast<octets_by_key *>(user);
        if (kind == WXL_EVENT_KEY) o.key.assign(ev->text, ev->text_length);
        if (kind == WXL_EVENT_OCTETS_BEGIN) o.members.push_back({o.key, {}});
        if (kind == WXL_EVENT_VALUE && ev->code == WXL_VALUE_OCTETS)
            o.members.back().second.emplace_back(ev->text, ev->text + ev->text_length);
        return true;
    }
    // Concatenates member `i`'s chunks, which rebuilds the bytes that were embedded.
    bytes joined(std::size_t i) const {
        bytes out;
        for (const auto &c : members[i].second) append(out, c);
        return out;
    }
};

octets_by_key read_octets(const bytes &doc) {
    octets_by_key o;
    wxlr_read_options ro{};
    ro.on_event  = octets_by_key::on_event;
    ro.user_data = &o;
    // `EXPECT` rather than `ASSERT`, so the collected members are still returned when parsing
    // fails.
    EXPECT_TRUE(wxlr_parse_embedded(doc.data(), doc.size(), &ro));
    return o;
}

// Keys seen while parsing, in order.
struct key_log {
    std::vector<std::string> keys;
    static bool on_event(void *user, wxlr_event_kind kind, const wxlr_event *ev) {
        if (kind == WXL_EVENT_KEY)
            static_cast<key_log *>(user)->keys.emplace_back(ev->text, ev->text_length);
        return true;
    }
};

// A document of n members written with the typed writers.
bytes inner_document(int n) {
    // Capacity grows by 64 bytes per member; each member is a string "value" under keys k0, k1,
    // ... in order.
    mem_writer mw(64 + static_cast<std::size_t>(n) * 64, true);
    for (int i = 0; i < n; ++i) {
        const std::string key = "k" + std::to_string(i);
        EXPECT_TRUE(wxlr_write_string(mw.w, key.c_str(), "value"));
    }
    EXPECT_TRUE(wxlr_write_finish(mw.w));
    return mw.text();
}

} // namespace

TEST(embed_document, nested_documents_read_back) {
    for (int members : {0, 1, 2000, 10000}) {
        SCOPED_TRACE(members);
        const bytes inner = inner_document(members);
        // The extra 1024 bytes cover the two uint members around the embedding and the octet
        // framing.
        mem_writer outer(inner.size() + 1024, true);
        ASSERT_TRUE(wxlr_write_uint(outer.w, "before", 0, 1));
        ASSERT_TRUE(wxlr_embed_document(outer.w, "doc", inner.data(), inner.size()));
        ASSERT_TRUE(wxlr_write_uint(outer.w, "after", 0, 2));
        ASSERT_TRUE(wxlr_write_finish(outer.w));

        const auto o = read_octets(outer.text());
        // The uint members produce no octet stream, so the embedding is the only member collected.
        ASSERT_EQ(o.members.size(), 1u);
        EXPECT_EQ(o.members[0].first, "doc");
        EXPECT_TRUE(o.joined(0) == inner);
        // Every chunk except the last must be exactly 65536 bytes.
        for (std::size_t c = 0; c < o.members[0].second.size(); ++c) {
            if (c + 1 < o.members[0].second.size()) {
                EXPECT_EQ(o.members[0].second[c].size(), 65536u) << c;
            }
        }

        key_log keys;
        wxlr_read_options ro{};
        ro.on_event     = key_log::on_event;
        ro.user_data    = &keys;
        const bytes got = o.joined(0);
        // The rejoined bytes must parse as a document again, with one key per member and the last
        // key k(n-1).
        EXPECT_TRUE(wxlr_parse_embedded(got.data(), got.size(), &ro));
        ASSERT_EQ(keys.keys.size(), static_cast<std::size_t>(members));
        if (members) { EXPECT_EQ(keys.keys.back(), "k" + std::to_string(members - 1)); }
    }
}

TEST(embed_document, chunks_of_65536_and_the_rest) {
    // Sizes around the chunk size: 65535 and 65536 give one chunk, 65537 gives 65536 + 1, and
    // 200000 gives three chunks of 65536 and one of 3392.
    for (std::size_t size : {std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                             std::size_t{65537}, std::size_t{200000}}) {
        SCOPED_TRACE(size);
        const bytes data = pattern(size, 11);
        mem_writer mw(size + 256);
        ASSERT_TRUE(wxlr_embed_document(mw.w, "e", data.data(), data.size()));
        ASSERT_TRUE(wxlr_write_finish(mw.w));
        const auto o = read_octets(mw.text());
        ASSERT_EQ(o.members.size(), 1u);
        std::vector<std::size_t> sizes;
        for (const auto &c : o.members[0].second) sizes.push_back(c.size());
        std::vector<std::size_t> expected;
        // Builds the expected sizes by taking up to 65536 at a time from the remainder.
        for (std::size_t left = size; left; left -= std::min<std::size_t>(left, 65536))
            expected.push_back(std::min<std::size_t>(left, 65536));
        EXPECT_EQ(sizes, expected);
        EXPECT_TRUE(o.joined(0) == data);
    }
}

TEST(embed_document, exact_bytes_of_small_embeddings) {
    {
        mem_writer mw(64);
        // Null data with length 0 is accepted and gives an octet member with no chunks.
        ASSERT_TRUE(wxlr_embed_document(mw.w, "e", nullptr, 0));
        ASSERT_TRUE(wxlr_write_finish(mw.w));
        EXPECT_EQ(mw.text(), octet_member("e", {}));
    }
    {
        mem_writer mw(64);
        ASSERT_TRUE(wxlr_embed_document(mw.w, "e", ".a=1;", 5));
        ASSERT_TRUE(wxlr_write_finish(mw.w));
        EXPECT_EQ(mw.text(), octet_member("e", {to_bytes(".a=1;")}));
    }
}

TEST(embed_document, refusals) {
    // A null writer is refused outright.
    EXPECT_FALSE(wxlr_embed_document(nullptr, "e", "x", 1));
    {
        mem_writer mw(64);
        // A null key, or null data with a nonzero length, is refused before anything is written,
        // leaving the writer at 0 bytes.
        EXPECT_FALSE(wxlr_embed_document(mw.w, nullptr, "x", 1));
        EXPECT_EQ(mw.error(), WXL_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(wxlr_writer_bytes_written(mw.w), 0u);
    }
    {
        mem_writer mw(64);
        EXPECT_FALSE(wxlr_embed_document(mw.w, "e", nullptr, 1));
        EXPECT_EQ(mw.error(), WXL_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(wxlr_writer_bytes_written(mw.w), 0u);
    }
    {
        mem_writer mw(64);
        const bytes data = pattern(100, 1);
        // 100 bytes of data cannot fit in a 64-byte writer, which reports its buffer as exhausted.
        EXPECT_FALSE(wxlr_embed_document(mw.w, "e", data.data(), data.size()));
        EXPECT_EQ(mw.error(), WXL_STATUS_SINK_BUFFER_EXHAUSTED);
    }
    {
        mem_writer mw(64);
        ASSERT_TRUE(wxlr_mux_begin(mw.w, "m")); // no member may start inside an octet stream
        EXPECT_FALSE(wxlr_embed_document(mw.w, "e", "x", 1));
        EXPECT_NE(mw.error(), WXL_STATUS_NONE);
    }
}

TEST(parse_embedded, results_and_arguments) {
    EXPECT_TRUE(wxlr_parse_embedded(nullptr, 0, nullptr)); // an empty document
    // A null pointer with a nonzero length is refused; null options are accepted.
    EXPECT_FALSE(wxlr_parse_embedded(nullptr, 3, nullptr));
    EXPECT_TRUE(wxlr_parse_embedded(".a=1;", 5, nullptr));
    EXPECT_FALSE(wxlr_parse_embedded(".a=1", 4, nullptr));  // incomplete
    EXPECT_FALSE(wxlr_parse_embedded(".a=!;", 5, nullptr)); // bad byte
}

TEST(parse_embedded, options_reach_the_reader) {
    struct error_seen {
        wxl_status status = 0;
        static void on_error(void *user, wxl_status s, std::uint64_t, std::uint64_t, std::uint32_t,
                             std::uint64_t) {
            static_cast<error_seen *>(user)->status = s;
        }
    } seen;
    wxlr_read_options ro{};
    // The identifier limit is inclusive: "ab" has two characters and passes, "abc" fails. The
    // status reaches `on_error` through the passed options.
    ro.max_identifier = 2;
    ro.on_error       = error_seen::on_error;
    ro.user_data      = &seen;
    EXPECT_TRUE(wxlr_parse_embedded(".ab=1;", 6, &ro));
    EXPECT_FALSE(wxlr_parse_embedded(".abc=1;", 7, &ro));
    EXPECT_EQ(seen.status, WXL_STATUS_IDENTIFIER_TOO_LONG);
}

TEST(parse_embedded, multiplexed_stream_inside_an_embedded_document) {
    // The inner document carries channels; the outer one embeds it.
    mem_writer inner(4096);
    ASSERT_TRUE(wxlr_mux_begin(inner.w, "m"));
    ASSERT_TRUE(wxlr_mux_send(inner.w, 2, "two", 3));
    // Channel 70000 needs a three-byte varint, so a multi-byte channel is carried through
    // embedding and reparsing.
    ASSERT_TRUE(wxlr_mux_send(inner.w, 70000, "far", 3));
    ASSERT_TRUE(wxlr_mux_end(inner.w));
    ASSERT_TRUE(wxlr_write_finish(inner.w));
    const bytes inner_text = inner.text();

    mem_writer outer(8192, true);
    ASSERT_TRUE(wxlr_embed_document(outer.w, "inner", inner_text.data(), inner_text.size()));
    ASSERT_TRUE(wxlr_write_finish(outer.w));
    const auto o = read_octets(outer.text());
    ASSERT_EQ(o.members.size(), 1u);
    const bytes got = o.joined(0);

    message_log log;
    wxlr_demux *d = wxlr_demux_create(message_log::on_message, &log, 0);
    wxlr_read_options ro{};
    // `wxlr_demux_on_event` has the event-handler signature, so the parser feeds the demultiplexer
    // directly with the demultiplexer as user data.
    ro.on_event  = wxlr_demux_on_event;
    ro.user_data = d;
    EXPECT_TRUE(wxlr_parse_embedded(got.data(), got.size(), &ro));
    EXPECT_EQ(log.seen, (std::vector<message>{
                            {2,     to_bytes("two"), false},
                            {70000, to_bytes("far"), false}
    }));
    wxlr_demux_destroy(d);
}
