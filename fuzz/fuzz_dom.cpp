// Document trees from any bytes: parse, walk, look up and read every node every way.
//
// Input: a 16-bit length and that many bytes of lookup paths (one per line), a flag byte,
// then the document. Properties:
// - wxl_dom_parse always gives a document;
// - the path of every node (names and indices, where the names can be written in a path and
//   are the first of their kind) finds exactly that node; elements of arrays with rows come
//   in order through (row, column) indices;
// - every getter answers according to the node's kind, and the integer getters agree with
//   each other, with wxl_dom_get_float and with wxl_dom_int_to_str read back in bases 2 to 85;
// - any path from the input finds nothing or a node of the tree;
// - members, elements and entries added to the parsed tree are found and released with it.
#include "fuzz_support.hpp"

#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

namespace {

using wxl::fuzz::show;

// Walks the tree depth first, records every node, checks each path it can write against the
// lookup, and runs every getter on every node. `context` holds the shown document and parse status
// and prefixes each failure message. `some_struct` and `some_array` keep the first struct and
// array met in the walk, or stay null, for the additions made afterwards.
struct walker {
    const wxl_dom_doc *doc = nullptr;
    // Every node reached so far. A failed insert means one node pointer sits at two places in the
    // tree. The set also tells whether a node found by an input path belongs to this tree.
    std::unordered_set<const wxl_dom_node *> nodes;
    std::string context;
    wxl_dom_node *some_struct = nullptr; // for the additions
    wxl_dom_node *some_array  = nullptr;

    // The lookup must return this exact node pointer; a null result fails for a node that exists.
    void check_lookup(const std::string &path, const wxl_dom_node *node) const {
        WXL_FUZZ_CHECK(wxl_dom_lookup(doc, path.c_str()) == node, context + "\npath " + show(path));
    }

    // Whether a key can be written as a path name.
    static bool nameable(const char *key) {
        // Keys that are empty, longer than WXL_DOM_PATH_NAME_MAX, or contain '.' or '[' cannot be
        // written, because those two characters start the next path segment.
        const size_t len = std::strlen(key);
        return len >= 1 && len <= WXL_DOM_PATH_NAME_MAX && !std::strpbrk(key, ".[");
    }

    // Only the first entry with a key can be reached by name. For keys a, b, a, index 2 returns
    // false, so that entry gets neither a path nor a struct_get check.
    static bool first_with_key(const wxl_dom_entry *entries, uint32_t i) {
        for (uint32_t j = 0; j < i; ++j)
            if (std::strcmp(entries[j].key, entries[i].key) == 0) return false;
        return true;
    }

    void integer_getters(const wxl_dom_node *node) const {
        const std::string &w = context;
        int64_t i64          = 0;
        uint64_t u64         = 0;
        const bool has_i     = wxl_dom_get_i64(node, &i64);
        const bool has_u     = wxl_dom_get_u64(node, &u64);
        // When both the signed and unsigned readings exist they describe one value, so it must be
        // non-negative and the two must match.
        if (has_i && has_u) WXL_FUZZ_CHECK(i64 >= 0 && static_cast<uint64_t>(i64) == u64, w);
        // Each narrower getter succeeds exactly when the value fits, and gives the value.
        auto narrow = [&](auto getter, auto sample, bool has, auto wide) {
            decltype(sample) out{};
            // The value fits when it survives the cast. For i64 = 300, int8_t gives 44, so fits is
            // false and the getter must refuse.
            const bool fits = has && wide == static_cast<decltype(sample)>(wide);
            WXL_FUZZ_CHECK(getter(node, &out) == fits, w);
            if (fits) WXL_FUZZ_CHECK(out == wide, w);
        };
        // Signed narrow getters are judged against the i64 reading and unsigned ones against u64;
        // without that reading the getter must fail.
        narrow(wxl_dom_get_i32, int32_t{}, has_i, i64);
        narrow(wxl_dom_get_i16, int16_t{}, has_i, i64);
        narrow(wxl_dom_get_i8, int8_t{}, has_i, i64);
        narrow(wxl_dom_get_u32, uint32_t{}, has_u, u64);
        narrow(wxl_dom_get_u16, uint16_t{}, has_u, u64);
        narrow(wxl_dom_get_u8, uint8_t{}, has_u, u64);

        double d         = 0;
        const bool has_d = wxl_dom_get_float(node, &d);
        // Every integer with a 64-bit reading must also read as a float equal to the same value
        // cast to double. For example, 2^53 + 1 rounds to 2^53 on both sides.
        if (has_i || has_u) {
            WXL_FUZZ_CHECK(has_d, w);
            WXL_FUZZ_CHECK(d == (has_i ? static_cast<double>(i64) : static_cast<double>(u64)), w);
        }

        // The text in base 10 is the value; every other base reads back to the same value.
        const wxl_type_annotation t = wxl_dom_get_value_type(node);
        // Only these types may write a '-' in their text; for the others, the check below the
        // reference parse rejects a negative decimal.
        const bool is_signed =
            t.type == WXL_TYPE_SINT || t.type == WXL_TYPE_DATETIME || t.type == WXL_TYPE_NONE;
        // The decimal text is parsed into `ref`, the value every other base is compared with. It
        // is released with wxl_dom_free_string once all bases are done.
        char *dec = wxl_dom_int_to_str(node, 10);
        WXL_FUZZ_CHECK(dec != nullptr, w);
        wxl_int *ref = wxl_int_alloc();
        WXL_FUZZ_CHECK(ref && wxl_int_from_str(ref, dec, 10), w + " text " + dec);
        int64_t ri;
        uint64_t ru;
        if (has_i) WXL_FUZZ_CHECK(wxl_int_to_int64(ref, &ri) && ri == i64, w + " text " + dec);
        if (has_u) WXL_FUZZ_CHECK(wxl_int_to_uint64(ref, &ru) && ru == u64, w + " text " + dec);
        const wxl_int *big = nullptr;
        // A big integer reading, when present, must equal the value of the decimal text.
        if (wxl_dom_get_bigint(node, &big)) WXL_FUZZ_CHECK(wxl_int_cmp(big, ref) == 0, w);
        if (!is_signed) WXL_FUZZ_CHECK(dec[0] != '-', w + " text " + dec);
        for (const uint32_t base : {2u, 7u, 16u, 36u, 37u, 62u, 64u, 85u}) {
            char *text = wxl_dom_int_to_str(node, base);
            // A null text is allowed only for a negative value in base 64 or 85, the two bases
            // that refuse a sign.
            if (!text) {
                WXL_FUZZ_CHECK(dec[0] == '-' && (base == 64 || base == 85),
                               w + " base " + std::to_string(base));
                continue;
            }
            wxl_int *back = wxl_int_alloc();
            WXL_FUZZ_CHECK(back && wxl_int_from_str(back, text, base) &&
                               wxl_int_cmp(back, ref) == 0,
                           w + " base " + std::to_string(base) + " text " + text);
            wxl_int_free(back);
            wxl_dom_free_string(text);
        }
        wxl_int_free(ref);
        wxl_dom_free_string(dec);
        // Bases outside 2 to 62, 64 and 85 must be refused even for an integer node.
        for (const uint32_t base : {0u, 1u, 63u, 86u})
            WXL_FUZZ_CHECK(!wxl_dom_int_to_str(node, base), w);
    }

    void getters(const wxl_dom_node *node) const {
        const std::string &w    = context;
        const wxl_dom_kind kind = wxl_dom_node_type(node);
        // The kind must lie inside the enumeration before it is compared with each kind below.
        WXL_FUZZ_CHECK(kind < WXL_DOM_KIND_COUNT, w);
        WXL_FUZZ_CHECK(wxl_dom_is_null(node) == (kind == WXL_DOM_NULL), w);

        bool b;
        // Each typed getter succeeds exactly for its own kind and fails for every other kind.
        WXL_FUZZ_CHECK(wxl_dom_get_bool(node, &b) == (kind == WXL_DOM_BOOL), w);
        const char *text = nullptr;
        uint32_t len     = 0;
        WXL_FUZZ_CHECK(wxl_dom_get_string(node, &text, &len) == (kind == WXL_DOM_STRING), w);
        WXL_FUZZ_CHECK(wxl_dom_get_symbol(node, &text, &len) == (kind == WXL_DOM_PLAIN), w);
        WXL_FUZZ_CHECK(wxl_dom_get_reference(node, &text, &len) == (kind == WXL_DOM_REFERENCE), w);
        // For the three text kinds, the text from the matching getter must end in a NUL exactly at
        // len.
        if (kind == WXL_DOM_STRING || kind == WXL_DOM_PLAIN || kind == WXL_DOM_REFERENCE)
            WXL_FUZZ_CHECK(text && text[len] == '\0', w);
        const uint8_t *bytes = nullptr;
        WXL_FUZZ_CHECK(wxl_dom_get_octets(node, &bytes, &len) == (kind == WXL_DOM_OCTETS), w);
        if (kind == WXL_DOM_OCTETS) WXL_FUZZ_CHECK(bytes != nullptr, w);

        const wxl_type_annotation t = wxl_dom_get_value_type(node);
        const wxl_int *big          = nullptr;
        // A big integer reading exists only for integers whose type annotation is wider than 64
        // bits.
        WXL_FUZZ_CHECK(wxl_dom_get_bigint(node, &big) == (kind == WXL_DOM_INTEGER && t.bits > 64),
                       w);
        const char *fraction = nullptr;
        WXL_FUZZ_CHECK(wxl_dom_get_datetime_fraction(node, &fraction, &len) ==
                           (kind == WXL_DOM_INTEGER && t.type == WXL_TYPE_DATETIME),
                       w);
        if (fraction) WXL_FUZZ_CHECK(std::strlen(fraction) == len, w);

        wxl_unit unit;
        // A unit must come back for every kind. The unit string's length must stay below the
        // buffer size so that its NUL terminator fits.
        WXL_FUZZ_CHECK(wxl_dom_get_unit(&unit, node), w);
        char unit_buf[WXL_UNIT_STRING_MAX];
        const int32_t n = wxl_dom_get_unit_string(node, unit_buf, sizeof unit_buf);
        WXL_FUZZ_CHECK(n < static_cast<int32_t>(sizeof unit_buf), w);
        const double si  = wxl_dom_get_value_in_base_units(node);
        double d         = 0;
        const bool has_d = wxl_dom_get_float(node, &d);
        // A node with no float reading must report 0 in base units.
        WXL_FUZZ_CHECK(has_d || si == 0, w);
        if (kind == WXL_DOM_FLOAT) WXL_FUZZ_CHECK(has_d, w);
        // With no unit factor, or a single factor of unit id 0 and prefix index 0, the base-unit
        // value must equal the float itself; two NaNs count as equal.
        if (has_d && (unit.count == 0 || (unit.count == 1 && unit.factors[0].unit_id == 0 &&
                                          unit.factors[0].prefix_index == 0)))
            WXL_FUZZ_CHECK(si == d || (std::isnan(si) && std::isnan(d)), w);

        if (kind == WXL_DOM_INTEGER) {
            integer_getters(node);
        } else {
            int64_t i;
            uint64_t u;
            // Every non-integer kind must refuse both 64-bit readings and the decimal text.
            WXL_FUZZ_CHECK(!wxl_dom_get_i64(node, &i) && !wxl_dom_get_u64(node, &u), w);
            WXL_FUZZ_CHECK(!wxl_dom_int_to_str(node, 10), w);
        }
        if (kind != WXL_DOM_STRUCT) {
            // Every non-struct kind reports no members and has no member "a".
            WXL_FUZZ_CHECK(wxl_dom_struct_count(node) == 0 && !wxl_dom_struct_entries(node), w);
            WXL_FUZZ_CHECK(!wxl_dom_struct_get(node, "a"), w);
        }
        if (kind != WXL_DOM_ARRAY)
            WXL_FUZZ_CHECK(wxl_dom_array_count(node) == 0 && wxl_dom_array_dims(node) == 0 &&
                               !wxl_dom_array_at(node, 0),
                           w);
    }

    // path: the node's path, or empty when it cannot be written; indices: how many the last
    // segment of the path holds (at most WXL_DOM_PATH_INDEX_MAX).
    void visit(wxl_dom_node *node, const std::string &path, uint32_t depth, uint32_t indices = 0) {
        WXL_FUZZ_CHECK(node != nullptr, context);
        // A repeated node fails here, before its children are walked a second time.
        WXL_FUZZ_CHECK(nodes.insert(node).second, context + "\nnode twice in the tree");
        if (!path.empty()) check_lookup(path, node);
        getters(node);
        const wxl_dom_kind kind = wxl_dom_node_type(node);
        if (kind == WXL_DOM_STRUCT) {
            if (!some_struct) some_struct = node;
            const uint32_t count         = wxl_dom_struct_count(node);
            const wxl_dom_entry *entries = wxl_dom_struct_entries(node);
            // An empty struct has null entries, and a non-empty one has non-null entries.
            WXL_FUZZ_CHECK((count == 0) == (entries == nullptr), context);
            for (uint32_t i = 0; i < count; ++i) {
                const bool first = first_with_key(entries, i);
                if (first)
                    WXL_FUZZ_CHECK(wxl_dom_struct_get(node, entries[i].key) == entries[i].node,
                                   context);
                // A child gets a path only when its parent has one and its key is the first of its
                // kind and nameable. Children of an unnamed node are still walked and checked,
                // just not looked up.
                const bool named = !path.empty() && first && nameable(entries[i].key);
                visit(entries[i].node, named ? path + "." + entries[i].key : "", depth + 1, 0);
            }
        } else if (kind == WXL_DOM_ARRAY) {
            if (!some_array) some_array = node;
            const uint32_t count = wxl_dom_array_count(node);
            const uint32_t rows  = wxl_dom_array_dims(node);
            // Every array reports at least one row; a single row is a plain list.
            WXL_FUZZ_CHECK(rows >= 1, context);
            // Index `count` is one past the end, so it must find nothing.
            WXL_FUZZ_CHECK(!wxl_dom_array_at(node, count), context);
            for (uint32_t i = 0; i < count; ++i) {
                auto *element      = const_cast<wxl_dom_node *>(wxl_dom_array_at(node, i));
                // Single indices are written only for one-row arrays, and only while the segment
                // still has room. Passing indices + 1 lets nested arrays chain indices into one
                // segment, such as x[1][2].
                const bool indexed = !path.empty() && rows < 2 && indices < WXL_DOM_PATH_INDEX_MAX;
                visit(element, indexed ? path + "[" + std::to_string(i) + "]" : "", depth + 1,
                      indices + 1);
            }
            // Multi-row arrays are probed by (row, column) pairs. The bound of 64 elements and 8
            // rows caps the probes at 8 × 65 lookups.
            if (!path.empty() && rows >= 2 && count <= 64 &&
                indices + 2 <= WXL_DOM_PATH_INDEX_MAX) {
                // (row, column) pairs of the first rows reach the elements in order.
                uint32_t next = 0;
                // Columns run up to `count` inclusive so that every possible column of a row is
                // tried. Each pair that finds something must give the next element in storage
                // order.
                for (uint32_t r = 0; r < rows && r < 8; ++r)
                    for (uint32_t c = 0; c <= count; ++c) {
                        const std::string p =
                            path + "[" + std::to_string(r) + "][" + std::to_string(c) + "]";
                        const wxl_dom_node *found = wxl_dom_lookup(doc, p.c_str());
                        if (!found) continue;
                        WXL_FUZZ_CHECK(found == wxl_dom_array_at(node, next), context + " " + p);
                        ++next;
                    }
                // A lone index on a multi-row array must find nothing.
                WXL_FUZZ_CHECK(!wxl_dom_lookup(doc, (path + "[0]").c_str()), context);
            }
        }
    }
};

} // namespace

// Reads a u16 length and that many bytes of lookup paths, then a flag byte; the remaining bytes
// are the document.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    wxl::fuzz::byte_reader in(data, size);
    const std::string_view paths = in.take(in.u16());
    const uint8_t flags          = in.u8();
    const std::string_view text  = in.rest();

    // Any bytes must produce a document; a parse failure shows only as the status recorded in
    // `context`.
    wxl_dom_doc *doc = wxl_dom_parse(text.data(), static_cast<uint32_t>(text.size()));
    WXL_FUZZ_CHECK(doc != nullptr, show(text));
    walker w;
    w.doc     = doc;
    w.context = show(text) + "\nstatus " +
                wxl_error_to_string(static_cast<int32_t>(wxl_dom_doc_get_parse_error(doc)));

    const uint32_t count         = wxl_dom_doc_count(doc);
    const wxl_dom_entry *entries = wxl_dom_doc_entries(doc);
    WXL_FUZZ_CHECK((count == 0) == (entries == nullptr), w.context);
    for (uint32_t i = 0; i < count; ++i) {
        // Top-level paths are "." followed by the key, for example ".a", to which visit appends
        // ".b" or "[0]".
        const bool named = walker::first_with_key(entries, i) && walker::nameable(entries[i].key);
        w.visit(entries[i].node, named ? std::string(".") + entries[i].key : "", 1);
    }

    // Paths from the input find nothing or a node of this tree.
    wxl::fuzz::byte_reader lines(reinterpret_cast<const uint8_t *>(paths.data()), paths.size());
    while (!lines.empty()) {
        // Each line up to a newline is one path, empty lines included.
        const std::string path(lines.until('\n'));
        const wxl_dom_node *found = wxl_dom_lookup(doc, path.c_str());
        // A found node must be one the walk recorded; any other address lies outside this tree.
        WXL_FUZZ_CHECK(!found || w.nodes.count(found), w.context + "\npath " + show(path));
    }

    // Additions to the parsed tree.
    if (flags & 1) {
        // Nodes added to the document are not freed here; wxl_dom_doc_destroy below is their only
        // release.
        wxl_dom_node *n = wxl_dom_node_from_i64(-7);
        WXL_FUZZ_CHECK(wxl_dom_doc_add(doc, "zz_added", 8, n), w.context);
        // A bare name with no leading dot must also find the new top-level entry.
        const wxl_dom_node *found = wxl_dom_lookup(doc, "zz_added");
        int64_t v                 = 0;
        WXL_FUZZ_CHECK(found && wxl_dom_get_i64(found, &v), w.context);
        if (w.some_struct) {
            wxl_dom_node *s = wxl_dom_node_from_u8(200);
            WXL_FUZZ_CHECK(wxl_dom_struct_add(w.some_struct, "zz_member", 9, s), w.context);
            const uint32_t members = wxl_dom_struct_count(w.some_struct);
            // The new member must be appended as the struct's last entry.
            WXL_FUZZ_CHECK(wxl_dom_struct_entries(w.some_struct)[members - 1].node == s, w.context);
        }
        if (w.some_array) {
            const uint32_t before = wxl_dom_array_count(w.some_array);
            wxl_dom_node *e       = wxl_dom_node_alloc(WXL_DOM_STRING);
            WXL_FUZZ_CHECK(wxl_dom_array_append(w.some_array, e), w.context);
            // The appended element must sit at the old count, and the array must grow by exactly
            // one.
            WXL_FUZZ_CHECK(wxl_dom_array_count(w.some_array) == before + 1 &&
                               wxl_dom_array_at(w.some_array, before) == e,
                           w.context);
        }
    }
    wxl_dom_doc_destroy(doc);
    return 0;
}
