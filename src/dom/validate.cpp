// Checks of a parsed tree: duplicate keys, and arrays whose elements differ in shape.
//
// Elements of one array are compared with its first non-null element. The comparison is
// strict at the top (equal counts, rows, row lengths, date-time epochs and compatible
// units) and lenient for struct members, which must only agree in kind and keys.
#include <algorithm>

#include "core/alloc.hpp"
#include "dom/node.hpp"

namespace wxl::dom {

namespace {

constexpr std::uint32_t max_depth        = WXL_DOM_VALIDATE_DEPTH;
constexpr std::uint32_t pairwise_entries = 16; // below this, no sort is worth its cost

bool clash_candidate(const char *key) noexcept {
    return key && key[0] != '\0'; // absent and empty keys never clash
}

wxl_status pairwise(const wxl_dom_entry *entries, std::uint32_t count) noexcept {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!clash_candidate(entries[i].key)) continue;
        for (std::uint32_t j = i + 1; j < count; ++j)
            if (clash_candidate(entries[j].key) && std::strcmp(entries[i].key, entries[j].key) == 0)
                return WXL_STATUS_DUPLICATE_STRUCT_KEY;
    }
    return WXL_STATUS_NONE;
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

// Validates a node and everything below it. Parsed trees are at most a few hundred levels
// deep (the reader limits nesting), so the recursion stays shallow.
wxl_status validate_node(const wxl_dom_node *n, std::uint32_t depth) noexcept {
    if (depth > max_depth)
        return n->kind == WXL_DOM_STRUCT ? WXL_STATUS_STRUCT_NESTING_TOO_HIGH
                                         : WXL_STATUS_ARRAY_NESTING_TOO_HIGH;
    if (n->kind == WXL_DOM_STRUCT) {
        const container *c = as_container(n);
        wxl_status s       = find_duplicates(c->v.entries, c->count);
        for (std::uint32_t i = 0; s == WXL_STATUS_NONE && i < c->count; ++i)
            s = validate_node(c->v.entries[i].node, depth + 1);
        return s;
    }
    if (n->kind != WXL_DOM_ARRAY) return WXL_STATUS_NONE;
    const container *c        = as_container(n);
    const wxl_dom_node *first = nullptr;
    for (std::uint32_t i = 0; i < c->count; ++i) {
        const wxl_dom_node *e = c->v.items[i];
        wxl_status s          = validate_node(e, depth + 1);
        if (s != WXL_STATUS_NONE) return s;
        if (e->kind == WXL_DOM_NULL) continue;
        if (!first) {
            first = e; // compared with itself it is equal
            continue;
        }
        s = compare(e, first, true, depth + 1);
        if (s != WXL_STATUS_NONE) return s;
    }
    return WXL_STATUS_NONE;
}

} // namespace

wxl_status find_duplicates(const wxl_dom_entry *entries, std::uint32_t count) noexcept {
    if (count < pairwise_entries) return pairwise(entries, count);
    core::owned<const char *> keys(core::mem_alloc_array<const char *>(count));
    if (!keys) return pairwise(entries, count); // same answer, without memory
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        if (clash_candidate(entries[i].key)) keys[n++] = entries[i].key;
    std::sort(keys.get(), keys.get() + n,
              [](const char *x, const char *y) { return std::strcmp(x, y) < 0; });
    for (std::uint32_t i = 1; i < n; ++i)
        if (std::strcmp(keys[i - 1], keys[i]) == 0) return WXL_STATUS_DUPLICATE_STRUCT_KEY;
    return WXL_STATUS_NONE;
}

wxl_status validate(const wxl_dom_doc &doc) noexcept {
    wxl_status s = find_duplicates(doc.entries, doc.count);
    for (std::uint32_t i = 0; s == WXL_STATUS_NONE && i < doc.count; ++i)
        s = validate_node(doc.entries[i].node, 0);
    return s;
}

} // namespace wxl::dom
