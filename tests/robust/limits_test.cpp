// Limits and depth across the library: nesting at every limit and one beyond, in the reader,
// the writer, the observer and the document tree; texts at every length limit carried from
// the writer through the reader into a tree and found again by path; path limits; trees
// 100000 deep released.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wexlan.h"

namespace {

struct read_outcome {
    bool ok;
    wxl_status status;
    uint64_t offset;
};

read_outcome read(const std::string &doc, const wxlr_read_options *o = nullptr) {
    wxlr_reader *r = wxlr_reader_create();
    EXPECT_TRUE(wxlr_open_read_mem(r, doc.data(), doc.size(), nullptr, 0, o));
    const read_outcome out{wxlr_read(r), wxlr_reader_get_error(r), wxlr_reader_get_error_offset(r)};
    wxlr_reader_destroy(r);
    return out;
}

// n structs nested in one member, or n arrays.
std::string nested(size_t n, bool arrays) {
    if (arrays) return ".a=" + std::string(n, '[') + std::string(n, ']') + ";";
    std::string d = ".a=";
    for (size_t i = 0; i < n; ++i) d += "{.b=";
    d += ";";
    for (size_t i = 0; i < n; ++i) d += "};";
    return d;
}

// The byte at which opening container n + 1 fails.
uint64_t opening_offset(size_t n, bool arrays) {
    return arrays ? 3 + n : 3 + 4 * n;
}

TEST(limits, reader_nesting_at_every_limit_and_one_beyond) {
    for (const bool arrays : {false, true}) {
        for (uint32_t limit = 1; limit <= 255; ++limit) {
            SCOPED_TRACE((arrays ? "arrays " : "structs ") + std::to_string(limit));
            wxlr_read_options o                               = {};
            (arrays ? o.max_array_depth : o.max_struct_depth) = static_cast<uint8_t>(limit);
            EXPECT_TRUE(read(nested(limit, arrays), &o).ok);
            const read_outcome past = read(nested(limit + 1, arrays), &o);
            EXPECT_FALSE(past.ok);
            EXPECT_EQ(past.status, arrays ? WXL_STATUS_ARRAY_NESTING_TOO_HIGH
                                          : WXL_STATUS_STRUCT_NESTING_TOO_HIGH);
            EXPECT_EQ(past.offset, opening_offset(limit, arrays));
        }
        // 0 means the default, 64.
        EXPECT_TRUE(read(nested(WXLR_DEFAULT_MAX_STRUCT_DEPTH, arrays)).ok);
        EXPECT_FALSE(read(nested(WXLR_DEFAULT_MAX_STRUCT_DEPTH + 1, arrays)).ok);
    }
}

// Structs and arrays count separately: 255 of each, interleaved, is within both limits, and
// one more of either, innermost, is not.
TEST(limits, reader_structs_and_arrays_count_apart) {
    auto doc = [](const char *innermost) {
        std::string d = ".a=";
        for (int i = 0; i < 255; ++i) d += "[{.b=";
        d += innermost;
        for (int i = 0; i < 255; ++i) d += "}];";
        return d;
    };
    wxlr_read_options o = {};
    o.max_struct_depth  = 255;
    o.max_array_depth   = 255;
    EXPECT_TRUE(read(doc(";"), &o).ok);
    EXPECT_EQ(read(doc("[];"), &o).status, WXL_STATUS_ARRAY_NESTING_TOO_HIGH);
    EXPECT_EQ(read(doc("{};"), &o).status, WXL_STATUS_STRUCT_NESTING_TOO_HIGH);
}

std::string written(const std::vector<std::pair<wxlr_event_kind, uint32_t>> &events,
                    const wxlr_write_options *o, wxl_status *status) {
    std::vector<char> out(1 << 16);
    wxlr_writer *w = wxlr_writer_create();
    EXPECT_TRUE(wxlr_open_write_mem(w, out.data(), out.size(), false, o));
    for (const auto &[kind, code] : events) {
        wxlr_event e  = {};
        e.code        = code;
        e.text        = kind == WXL_EVENT_KEY ? "b" : "";
        e.text_length = kind == WXL_EVENT_KEY ? 1 : 0;
        if (!wxlr_write_event(w, kind, &e)) break;
    }
    *status = wxlr_writer_get_error(w);
    if (*status == 0 && !wxlr_write_finish(w)) *status = wxlr_writer_get_error(w);
    const std::string text(out.data(), wxlr_writer_bytes_written(w));
    wxlr_writer_destroy(w);
    return text;
}

TEST(limits, writer_nesting_at_every_limit_and_one_beyond) {
    for (const bool arrays : {false, true}) {
        for (uint32_t limit = 1; limit <= 255; limit += limit < 8 ? 1 : 31) {
            SCOPED_TRACE((arrays ? "arrays " : "structs ") + std::to_string(limit));
            wxlr_write_options o                              = {};
            (arrays ? o.max_array_depth : o.max_struct_depth) = static_cast<uint8_t>(limit);
            for (const uint32_t depth : {limit, limit + 1}) {
                std::vector<std::pair<wxlr_event_kind, uint32_t>> events = {
                    {WXL_EVENT_KEY, 0}
                };
                for (uint32_t i = 0; i < depth; ++i) {
                    events.push_back({arrays ? WXL_EVENT_ARRAY_BEGIN : WXL_EVENT_STRUCT_BEGIN, 0});
                    if (!arrays) events.push_back({WXL_EVENT_KEY, 0});
                }
                if (!arrays) events.push_back({WXL_EVENT_VALUE, WXL_VALUE_NULL});
                for (uint32_t i = 0; i < depth; ++i)
                    events.push_back({arrays ? WXL_EVENT_ARRAY_END : WXL_EVENT_STRUCT_END, 0});
                wxl_status status      = 0;
                const std::string text = written(events, &o, &status);
                if (depth == limit) {
                    EXPECT_EQ(status, 0u);
                    // What the writer writes at its limit, a reader with the same limit reads.
                    wxlr_read_options ro = {};
                    (arrays ? ro.max_array_depth : ro.max_struct_depth) =
                        static_cast<uint8_t>(limit);
                    EXPECT_TRUE(read(text, &ro).ok) << text;
                } else {
                    EXPECT_EQ(status, arrays ? WXL_STATUS_ARRAY_NESTING_TOO_HIGH
                                             : WXL_STATUS_STRUCT_NESTING_TOO_HIGH);
                }
            }
        }
    }
}

// The observer takes 255 open arrays and refuses the 256th; a reader that allows 255 and a
// document tree (which parses with 255) agree.
TEST(limits, observer_and_tree_at_255_arrays) {
    for (const size_t depth : {size_t{255}, size_t{256}}) {
        SCOPED_TRACE(depth);
        std::string out;
        wxlr_sink sink = {};
        sink.write     = [](wxlr_sink *s, const uint8_t *, uint32_t n) {
            s->written += n;
            return true;
        };
        wxlr_canon_observer *obs = wxlr_canon_observer_create(&sink, false);
        ASSERT_NE(obs, nullptr);
        wxlr_event e  = {};
        e.text        = "a";
        e.text_length = 1;
        bool ok       = wxlr_canon_observer_on_event(obs, WXL_EVENT_KEY, &e);
        e.text_length = 0;
        for (size_t i = 0; i < depth && ok; ++i)
            ok = wxlr_canon_observer_on_event(obs, WXL_EVENT_ARRAY_BEGIN, &e);
        EXPECT_EQ(ok, depth <= WXLR_CANON_MAX_ARRAY_DEPTH);
        wxlr_canon_observer_destroy(obs);

        for (const bool arrays : {false, true}) {
            const std::string doc = nested(depth, arrays);
            wxl_dom_doc *d        = wxl_dom_parse(doc.data(), static_cast<uint32_t>(doc.size()));
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(wxl_dom_doc_get_parse_error(d),
                      depth <= 255 ? WXL_STATUS_NONE
                                   : (arrays ? WXL_STATUS_ARRAY_NESTING_TOO_HIGH
                                             : WXL_STATUS_STRUCT_NESTING_TOO_HIGH));
            wxl_dom_doc_destroy(d);
        }
    }
}

// ---- texts at their length limits, through writer, reader and tree ------------------------

struct text_limit {
    const char *what;
    size_t limit;
    wxl_status past;
};

// A member of `key` whose value is `text` of the kind; written by the writer when it takes
// it, else built by hand.
std::string member(const std::string &key, const std::string &kind, const std::string &text) {
    if (kind == "string") return "." + key + "=\"" + text + "\";";
    if (kind == "reference") return "." + key + "=&" + text + ";";
    return "." + key + "=" + text + ";";
}

TEST(limits, texts_at_every_length_limit_cross_writer_reader_and_tree) {
    const text_limit limits[] = {
        {"key",       WXLR_DEFAULT_MAX_IDENTIFIER, WXL_STATUS_IDENTIFIER_TOO_LONG},
        {"string",    WXLR_DEFAULT_MAX_STRING,     WXL_STATUS_STRING_TOO_LONG    },
        {"number",    WXLR_DEFAULT_MAX_NUMBER,     WXL_STATUS_NUMBER_TOO_LONG    },
        {"word",      WXLR_DEFAULT_MAX_SYMBOL,     WXL_STATUS_SYMBOL_TOO_LONG    },
        {"reference", WXLR_DEFAULT_MAX_REFERENCE,  WXL_STATUS_REFERENCE_TOO_LONG },
    };
    for (const auto &l : limits) {
        for (const size_t n : {l.limit - 1, l.limit, l.limit + 1}) {
            SCOPED_TRACE(std::string(l.what) + " of " + std::to_string(n));
            const std::string kind = l.what;
            std::string key        = "k", text;
            wxlr_event value       = {};
            if (kind == "key") {
                key        = std::string(n, 'k');
                text       = "1";
                value.code = WXL_VALUE_NUMBER;
            } else if (kind == "string") {
                text       = std::string(n, 's');
                value.code = WXL_VALUE_STRING;
            } else if (kind == "number") {
                // A fraction, so that the tree keeps it as a double whatever its length.
                text       = "0." + std::string(n - 3, '0') + "1";
                value.code = WXL_VALUE_NUMBER;
            } else if (kind == "word") {
                text       = std::string(n, 'w');
                value.code = WXL_VALUE_PLAIN;
            } else {
                text       = "." + std::string(n - 1, 'r');
                value.code = WXL_VALUE_REFERENCE;
            }
            value.text        = text.data();
            value.text_length = static_cast<uint32_t>(text.size());

            // The writer has no length limits of its own: it writes every length.
            std::vector<char> out(n + 64);
            wxlr_writer *w = wxlr_writer_create();
            ASSERT_TRUE(wxlr_open_write_mem(w, out.data(), out.size(), false, nullptr));
            wxlr_event k  = {};
            k.text        = key.data();
            k.text_length = static_cast<uint32_t>(key.size());
            ASSERT_TRUE(wxlr_write_event(w, WXL_EVENT_KEY, &k));
            ASSERT_TRUE(wxlr_write_event(w, WXL_EVENT_VALUE, &value))
                << wxl_error_to_string(static_cast<int32_t>(wxlr_writer_get_error(w)));
            ASSERT_TRUE(wxlr_write_finish(w));
            const std::string doc(out.data(), wxlr_writer_bytes_written(w));
            wxlr_writer_destroy(w);
            EXPECT_EQ(doc, member(key, kind, text));

            // The reader with its defaults takes it up to the limit.
            const read_outcome r = read(doc);
            EXPECT_EQ(r.ok, n <= l.limit);
            if (n > l.limit) { EXPECT_EQ(r.status, l.past); }

            // The tree keeps it, and a path finds it when the key can be written in one.
            wxl_dom_doc *d = wxl_dom_parse(doc.data(), static_cast<uint32_t>(doc.size()));
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(wxl_dom_doc_get_parse_error(d), n <= l.limit ? 0u : l.past);
            if (n <= l.limit) {
                const wxl_dom_node *node = wxl_dom_lookup(d, key.c_str());
                EXPECT_EQ(node != nullptr, key.size() <= WXL_DOM_PATH_NAME_MAX);
                if (node && kind != "key" && kind != "number") {
                    const char *got = nullptr;
                    uint32_t len    = 0;
                    EXPECT_TRUE(wxl_dom_get_string(node, &got, &len) ||
                                wxl_dom_get_symbol(node, &got, &len) ||
                                wxl_dom_get_reference(node, &got, &len));
                    EXPECT_EQ(std::string(got, len), text);
                }
            }
            wxl_dom_doc_destroy(d);
        }
    }
}

// Annotation and unit texts have fixed limits of 255 bytes.
TEST(limits, annotation_and_unit_texts_at_255_bytes) {
    for (const size_t n : {size_t{255}, size_t{256}}) {
        SCOPED_TRACE(n);
        // "uint:" and digits of a width: the whole annotation text counts.
        const std::string width = std::string(n - 5 - 1, '0') + "8";
        const read_outcome a    = read(".a=<uint:" + width + "> 1;");
        EXPECT_EQ(a.ok, n <= WXLR_MAX_ANNOTATION_TEXT);
        if (!a.ok) { EXPECT_EQ(a.status, WXL_STATUS_TYPE_TOO_LONG); }
        // A unit of n bytes: "m*" repeated, ending in "m".
        std::string unit;
        while (unit.size() + 2 < n) unit += "m*";
        unit += std::string(n - unit.size(), 'm');
        const read_outcome u = read(".a=1 " + unit + ";");
        if (n > WXLR_MAX_UNIT_TEXT) {
            EXPECT_FALSE(u.ok);
            EXPECT_EQ(u.status, WXL_STATUS_UNIT_TOO_LONG);
        } else {
            // Within the length the unit is parsed (and too many factors are refused).
            EXPECT_NE(u.status, WXL_STATUS_UNIT_TOO_LONG);
        }
    }
}

// ---- paths -----------------------------------------------------------------------------

TEST(limits, lookup_paths_at_every_limit) {
    const std::string name255(WXL_DOM_PATH_NAME_MAX, 'n');
    std::string doc = "." + name255 + " = 1; .m = [";
    // An array nested 33 deep, one element at each level.
    std::string inner = "7";
    for (int i = 0; i < 33; ++i) inner = "[" + inner + "]";
    doc += inner + "];";
    wxl_dom_doc *d = wxl_dom_parse(doc.data(), static_cast<uint32_t>(doc.size()));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(wxl_dom_doc_get_parse_error(d), 0u);

    EXPECT_NE(wxl_dom_lookup(d, name255.c_str()), nullptr);
    EXPECT_NE(wxl_dom_lookup(d, ("." + name255).c_str()), nullptr);
    EXPECT_EQ(wxl_dom_lookup(d, (name255 + "n").c_str()), nullptr); // 256 bytes

    std::string path = "m";
    for (int i = 0; i < 32; ++i) path += "[0]";
    EXPECT_NE(wxl_dom_lookup(d, path.c_str()), nullptr);           // 32 indices
    EXPECT_EQ(wxl_dom_lookup(d, (path + "[0]").c_str()), nullptr); // 33
    EXPECT_EQ(wxl_dom_lookup(d, "m[4294967295]"), nullptr);        // in syntax, out of range
    EXPECT_EQ(wxl_dom_lookup(d, "m[4294967296]"), nullptr);        // too large
    EXPECT_EQ(wxl_dom_lookup(d, "m[18446744073709551616]"), nullptr);
    EXPECT_EQ(wxl_dom_lookup(d, "m[00000000000000000000000000000000000000]"),
              wxl_dom_lookup(d, "m[0]"));
    wxl_dom_doc_destroy(d);
}

// ---- deep trees ------------------------------------------------------------------------

TEST(limits, trees_100000_deep_are_found_and_released) {
    constexpr int depth = 100000;
    for (const bool arrays : {false, true}) {
        SCOPED_TRACE(arrays ? "arrays" : "structs");
        wxl_dom_node *leaf = wxl_dom_node_from_i32(42);
        wxl_dom_node *top  = leaf;
        for (int i = 0; i < depth; ++i) {
            wxl_dom_node *c = wxl_dom_node_alloc(arrays ? WXL_DOM_ARRAY : WXL_DOM_STRUCT);
            ASSERT_NE(c, nullptr);
            ASSERT_TRUE(arrays ? wxl_dom_array_append(c, top) : wxl_dom_struct_add(c, "d", 1, top));
            top = c;
        }
        wxl_dom_doc *doc = wxl_dom_doc_create();
        ASSERT_TRUE(wxl_dom_doc_add(doc, "t", 1, top));
        // The path to the leaf is walked without recursion too.
        std::string path = "t";
        path.reserve(4 * depth + 2);
        for (int i = 0; i < depth; ++i) path += arrays ? "[0]" : ".d";
        if (!arrays) {
            const wxl_dom_node *found = wxl_dom_lookup(doc, path.c_str());
            int32_t v                 = 0;
            EXPECT_TRUE(found && wxl_dom_get_i32(found, &v) && v == 42);
        }
        wxl_dom_doc_destroy(doc);

        // And released from a node as well.
        wxl_dom_node *again = wxl_dom_node_alloc(WXL_DOM_STRUCT);
        for (int i = 0; i < depth; ++i) {
            wxl_dom_node *c = wxl_dom_node_alloc(arrays ? WXL_DOM_ARRAY : WXL_DOM_STRUCT);
            ASSERT_TRUE(arrays ? wxl_dom_array_append(c, again)
                               : wxl_dom_struct_add(c, "", 0, again));
            again = c;
        }
        wxl_dom_node_destroy(again);
    }
}

} // namespace
