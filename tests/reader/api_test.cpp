// The reader's public functions: arguments, open and reopen, allocation, callbacks, sources,
// the echo sink, octet chunks across pieces, and the version queries.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "reader/reader_support.hpp"
#include "support/alloc_fault.hpp"

namespace {

using wxl::test::read_doc;
using wxl::test::read_result;
using wxl::test::trace;

// A null reader makes every query return false or zero. The declared-version query also leaves its
// outputs as they were, which the untouched 7 shows.
TEST(reader_api, null_arguments) {
    EXPECT_FALSE(wxlr_read(nullptr));
    EXPECT_EQ(wxlr_reader_get_error(nullptr), 0u);
    EXPECT_EQ(wxlr_reader_get_error_line(nullptr), 0u);
    EXPECT_EQ(wxlr_reader_get_error_column(nullptr), 0u);
    EXPECT_EQ(wxlr_reader_get_error_byte(nullptr), 0u);
    EXPECT_EQ(wxlr_reader_get_error_offset(nullptr), 0u);
    EXPECT_EQ(wxlr_reader_get_recovery_count(nullptr), 0u);
    uint16_t major = 7, minor = 7;
    EXPECT_FALSE(wxlr_reader_get_declared_version(nullptr, &major, &minor));
    EXPECT_EQ(major, 7);
    // Each open needs a reader. A source needs a read function, and memory input needs data
    // whenever its length is not zero. A null buffer of length zero is accepted and reads as an
    // empty document.
    EXPECT_FALSE(wxlr_open_read_mem(nullptr, "", 0, nullptr, 0, nullptr));
    wxlr_reader_destroy(nullptr);

    wxlr_reader *r = wxlr_reader_create();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(wxlr_open_read_source(r, nullptr, nullptr, nullptr));
    wxlr_source no_read{};
    EXPECT_FALSE(wxlr_open_read_source(r, &no_read, nullptr, nullptr));
    EXPECT_FALSE(wxlr_open_read_mem(r, nullptr, 3, nullptr, 0, nullptr));
    EXPECT_TRUE(wxlr_open_read_mem(r, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_TRUE(wxlr_read(r));
    wxlr_reader_destroy(r);
}

// A read needs a fresh open. A second read after success, or a read before any open, fails with an
// invalid-argument status. After a failed read the first error is kept, not replaced.
TEST(reader_api, read_needs_an_open) {
    wxlr_reader *r = wxlr_reader_create();
    EXPECT_FALSE(wxlr_read(r)); // never opened
    EXPECT_EQ(wxlr_reader_get_error(r), WXL_STATUS_INVALID_ARGUMENT);
    ASSERT_TRUE(wxlr_open_read_mem(r, ".a=1;", 5, nullptr, 0, nullptr));
    EXPECT_TRUE(wxlr_read(r));
    EXPECT_FALSE(wxlr_read(r)); // read once per open
    EXPECT_EQ(wxlr_reader_get_error(r), WXL_STATUS_INVALID_ARGUMENT);
    ASSERT_TRUE(wxlr_open_read_mem(r, ".a=!;", 5, nullptr, 0, nullptr));
    EXPECT_FALSE(wxlr_read(r));
    EXPECT_FALSE(wxlr_read(r)); // the first failure stays
    EXPECT_EQ(wxlr_reader_get_error(r), WXL_STATUS_UNEXPECTED_INPUT_BYTE);
    // The '!' in ".a=!;" is the fourth byte on its line, so columns count from 1.
    EXPECT_EQ(wxlr_reader_get_error_column(r), 4u);
    wxlr_reader_destroy(r);
}

// Reopening must reset the reader's per-stream state. The first stream recovers once at '!' and
// then fails at the unclosed arrays. That leaves a recovery count and a declaration, which the
// second open has to clear.
TEST(reader_api, reopen_starts_a_fresh_stream) {
    wxlr_reader *r = wxlr_reader_create();
    wxlr_read_options opt{};
    opt.recover             = 1;
    const std::string first = "#!wexlan 1.1\n.a = !;\n.b = [1, [2";
    ASSERT_TRUE(wxlr_open_read_mem(r, first.data(), first.size(), nullptr, 0, &opt));
    EXPECT_FALSE(wxlr_read(r));
    EXPECT_EQ(wxlr_reader_get_recovery_count(r), 1u);
    EXPECT_TRUE(wxlr_reader_get_declared_version(r, nullptr, nullptr));
    // The \x escape is the check that the declaration was really dropped. The existing comment
    // below says it fails here because the new stream declares nothing.
    const std::string second = ".s = \"\\x41\";";
    ASSERT_TRUE(wxlr_open_read_mem(r, second.data(), second.size(), nullptr, 0, nullptr));
    EXPECT_EQ(wxlr_reader_get_recovery_count(r), 0u);
    EXPECT_FALSE(wxlr_reader_get_declared_version(r, nullptr, nullptr));
    EXPECT_FALSE(wxlr_read(r)); // the declaration of the first stream is gone
    EXPECT_EQ(wxlr_reader_get_error(r), WXL_STATUS_ILLEGAL_ESCAPE_SEQUENCE);
    EXPECT_EQ(wxlr_reader_get_error_line(r), 1u);
    wxlr_reader_destroy(r);
}

// Both open paths are checked under injected allocation failures. The first callback is the body
// to run, and the second requires that body to return false. So a faulted attempt must end in
// failure, both at the open and at the following read.
TEST(reader_api, open_fails_cleanly_when_memory_is_short) {
    const std::string doc = ".a = [1, {.b = \"x\";}];";
    for (const bool mem : {true, false}) {
        wxlr_read_options opt{};
        opt.max_array_depth   = 200;
        const unsigned rounds = wxl::test::sweep_alloc_faults(
            [&] {
                wxlr_reader *r = wxlr_reader_create();
                if (!r) return false;
                // The chunk source is built on every pass but used only when mem is false.
                wxlr_source src = wxl::test::chunk_source(doc, 5);
                const bool ok =
                    mem ? wxlr_open_read_mem(r, doc.data(), doc.size(), nullptr, 0, &opt)
                        : wxlr_open_read_source(r, &src, nullptr, &opt);
                if (!ok) {
                    // A failed open leaves a reader that reads nothing and destroys cleanly.
                    EXPECT_FALSE(wxlr_read(r));
                    wxlr_reader_destroy(r);
                    return false;
                }
                const bool read = wxlr_read(r);
                wxlr_reader_destroy(r);
                return read;
            },
            [](bool ok) { EXPECT_FALSE(ok); });
        EXPECT_EQ(rounds, 2u); // the reader, then its buffer block
    }
}

// The whole read is driven with the allocator made to fail. A document of 200 records, each mixing
// many value kinds, must still read fully. This shows that every buffer the read needs is obtained
// at open time.
TEST(reader_api, read_never_allocates) {
    if (!wxl::core::testing::fault_injection_available()) GTEST_SKIP() << "no fault injection";
    std::string doc = "#!wexlan 1.1\n";
    for (int i = 0; i < 200; ++i)
        doc += ".r" + std::to_string(i) +
               " = { .s = \"text\\n\"; .n = -12.5e3; .u = <uint:8> 7; .d = 2024-01-01T00:00:00Z; "
               ".a = [1, 2] / [3, 4]; .m = 5 k~g; .o = " +
               std::string("\x00\x01\x02\x00hi\x00", 7) +
               "; .x = &.r0.s; .b = on; .w = <float:m/s> 2; .q = <uint:_16> \"ff\"; };\n";
    // A step of 0 reads straight from memory. Steps 1 and 100 go through a chunked source, the
    // first one byte at a time.
    for (uint32_t step : {0u, 1u, 100u}) {
        wxlr_reader *r = wxlr_reader_create();
        trace t;
        wxlr_read_options opt{};
        opt.user_data   = &t;
        opt.on_event    = trace::on_event;
        wxlr_source src = wxl::test::chunk_source(doc, step);
        ASSERT_TRUE(step == 0 ? wxlr_open_read_mem(r, doc.data(), doc.size(), nullptr, 0, &opt)
                              : wxlr_open_read_source(r, &src, nullptr, &opt));
        // The trace's vector gets its room before the fault scope opens, so the test's own
        // recording does not grow it inside that scope.
        t.lines.reserve(100000);
        bool ok;
        {
            // Every allocation from here on would fail; the counter shows none was tried.
            wxl::test::alloc_fault fault{1, true};
            ok = wxlr_read(r);
            EXPECT_EQ(fault.calls(), 0u);
            EXPECT_FALSE(fault.fired());
        }
        EXPECT_TRUE(ok) << wxl_error_to_string(static_cast<int32_t>(wxlr_reader_get_error(r)));
        // More than 20 events per record across 200 records shows that the read reached the end of
        // the document rather than stopping early.
        EXPECT_GT(t.lines.size(), 200u * 20);
        wxlr_reader_destroy(r);
    }
}

// Records which receiver saw which event, and refuses the n-th event when asked.
struct receivers {
    std::string log;
    int refuse_at = -1;
    int seen      = 0;
    static bool first(void *u, uint32_t kind, const wxlr_event *) {
        auto *r = static_cast<receivers *>(u);
        r->log += "e" + std::to_string(kind) + " ";
        // The count is compared before it is incremented, so refuse_at 0 refuses the very first
        // event. The default of -1 never matches.
        return r->seen++ != r->refuse_at;
    }
    static bool second(void *u, uint32_t kind, const wxlr_event *) {
        static_cast<receivers *>(u)->log += "o" + std::to_string(kind) + " ";
        return true;
    }
    static void error(void *u, wxl_status s, uint64_t, uint64_t, uint32_t, uint64_t) {
        static_cast<receivers *>(u)->log += "err" + std::to_string(s) + " ";
    }
};

TEST(reader_api, events_go_to_on_event_then_observer) {
    receivers rc;
    wxlr_read_options opt{};
    opt.user_data  = &rc;
    opt.on_event   = receivers::first;
    opt.observer   = receivers::second;
    wxlr_reader *r = wxlr_reader_create();
    ASSERT_TRUE(wxlr_open_read_mem(r, ".a=;", 4, nullptr, 0, &opt));
    EXPECT_TRUE(wxlr_read(r));
    // Each event reaches on_event first and the observer second, before the next event starts.
    EXPECT_EQ(rc.log, "e0 o0 e1 o1 e9 o9 e14 o14 ");
    // An observer alone receives everything too.
    rc.log       = "";
    opt.on_event = nullptr;
    ASSERT_TRUE(wxlr_open_read_mem(r, ".a=;", 4, nullptr, 0, &opt));
    EXPECT_TRUE(wxlr_read(r));
    EXPECT_EQ(rc.log, "o0 o1 o9 o14 ");
    wxlr_reader_destroy(r);
}

TEST(reader_api, refused_event_stops_the_read) {
    // An octet value begins with a zero byte. Each chunk is 0x01 followed by a two-byte
    // little-endian length and that many bytes, and a zero byte ends the value. This one holds one
    // chunk of length 1, "z".
    static const char text[] = ".a = [1]; .o = \x00\x01\x01\x00z\x00;";
    const std::string doc(text, sizeof text - 1);
    // Events: begin, key, array_begin, 6 annotation events, value, array_end, key, octets
    // begin, chunk, octets end, document end.
    for (int n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
        receivers rc;
        rc.refuse_at = n;
        wxlr_read_options opt{};
        opt.user_data  = &rc;
        opt.on_event   = receivers::first;
        opt.on_error   = receivers::error;
        opt.recover    = 1; // a refusal is not an error to skip
        wxlr_reader *r = wxlr_reader_create();
        ASSERT_TRUE(wxlr_open_read_mem(r, doc.data(), doc.size(), nullptr, 0, &opt));
        EXPECT_FALSE(wxlr_read(r));
        // With recovery on, a refusal still ends the read and counts no recovery.
        EXPECT_EQ(wxlr_reader_get_error(r), WXL_STATUS_SCANNER_CALLBACK_FAILED);
        EXPECT_EQ(wxlr_reader_get_recovery_count(r), 0u);
        // A refused begin is reported by the result only.
        const bool told = rc.log.find("err26") != std::string::npos;
        EXPECT_EQ(told, n != 0) << rc.log;
        wxlr_reader_destroy(r);
    }
}

// The source reports failure and delivers no bytes.
bool failing_read(wxlr_source *, uint8_t *, uint32_t, uint32_t *count) {
    *count = 0;
    return false;
}

bool greedy_read(wxlr_source *, uint8_t *, uint32_t cap, uint32_t *count) {
    *count = cap + 1; // claims more than it was given room for
    return true;
}

TEST(reader_api, failing_sources) {
    for (auto fn : {failing_read, greedy_read}) {
        wxlr_source src{};
        src.read       = fn;
        wxlr_reader *r = wxlr_reader_create();
        ASSERT_TRUE(wxlr_open_read_source(r, &src, nullptr, nullptr));
        EXPECT_FALSE(wxlr_read(r));
        EXPECT_EQ(wxlr_reader_get_error(r), WXL_STATUS_READING_FROM_SOURCE_FD);
        EXPECT_EQ(wxlr_reader_get_error_line(r), 1u);
        EXPECT_EQ(wxlr_reader_get_error_offset(r), 0u);
        wxlr_reader_destroy(r);
    }
}

// A three-byte memory sink cannot hold the seven-byte echo. The write error is reported at an
// offset equal to the whole document's length.
TEST(reader_api, failing_echo_sink) {
    const std::string doc = ".a = 1;";
    wxlr_reader *r        = wxlr_reader_create();
    char small[3];
    ASSERT_TRUE(wxlr_open_read_mem(r, doc.data(), doc.size(), small, sizeof small, nullptr));
    EXPECT_FALSE(wxlr_read(r));
    EXPECT_EQ(wxlr_reader_get_error(r), WXL_STATUS_WRITING_TO_SINK);
    EXPECT_EQ(wxlr_reader_get_error_offset(r), doc.size());
    // A sink without a write function means no echo.
    wxlr_sink none{};
    wxlr_source src;
    wxlr_source_from_mem(&src, doc.data(), doc.size());
    ASSERT_TRUE(wxlr_open_read_source(r, &src, &none, nullptr));
    EXPECT_TRUE(wxlr_read(r));
    wxlr_reader_destroy(r);
}

// With chunks of 4 the byte count goes 4, 8, 12. The limit of 10 is noticed at 12, when a whole
// chunk is counted.
TEST(reader_api, file_limit_through_a_chunked_source) {
    const std::string doc = ".a = 1; .b = 2;";
    wxlr_read_options opt{};
    opt.max_file          = 10;
    const read_result res = read_doc(doc, opt, 4);
    EXPECT_FALSE(res.ok);
    EXPECT_EQ(res.status, WXL_STATUS_FILE_TOO_LONG);
    EXPECT_EQ(res.offset, 12u); // the third chunk of 4 passed 10
    // A limit equal to the size, 15, passes, so reaching the limit exactly is allowed.
    opt.max_file = doc.size();
    EXPECT_TRUE(read_doc(doc, opt, 4).ok);
}

// Each array item is an octet value made of two chunks, a patterned one and a one-byte "!" chunk.
// Reading through many step sizes must give the same trace and echo as reading whole.
TEST(reader_api, octet_chunks_of_every_size_and_split) {
    // Chunks of 1, 255, 256 and 65536 bytes (length 0), read whole and in pieces.
    std::string doc = ".o = [";
    std::string expect;
    for (uint32_t len : {1u, 255u, 256u, 65536u}) {
        doc += '\0';
        std::string bytes;
        // The pattern depends on the length as well, so chunks of different sizes hold different
        // bytes.
        for (uint32_t i = 0; i < len; ++i) bytes += static_cast<char>((i * 7 + len) & 0xFF);
        doc += '\x01';
        // The length is stored low byte first. 255 gives FF 00, 256 gives 00 01, and 65536 gives
        // 00 00, which stands for a full chunk of 65536.
        doc += static_cast<char>(len & 0xFF);
        doc += static_cast<char>((len >> 8) & 0xFF);
        doc += bytes;
        doc += std::string("\x01\x01\x00", 3) + "!";
        doc += '\0';
        doc += ", ";
        expect += "octets_begin\nvalue octets " + wxl::test::quote(bytes.data(), bytes.size()) +
                  "\nvalue octets \"!\"\noctets_end\n";
    }
    doc += "1];";
    const read_result whole = read_doc(doc);
    ASSERT_TRUE(whole.ok) << whole.trace.substr(0, 300);
    EXPECT_NE(whole.trace.find(expect), std::string::npos);
    // Step 1 splits every header byte. Steps 65535 and 70000 fall inside and beyond the 65536-byte
    // chunk.
    for (uint32_t step : {1u, 3u, 4096u, 65535u, 70000u}) {
        const read_result part = read_doc(doc, {}, step);
        EXPECT_EQ(part.trace, whole.trace) << step;
        EXPECT_EQ(part.echo.substr(0, doc.size()), doc) << step;
    }
}

TEST(reader_api, memory_slices_join_tokens) {
    // Keys, strings, characters and numbers that cross the 1 MiB slice boundary of memory
    // sources read as they do through a source whose chunks end elsewhere.
    const std::string tail = ".s\xC3\xA4"
                             "k = \"ab\xE2\x82\xAC"
                             "cd\" \"ef\"; .n = -123.5e7 m; .w = word;\n";
    // The tail starts at 1048576 - 12 + shift, so the boundary falls at byte 12 - shift of the
    // tail. With shift 0 the boundary is after the second byte of the three-byte euro sign. With 9
    // it splits the two-byte ä, and with 12 it lands just before the tail.
    for (size_t shift = 0; shift < 24; ++shift) {
        std::string doc;
        // Comments make the filler: they give no events.
        while (doc.size() + 1100 < 1048576) doc += "# " + std::string(1000, 'c') + "\n";
        doc.append(1048576 - 12 - doc.size() + shift, ' ');
        doc += tail;
        const read_result whole = read_doc(doc);
        ASSERT_TRUE(whole.ok) << shift;
        // 4093 is used for the chunked read so that chunk ends do not line up with the slice
        // boundary.
        EXPECT_EQ(whole.trace, read_doc(doc, {}, 4093).trace) << shift;
    }
}

// More distinct annotations and units than the caches hold, in orders that replace entries,
// and texts too long to be cached: every value is still judged by its own annotation and unit.
TEST(reader_api, caches_give_the_same_results_as_parsing) {
    static const char *units[] = {
        "m",    "k~m", "M~m", "G~m",  "m/s",
        "m^2",  "m^3", "s",   "k~s",  "m~s",
        "u~s",  "n~s", "h",   "W",    "k~W",
        "J",    "N",   "Pa",  "k~Pa", "Hz",
        "k~Hz", "V",   "A",   "K",    "Pa*Hz*mol*cd*k~Pa*k~Hz*M~mol*G~cd"};
    std::string doc;
    std::string expect_bits, expect_units;
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < 40; ++i) {
            // Since 7 and 40 share no factor, passes 0 and 2 still use every width from 1 to 40
            // once, in a scrambled order. Pass 1 counts down from 40. For example, n = 8 gives
            // 255, which fits, and 256, which is out of range.
            const int n             = pass == 1 ? 40 - i : 1 + (i * 7 + pass) % 40;
            const std::string limit = std::to_string((uint64_t{1} << n) - 1);
            const std::string past  = std::to_string(uint64_t{1} << n);
            doc += ".a = <uint:" + std::to_string(n) + "> " + limit +
                   "; .b = <uint:" + std::to_string(n) + "> " + past + ";\n";
            // The unit index is taken modulo 25. That cycles through all units, including one long
            // product, in shifting orders.
            const char *u = units[(i * 7 + pass) % std::size(units)];
            doc += ".c = <float:" + std::string(u) + "> 1 " + u + "; .d = 2 " + u + ";\n";
        }
    }
    // Annotations longer than 64 bytes are parsed every time.
    const std::string long_width = "<uint:" + std::string(70, '0') + "8>";
    doc += ".e = " + long_width + " 255; .f = " + long_width + " 256;\n";
    wxlr_read_options opt{};
    opt.recover           = 1;
    const read_result res = read_doc(doc, opt);
    EXPECT_TRUE(res.ok);
    // Each ".b" is one past its width, and so is ".f"; nothing else fails.
    EXPECT_EQ(res.recoveries, 3u * 40 + 1);
    size_t errors = 0, out_of_range = 0, with_unit = 0, inferred_with_unit = 0;
    // The loop counts every reported error. The check below then requires each of them to be
    // value_out_of_range.
    for (size_t at = 0; (at = res.trace.find("error ", at)) != std::string::npos; ++at) {
        ++errors;
        if (res.trace.compare(at, 24, "error value_out_of_range") == 0) ++out_of_range;
    }
    for (size_t at = 0;
         (at = res.trace.find("\nvalue number float unit=", at)) != std::string::npos; ++at)
        ++with_unit;
    EXPECT_EQ(out_of_range, 3u * 40 + 1);
    EXPECT_EQ(errors, out_of_range); // no unit was found illegal or mismatched
    // The .d values carry a unit but no annotation. They appear as 64-bit unsigned values that
    // keep the unit, so the unit is resolved without a cached annotation.
    for (size_t at = 0;
         (at = res.trace.find("\nvalue number uint bits=64 unit=", at)) != std::string::npos; ++at)
        ++inferred_with_unit;
    EXPECT_EQ(with_unit, 3u * 40);          // ".c", annotated
    EXPECT_EQ(inferred_with_unit, 3u * 40); // ".d", inferred
}

TEST(reader_api, recovery_clears_the_error_fields) {
    wxlr_read_options opt{};
    opt.recover           = 1;
    // Both the '!' and the raw 0x01 byte inside the string are skipped errors. Once recovery
    // succeeds, every error field reads back as zero.
    const read_result res = read_doc(".a = !; .b = \"\x01\"; .c = 1;", opt);
    EXPECT_TRUE(res.ok);
    EXPECT_EQ(res.recoveries, 2u);
    EXPECT_EQ(res.status, 0u);
    EXPECT_EQ(res.line, 0u);
    EXPECT_EQ(res.column, 0u);
    EXPECT_EQ(res.byte, 0u);
    EXPECT_EQ(res.offset, 0u);
}

// A declaration with no trailing newline is read too, as the 2.7 case shows. Either output pointer
// may be null. Without a declaration the query returns false and leaves the outputs unchanged.
TEST(reader_api, declared_version) {
    wxlr_reader *r = wxlr_reader_create();
    uint16_t major = 0, minor = 0;
    const std::string doc = "#!wexlan 1.1\n";
    ASSERT_TRUE(wxlr_open_read_mem(r, doc.data(), doc.size(), nullptr, 0, nullptr));
    EXPECT_TRUE(wxlr_read(r));
    EXPECT_TRUE(wxlr_reader_get_declared_version(r, &major, &minor));
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 1);
    EXPECT_TRUE(wxlr_reader_get_declared_version(r, nullptr, &minor));
    ASSERT_TRUE(wxlr_open_read_mem(r, "#!wexlan 2.7", 12, nullptr, 0, nullptr));
    EXPECT_TRUE(wxlr_read(r));
    EXPECT_TRUE(wxlr_reader_get_declared_version(r, &major, &minor));
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 7);
    ASSERT_TRUE(wxlr_open_read_mem(r, ".a=1;", 5, nullptr, 0, nullptr));
    EXPECT_TRUE(wxlr_read(r));
    major = minor = 9;
    EXPECT_FALSE(wxlr_reader_get_declared_version(r, &major, &minor));
    EXPECT_EQ(major, 9);
    wxlr_reader_destroy(r);
}

struct peek_case {
    const char *text;
    size_t len;
    bool ok;
    uint16_t major, minor;
};

// A BOM and the whitespace bytes tab, LF, CR and space may come before the line, but nothing else
// may. Only the first line that starts with "#" is examined, and it must fit in 32 bytes after the
// "#". Versions with a leading zero or no space are rejected. On failure both outputs stay at 77.
TEST(reader_api, peek_version) {
    const peek_case cases[] = {
        {"\xEF\xBB\xBF\n#!wexlan 1.0",         16, true,  1,     0},
        {"#!wexlan 1.1\n.a=1;",                18, true,  1,     1},
        {" \t\r\n#!wexlan 2.3 \t\r",           20, true,  2,     3},
        {"#!wexlan 65535.0",                   16, true,  65535, 0},
        {".a=1;",                              5,  false, 0,     0},
        {"",                                   0,  false, 0,     0},
        {"#!wexlan 1.1",                       11, false, 0,     0}, // cut to "#!wexlan 1."
        {"#!wexlan 01.1",                      13, false, 0,     0},
        {"#!wexlan1.1",                        11, false, 0,     0},
        {"#!other",                            7,  false, 0,     0},
        {"\x0B#!wexlan 1.1",                   13, false, 0,     0}, // only tab, LF, CR, space skip
        {"#c\n#!wexlan 1.1",                   15, false, 0,     0}, // only the first comment
        {"\xEF\xBB#!wexlan 1.1",               14, false, 0,     0},
        {"#!wexlan 1.1                      ", 34, false, 0,     0}, // 33 bytes after "#"
        {"#!wexlan 1.1                     ",  33, true,  1,     1}, // 32 bytes after "#"
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(wxl::test::quote(c.text, c.len));
        uint16_t major = 77, minor = 77;
        EXPECT_EQ(wxlr_peek_version(c.text, c.len, &major, &minor), c.ok);
        EXPECT_EQ(major, c.ok ? c.major : 77);
        EXPECT_EQ(minor, c.ok ? c.minor : 77);
    }
    // Null text is refused, and null outputs are allowed on success.
    EXPECT_FALSE(wxlr_peek_version(nullptr, 5, nullptr, nullptr));
    EXPECT_TRUE(wxlr_peek_version("#!wexlan 1.1", 12, nullptr, nullptr));
}

TEST(reader_api, descriptor_source_and_sink) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const std::string doc = ".a = [1, 2];\n.b = \"x\";\n";
    ASSERT_EQ(write(in[1], doc.data(), doc.size()), static_cast<ssize_t>(doc.size()));
    // Closing the write end gives the source its end of file once the document has been read.
    close(in[1]);
    wxlr_source src;
    wxlr_source_from_fd(&src, in[0]);
    wxlr_sink sink;
    wxlr_sink_to_fd(&sink, out[1]);
    wxlr_reader *r = wxlr_reader_create();
    ASSERT_TRUE(wxlr_open_read_source(r, &src, &sink, nullptr));
    EXPECT_TRUE(wxlr_read(r));
    // Closing the sink's write end lets the read below see the echo followed by end of file. The
    // buffer is 8 bytes longer than the document, to show that nothing extra was echoed.
    close(out[1]);
    std::string echoed(doc.size() + 8, '\0');
    EXPECT_EQ(read(out[0], echoed.data(), echoed.size()), static_cast<ssize_t>(doc.size()));
    EXPECT_EQ(echoed.substr(0, doc.size()), doc);
    close(in[0]);
    close(out[0]);
    wxlr_reader_destroy(r);
}

} // namespace
