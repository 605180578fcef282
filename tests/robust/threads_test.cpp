// Several threads at once, each with its own readers, writers, trees and demultiplexers,
// and all of them using the value services: every thread gets the results one thread alone
// gets. Built with -fsanitize=thread (see tests/robust/README.md) this also proves the
// absence of data races, the scanner tables built once included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "robust/tree_hash.hpp"
#include "wexlan.h"

namespace {

// Runs one fixed document through the library's reader, tree parser, canonical observer, writer,
// demultiplexer and value functions from several threads at once. It checks that every thread's
// results equal those of a single thread run afterwards. round_summary puts every result of one
// round into one string, so a single string comparison covers every service. The first test
// repeats rounds in each thread and keeps the first summary that differs. The second test races
// only the first reader opens.
const char *const document = "#!wexlan 1.1\n"
                             ".name = \"widget\\t\\\"w\\\"\";\n"
                             ".count = <uint:8> 36;\n"
                             ".wide = <uint:128> 340282366920938463463374607431768211455;\n"
                             ".height = 1.65 m;\n"
                             ".speed = <float:64,k~m/h> 12.5;\n"
                             ".grid = [1, 2] / [3, 4];\n"
                             ".made = <datetime> 2015-12-10T08:30:00.125Z;\n"
                             ".opts = { .verbose = on; .level = null; };\n"
                             ".parts = [{ .n = 1; }, { .n = 2; }];\n";

// Everything one round computes, as text.
std::string round_summary() {
    std::string out;
    // The length excludes the terminating zero and is the one length given to every parser below.
    const size_t len = std::strlen(document);

    // Reader events.
    std::string events;
    // Value-initialised, so every option not set below is zero.
    wxlr_read_options o = {};
    o.user_data         = &events;
    // The lambda captures nothing, so it converts to the plain function pointer. Each event adds
    // "kind:code:text|" to the string passed as user data.
    o.on_event          = [](void *user, uint32_t kind, const wxlr_event *e) {
        auto *s = static_cast<std::string *>(user);
        *s += std::to_string(kind) + ":" + std::to_string(e->code) + ":" +
              std::string(e->text, e->text_length) + "|";
        return true;
    };
    wxlr_reader *r = wxlr_reader_create();
    // Short-circuit: a null reader skips open and read, so ok is true only when create, open and
    // read all succeed.
    const bool ok  = r && wxlr_open_read_mem(r, document, len, nullptr, 0, &o) && wxlr_read(r);
    out += (ok ? "read ok " : "read failed ") + events + "\n";

    // The same reader again, through a source that hands out 7 bytes at a time.
    const std::string whole = events;
    events.clear();
    wxlr_source pieces = {};
    pieces.data        = reinterpret_cast<const uint8_t *>(document);
    pieces.remaining   = len;
    pieces.read        = [](wxlr_source *src, uint8_t *buffer, uint32_t cap, uint32_t *count) {
        // Takes the smallest of what remains, the buffer capacity and 7. With 10 bytes left and
        // cap 4096 it copies 7, then 3, then 0 once the source is empty.
        const uint64_t n = std::min<uint64_t>({src->remaining, cap, 7});
        std::memcpy(buffer, src->data, n);
        src->data += n;
        src->remaining -= n;
        *count = static_cast<uint32_t>(n);
        return true;
    };
    // The same reader is opened a second time, now on the source; the events string was cleared
    // above, so it holds only this read.
    const bool ok_pieces = r && wxlr_open_read_source(r, &pieces, nullptr, &o) && wxlr_read(r);
    // The conditional binds after && and ==, so "pieces alike" needs both a successful read and
    // identical event text.
    out += ok_pieces && events == whole ? "pieces alike\n" : "pieces differ " + events + "\n";
    wxlr_reader_destroy(r);

    // A tree.
    wxl_dom_doc *d = wxl_dom_parse(document, static_cast<uint32_t>(len));
    // Both the parse error code and the tree hash enter the summary, so a differing tree in any
    // thread changes the text.
    out += "tree " + std::to_string(wxl_dom_doc_get_parse_error(d)) + " " +
           std::to_string(wxl::robust::hash_of(d)) + "\n";
    wxl_dom_doc_destroy(d);

    // The canonical text of the document, and typed writing.
    std::string canon;
    wxlr_sink sink = {};
    sink.write     = [](wxlr_sink *s, const uint8_t *data, uint32_t n) {
        std::string *t = nullptr;
        std::memcpy(&t, &s->user[0], sizeof t);
        t->append(reinterpret_cast<const char *>(data), n);
        return true;
    };
    std::string *target = &canon;
    // The pointer's bytes are copied into the sink's user storage; the write callback reads them
    // back the same way.
    std::memcpy(&sink.user[0], &target, sizeof target);
    wxlr_canon_observer *obs = wxlr_canon_observer_create(&sink, true);
    wxlr_read_options co     = {};
    co.user_data             = obs;
    // Set as the observer rather than on_event, with the canonical observer itself as user data.
    co.observer              = wxlr_canon_observer_on_event;
    wxlr_parse_embedded(document, len, &co);
    // canon is read only after finish and destroy have run.
    wxlr_canon_observer_finish(obs);
    wxlr_canon_observer_destroy(obs);
    out += canon + "\n";

    char buf[4096];
    wxlr_writer *w        = wxlr_writer_create();
    wxlr_write_options wo = {};
    wo.write_header       = 1; // date-time annotations need the 1.1 declaration
    wxlr_open_write_mem(w, buf, sizeof buf, false, &wo);
    // big and f are used again by the value services below, as dividend and as float source, and
    // are freed at the end.
    wxl_int *big = wxl_int_alloc();
    wxl_int_from_str(big, "-123456789012345678901234567890123456789", 10);
    wxl_float *f = wxl_float_alloc(256);
    wxl_float_from_str(f, "2.718281828459045235360287471352662497757", 10);
    wxlr_write_uint(w, "u", 16, 65535);
    wxlr_write_float(w, "f", 32, 0.1);
    wxlr_write_float_fix(w, "x", 32, 8, 3.14159);
    wxlr_write_datetime(w, "t", 0, "gps", 1234567890);
    wxlr_write_wxli(w, "i", big, 0, 36);
    wxlr_write_wxlf(w, "e", f, 256);
    wxlr_mux_begin(w, "m");
    wxlr_mux_send(w, 3, "hello", 5);
    wxlr_mux_end(w);
    wxlr_write_finish(w);
    // Only the count of bytes written is taken; buf is not treated as a zero-terminated string.
    const std::string written(buf, wxlr_writer_bytes_written(w));
    // The writer's error code is appended, so a failing write gives a different summary.
    out += written + " " + std::to_string(wxlr_writer_get_error(w)) + "\n";
    wxlr_writer_destroy(w);

    // Messages back out of the written text.
    std::string messages;
    // Each message adds "channel=bytes"; the mux_send above on channel 3 with "hello" is what the
    // test later expects as "demux 3=hello".
    wxlr_demux *dm = wxlr_demux_create(
        [](void *user, uint64_t channel, const uint8_t *bytes, uint64_t n) {
            *static_cast<std::string *>(user) +=
                std::to_string(channel) + "=" +
                std::string(reinterpret_cast<const char *>(bytes), n);
            return true;
        },
        &messages, 0);
    wxlr_read_options mo = {};
    mo.user_data         = dm;
    mo.on_event          = wxlr_demux_on_event;
    // Parses the writer's own output, so this step checks writer and demultiplexer together.
    out += wxlr_parse_embedded(written.data(), written.size(), &mo) ? "demux " : "demux failed ";
    out += messages + "\n";
    wxlr_demux_destroy(dm);

    // Value services.
    char text[512];
    bool unit_ok        = false;
    const wxl_unit unit = wxl_parse_unit("k~g*m^2/s^2", &unit_ok);
    wxl_unit_to_string_ex(text, sizeof text, WXL_UNIT_FLAG_SIMPLIFY | WXL_UNIT_FLAG_ASCII, unit);
    out += std::string(text) + " " +
           std::to_string(wxl_unit_to_si_factor(nullptr, nullptr, nullptr, unit)) + "\n";
    // q and rem receive the quotient and remainder of big divided by div.
    wxl_int *q = wxl_int_alloc(), *rem = wxl_int_alloc(), *div = wxl_int_alloc();
    wxl_int_from_str(div, "987654321987654321", 10);
    wxl_int_divrem(q, rem, big, div);
    // The quotient is shown in base 85 and the remainder in base 7.
    wxl_int_to_str(q, text, sizeof text, 85);
    out += std::string(text) + " ";
    wxl_int_to_str(rem, text, sizeof text, 7);
    out += std::string(text) + "\n";
    wxl_float_to_str(f, text, sizeof text, 10);
    out += std::string(text) + " ";
    uint32_t dec[4];
    wxl_float_to_dec128(f, dec);
    // Only the XOR of the first and last words enters the summary.
    out += std::to_string(dec[0] ^ dec[3]) + " ";
    out += std::to_string(wxl_float_strtod("0.30000000000000004")) + "\n";
    // One above the 128-bit unsigned maximum; std::to_string of the bool gives "0" or "1".
    out +=
        std::to_string(wxl_validate_uint_range("340282366920938463463374607431768211456", 128, 10));
    out += std::to_string(wxl_validate_sint_range("-zz", 12, 36));
    out += std::to_string(wxl_float_str_fits_fix("1e300", 10, 64, 16)) + "\n";
    wxl_datetime dt;
    wxl_dt_tai_seconds_to_utc(&dt, 1861920036);
    out += std::to_string(dt.year) + "-" + std::to_string(dt.month) + " " +
           std::to_string(wxl_gregorian_date_easter_sunday_mjd(2024)) + " " +
           std::to_string(wxl_dt_tai_seconds_from_gps_time(1500, 2200)) + "\n";
    wxl_int_free(q);
    wxl_int_free(rem);
    wxl_int_free(div);
    wxl_int_free(big);
    wxl_float_free(f);
    return out;
}

// The threads start at once and make their first calls into the library together, so that
// whatever is set up on first use (the choice of scan kernel, the check of the SI table) is
// set up while they race; one thread alone computes the expected summary afterwards.
TEST(threads, every_thread_gets_what_one_thread_alone_gets) {
    // Six threads, each running 100 rounds.
    constexpr int thread_count = 6, rounds = 100;
    // The latch counts every thread, so none calls into the library before all have arrived.
    std::latch start(thread_count);
    // Each thread writes only its own slots, so join is the only synchronisation the results need.
    std::vector<std::string> first(thread_count), mismatch(thread_count);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait(); // all at once
            first[t] = round_summary();
            // The loop stops at the first mismatch and keeps that summary for the report.
            for (int i = 1; i < rounds && mismatch[t].empty(); ++i) {
                const std::string got = round_summary();
                if (got != first[t]) mismatch[t] = got;
            }
        });
    }
    for (auto &th : threads) th.join();
    // Computed after the joins, so any first-use setup has already happened while the threads
    // raced.
    const std::string expected = round_summary();
    // Guards that the reference run itself succeeded; otherwise threads failing the same way would
    // still compare equal.
    ASSERT_NE(expected.find("read ok"), std::string::npos) << expected;
    ASSERT_NE(expected.find("pieces alike"), std::string::npos) << expected;
    ASSERT_NE(expected.find("demux 3=hello"), std::string::npos) << expected;
    for (int t = 0; t < thread_count; ++t) {
        EXPECT_EQ(first[t], expected) << "thread " << t;
        EXPECT_TRUE(mismatch[t].empty()) << "thread " << t << " got:\n"
                                         << mismatch[t] << "\nexpected:\n"
                                         << expected;
    }
}

// Readers opened for the first time in many threads at once; each gets the whole document.
TEST(threads, first_opens_race_to_the_scanner_tables) {
    constexpr int thread_count = 8;
    std::latch start(thread_count);
    std::vector<int> ok(thread_count, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            // The reader is created before the latch, so only the opens and reads race.
            wxlr_reader *r = wxlr_reader_create();
            start.arrive_and_wait();
            // No options are passed, so no event callback runs and only success is recorded.
            ok[t] = r &&
                    wxlr_open_read_mem(r, document, std::strlen(document), nullptr, 0, nullptr) &&
                    wxlr_read(r);
            wxlr_reader_destroy(r);
        });
    }
    for (auto &th : threads) th.join();
    for (int t = 0; t < thread_count; ++t) EXPECT_TRUE(ok[t]) << "thread " << t;
}

} // namespace
