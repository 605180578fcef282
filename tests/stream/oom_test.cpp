// Allocation failures in every allocating entry point of the stream family: each failing
// round gives the documented failure, leaks nothing (checked under ASan) and leaves the
// objects usable.
#include <gtest/gtest.h>

#include "stream/stream_support.hpp"
#include "support/alloc_fault.hpp"

using namespace st;
using wxl::test::alloc_fault;
using wxl::test::sweep_alloc_faults;

namespace {

bool faults_available() {
    return wxl::core::testing::fault_injection_available();
}

// A document with 20 channels and messages from 0 to 300000 bytes.
bytes busy_document(std::vector<message> &sent) {
    // The 1 << 20 byte buffer holds the 40 bodies, about 329000 bytes: 300000 for message 7 plus
    // 37 * i bytes for each other i, at most 1443.
    mem_writer mw(1 << 20);
    EXPECT_TRUE(wxlr_mux_begin(mw.w, "m"));
    // Forty messages over twenty channels: i and i + 20 share a channel, so each channel receives
    // two messages, interleaved with the others.
    for (std::uint32_t i = 0; i < 40; ++i) {
        const std::uint64_t channel = (i % 20) * 1000003;
        // Message 0 has an empty body and message 7 is the single large one; seeding pattern with
        // i makes every body distinct.
        const bytes body            = pattern(i == 7 ? 300000 : i * 37, i);
        EXPECT_TRUE(wxlr_mux_send(mw.w, channel, body.data(), body.size()));
        // sent keeps send order with null_bytes false; demux_decoding compares message_log::seen
        // against it element by element.
        sent.push_back({channel, body, false});
    }
    EXPECT_TRUE(wxlr_mux_end(mw.w));
    EXPECT_TRUE(wxlr_write_finish(mw.w));
    return mw.text();
}

} // namespace

TEST(stream_oom, demux_create) {
    const unsigned rounds = sweep_alloc_faults(
        [] {
            wxlr_demux *d  = wxlr_demux_create(nullptr, nullptr, 0);
            const bool got = d != nullptr;
            wxlr_demux_destroy(d);
            return got;
        },
        [](bool got) { EXPECT_FALSE(got); });
    // One round means creation allocates once: round 1 fails that allocation, and round 2 runs
    // without reaching a second one.
    if (faults_available()) { EXPECT_EQ(rounds, 1u); }
}

TEST(stream_oom, demux_set_key) {
    wxlr_demux *d = wxlr_demux_create(nullptr, nullptr, 0);
    // The key is set before any fault is armed, so every round tries to replace an existing key.
    ASSERT_TRUE(wxlr_demux_set_key(d, "old"));
    const unsigned rounds =
        sweep_alloc_faults([&] { return wxlr_demux_set_key(d, "new"); },
                           [&](bool ok) {
                               EXPECT_FALSE(ok);
                               // The test expects a failed key replacement to leave
                               // WXL_STATUS_INVALID_ARGUMENT as the demux status.
                               EXPECT_EQ(wxlr_demux_error(d), WXL_STATUS_INVALID_ARGUMENT);
                           });
    if (faults_available()) { EXPECT_EQ(rounds, 1u); }
    wxlr_demux_destroy(d);
}

// The sweep is written out by hand because each round needs a fresh demux created outside the
// fault and a second read after the fault is disarmed.
TEST(stream_oom, demux_decoding) {
    std::vector<message> sent;
    const bytes doc = busy_document(sent);
    unsigned rounds = 0;
    for (unsigned n = 1;; ++n) {
        message_log log;
        // Created before arming, so allocation n counts only allocations made while reading.
        wxlr_demux *d = wxlr_demux_create(message_log::on_message, &log, 0);
        ASSERT_NE(d, nullptr);
        bool ok = false, fired = false;
        {
            // The inner block ends the fault before the retry, so the second read runs with no
            // injection.
            alloc_fault fault{n};
            ok    = read_with_demux(doc, d);
            fired = fault.fired();
        }
        // When allocation n is never reached, the read ran to the end unfaulted; that round must
        // succeed with every message delivered, and it ends the loop.
        if (!fired) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(log.seen == sent);
            wxlr_demux_destroy(d);
            break;
        }
        ++rounds;
        EXPECT_FALSE(ok) << "allocation " << n;
        // Whatever failed, the same demultiplexer reads the document again in full.
        log.seen.clear();
        EXPECT_TRUE(read_with_demux(doc, d)) << "allocation " << n;
        EXPECT_TRUE(log.seen == sent) << "allocation " << n;
        wxlr_demux_destroy(d);
    }
    if (faults_available()) {
        EXPECT_GT(rounds, 20u); // the reader, the channel array and every channel's buffer
    }
}

TEST(stream_oom, demux_status_after_a_failed_allocation) {
    std::vector<message> sent;
    const bytes doc = busy_document(sent);
    wxlr_demux *d   = wxlr_demux_create(nullptr, nullptr, 0);
    wxlr_reader *r  = wxlr_reader_create();
    wxlr_read_options o{};
    o.on_event  = wxlr_demux_on_event;
    o.user_data = d;
    ASSERT_TRUE(wxlr_open_read_mem(r, doc.data(), doc.size(), nullptr, 0, &o));
    {
        // With persistent set, the first allocation after arming and every later one fail. The
        // reader was opened before this, so only allocations made during the read are hit.
        alloc_fault fault{1, true}; // the reader is open; every demux allocation fails
        EXPECT_FALSE(wxlr_read(r));
        EXPECT_EQ(fault.fired(), faults_available());
    }
    if (faults_available()) {
        EXPECT_EQ(wxlr_demux_error(d), WXL_STATUS_INVALID_ARGUMENT);
        // The demux failure reaches the reader only through the on_event callback, so the reader
        // reports a callback failure.
        EXPECT_EQ(wxlr_reader_get_error(r), WXL_STATUS_SCANNER_CALLBACK_FAILED);
    }
    wxlr_reader_destroy(r);
    wxlr_demux_destroy(d);
}

TEST(stream_oom, mux_send) {
    const bytes body      = pattern(200000, 1);
    const unsigned rounds = sweep_alloc_faults(
        [&] {
            // The writer is created inside op, so its creation is one of the allocations the sweep
            // fails.
            mem_writer mw(300000);
            bool ok = wxlr_mux_begin(mw.w, "m");
            ok      = ok && wxlr_mux_send(mw.w, 9, body.data(), body.size()) && wxlr_mux_end(mw.w);
            ok      = ok && wxlr_write_finish(mw.w);
            // mw.w is null when the writer itself could not be created, and then there is no
            // status to read.
            if (!ok && mw.w) { EXPECT_EQ(mw.error(), WXL_STATUS_INVALID_ARGUMENT); }
            return ok;
        },
        [](bool ok) { EXPECT_FALSE(ok); });
    if (faults_available()) {
        EXPECT_GE(rounds, 2u); // the writer and the chunk area
    }
}

TEST(stream_oom, embedding_and_parsing) {
    const std::string inner = ".a = 1;\n.b = \"two\";\n";
    const unsigned rounds   = sweep_alloc_faults(
        [&] {
            mem_writer mw(4096);
            if (!mw.w) return false;
            if (!wxlr_embed_document(mw.w, "e", inner.data(), inner.size()) ||
                !wxlr_write_finish(mw.w))
                return false;
            // Writing and parsing run in one op, so the sweep's allocation numbers cover both.
            return wxlr_parse_embedded(inner.data(), inner.size(), nullptr);
        },
        [](bool ok) { EXPECT_FALSE(ok); });
    if (faults_available()) {
        EXPECT_GE(rounds, 2u); // the writer, the reader and its buffers
    }
}
