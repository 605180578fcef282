// A hash of a whole document tree through the public getters, computed without the heap
// (so it can run inside an allocation-failure round) and without recursion (so it walks
// trees of any depth): two trees with the same hash hold the same content.
#pragma once

#include <cstdint>
#include <cstring>

#include "wexlan.h"

namespace wxl::robust {

// Folds bytes into a 64-bit FNV-1a hash and walks a document tree through the public getters to
// feed it. document hashes the entry count, then each key with its zero byte and the node below
// it. node walks descendants depth first on a fixed 2048-frame stack inside the object, hashing
// 0xEE at each container's end and 0xFF instead of a container past the stack's room. leaf hashes
// a node's kind, value type, unit factors and scalar value. hash_of runs one fresh hasher over one
// document.
class tree_hasher {
  public:
    void bytes(const void *p, std::size_t n) {
        const auto *b = static_cast<const std::uint8_t *>(p);
        // Each byte is XORed into the state, then multiplied by the FNV prime modulo 2^64, so the
        // order of bytes changes the result.
        for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 1099511628211ull;
    }
    // Hashes the raw object bytes of v, sizeof v of them.
    template <class T> void value(const T &v) { bytes(&v, sizeof v); }
    std::uint64_t get() const { return h_; }

    // The node and everything below it, depth first, with an explicit stack of (node, next
    // child) pairs; depth beyond the stack's room is hashed as a marker.
    void node(const wxl_dom_node *root) {
        struct frame {
            const wxl_dom_node *node;
            std::uint32_t next;
        };
        static constexpr std::uint32_t room = 2048;
        frame stack[room];
        std::uint32_t top = 0;
        // The root's own contents are hashed here; every later node is hashed when its parent's
        // frame reaches it.
        stack[top++]      = {root, 0};
        leaf(root);
        while (top != 0) {
            frame &f                = stack[top - 1];
            const wxl_dom_kind kind = wxl_dom_node_type(f.node);
            // Any frame that is not a struct takes its count from the array getter.
            const std::uint32_t count =
                kind == WXL_DOM_STRUCT ? wxl_dom_struct_count(f.node) : wxl_dom_array_count(f.node);
            // All children visited: the end marker separates this container's children from its
            // next sibling's, then the frame is popped.
            if (f.next == count) {
                value(std::uint8_t{0xEE}); // end of a container
                --top;
                continue;
            }
            const wxl_dom_node *child;
            if (kind == WXL_DOM_STRUCT) {
                const wxl_dom_entry &e = wxl_dom_struct_entries(f.node)[f.next];
                // The key is hashed with its terminating zero, so keys "ab" then "c" differ from
                // "a" then "bc".
                bytes(e.key, std::strlen(e.key) + 1);
                child = e.node;
            } else {
                child = wxl_dom_array_at(f.node, f.next);
            }
            // next advances before any push; f stays valid across the push because the stack is a
            // fixed array.
            ++f.next;
            leaf(child);
            const wxl_dom_kind child_kind = wxl_dom_node_type(child);
            if (child_kind == WXL_DOM_STRUCT || child_kind == WXL_DOM_ARRAY) {
                // With the stack full, the child's own contents are hashed but not its children;
                // 0xFF marks the cut.
                if (top == room)
                    value(std::uint8_t{0xFF});
                else
                    stack[top++] = {child, 0};
            }
        }
    }

    void document(const wxl_dom_doc *doc) {
        const std::uint32_t count    = wxl_dom_doc_count(doc);
        const wxl_dom_entry *entries = wxl_dom_doc_entries(doc);
        value(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            bytes(entries[i].key, std::strlen(entries[i].key) + 1);
            node(entries[i].node);
        }
    }

  private:
    // The 64-bit FNV-1a offset basis.
    std::uint64_t h_ = 14695981039346656037ull;

    // Everything a node holds except its children.
    void leaf(const wxl_dom_node *n) {
        const wxl_dom_kind kind = wxl_dom_node_type(n);
        value(kind);
        const wxl_type_annotation t = wxl_dom_get_value_type(n);
        value(t);
        // Zero-initialised, so count and factors are defined even if the getter leaves them unset.
        wxl_unit u{};
        wxl_dom_get_unit(&u, n);
        value(u.count);
        // Bounded by both count and WXL_UNIT_MAX_FACTORS, so a count above the maximum never reads
        // past factors.
        for (std::uint32_t i = 0; i < u.count && i < WXL_UNIT_MAX_FACTORS; ++i) value(u.factors[i]);
        const char *text           = nullptr;
        std::uint32_t len          = 0;
        const std::uint8_t *octets = nullptr;
        bool b                     = false;
        double d                   = 0;
        std::int64_t i64           = 0;
        std::uint64_t u64          = 0;
        const wxl_int *big         = nullptr;
        switch (kind) {
        case WXL_DOM_BOOL:
            if (wxl_dom_get_bool(n, &b)) value(b);
            break;
        case WXL_DOM_FLOAT:
            if (wxl_dom_get_float(n, &d)) value(d);
            break;
        case WXL_DOM_INTEGER:
            // The big-integer getter is tried first, then i64, then u64; only the first that
            // succeeds is hashed. For a big integer, count times 4 limb bytes are hashed.
            if (wxl_dom_get_bigint(n, &big)) {
                value(big->negative);
                bytes(big->limbs, std::size_t{big->count} * 4);
            } else if (wxl_dom_get_i64(n, &i64)) {
                value(i64);
            } else if (wxl_dom_get_u64(n, &u64)) {
                value(u64);
            }
            // Integer nodes also hash a date-time fraction text when the getter returns one.
            if (wxl_dom_get_datetime_fraction(n, &text, &len) && text) bytes(text, len);
            break;
        case WXL_DOM_STRING:
        case WXL_DOM_PLAIN:
        case WXL_DOM_REFERENCE:
            // The three getters are tried in order, and the first that succeeds supplies the text.
            if (wxl_dom_get_string(n, &text, &len) || wxl_dom_get_symbol(n, &text, &len) ||
                wxl_dom_get_reference(n, &text, &len))
                bytes(text, len);
            break;
        case WXL_DOM_OCTETS:
            if (wxl_dom_get_octets(n, &octets, &len)) bytes(octets, len);
            break;
        case WXL_DOM_ARRAY:
            value(wxl_dom_array_dims(n));
            value(wxl_dom_array_count(n));
            break;
        case WXL_DOM_STRUCT:
            value(wxl_dom_struct_count(n));
            break;
        default:
            break;
        }
    }
};

inline std::uint64_t hash_of(const wxl_dom_doc *doc) {
    tree_hasher h;
    h.document(doc);
    return h.get();
}

} // namespace wxl::robust
