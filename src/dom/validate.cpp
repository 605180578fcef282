// Checks of a parsed tree: duplicate keys, and arrays whose elements differ in shape.
//
// Elements of one array are compared with its first non-null element. The comparison is
// strict at the top (equal counts, rows, row lengths, date-time epochs and compatible
// units) and lenient for struct members, which must only agree in kind and keys.
#include <algorithm>
#include <cstring>
#include <utility>

#include "core/alloc.hpp"
#include "dom/node.hpp"

namespace wxl::dom {

namespace {

constexpr std::uint32_t max_depth        = WXL_DOM_VALIDATE_DEPTH;
constexpr std::uint32_t pairwise_entries = 6;  // compared pair by pair
constexpr std::uint32_t small_entries    = 64; // checked with a table on the stack

bool clash_candidate(const char *key) noexcept {
    return key && key[0] != '\0'; // absent and empty keys never clash
}

bool same_key(const char *a, const char *b) noexcept {
    return a[0] == b[0] && std::strcmp(a, b) == 0;
}

wxl_status pairwise(const wxl_dom_entry *entries, std::uint32_t count) noexcept {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!clash_candidate(entries[i].key)) continue;
        for (std::uint32_t j = i + 1; j < count; ++j)
            if (clash_candidate(entries[j].key) && same_key(entries[i].key, entries[j].key))
                return WXL_STATUS_DUPLICATE_STRUCT_KEY;
    }
    return WXL_STATUS_NONE;
}

// FNV-1a over the key's bytes.
std::uint64_t key_hash(const char *key) noexcept {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(key); *p; ++p)
        h = (h ^ *p) * 0x100000001b3u;
    return h;
}

bool is_number(const wxl_dom_node *n) noexcept {
    return n->kind == WXL_DOM_INTEGER || n->kind == WXL_DOM_FLOAT;
}

bool has_stored_unit(const wxl_dom_node *n) noexcept {
    return (n->flags & (flag_unit_packed | flag_unit_full)) != 0;
}

// Same factors by identifier and exponent, prefixes aside.
bool same_factors(const wxl_unit &a, const wxl_unit &b) noexcept {
    if (a.count != b.count || a.count > WXL_UNIT_MAX_FACTORS) return false;
    for (std::uint32_t i = 0; i < a.count; ++i)
        if (a.factors[i].unit_id != b.factors[i].unit_id ||
            a.factors[i].exponent != b.factors[i].exponent)
            return false;
    return true;
}

// A number that is not a date-time and has no unit stored: any two compare equal.
bool is_plain_number(const wxl_dom_node *n) noexcept {
    return is_number(n) && n->type != WXL_TYPE_DATETIME && !has_stored_unit(n);
}

wxl_status compare_numbers(const wxl_dom_node *a, const wxl_dom_node *b, bool strict) noexcept {
    const bool a_dt = a->type == WXL_TYPE_DATETIME, b_dt = b->type == WXL_TYPE_DATETIME;
    if (a_dt != b_dt) return WXL_STATUS_ARRAY_ELEMENT_TYPE_MISMATCH;
    if (!strict) return WXL_STATUS_NONE;
    if (a_dt && a->param != b->param) return WXL_STATUS_ARRAY_ELEMENT_TYPE_MISMATCH;
    // The neutral unit and no unit are the same absence of a unit.
    if (!has_stored_unit(a) && !has_stored_unit(b)) return WXL_STATUS_NONE;
    const wxl_unit ua = has_stored_unit(a) ? node_unit(a) : wxl_unit{};
    const wxl_unit ub = has_stored_unit(b) ? node_unit(b) : wxl_unit{};
    if (wxl_units_compatible(ua, ub) || same_factors(ua, ub)) return WXL_STATUS_NONE;
    return WXL_STATUS_ARRAY_ELEMENT_TYPE_MISMATCH;
}

// Length of row r of an array (r below 8); a plain array's one row is all its elements.
std::uint32_t row_length(const container *c, std::uint32_t r) noexcept {
    if (const std::uint32_t *len = row_lengths(c)) return len[r];
    return r == 0 ? c->count : 0;
}

const wxl_dom_node *first_non_null(const container *c) noexcept {
    for (std::uint32_t i = 0; i < c->count; ++i)
        if (c->v.items[i]->kind != WXL_DOM_NULL) return c->v.items[i];
    return nullptr;
}

wxl_status compare(const wxl_dom_node *a, const wxl_dom_node *b, bool strict,
                   std::uint32_t depth) noexcept {
    if (depth > max_depth) return WXL_STATUS_ARRAY_NESTING_TOO_HIGH;
    for (;;) {
        if (a->kind == WXL_DOM_NULL || b->kind == WXL_DOM_NULL) return WXL_STATUS_NONE;
        if (is_number(a) && is_number(b)) return compare_numbers(a, b, strict);
        if (a->kind != b->kind) return WXL_STATUS_ARRAY_ELEMENT_TYPE_MISMATCH;
        if (a->kind == WXL_DOM_STRUCT) {
            const container *ca = as_container(a), *cb = as_container(b);
            if (ca->count != cb->count) return WXL_STATUS_STRUCT_SHAPE_MISMATCH;
            for (std::uint32_t i = 0; i < ca->count; ++i) {
                const char *ka = ca->v.entries[i].key, *kb = cb->v.entries[i].key;
                if (!ka || !kb || std::strcmp(ka, kb) != 0) return WXL_STATUS_STRUCT_SHAPE_MISMATCH;
            }
            for (std::uint32_t i = 0; i < ca->count; ++i) {
                const wxl_status s =
                    compare(ca->v.entries[i].node, cb->v.entries[i].node, false, depth + 1);
                if (s != WXL_STATUS_NONE) return s;
            }
            return WXL_STATUS_NONE;
        }
        if (a->kind != WXL_DOM_ARRAY) return WXL_STATUS_NONE;
        const container *ca = as_container(a), *cb = as_container(b);
        if (strict) {
            if (ca->count != cb->count || ca->aux != cb->aux)
                return WXL_STATUS_ARRAY_ROW_SIZE_MISMATCH;
            const std::uint32_t rows = std::min(ca->aux, row_lengths_count);
            for (std::uint32_t r = 0; r < rows; ++r)
                if (row_length(ca, r) != row_length(cb, r))
                    return WXL_STATUS_ARRAY_ROW_SIZE_MISMATCH;
        }
        a = first_non_null(ca);
        b = first_non_null(cb);
        if (!a || !b) return WXL_STATUS_NONE;
        if (++depth > max_depth) return WXL_STATUS_ARRAY_NESTING_TOO_HIGH;
    }
}

// Inserts every non-empty key into an open-addressing set of a power-of-two size at least
// twice the count, so each key costs one hash and about one probe. A slot holds the entry
// index plus one (0 is empty) and, in wide slots, the hash's upper half, which settles most
// probes without comparing keys.
wxl_status hashed_small(const wxl_dom_entry *entries, std::uint32_t count) noexcept {
    constexpr std::size_t slots = 2 * small_entries, mask = slots - 1;
    std::uint8_t table[slots] = {};
    for (std::uint32_t i = 0; i < count; ++i) {
        const char *key = entries[i].key;
        if (!clash_candidate(key)) continue;
        for (std::size_t pos = key_hash(key) & mask;; pos = (pos + 1) & mask) {
            const std::uint32_t slot = table[pos];
            if (slot == 0) {
                table[pos] = static_cast<std::uint8_t>(i + 1);
                break;
            }
            if (same_key(entries[slot - 1].key, key)) return WXL_STATUS_DUPLICATE_STRUCT_KEY;
        }
    }
    return WXL_STATUS_NONE;
}

// Sorts (tag << 32 | index) records by tag: four stable passes over the tag's bytes.
void sort_by_tag(std::uint64_t *recs, std::uint64_t *tmp, std::uint32_t n) noexcept {
    for (unsigned shift = 32; shift < 64; shift += 8) {
        std::uint32_t start[257] = {};
        for (std::uint32_t i = 0; i < n; ++i) ++start[((recs[i] >> shift) & 0xFF) + 1];
        for (unsigned b = 0; b < 256; ++b) start[b + 1] += start[b];
        for (std::uint32_t i = 0; i < n; ++i) tmp[start[(recs[i] >> shift) & 0xFF]++] = recs[i];
        std::swap(recs, tmp);
    }
}

// Large lists: each name's hash and index in a record, the records sorted by hash, equal
// hashes compared by name. Sequential passes, where a hash table would miss the cache at
// every name of a large document. recs has room for 2 x count records.
wxl_status sorted_records(const wxl_dom_entry *entries, std::uint32_t count, std::uint64_t *recs,
                          std::uint32_t n) noexcept {
    sort_by_tag(recs, recs + count, n); // an even number of passes: sorted back in recs
    for (std::uint32_t i = 0; i < n;) {
        std::uint32_t end = i + 1;
        while (end < n && (recs[end] >> 32) == (recs[i] >> 32)) ++end;
        for (std::uint32_t a = i; a + 1 < end; ++a)
            for (std::uint32_t b = a + 1; b < end; ++b)
                if (same_key(entries[recs[a] & 0xFFFFFFFFu].key,
                             entries[recs[b] & 0xFFFFFFFFu].key))
                    return WXL_STATUS_DUPLICATE_STRUCT_KEY;
        i = end;
    }
    return WXL_STATUS_NONE;
}

wxl_status sorted_hashes(const wxl_dom_entry *entries, std::uint32_t count,
                         std::uint64_t *recs) noexcept {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        if (clash_candidate(entries[i].key))
            recs[n++] = (key_hash(entries[i].key) & 0xFFFFFFFF00000000u) | i;
    return sorted_records(entries, count, recs, n);
}

// The same check with the names' hashes known (0 for an empty name), which spares reading
// every name: only names whose hashes meet are compared.
wxl_status known_hashes(const wxl_dom_entry *entries, std::uint32_t count,
                        const std::uint32_t *hashes) noexcept {
    core::owned<std::uint64_t> recs(core::mem_alloc_array<std::uint64_t>(std::size_t{count} * 2));
    if (!recs) return find_duplicates(entries, count); // the same answer, without the hashes
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        if (hashes[i] != 0) recs.get()[n++] = (std::uint64_t{hashes[i]} << 32) | i;
    return sorted_records(entries, count, recs.get(), n);
}

// The status of a node at a depth: a container's own, computed when it closed; nothing for
// a value unless it lies too deep.
wxl_status node_status(const wxl_dom_node *n, std::uint32_t depth) noexcept {
    if (is_container(n->kind)) return n->spare;
    return depth > max_depth ? WXL_STATUS_ARRAY_NESTING_TOO_HIGH : WXL_STATUS_NONE;
}

} // namespace

wxl_status find_duplicates(const wxl_dom_entry *entries, std::uint32_t count) noexcept {
    if (count <= pairwise_entries) return pairwise(entries, count);
    if (count <= small_entries) return hashed_small(entries, count);
    core::owned<std::uint64_t> recs(core::mem_alloc_array<std::uint64_t>(std::size_t{count} * 2));
    if (!recs) return pairwise(entries, count); // the same answer, without memory
    return sorted_hashes(entries, count, recs.get());
}

// A struct: its duplicate keys, then its members in order. An array: its elements in order,
// each followed by its comparison with the first non-null element. Members and elements
// closed before the container, so their own statuses are known; the container is checked
// while its children are still in the cache.
wxl_status container_status(const wxl_dom_node *n, std::uint32_t depth,
                            const wxl_status *keys) noexcept {
    if (depth > max_depth)
        return n->kind == WXL_DOM_STRUCT ? WXL_STATUS_STRUCT_NESTING_TOO_HIGH
                                         : WXL_STATUS_ARRAY_NESTING_TOO_HIGH;
    const container *c = as_container(n);
    if (n->kind == WXL_DOM_STRUCT) {
        wxl_status s = keys ? *keys : find_duplicates(c->v.entries, c->count);
        for (std::uint32_t i = 0; s == WXL_STATUS_NONE && i < c->count; ++i)
            s = node_status(c->v.entries[i].node, depth + 1);
        return s;
    }
    const wxl_dom_node *first = nullptr;
    for (std::uint32_t i = 0; i < c->count; ++i) {
        const wxl_dom_node *e = c->v.items[i];
        wxl_status s          = node_status(e, depth + 1);
        if (s != WXL_STATUS_NONE) return s;
        if (e->kind == WXL_DOM_NULL) continue;
        if (!first) {
            first = e; // compared with itself it is equal
            continue;
        }
        if (is_plain_number(e) && is_plain_number(first)) continue; // always alike
        s = compare(e, first, true, depth + 1);
        if (s != WXL_STATUS_NONE) return s;
    }
    return WXL_STATUS_NONE;
}

wxl_status validate(const wxl_dom_doc &doc, const std::uint32_t *name_hashes,
                    const wxl_status *nodes) noexcept {
    wxl_status s = name_hashes && doc.count > small_entries
                       ? known_hashes(doc.entries, doc.count, name_hashes)
                       : find_duplicates(doc.entries, doc.count);
    if (nodes) return s == WXL_STATUS_NONE ? *nodes : s;
    for (std::uint32_t i = 0; s == WXL_STATUS_NONE && i < doc.count; ++i)
        s = node_status(doc.entries[i].node, 0);
    return s;
}

} // namespace wxl::dom
