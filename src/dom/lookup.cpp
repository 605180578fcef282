// Reading a tree: path lookup with row indexing, and the typed getters.
#include <limits>

#include "core/alloc.hpp"
#include "dom/node.hpp"
#include "wexlan_scalar.h"

namespace wxl::dom {

namespace {

// The first entry of a list whose key is exactly the name (len bytes, then NUL).
const wxl_dom_node *find_entry(const wxl_dom_entry *entries, std::uint32_t count, const char *name,
                               std::size_t len) noexcept {
    // A linear scan in entry order, so when a key appears twice the earlier entry wins, and
    // entries with a null key are skipped. The key[len] test rejects longer keys that share the
    // prefix: the name "ab" of length 2 does not match the key "abc".
    for (std::uint32_t i = 0; i < count; ++i) {
        const char *key = entries[i].key;
        // strncmp stops at the key's NUL, so a shorter key is never read past its end.
        if (key && std::strncmp(key, name, len) == 0 && key[len] == '\0') return entries[i].node;
    }
    return nullptr;
}

// Position of element (row, column) of an array with rows, or false when there is none.
bool row_position(const container *c, std::uint64_t row, std::uint64_t col,
                  std::uint64_t &pos) noexcept {
    // aux holds the row count. lookup calls this only for arrays with two or more rows.
    const std::uint32_t rows = c->aux;
    if (row >= rows) return false;
    const std::uint32_t *len = row_lengths(c);
    if (!len) return false;
    std::uint64_t start = 0, row_len;
    // Rows with a recorded length are located by summing the lengths before them. With lengths {3,
    // 5}, row 1 column 2 starts at 3, has length 5, and gives position 5.
    if (row < row_lengths_count) {
        for (std::uint64_t r = 0; r < row; ++r) start += len[r];
        row_len = len[row];
    } else {
        // Rows past the recorded ones are found by their common length.
        for (std::uint32_t r = 1; r < row_lengths_count; ++r)
            if (len[r] != len[0]) return false;
        if (len[0] == 0) return false;
        row_len = len[0];
        // When every recorded length is 4, row 10 column 1 starts at 40 and gives position 41. row
        // is below 2^32 and row_len fits 32 bits, so the product cannot overflow 64 bits.
        start   = row * row_len;
    }
    if (col >= row_len) return false;
    pos = start + col;
    // The element count still bounds the result, so row lengths that add up past count give false.
    return pos < c->count;
}

} // namespace

// A path is names joined by ".", with an optional leading ".", and each name may take "[n]"
// indices, as in "a.b[2][1]". The first name is searched among the document's top-level entries
// and each later name in the struct reached so far. Any malformed step gives NULL. path must not
// be null, because it is dereferenced at once.
const wxl_dom_node *lookup(const wxl_dom_doc &doc, const char *path) noexcept {
    const char *p = path;
    if (*p == '.') ++p;
    if (*p == '\0' || *p == '[') return nullptr;
    const wxl_dom_node *cur = nullptr;
    bool first              = true;
    for (;;) {
        // The name: every byte up to ".", "[" or the end.
        const char *name = p;
        while (*p != '\0' && *p != '.' && *p != '[') ++p;
        const std::size_t name_len = static_cast<std::size_t>(p - name);
        // An empty name, as in "a..b", or one longer than WXL_DOM_PATH_NAME_MAX gives NULL.
        if (name_len == 0 || name_len > WXL_DOM_PATH_NAME_MAX) return nullptr;
        if (first) {
            cur   = find_entry(doc.entries, doc.count, name, name_len);
            first = false;
        } else {
            if (!cur || cur->kind != WXL_DOM_STRUCT) return nullptr;
            const container *c = as_container(cur);
            cur                = find_entry(c->v.entries, c->count, name, name_len);
        }
        if (!cur) return nullptr;

        // The indices: read them all first, so that a malformed path gives NULL whatever the
        // tree holds.
        std::uint64_t index[WXL_DOM_PATH_INDEX_MAX];
        std::uint32_t n_index = 0;
        while (*p == '[') {
            ++p;
            // More than WXL_DOM_PATH_INDEX_MAX indices after one name gives NULL.
            if (n_index == WXL_DOM_PATH_INDEX_MAX) return nullptr;
            std::uint64_t value = 0;
            const char *digits  = p;
            while (*p >= '0' && *p <= '9') {
                value = value * 10 + static_cast<std::uint64_t>(*p - '0');
                // The cap is checked after each digit, so value never exceeds 4294967295 * 10 + 9
                // and cannot wrap. Leading zeros are accepted: "[007]" reads as 7.
                if (value > 0xFFFFFFFFu) return nullptr;
                ++p;
            }
            // Rejects "[]" and any non-digit before "]", such as "[1x]".
            if (p == digits || *p != ']') return nullptr;
            ++p;
            index[n_index++] = value;
        }
        // After the indices only "." or the end may follow, so "a[1]b" gives NULL.
        if (*p != '\0' && *p != '.') return nullptr;

        for (std::uint32_t k = 0; k < n_index;) {
            if (cur->kind != WXL_DOM_ARRAY) return nullptr;
            const container *c = as_container(cur);
            std::uint64_t pos;
            // An array of one row takes one index. An array of several rows takes two, row then
            // column. Further indices step into nested arrays: "m[1][2][0]" on a three-row array
            // uses 1 and 2 for the row and column, then 0 in the element found there.
            if (c->aux < 2) {
                pos = index[k++];
                if (pos >= c->count) return nullptr;
            } else {
                if (k + 1 >= n_index) return nullptr;
                if (!row_position(c, index[k], index[k + 1], pos)) return nullptr;
                k += 2;
            }
            cur = c->v.items[pos];
        }

        if (*p == '\0') return cur;
        ++p; // "."
        // A trailing ".", as in "a.", gives NULL.
        if (*p == '\0') return nullptr;
    }
}

// Unlike lookup, the whole key is matched as it stands, with no length limit, and "." or "["
// inside it is not treated as a separator.
const wxl_dom_node *struct_get(const wxl_dom_node *node, const char *key) noexcept {
    if (!node || !key || node->kind != WXL_DOM_STRUCT) return nullptr;
    const container *c = as_container(node);
    return find_entry(c->v.entries, c->count, key, std::strlen(key));
}

namespace {

// The value of an integer node as the getters of T read it.
template <class T> bool read_int(const wxl_dom_node *n, T &out) noexcept {
    // Signed targets widen to int64 first and then check T's range. A uint 200 read as int8 fails
    // because 200 > 127. A uint above INT64_MAX fails even for int64.
    if constexpr (std::numeric_limits<T>::is_signed) {
        std::int64_t x;
        if (is_wide(n)) {
            // Wide values give false when the conversion reports failure.
            if (!n->v.big || !wxl_int_to_int64(n->v.big, &x)) return false;
        } else if (n->type == WXL_TYPE_UINT) {
            if (n->v.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return false;
            x = static_cast<std::int64_t>(n->v.u);
        } else {
            x = n->v.i;
        }
        if (x < std::numeric_limits<T>::min() || x > std::numeric_limits<T>::max()) return false;
        out = static_cast<T>(x);
    } else {
        std::uint64_t x;
        if (is_wide(n)) {
            if (!n->v.big || !wxl_int_to_uint64(n->v.big, &x)) return false;
        } else if (n->type == WXL_TYPE_UINT) {
            x = n->v.u;
        } else {
            // A negative signed value never converts to an unsigned type: -1 read as uint8 gives
            // false.
            if (n->v.i < 0) return false;
            x = static_cast<std::uint64_t>(n->v.i);
        }
        if (x > std::numeric_limits<T>::max()) return false;
        out = static_cast<T>(x);
    }
    return true;
}

} // namespace

// out is written only when the read succeeds.
template <class T> bool get_int(const wxl_dom_node *node, T &out) noexcept {
    if (!node || node->kind != WXL_DOM_INTEGER) return false;
    return read_int(node, out);
}
// Only these eight instantiations exist, so get_int can be used from other files only with these
// types.
template bool get_int(const wxl_dom_node *, std::int64_t &) noexcept;
template bool get_int(const wxl_dom_node *, std::int32_t &) noexcept;
template bool get_int(const wxl_dom_node *, std::int16_t &) noexcept;
template bool get_int(const wxl_dom_node *, std::int8_t &) noexcept;
template bool get_int(const wxl_dom_node *, std::uint64_t &) noexcept;
template bool get_int(const wxl_dom_node *, std::uint32_t &) noexcept;
template bool get_int(const wxl_dom_node *, std::uint16_t &) noexcept;
template bool get_int(const wxl_dom_node *, std::uint8_t &) noexcept;

bool get_float(const wxl_dom_node *node, double &out) noexcept {
    if (!node) return false;
    if (node->kind == WXL_DOM_FLOAT) {
        out = node->v.d;
        return true;
    }
    if (node->kind != WXL_DOM_INTEGER) return false;
    // An integer converts the way the integer getters read it: unsigned for type uint.
    if (node->type == WXL_TYPE_UINT) {
        std::uint64_t x;
        if (!read_int(node, x)) return false;
        out = static_cast<double>(x);
    } else {
        std::int64_t x;
        if (!read_int(node, x)) return false;
        out = static_cast<double>(x);
    }
    return true;
}

// The node must be exactly the requested kind. The length comes from the u32 stored just before
// the text, and len may be null.
bool get_text(const wxl_dom_node *node, std::uint32_t kind, const char *&out,
              std::uint32_t *len) noexcept {
    if (!node || node->kind != kind) return false;
    out = node->v.text;
    if (len) *len = tail_length(node->v.text);
    return true;
}

// Returns a heap string that the caller owns. It is null for a non-integer node, for a base other
// than 2 to 62, 64 or 85, or when formatting fails.
char *int_to_str(const wxl_dom_node *node, std::uint32_t base) noexcept {
    if (!node || node->kind != WXL_DOM_INTEGER) return nullptr;
    if (!((base >= 2 && base <= 62) || base == 64 || base == 85)) return nullptr;
    if (is_wide(node)) {
        if (!node->v.big) return nullptr;
        // Room for the declared width, or for the value itself should it be wider.
        std::uint32_t bits = wxl_int_bitlen(node->v.big);
        if (bits < node->bits) bits = node->bits;
        const std::uint64_t size = wxl_int_str_bufsize(bits, base);
        // buf frees the block on every failed path, and release hands it to the caller only on
        // success.
        core::owned<char> buf(static_cast<char *>(core::mem_malloc(size)));
        if (!buf || wxl_int_to_str(node->v.big, buf.get(), size, base) < 0) return nullptr;
        return buf.release();
    }
    // A 64-bit value in base 2 needs 64 digits, a sign and a NUL, which fit in 128 bytes.
    char text[128];
    const std::int32_t len = node->type == WXL_TYPE_UINT
                                 ? wxl_format_uint64(text, sizeof text, node->v.u, base, 0)
                                 : wxl_format_int64(text, sizeof text, node->v.i, base, 0);
    if (len < 0) return nullptr;
    return strdup_n(text, static_cast<std::uint32_t>(len));
}

// Returns 0 both for a node that is not a number and for a unit the conversion rejects, so these
// cases look the same as a true zero. With an offset the conversion is value * factor + offset:
// factor 1 and offset 273.15 turn 20 into 293.15.
double value_in_base_units(const wxl_dom_node *node) noexcept {
    double value;
    if (!get_float(node, value)) return 0;
    bool has_offset = false, ok = false;
    double offset       = 0;
    const double factor = wxl_unit_to_si_factor(&has_offset, &offset, &ok, node_unit(node));
    if (!ok) return 0;
    return has_offset ? value * factor + offset : value * factor;
}

} // namespace wxl::dom
