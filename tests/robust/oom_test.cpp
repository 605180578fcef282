// Allocation failures across the library: every public function that allocates, swept from
// its first allocation to past its last, transient and persistent. Each round checks the
// documented failure result, that what the call left behind is usable or destroyable as
// documented, and that the heap is back where it was (no leak).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "robust/oom_support.hpp"
#include "robust/tree_hash.hpp"
#include "wexlan.h"

namespace {

using wxl::robust::arm;
using wxl::robust::disarm;
using wxl::robust::round;
using wxl::robust::sweep;

// Skips the current test when the core allocator offers no fault injection. It expands to an
// unbraced if, so it must stand as a statement of its own and never directly before an else.
#define SKIP_WITHOUT_FAULTS()                                                                      \
    if (!wxl::core::testing::fault_injection_available()) GTEST_SKIP() << "no fault injection"

// A document with every kind of value the tree keeps.
const std::string rich_document = [] {
    // The text part holds escaped strings, annotated and very wide integers, values with units, a
    // base-16 number given as a string, a date-time, a reference, the bare words on, off and null,
    // an empty value, nested structs and arrays, and an array of structs.
    std::string d =
        "#!wexlan 1.1\n"
        ".name = \"widget \\\"w\\\"\\n\";\n"
        ".count = <uint:8> 36;\n"
        ".neg = <sint:16> -300;\n"
        ".height = 1.65 m;\n"
        ".speed = <float:64,k~m/h> 12.5;\n"
        ".big = <uint:200> 123456789012345678901234567890;\n"
        ".wide = <sint:128> -170141183460469231731687303715884105728;\n"
        ".hex = <uint:64,_16> \"ff\";\n"
        ".grid = [1, 2] / [3, 4] / [5, 6];\n"
        ".nested = [[1, 2], [3, 4]];\n"
        ".tags = [\"x\", \"y\", \"z\"];\n"
        ".made = <datetime> 2015-12-10T08:30:00.125Z;\n"
        ".link = &.parts[0].name;\n"
        ".word = plain_word;\n"
        ".on = on; .off = off; .nothing = ;\n"
        ".opts = { .verbose = on; .level = null; .inner = { .x = 1; .y = [1.5, 2]; }; };\n"
        ".parts = [{ .name = \"a\"; .n = 1; }, { .name = \"b\"; .n = 2; }];\n";
    // The member .blob is built byte by byte because its bytes include zero, which would end a
    // string literal. It is a zero byte, then two chunks, then a closing zero byte.
    d += ".blob = ";
    d += '\0';
    for (int chunk = 0; chunk < 2; ++chunk) {
        // Each chunk is byte 1, then the length 300 in two bytes with the low byte first (300 &
        // 0xFF = 44, 300 >> 8 = 1), then 300 bytes.
        d += '\1';
        d += static_cast<char>(300 & 0xFF);
        d += static_cast<char>(300 >> 8);
        // i * 7 reaches 2093, so the cast narrows each product to a char. This gives bytes of many
        // values, with zero at i = 0.
        for (int i = 0; i < 300; ++i) d += static_cast<char>(i * 7);
    }
    d += '\0';
    d += ";\n";
    // Forty more members, .m0 = 0 to .m39 = 39, give the top-level struct many keys.
    for (int i = 0; i < 40; ++i) d += ".m" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    return d;
}();

// Builds the reference hash of a fault-free parse. The parse must succeed without a parse error,
// and the tree is folded by wxl::robust::hash_of. A null document yields 0.
uint64_t hash_of_parse(const std::string &doc) {
    // The length is narrowed to uint32_t, so documents passed here must stay below 4 GiB.
    wxl_dom_doc *d = wxl_dom_parse(doc.data(), static_cast<uint32_t>(doc.size()));
    EXPECT_TRUE(d && wxl_dom_doc_get_parse_error(d) == 0);
    const uint64_t h = d ? wxl::robust::hash_of(d) : 0;
    wxl_dom_doc_destroy(d);
    return h;
}

// Events of one read folded into a hash, without the heap.
struct event_hash {
    // The state starts at the FNV-1a 64-bit offset basis. mix xors in each byte and then
    // multiplies by the FNV prime, so the same event sequence always gives the same value.
    uint64_t h = 14695981039346656037ull;
    // Reader callback that folds the event kind, its code and its text bytes into the hash behind
    // user. It touches no heap, so it can run while a persistent fault is armed, and it returns
    // true so reading goes on.
    static bool on_event(void *user, uint32_t kind, const wxlr_event *e) {
        auto *s  = static_cast<event_hash *>(user);
        auto mix = [s](const void *p, size_t n) {
            for (size_t i = 0; i < n; ++i)
                s->h = (s->h ^ static_cast<const uint8_t *>(p)[i]) * 1099511628211ull;
        };
        // The raw bytes of the integers are mixed in, so the hash depends on byte order. It is
        // only compared within one run.
        mix(&kind, sizeof kind);
        mix(&e->code, sizeof e->code);
        // When text_length is 0 the loop body never runs, so an event without text adds nothing
        // here.
        mix(e->text, e->text_length);
        return true;
    }
};

// ---- reader ---------------------------------------------------------------------------

TEST(oom, reader_create_and_open) {
    SKIP_WITHOUT_FAULTS();
    // The expected hash comes from a fault-free wxlr_parse_embedded with the same callback. Every
    // later full read must reproduce it.
    event_hash expected;
    {
        wxlr_read_options o = {};
        o.user_data         = &expected;
        o.on_event          = event_hash::on_event;
        EXPECT_TRUE(wxlr_parse_embedded(rich_document.data(), rich_document.size(), &o));
    }
    // Each round arms the fault only around wxlr_reader_create. A failing allocation there must
    // show as a null reader and leave no heap behind.
    const unsigned create = sweep("wxlr_reader_create", [](round &r) {
        arm(r);
        wxlr_reader *rd = wxlr_reader_create();
        disarm(r);
        r.ok = rd != nullptr;
        wxlr_reader_destroy(rd);
    });
    // At least one round must have fired, which shows that creating a reader allocates at all.
    EXPECT_GT(create, 0u);

    // A failed open leaves a reader that refuses to read until it is opened again, and then
    // reads as if nothing had happened; an open over an opened reader frees the old buffers.
    for (const bool reopen : {false, true}) {
        // Runs once on a fresh reader and once on a reader that is already open, each time under
        // the full sweep of the armed open.
        const unsigned open = sweep("wxlr_open_read_mem", [&](round &r) {
            wxlr_reader *rd = wxlr_reader_create();
            event_hash got;
            wxlr_read_options o = {};
            o.user_data         = &got;
            o.on_event          = event_hash::on_event;
            // Before arming, the reader is opened over the one-byte text "x", so the armed open
            // replaces an existing opening. The sweep's heap check then catches any buffers of
            // that first opening still held after destroy.
            if (reopen) wxlr_open_read_mem(rd, "x", 1, nullptr, 0, &o);
            arm(r);
            r.ok =
                wxlr_open_read_mem(rd, rich_document.data(), rich_document.size(), nullptr, 0, &o);
            disarm(r);
            // After a failed open, the reader must refuse wxlr_read and report a nonzero error. An
            // open without the fault must then succeed.
            if (!r.ok) {
                r.consistent = !wxlr_read(rd) && wxlr_reader_get_error(rd) != 0;
                r.consistent &= wxlr_open_read_mem(rd, rich_document.data(), rich_document.size(),
                                                   nullptr, 0, &o);
            }
            // Resets the hash so it covers only the final read, whether the open succeeded at once
            // or only on the second try.
            got = {};
            // Every round ends with a full read that must give exactly the fault-free events.
            r.consistent &= wxlr_read(rd) && got.h == expected.h;
            wxlr_reader_destroy(rd);
        });
        EXPECT_GT(open, 0u);
    }
}

// The reader allocates at open and never while reading.
TEST(oom, reading_allocates_nothing) {
    SKIP_WITHOUT_FAULTS();
    // The reader is made and opened before any fault, since opening is where it allocates.
    wxlr_reader *rd = wxlr_reader_create();
    // Adds 2000 members of about 310 bytes each, roughly 620 KB, so the read runs through a large
    // input.
    std::string big = rich_document;
    for (int i = 0; i < 2000; ++i)
        big += ".k" + std::to_string(i) + " = \"" + std::string(300, 'v') + "\";";
    ASSERT_TRUE(wxlr_open_read_mem(rd, big.data(), big.size(), nullptr, 0, nullptr));
    {
        // Every allocation from the first on fails. The read must still succeed, with no fault
        // fired and no allocation call at all.
        wxl::core::testing::fault_arm(1, true);
        const bool ok    = wxlr_read(rd);
        // fired and calls are taken right after the read they describe, while the fault is still
        // armed.
        const bool fired = wxl::core::testing::fault_fired();
        const auto calls = wxl::core::testing::alloc_calls();
        wxl::core::testing::fault_arm(0, false);
        // On failure, the message names the reader's error.
        EXPECT_TRUE(ok) << wxl_error_to_string(static_cast<int32_t>(wxlr_reader_get_error(rd)));
        EXPECT_FALSE(fired);
        EXPECT_EQ(calls, 0u);
    }
    wxlr_reader_destroy(rd);
}

// The range checks of integers wider than 64 bits whose digits come close to their limit, and
// of fixed-point texts the exact shortcut leaves open, work on the stack: reading and writing
// such values take no heap (once they did, and reported "value_out_of_range" when memory ran
// out).
TEST(oom, wide_integer_at_its_limit_reads_and_writes_without_the_heap) {
    SKIP_WITHOUT_FAULTS();
    struct wide_value {
        uint32_t code, type, bits, param;
        std::string annotation, text;
    };
    // This text is 39 characters, below the heap-copy threshold, so writing it must take no
    // allocation at all.
    const std::string uint_max  = "340282366920938463463374607431768211455"; // 2^128 - 1
    // In base 2 (the param 2 of its entry) this is minus one followed by 32767 zeros. Its 32769
    // characters put it over the heap-copy threshold for writing.
    const std::string sint_min  = "-1" + std::string(32767, '0');            // -2^32767
    const std::string fix_tail  = std::string(1000, '0') + "1";
    // The text matches the shown value to 16 fraction digits and then runs on for 1001 more. That
    // makes 1033 characters in all, over the heap-copy threshold.
    const std::string fix_below = "140737488355327.9999923706054687" + fix_tail; // 2^47 - 2^-17
    // Each entry gives how the value is coded, its type, bits and param, the annotation, and the
    // text written in the document.
    const wide_value values[]   = {
          {WXL_VALUE_NUMBER, WXL_TYPE_UINT,      128,   0,  "uint:128",         uint_max },
          {WXL_VALUE_STRING, WXL_TYPE_SINT,      32768, 2,  "sint:32768,_2",    sint_min },
          {WXL_VALUE_NUMBER, WXL_TYPE_FLOAT_FIX, 64,    16, "float_fix:64,q16", fix_below},
    };
    // Each value is read from a one-member document and also written as an event, each time with
    // allocations failing.
    for (const auto &v : values) {
        SCOPED_TRACE(v.annotation);
        const bool quoted     = v.code == WXL_VALUE_STRING;
        // A string-coded value is wrapped in quotes. For example, the sint entry gives .a =
        // <sint:32768,_2> "-10…0";.
        const std::string doc = ".a = <" + v.annotation + "> " + (quoted ? "\"" : "") + v.text +
                                (quoted ? "\"" : "") + ";";
        wxlr_reader *rd = wxlr_reader_create();
        // Opening allocates, so it happens before the fault.
        ASSERT_TRUE(wxlr_open_read_mem(rd, doc.data(), doc.size(), nullptr, 0, nullptr));
        wxl::core::testing::fault_arm(1, true);
        const bool read_ok = wxlr_read(rd);
        wxl::core::testing::fault_arm(0, false);
        EXPECT_TRUE(read_ok) << wxl_error_to_string(
            static_cast<int32_t>(wxlr_reader_get_error(rd)));
        wxlr_reader_destroy(rd);

        std::vector<char> out(doc.size() + 64);
        wxlr_writer *w = wxlr_writer_create();
        ASSERT_TRUE(wxlr_open_write_mem(w, out.data(), out.size(), false, nullptr));
        wxlr_event key = {}, value = {};
        key.text          = "a";
        key.text_length   = 1;
        value.code        = v.code;
        value.type        = v.type;
        value.bits        = v.bits;
        value.param       = v.param;
        value.text        = v.text.data();
        value.text_length = static_cast<uint32_t>(v.text.size());
        // The key is written without a fault, so only the value write is measured.
        ASSERT_TRUE(wxlr_write_event(w, WXL_EVENT_KEY, &key));
        // A text of 256 bytes or more is copied to the heap for its checks: that one block
        // and nothing more.
        const bool is_long = v.text.size() >= WXLR_WRITE_HEAP_TEXT;
        // For a long text, the first allocation (its heap copy) is allowed and every later one
        // fails. For a short text, every allocation fails. The write must succeed either way, with
        // exactly 1 or 0 calls: the 39-character uint text takes 0, and the other two take 1.
        wxl::core::testing::fault_arm(is_long ? 2 : 1, true);
        const bool write_ok = wxlr_write_event(w, WXL_EVENT_VALUE, &value);
        const auto calls    = wxl::core::testing::alloc_calls();
        wxl::core::testing::fault_arm(0, false);
        EXPECT_TRUE(write_ok) << wxl_error_to_string(
            static_cast<int32_t>(wxlr_writer_get_error(w)));
        EXPECT_EQ(calls, is_long ? 1u : 0u);
        wxlr_writer_destroy(w);
    }
}

// ---- document trees -------------------------------------------------------------------

TEST(oom, dom_parse_gives_null_or_the_callback_status_and_a_usable_tree) {
    SKIP_WITHOUT_FAULTS();
    // The fault-free tree hash that every complete tree must match.
    const uint64_t expected = hash_of_parse(rich_document);
    // The allowed outcomes per round are a null document, a tree with the scanner-callback status,
    // or a complete tree when the fault was absorbed.
    const unsigned rounds   = sweep("wxl_dom_parse", [&](round &r) {
        arm(r);
        wxl_dom_doc *doc =
            wxl_dom_parse(rich_document.data(), static_cast<uint32_t>(rich_document.size()));
        disarm(r);
        // A null result leaves ok false. If no fault fired, the sweep then fails the round.
        if (!doc) return; // documented: the document or the reader could not be had
        const wxl_status status = wxl_dom_doc_get_parse_error(doc);
        r.detail                = status;
        // The tree built so far is walked in full, whatever it holds.
        const uint64_t h = wxl::robust::hash_of(doc);
        if (status == WXL_STATUS_NONE) {
            r.ok = true;
            // Only a fault in the duplicate check's sort can be absorbed: it falls back to
            // comparing every pair, so the tree is complete.
            r.absorbed   = true;
            r.consistent = h == expected;
        } else {
            // Any other failure must come through as the scanner-callback status. Any other status
            // fails the round.
            r.consistent = status == WXL_STATUS_SCANNER_CALLBACK_FAILED;
        }
        wxl_dom_doc_destroy(doc);
    });
    // Faults must be able to reach more than ten allocations in a parse of this document.
    EXPECT_GT(rounds, 10u);
}

TEST(oom, dom_parse_fd) {
    SKIP_WITHOUT_FAULTS();
    // memfd_create gives an anonymous in-memory file on Linux, so the parse reads through a real
    // descriptor.
    const int fd = memfd_create("robust_oom", 0);
    ASSERT_GE(fd, 0);
    // Larger than the first 65536-byte buffer, so that it grows.
    std::string doc = rich_document;
    // Each pad member adds about 110 bytes until the document passes 200000 bytes, about three
    // times the first buffer.
    while (doc.size() < 200000)
        doc += ".pad" + std::to_string(doc.size()) + " = \"" + std::string(100, 'p') + "\";";
    // The full length is asserted, because a short write would leave the file and the reference
    // hash out of step.
    ASSERT_EQ(write(fd, doc.data(), doc.size()), static_cast<ssize_t>(doc.size()));
    const uint64_t expected = hash_of_parse(doc);
    const unsigned rounds   = sweep("wxl_dom_parse_fd", [&](round &r) {
        // Every round reads the same descriptor, so the offset goes back to the start first.
        lseek(fd, 0, SEEK_SET);
        arm(r);
        wxl_dom_doc *d = wxl_dom_parse_fd(fd);
        disarm(r);
        if (!d) return;
        r.detail   = wxl_dom_doc_get_parse_error(d);
        r.ok       = r.detail == 0;
        // absorbed is set for every round, so a fired round that still reports success is
        // accepted. Such a success must then give the full hash.
        r.absorbed = true; // the sort of the duplicate check, as above
        if (r.ok)
            r.consistent = wxl::robust::hash_of(d) == expected;
        else
            r.consistent = r.detail == WXL_STATUS_SCANNER_CALLBACK_FAILED;
        wxl_dom_doc_destroy(d);
    });
    EXPECT_GT(rounds, 3u);
    close(fd);
}

// Building by hand: every add takes its node also when it fails, and what was added stays.
TEST(oom, dom_building) {
    SKIP_WITHOUT_FAULTS();
    // Only the document is made before the fault. Every node, add and copy below runs under it,
    // and each step is skipped once ok turns false.
    const unsigned rounds = sweep("building a tree", [](round &r) {
        wxl_dom_doc *doc = wxl_dom_doc_create();
        if (!doc) return;
        // These count the adds that succeeded, for the checks made after the fault.
        uint32_t added = 0, appended = 0, entries = 0;
        arm(r);
        wxl_dom_node *s = wxl_dom_node_alloc(WXL_DOM_STRUCT);
        wxl_dom_node *a = wxl_dom_node_alloc(WXL_DOM_ARRAY);
        bool ok         = s && a;
        // The loop ends at the first failed add. Because the struct takes the node even then,
        // nothing is freed here.
        for (int i = 0; ok && i < 100; ++i) {
            char key[16];
            // Keys run from k0 to k99, at most three characters, well inside the buffer.
            const int len = std::snprintf(key, sizeof key, "k%d", i);
            ok = wxl_dom_struct_add(s, key, static_cast<uint32_t>(len), wxl_dom_node_from_i64(i));
            // added grows only on successful adds, since ok is 0 or 1.
            added += ok;
        }
        for (int i = 0; ok && i < 100; ++i) {
            ok = wxl_dom_array_append(a, wxl_dom_node_from_u16(static_cast<uint16_t>(i)));
            appended += ok;
        }
        // If an earlier step failed, big may still be allocated here, and it is freed just below.
        wxl_int *big = wxl_int_alloc();
        ok           = ok && big && wxl_int_from_str(big, "123456789012345678901234567890", 10);
        wxl_dom_node *big_node = nullptr;
        if (ok) {
            // On success the node owns big.
            big_node = wxl_dom_node_from_bigint(big, {WXL_TYPE_UINT, 128, 0}, wxl_unit{});
            ok       = big_node != nullptr;
        }
        if (!big_node) wxl_int_free(big); // stays the caller's on failure
        char *copy   = ok ? wxl_dom_strdup("text", 4) : nullptr;
        ok           = ok && copy;
        // The digits are made only for their allocation and are freed without being read.
        char *digits = ok ? wxl_dom_int_to_str(big_node, 7) : nullptr;
        ok           = ok && digits;
        // The comma operator nulls big_node whatever the add returned, because the struct takes
        // the node even on failure. The same holds for s and a in the next two lines.
        if (ok) ok = wxl_dom_struct_add(s, "big", 3, big_node), big_node = nullptr;
        // entries counts the successful document adds, so it ends at 0, 1 or 2.
        if (ok) ok = wxl_dom_doc_add(doc, "s", 1, s), s = nullptr, entries += ok;
        if (ok) ok = wxl_dom_doc_add(doc, "a", 1, a), a = nullptr, entries += ok;
        disarm(r);
        r.ok = ok;
        // Whatever failed, the counts are those of the adds that succeeded.
        if (s) r.consistent &= wxl_dom_struct_count(s) == added;
        if (a) r.consistent &= wxl_dom_array_count(a) == appended;
        r.consistent &= wxl_dom_doc_count(doc) == entries;
        if (ok) {
            // The dotted path reaches the big member inside s. That member must hold a big
            // integer, and the copy must read text.
            const wxl_dom_node *n = wxl_dom_lookup(doc, "s.big");
            const wxl_int *value  = nullptr;
            r.consistent &= n && wxl_dom_get_bigint(n, &value) && std::strcmp(copy, "text") == 0;
        }
        // Everything still owned locally is released here. Pointers that were given away were
        // nulled, so no node is destroyed twice.
        wxl_dom_free_string(copy);
        wxl_dom_free_string(digits);
        wxl_dom_node_destroy(big_node);
        wxl_dom_node_destroy(s);
        wxl_dom_node_destroy(a);
        wxl_dom_doc_destroy(doc);
    });
    EXPECT_GT(rounds, 10u);
}

// ---- writer and observer --------------------------------------------------------------

struct long_text_case {
    // Label for the sweep and for the failure messages.
    const char *what;
    wxlr_event_kind kind;
    uint32_t code, type, bits, param;
    // The character repeated to make the text.
    char fill;
    // Placed before the fill. The reference gets a leading dot, so its text is one character
    // longer.
    const char *prefix;
    wxl_status status; // recorded when the heap copy cannot be had
};

TEST(oom, writer_long_texts_record_their_status) {
    SKIP_WITHOUT_FAULTS();
    // Strings are checked in place; only a number written as a string (here in base 16) is
    // copied for its digit check (its range check for 1100 bits works on the stack).
    const long_text_case cases[] = {
        {"key",       WXL_EVENT_KEY,   0,                   0,             0,    0,  'k', "",  WXL_STATUS_INVALID_ARGUMENT},
        {"string",    WXL_EVENT_VALUE, WXL_VALUE_STRING,    WXL_TYPE_UINT, 1100, 16, 'f', "",
         WXL_STATUS_STRING_TOO_LONG                                                                                       },
        {"number",    WXL_EVENT_VALUE, WXL_VALUE_NUMBER,    0,             0,    0,  '7', "",  WXL_STATUS_NUMBER_TOO_LONG },
        {"word",      WXL_EVENT_VALUE, WXL_VALUE_PLAIN,     0,             0,    0,  'w', "",  WXL_STATUS_SYMBOL_TOO_LONG },
        {"reference", WXL_EVENT_VALUE, WXL_VALUE_REFERENCE, 0,             0,    0,  'r', ".",
         WXL_STATUS_REFERENCE_TOO_LONG                                                                                    },
    };
    for (const auto &c : cases) {
        // Both lengths reach the heap-copy threshold: the threshold itself and 270.
        for (const size_t length : {size_t{WXLR_WRITE_HEAP_TEXT}, size_t{270}}) {
            // For the string case, 256 hex digits are 1024 bits and 270 are 1080 bits, both within
            // 1100. The write is therefore valid once the copy can be had.
            const std::string text = c.prefix + std::string(length, c.fill);
            const unsigned rounds  = sweep(c.what, [&](round &r) {
                std::vector<char> out(length * 2 + 64);
                wxlr_writer *w = wxlr_writer_create();
                wxlr_open_write_mem(w, out.data(), out.size(), false, nullptr);
                wxlr_event key  = {};
                key.text        = "a";
                key.text_length = 1;
                // A value needs a key before it, written here without the fault.
                if (c.kind == WXL_EVENT_VALUE) wxlr_write_event(w, WXL_EVENT_KEY, &key);
                // The byte count before the write, used to show that a failed write emits nothing.
                const uint64_t before = wxlr_writer_bytes_written(w);
                wxlr_event e          = {};
                e.code                = c.code;
                e.type                = c.type;
                e.bits                = c.bits;
                e.param               = c.param;
                e.text                = text.data();
                e.text_length         = static_cast<uint32_t>(text.size());
                arm(r);
                r.ok = wxlr_write_event(w, c.kind, &e);
                disarm(r);
                // A failed write must record the case's status and add no bytes. The error must
                // also be sticky, so even a plain key is refused afterwards.
                if (!r.ok) {
                    r.detail     = wxlr_writer_get_error(w);
                    r.consistent = r.detail == c.status && wxlr_writer_bytes_written(w) == before &&
                                   !wxlr_write_event(w, WXL_EVENT_KEY, &key); // sticky
                    // Opened again, the writer works.
                    wxlr_open_write_mem(w, out.data(), out.size(), false, nullptr);
                    // After reopening, the same event must go through without the fault.
                    if (c.kind == WXL_EVENT_VALUE) wxlr_write_event(w, WXL_EVENT_KEY, &key);
                    r.consistent &= wxlr_write_event(w, c.kind, &e);
                }
                // A document ending on a lone key need not finish, so the key case is excused.
                r.consistent &= wxlr_write_finish(w) || c.kind == WXL_EVENT_KEY;
                wxlr_writer_destroy(w);
            });
            EXPECT_GT(rounds, 0u) << c.what;
        }
    }
}

TEST(oom, writer_big_numbers_and_multiplexing) {
    SKIP_WITHOUT_FAULTS();
    // Inputs are made before the sweeps: a 600-digit integer, a 2048-bit float holding pi to 50
    // decimals, and a 150000-byte message.
    wxl_int *big = wxl_int_alloc();
    ASSERT_TRUE(wxl_int_from_str(big, std::string(600, '9').c_str(), 10));
    wxl_float *f = wxl_float_alloc(2048);
    ASSERT_TRUE(wxl_float_from_str(f, "3.14159265358979323846264338327950288419716939937510", 10));
    std::vector<char> message(150000, 'm');
    using call =
        bool (*)(wxlr_writer *, const wxl_int *, const wxl_float *, const std::vector<char> &);
    // A table of four calls, each a captureless lambda converted to a plain function pointer, so
    // one sweep body runs them all.
    const struct {
        const char *what;
        call fn;
    } calls[] = {
        {"wxlr_write_wxli",
         [](wxlr_writer *w, const wxl_int *v, const wxl_float *,  const std::vector<char> &) {
             return wxlr_write_wxli(w, "i", v, 0, 7);
         } },
        {"wxlr_write_wxlf",
         [](wxlr_writer *w, const wxl_int *,  const wxl_float *v, const std::vector<char> &) {
             return wxlr_write_wxlf(w, "f", v, 2048);
         }},
        {"wxlr_write_wxlf_base",
         [](wxlr_writer *w, const wxl_int *,  const wxl_float *v, const std::vector<char> &) {
             return wxlr_write_wxlf_base(w, "f", v, 2048, 16);
         }},
        {"wxlr_mux_send",
         [](wxlr_writer *w, const wxl_int *,  const wxl_float *,  const std::vector<char> &m) {
             // The message is sent on channel 5 between begin and end. A failure at any step
             // short-circuits the rest.
             return wxlr_mux_begin(w, "m") && wxlr_mux_send(w, 5, m.data(), m.size()) &&
                    wxlr_mux_end(w);
         } },
    };
    for (const auto &c : calls) {
        const unsigned rounds = sweep(c.what, [&](round &r) {
            // The output buffer is far larger than the message's 150000 bytes.
            std::vector<char> out(400000);
            wxlr_writer *w = wxlr_writer_create();
            wxlr_open_write_mem(w, out.data(), out.size(), true, nullptr);
            arm(r);
            r.ok = c.fn(w, big, f, message);
            disarm(r);
            // On failure, any of four statuses is accepted, depending on where the fault lands.
            if (!r.ok) {
                // The text buffer (invalid_argument), the formatter's scratch (reported as
                // value_out_of_range) or the copy of a long value text for its check.
                r.detail     = wxlr_writer_get_error(w);
                r.consistent = r.detail == WXL_STATUS_INVALID_ARGUMENT ||
                               r.detail == WXL_STATUS_VALUE_OUT_OF_RANGE ||
                               r.detail == WXL_STATUS_STRING_TOO_LONG ||
                               r.detail == WXL_STATUS_NUMBER_TOO_LONG;
            } else {
                // A successful call must leave a writer that can finish the document.
                r.consistent = wxlr_write_finish(w);
            }
            wxlr_writer_destroy(w);
        });
        EXPECT_GT(rounds, 0u) << c.what;
    }
    wxl_int_free(big);
    wxl_float_free(f);
}

TEST(oom, writer_and_observer_create) {
    SKIP_WITHOUT_FAULTS();
    EXPECT_GT(sweep("wxlr_writer_create",
                    [](round &r) {
                        arm(r);
                        wxlr_writer *w = wxlr_writer_create();
                        disarm(r);
                        r.ok = w != nullptr;
                        wxlr_writer_destroy(w);
                    }),
              0u);
    EXPECT_GT(sweep("wxlr_canon_observer_create",
                    [](round &r) {
                        // The 64-byte memory sink is set up before the fault, so only the
                        // observer's own allocations are swept.
                        char out[64];
                        wxlr_sink sink;
                        wxlr_sink_to_mem(&sink, out, sizeof out);
                        arm(r);
                        wxlr_canon_observer *o = wxlr_canon_observer_create(&sink, false);
                        disarm(r);
                        r.ok = o != nullptr;
                        wxlr_canon_observer_destroy(o);
                    }),
              0u);
}

// ---- streams ----------------------------------------------------------------------------

// A document with multiplexed messages on several channels, and the messages in order.
struct mux_fixture {
    // The encoded document, cut to the bytes the writer reported as written.
    std::string doc;
    // Each message's channel and bytes in sending order. This is the list the decoder must
    // reproduce.
    std::vector<std::pair<uint64_t, std::string>> sent;
    mux_fixture() {
        std::vector<char> out(1 << 20);
        wxlr_writer *w = wxlr_writer_create();
        wxlr_open_write_mem(w, out.data(), out.size(), false, nullptr);
        wxlr_mux_begin(w, "m");
        for (uint64_t i = 0; i < 30; ++i) {
            // Channels mix small and large numbers. For example, i = 13 gives 13 % 11 + (13 % 3) *
            // 1000 = 2 + 1000 = 1002, and i = 0 gives 0.
            const uint64_t channel = i % 11 + (i % 3) * 1000;
            // Lengths grow by 700 per message from 0, and message 7 is 104900 bytes. The 30
            // lengths sum to 700 × 435 + 100000 = 404500, under the 1 MiB buffer.
            const std::string msg(i * 700 + (i == 7 ? 100000 : 0), static_cast<char>('a' + i));
            wxlr_mux_send(w, channel, msg.data(), msg.size());
            sent.emplace_back(channel, msg);
        }
        wxlr_mux_end(w);
        wxlr_write_finish(w);
        doc.assign(out.data(), wxlr_writer_bytes_written(w));
        wxlr_writer_destroy(w);
    }
};

// Counts messages and checks each against the expected list, without the heap.
struct message_check {
    // The fixture whose sent list each message is compared against.
    const mux_fixture *fx;
    size_t count   = 0;
    bool all_equal = true;
    // Compares each message with the next expected one by channel, length and bytes. A message
    // past the end of the list marks a mismatch. It returns true so decoding goes on.
    static bool on_message(void *user, uint64_t channel, const uint8_t *bytes, uint64_t length) {
        auto *m = static_cast<message_check *>(user);
        if (m->count < m->fx->sent.size()) {
            const auto &want = m->fx->sent[m->count];
            m->all_equal &= want.first == channel && want.second.size() == length &&
                            std::memcmp(want.second.data(), bytes, length) == 0;
        } else {
            m->all_equal = false;
        }
        // count keeps growing past the list, so an extra message also shows in the final count.
        ++m->count;
        return true;
    }
};

TEST(oom, demultiplexer) {
    SKIP_WITHOUT_FAULTS();
    const mux_fixture fx;
    EXPECT_GT(sweep("wxlr_demux_create and set_key",
                    [](round &r) {
                        arm(r);
                        // The demultiplexer is made without a message callback, since only its
                        // creation and key are swept.
                        wxlr_demux *d  = wxlr_demux_create(nullptr, nullptr, 0);
                        const bool key = d && wxlr_demux_set_key(d, "m");
                        disarm(r);
                        r.ok = d && key;
                        // A demultiplexer that exists but failed to set its key must hold
                        // invalid_argument.
                        if (d && !key)
                            r.consistent = wxlr_demux_error(d) == WXL_STATUS_INVALID_ARGUMENT;
                        wxlr_demux_destroy(d);
                    }),
              0u);

    // Decoding: a failure stops the reader with the callback status and the cause in the
    // demultiplexer; the messages before it were right; a new document decodes in full.
    const unsigned rounds = sweep("decoding messages", [&](round &r) {
        // Everything except the read is set up before the fault.
        message_check got{&fx};
        wxlr_demux *d       = wxlr_demux_create(message_check::on_message, &got, 0);
        wxlr_read_options o = {};
        // The reader feeds its events to the demultiplexer, which calls on_message for each
        // message.
        o.user_data         = d;
        o.on_event          = wxlr_demux_on_event;
        wxlr_reader *rd     = wxlr_reader_create();
        wxlr_open_read_mem(rd, fx.doc.data(), fx.doc.size(), nullptr, 0, &o);
        arm(r);
        r.ok = wxlr_read(rd);
        disarm(r);
        r.detail = wxlr_demux_error(d);
        if (!r.ok) {
            // A failed read must stop with the callback status in the reader and invalid_argument
            // in the demultiplexer. Every message delivered before the failure must match.
            r.consistent = wxlr_reader_get_error(rd) == WXL_STATUS_SCANNER_CALLBACK_FAILED &&
                           r.detail == WXL_STATUS_INVALID_ARGUMENT && got.all_equal;
            // With fresh counts on the same demultiplexer and reader, the whole document must then
            // decode.
            got = message_check{&fx};
            wxlr_open_read_mem(rd, fx.doc.data(), fx.doc.size(), nullptr, 0, &o);
            r.consistent &= wxlr_read(rd);
        }
        // Either way, the final decode must deliver exactly the 30 messages in order.
        r.consistent &= got.all_equal && got.count == fx.sent.size();
        wxlr_reader_destroy(rd);
        wxlr_demux_destroy(d);
    });
    EXPECT_GT(rounds, 5u);
}

TEST(oom, document_streams_and_embedded_documents) {
    SKIP_WITHOUT_FAULTS();
    std::string stream;
    {
        wxlr_sink sink = {};
        std::vector<char> out(1 << 20);
        wxlr_sink_to_mem(&sink, out.data(), out.size());
        std::string big_doc = rich_document;
        big_doc += ".pad = \"" + std::string(20000, 'p') + "\";";
        // Frames three documents: the rich document, an empty one, and the rich one with a
        // 20000-byte string added.
        for (const std::string &d : {rich_document, std::string(), big_doc})
            ASSERT_TRUE(wxlr_frame_write(&sink, d.data(), d.size()));
        stream.assign(out.data(), wxlr_sink_bytes_written(&sink));
    }
    struct reports {
        // calls counts the reports, and unparsed counts those with parsed false.
        uint64_t calls = 0, unparsed = 0;
        bool in_order = true;
        static bool on_document(void *user, uint64_t index, bool parsed, wxl_status) {
            auto *r = static_cast<reports *>(user);
            // Indexes must run 0, 1, 2 with no gap or repeat.
            r->in_order &= index == r->calls;
            r->unparsed += !parsed;
            ++r->calls;
            return true;
        }
    };
    const unsigned rounds = sweep("wxlr_doc_stream_read", [&](round &r) {
        reports rep;
        wxlr_doc_stream_options o = {};
        o.user_data               = &rep;
        o.on_document             = reports::on_document;
        wxlr_source src;
        wxlr_source_from_mem(&src, stream.data(), stream.size());
        // Starts at 99, which no real count here (at most 3) can equal, so a count left unset
        // shows.
        uint64_t count = 99;
        arm(r);
        r.ok = wxlr_doc_stream_read(&src, &o, &count);
        disarm(r);
        r.detail = static_cast<uint32_t>(count);
        // A document whose reader could not be opened may be the last one reported.
        r.consistent = rep.in_order && count == rep.calls &&
                       (r.ok ? count == 3 && rep.unparsed == 0 : rep.unparsed <= 1);
    });
    EXPECT_GT(rounds, 2u);

    EXPECT_GT(sweep("wxlr_parse_embedded",
                    [&](round &r) {
                        // With no options, only the result, the fault and the heap are checked.
                        arm(r);
                        r.ok = wxlr_parse_embedded(rich_document.data(), rich_document.size(),
                                                   nullptr);
                        disarm(r);
                    }),
              0u);
}

// ---- big numbers and range checks ------------------------------------------------------

TEST(oom, big_integers) {
    SKIP_WITHOUT_FAULTS();
    // 2001 digits, a 7 followed by 2000 threes. a is parsed from them without faults as the
    // reference.
    const std::string digits = std::string(1, '7') + std::string(2000, '3');
    wxl_int *a               = wxl_int_alloc();
    wxl_int *b               = wxl_int_alloc();
    ASSERT_TRUE(wxl_int_from_str(a, digits.c_str(), 10));
    ASSERT_TRUE(wxl_int_from_str(b, "98765432109876543210987654321", 10));

    // alloc and the parse run under one armed fault, so either may take it.
    EXPECT_GT(sweep("wxl_int_alloc and wxl_int_from_str",
                    [&](round &r) {
                        arm(r);
                        wxl_int *v    = wxl_int_alloc();
                        const bool ok = v && wxl_int_from_str(v, digits.c_str(), 10);
                        disarm(r);
                        r.ok = ok;
                        // v is zero after a failure, and usable.
                        if (v && !ok)
                            r.consistent = wxl_int_is_zero(v) &&
                                           wxl_int_from_str(v, digits.c_str(), 10) &&
                                           wxl_int_cmp(v, a) == 0;
                        wxl_int_free(v);
                    }),
              0u);

    EXPECT_GT(sweep("wxl_int_to_str",
                    [&](round &r) {
                        // The buffer is sized before arming, from a's bit length and the same 7
                        // passed to the conversion. Only the conversion's own allocations are
                        // swept.
                        std::vector<char> buf(wxl_int_str_bufsize(wxl_int_bitlen(a), 7));
                        arm(r);
                        const int32_t n = wxl_int_to_str(a, buf.data(), buf.size(), 7);
                        disarm(r);
                        r.ok         = n > 0;
                        // A failure must be reported as -1. Any other result not above 0 fails the
                        // round.
                        r.consistent = r.ok || n == -1;
                    }),
              0u);

    EXPECT_GT(sweep("wxl_int_divrem",
                    [&](round &r) {
                        // q and rem are made before the fault, so only the division's own
                        // allocations are swept.
                        wxl_int *q = wxl_int_alloc(), *rem = wxl_int_alloc();
                        arm(r);
                        r.ok = wxl_int_divrem(q, rem, a, b);
                        disarm(r);
                        // A failed division must leave both results zero. The same division must
                        // then succeed.
                        if (!r.ok) r.consistent = wxl_int_is_zero(q) && wxl_int_is_zero(rem);
                        r.consistent &= wxl_int_divrem(q, rem, a, b);
                        wxl_int_free(q);
                        wxl_int_free(rem);
                    }),
              0u);

    // Growing operations leave the value unchanged when they fail.
    using grow = bool (*)(wxl_int *);
    const struct {
        const char *what;
        grow fn;
    } growing[] = {
        {"wxl_int_mul_u32",   [](wxl_int *v) { return wxl_int_mul_u32(v, 4000000000u); }},
        {"wxl_int_add_u32",   [](wxl_int *v) { return wxl_int_add_u32(v, 1); }          },
        {"wxl_int_shl",       [](wxl_int *v) { return wxl_int_shl(v, 3000); }           },
        {"wxl_int_setbit",    [](wxl_int *v) { return wxl_int_setbit(v, 30000); }       },
        {"wxl_int_mul_pow10", [](wxl_int *v) { return wxl_int_mul_pow10(v, 200); }      },
        {"wxl_int_reserve",   [](wxl_int *v) { return wxl_int_reserve(v, 1000); }       },
    };
    // Each growing operation is swept on a fresh value and, after a failure, compared with a copy.
    for (const auto &g : growing) {
        EXPECT_GT(sweep(g.what,
                        [&](round &r) {
                            wxl_int *v    = wxl_int_alloc();
                            wxl_int *copy = wxl_int_alloc();
                            // All ones over whole limbs, so that adding one carries out.
                            wxl_int_from_str(v, std::string(64, 'f').c_str(), 16);
                            // The copy is taken before the fault, as the value to compare with.
                            wxl_int_copy(copy, v);
                            arm(r);
                            r.ok = g.fn(v);
                            disarm(r);
                            // A failed growth must leave v equal to its copy.
                            if (!r.ok) r.consistent = wxl_int_cmp(v, copy) == 0;
                            wxl_int_free(v);
                            wxl_int_free(copy);
                        }),
                  0u)
            << g.what;
    }
    EXPECT_GT(sweep("wxl_int_copy and wxl_int_from_int64",
                    [&](round &r) {
                        wxl_int *v = wxl_int_alloc();
                        arm(r);
                        // The copy, the second alloc and the int64 set all share one armed fault.
                        const bool copied = wxl_int_copy(v, a);
                        wxl_int *w        = wxl_int_alloc();
                        const bool set    = w && wxl_int_from_int64(w, INT64_MIN);
                        disarm(r);
                        r.ok = copied && set;
                        // A failed copy must leave v zero, and a failed set must leave w zero.
                        if (!copied) r.consistent &= wxl_int_is_zero(v);
                        if (w && !set) r.consistent &= wxl_int_is_zero(w);
                        wxl_int_free(v);
                        wxl_int_free(w);
                    }),
              0u);
    wxl_int_free(a);
    wxl_int_free(b);
}

TEST(oom, big_floats) {
    SKIP_WITHOUT_FAULTS();
    // 3000 decimal digits need about 3000 × 3.32 ≈ 9966 bits, far more than the 4000 the float
    // holds, so parsing must round.
    const std::string long_text = "1." + std::string(3000, '7') + "e-123";
    wxl_float *ref              = wxl_float_alloc(4000);
    ASSERT_TRUE(wxl_float_from_str(ref, long_text.c_str(), 10));

    EXPECT_GT(sweep("wxl_float_alloc and wxl_float_from_str",
                    [&](round &r) {
                        arm(r);
                        wxl_float *f  = wxl_float_alloc(4000);
                        const bool ok = f && wxl_float_from_str(f, long_text.c_str(), 10);
                        disarm(r);
                        r.ok = ok;
                        // Unspecified after a failure, but usable.
                        if (f && !ok) r.consistent = wxl_float_from_str(f, long_text.c_str(), 10);
                        wxl_float_free(f);
                    }),
              0u);
    EXPECT_GT(sweep("wxl_float_to_str",
                    [&](round &r) {
                        // The buffer is sized before arming, for 4000 bits and the same 10 passed
                        // to the conversion.
                        std::vector<char> buf(wxl_float_str_bufsize(4000, 10));
                        arm(r);
                        const int32_t n = wxl_float_to_str(ref, buf.data(), buf.size(), 10);
                        disarm(r);
                        r.ok         = n > 0;
                        r.consistent = r.ok || n == -1;
                    }),
              0u);
    // Narrowing rounds in place; a copy may need no scratch at all.
    sweep("wxl_float_copy", [&](round &r) {
        wxl_float *narrow = wxl_float_alloc(113);
        arm(r);
        // narrow has 113 bits against ref's 4000, so the copy rounds. The retry after disarming
        // must succeed whatever the armed call returned.
        r.ok = wxl_float_copy(narrow, ref);
        disarm(r);
        r.consistent = wxl_float_copy(narrow, ref);
        wxl_float_free(narrow);
    });
    // Documented fallbacks: the pattern is +-0 below 1 and +-infinity above.
    const unsigned ieee = sweep("wxl_float_strtoieee_bin", [&](round &r) {
        // Four 32-bit words take the result. By the masks below, words[3] holds the sign in bit 31
        // and the exponent field in bits 16 to 30.
        uint32_t words[4] = {};
        arm(r);
        wxl_float_strtoieee_bin(long_text.c_str(), 10, 15, 112, 16383, words, 4);
        disarm(r);
        // Success means words[3] is nonzero and its exponent field is not all ones. The value,
        // about 1.78e-123, is below 1, so the only fallback allowed is plus or minus zero, with
        // the sign bit ignored by 0x7FFFFFFF.
        r.ok         = words[3] != 0 && (words[3] & 0x7FFF0000u) != 0x7FFF0000u;
        r.consistent = r.ok || (words[0] == 0 && words[1] == 0 && words[2] == 0 &&
                                (words[3] & 0x7FFFFFFFu) == 0);
    });
    (void)ieee; // may not allocate at all
    // Far from 1, decimal interchange needs big powers of ten.
    wxl_float *far = wxl_float_alloc(300);
    ASSERT_TRUE(wxl_float_from_str(far, "1.2345678901234567890123456789e50000", 10));
    uint32_t dec_words[8];
    // The fault-free result that every round is compared with.
    wxl_float_to_dec256(far, dec_words);
    // Decimal interchange works in words on the stack as far as it can: these sweeps check
    // whatever it allocates, if anything.
    EXPECT_GE(sweep("wxl_float_to_dec256",
                    [&](round &r) {
                        uint32_t out[8];
                        arm(r);
                        wxl_float_to_dec256(far, out);
                        disarm(r);
                        r.ok = std::memcmp(out, dec_words, sizeof out) == 0;
                        // Without scratch even for its shortest text: +-0.
                        bool zero = (out[7] & 0x7FFFFFFFu) == 0;
                        // All seven lower words zero, and out[7] zero apart from its sign bit,
                        // make plus or minus zero.
                        for (int i = 0; i < 7; ++i) zero &= out[i] == 0;
                        r.consistent = r.ok || zero;
                    }),
              0u);
    EXPECT_GE(sweep("wxl_float_from_dec256",
                    [&](round &r) {
                        wxl_float *f = wxl_float_alloc(300);
                        arm(r);
                        r.ok = wxl_float_from_dec256(f, dec_words);
                        disarm(r);
                        // Whatever the armed call did to f, a fault-free call must then succeed.
                        r.consistent = wxl_float_from_dec256(f, dec_words);
                        wxl_float_free(f);
                    }),
              0u);
    wxl_float_free(far);
    wxl_float_free(ref);
}

// The three checks run_wide_check can dispatch to.
enum class wide_check { uint, sint, fix };

// The check of a kind at a width, in a base (uint, sint) or with fraction bits (fix).
bool run_wide_check(wide_check kind, const std::string &t, uint32_t width, uint32_t param) {
    switch (kind) {
    case wide_check::uint:
        return wxl_validate_uint_range(t.c_str(), width, param);
    case wide_check::sint:
        return wxl_validate_sint_range(t.c_str(), width, param);
    // The fix check gets base 10, the width as int32_t and param as the fraction bits.
    default:
        return wxl_float_str_fits_fix(t.c_str(), 10, static_cast<int32_t>(width), param);
    }
}

// The wide range checks and the fixed-point check of annotation widths take no heap, near
// their limits and far from them.
TEST(oom, wide_range_checks_take_no_heap) {
    SKIP_WITHOUT_FAULTS();
    // 32768 ones in base 2 make 2^32768 - 1, the largest uint:32768 value and too big for
    // sint:32768. 9865 nines exceed 2^32768, which also has 9865 digits (32768 × log10 2 ≈ 9864.2)
    // but begins with 1.
    const std::string ones(32768, '1'), nines(9865, '9'),
        tail = "1." + std::string(3000, '0') + "1";
    const struct {
        wide_check kind;
        uint32_t width, param; // param: the base, or the fraction bits of fix
        std::string text;
        bool fits;
    } cases[] = {
        {wide_check::uint, 128,   10,  "340282366920938463463374607431768211455",  true },
        {wide_check::sint, 128,   10,  "-170141183460469231731687303715884105728", true },
        {wide_check::uint, 200,   7,   "1234560123456012345601234560123456012345", true },
        {wide_check::uint, 32768, 2,   ones,                                       true },
        {wide_check::sint, 32768, 2,   ones,                                       false},
        {wide_check::uint, 32768, 10,  nines,                                      false},
        {wide_check::fix,  256,   128, tail,                                       true },
    };
    for (const auto &c : cases) {
        // The trace shows only the first 40 characters of the long texts.
        SCOPED_TRACE(c.text.substr(0, 40));
        // Every allocation fails from the first on, so any heap use by a check shows as fired or
        // counted.
        wxl::core::testing::fault_arm(1, true);
        const bool fits  = run_wide_check(c.kind, c.text, c.width, c.param);
        const bool fired = wxl::core::testing::fault_fired();
        const auto calls = wxl::core::testing::alloc_calls();
        wxl::core::testing::fault_arm(0, false);
        // The answer must be right without the heap.
        EXPECT_EQ(fits, c.fits);
        EXPECT_FALSE(fired);
        EXPECT_EQ(calls, 0u);
    }
}

} // namespace
