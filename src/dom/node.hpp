// The layout of tree nodes and documents, and the operations every part of the tree code
// shares.
//
// A node is one block whose size depends on what it holds, so a small integer costs 16
// bytes and nothing pays for a unit, row lengths or a second text it does not have:
//
//   fixed part       wxl_dom_node (16 bytes); struct and array nodes: container (32 bytes)
//   row lengths      arrays with flag_rows: 8 x u32
//   unit             flag_unit_packed: u8 count + count x 5 bytes; flag_unit_full: wxl_unit
//   kind tail        text kinds: u32 length, the bytes and a NUL (v.text points at them);
//                    octets: u32 length and the bytes (v.bytes);
//                    integers: with flag_fraction, u32 length, digits and a NUL; a big
//                    integer of a parsed tree (wxl_int record and its limbs, v.big);
//                    parsed struct and array nodes: their entries or items (v.entries,
//                    v.items) until they grow
//
// Nodes of a parsed document live in its arena (flag_arena) and are released with it; nodes
// that callers make are heap blocks. Both kinds mix freely in one tree: releasing walks the
// tree and frees exactly the heap parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "wexlan_dom.h"

struct wxl_dom_node {
    std::uint8_t kind;   // WXL_DOM_*
    std::uint8_t type;   // type kind of the value's annotation, WXL_TYPE_*
    std::uint8_t flags;  // wxl::dom::flag_*
    std::uint8_t spare;  // parsed containers: their validation status; zero otherwise
    std::uint16_t bits;  // annotation width; 0 = not given
    std::uint16_t param; // base, fraction bits or epoch index
    union {
        std::int64_t i;         // integers read as signed
        std::uint64_t u;        // integers read as unsigned (type uint), bools (0 or 1)
        double d;               // floats
        wxl_int *big;           // integers wider than 64 bits
        char *text;             // string, plain, reference: inline, NUL-terminated
        std::uint8_t *bytes;    // octets: inline
        wxl_dom_entry *entries; // structs
        wxl_dom_node **items;   // arrays
    } v;
};
static_assert(sizeof(wxl_dom_node) == 16);

namespace wxl::dom {

enum : std::uint8_t {
    flag_arena        = 1u << 0, // the block lives in a document's arena
    flag_unit_neutral = 1u << 1, // the unit is the neutral unit; nothing stored
    flag_unit_packed  = 1u << 2, // a packed unit follows the fixed part
    flag_unit_full    = 1u << 3, // a whole wxl_unit record follows the fixed part
    flag_items_heap   = 1u << 4, // containers: entries or items are a heap block of their own
    flag_fraction     = 1u << 5, // integers: date-time fraction digits in the tail
    flag_big_heap     = 1u << 6, // wide integers: v.big came from wxl_int_alloc
    flag_rows         = 1u << 7, // arrays: eight row lengths follow the fixed part
};

// Struct and array nodes.
struct container : wxl_dom_node {
    std::uint32_t count; // members or elements
    std::uint32_t aux;   // structs: keys [0, aux) live in the arena; arrays: row count
    union {
        struct {
            std::uint32_t cap; // room in v.entries / v.items (with flag_items_heap or a heap node)
            std::uint32_t spare;
        } grow;
        wxl_dom_doc *owner; // a parsed node whose entries or items never grew: its document
        wxl_dom_node *link; // used only while the node is being released
    } u;
};
static_assert(sizeof(container) == 32);

constexpr std::uint32_t row_lengths_count = WXL_DOM_ROW_LENGTHS;
constexpr std::uint32_t max_entries       = 0x7FFFFFFFu; // counts stay positive as int32
constexpr std::uint32_t first_capacity    = 8;

inline bool is_container(std::uint32_t kind) noexcept {
    return kind == WXL_DOM_STRUCT || kind == WXL_DOM_ARRAY;
}
inline bool is_text_kind(std::uint32_t kind) noexcept {
    return kind == WXL_DOM_STRING || kind == WXL_DOM_PLAIN || kind == WXL_DOM_REFERENCE;
}
inline container *as_container(wxl_dom_node *n) noexcept {
    return static_cast<container *>(n);
}
inline const container *as_container(const wxl_dom_node *n) noexcept {
    return static_cast<const container *>(n);
}
inline std::size_t fixed_size(std::uint32_t kind) noexcept {
    return is_container(kind) ? sizeof(container) : sizeof(wxl_dom_node);
}
inline std::size_t align_up(std::size_t n, std::size_t a) noexcept {
    return (n + a - 1) & ~(a - 1);
}
inline bool is_wide(const wxl_dom_node *n) noexcept {
    return n->kind == WXL_DOM_INTEGER && n->bits > 64;
}

// Length of the text or bytes of a text or octet node (stored just before them).
inline std::uint32_t tail_length(const void *data) noexcept {
    std::uint32_t len;
    std::memcpy(&len, static_cast<const char *>(data) - sizeof len, sizeof len);
    return len;
}

// ---- units: how a unit is stored, and where

// Bytes a unit takes in a node, and the flag that says how it is stored.
std::size_t unit_storage(const wxl_unit &unit, std::uint8_t &flag) noexcept;
// Writes a unit in the form unit_storage chose.
void unit_store(void *dst, const wxl_unit &unit, std::uint8_t flag) noexcept;
// The node's unit: all zero when it has none, the neutral unit when so marked.
wxl_unit node_unit(const wxl_dom_node *n) noexcept;
// Offset of the kind tail, after the fixed part, row lengths and unit.
std::size_t tail_offset(const wxl_dom_node *n) noexcept;
// Fraction digits of a date-time integer (NULL without flag_fraction).
const char *node_fraction(const wxl_dom_node *n, std::uint32_t &len) noexcept;
// Row lengths of an array (NULL without flag_rows).
const std::uint32_t *row_lengths(const wxl_dom_node *n) noexcept;

// ---- the arena of a parsed document

class arena {
  public:
    arena() noexcept                = default;
    arena(const arena &)            = delete;
    arena &operator=(const arena &) = delete;
    ~arena() { release(); }

    // Chooses the size of the first block from the expected amount of data.
    void plan(std::size_t expected) noexcept;
    // size bytes aligned to 8; NULL when memory is short.
    void *alloc(std::size_t size) noexcept {
        size = align_up(size, 8);
        if (size <= static_cast<std::size_t>(end_ - cur_)) {
            void *p = cur_;
            cur_ += size;
            return p;
        }
        return alloc_slow(size);
    }
    void release() noexcept;
    // Bytes held in blocks (for tests and measurements).
    std::size_t held() const noexcept { return held_; }

  private:
    struct block {
        block *next;
        std::size_t size;
    };
    void *alloc_slow(std::size_t size) noexcept;

    block *head_      = nullptr;
    char *cur_        = nullptr;
    char *end_        = nullptr;
    std::size_t next_ = 1024;
    std::size_t held_ = 0;
};

} // namespace wxl::dom

struct wxl_dom_doc {
    wxl_dom_entry *entries;   // heap block, or NULL
    std::uint32_t count;      // entries in use
    std::uint32_t cap;        // room in entries
    std::uint32_t arena_keys; // entries [0, arena_keys) were parsed: arena names and nodes
    wxl_status error;         // parse status
    bool mutated;             // a parsed container has grown: heap nodes may sit in the tree
    wxl::dom::arena mem;      // blocks of a parsed tree
};

namespace wxl::dom {

// ---- building (node.cpp)

wxl_dom_doc *doc_create() noexcept;
void doc_destroy(wxl_dom_doc *doc) noexcept;
wxl_dom_node *node_alloc(std::uint32_t kind) noexcept;
// Releases a subtree without recursion and without allocating.
void node_destroy(wxl_dom_node *node) noexcept;
bool struct_add(wxl_dom_node *node, const char *key, std::uint32_t key_len,
                wxl_dom_node *member) noexcept;
bool doc_add(wxl_dom_doc *doc, const char *name, std::uint32_t name_len,
             wxl_dom_node *node) noexcept;
bool array_append(wxl_dom_node *node, wxl_dom_node *element) noexcept;
char *strdup_n(const char *text, std::uint32_t len) noexcept;
wxl_dom_node *node_from_u64(std::uint64_t bits_value, std::uint32_t type,
                            std::uint32_t width) noexcept;
wxl_dom_node *node_from_bigint(wxl_int *value, const wxl_type_annotation &a,
                               const wxl_unit &unit) noexcept;
// Appends an entry to an entry array that grows by doubling from 8; the key is taken as is.
bool entries_push(wxl_dom_entry *&entries, std::uint32_t &count, std::uint32_t &cap, bool is_heap,
                  char *key, wxl_dom_node *node) noexcept;

// ---- reading (lookup.cpp)

const wxl_dom_node *lookup(const wxl_dom_doc &doc, const char *path) noexcept;
const wxl_dom_node *struct_get(const wxl_dom_node *node, const char *key) noexcept;
template <class T> bool get_int(const wxl_dom_node *node, T &out) noexcept;
bool get_float(const wxl_dom_node *node, double &out) noexcept;
bool get_text(const wxl_dom_node *node, std::uint32_t kind, const char *&out,
              std::uint32_t *len) noexcept;
char *int_to_str(const wxl_dom_node *node, std::uint32_t base) noexcept;
double value_in_base_units(const wxl_dom_node *node) noexcept;

} // namespace wxl::dom

namespace wxl::dom {

// ---- parsing (build.cpp, validate.cpp, parse_fd.cpp)

wxl_dom_doc *parse(const void *data, std::uint32_t len) noexcept;
wxl_dom_doc *parse_fd(int fd, std::uint64_t limit) noexcept;
// The duplicate keys and array shapes of a container that has just closed, its members
// and elements checked before it (their statuses are kept in their spare byte). keys, when
// given, is the struct's duplicate-key status, already known to the caller.
wxl_status container_status(const wxl_dom_node *n, std::uint32_t depth,
                            const wxl_status *keys) noexcept;
// The first failure of a parsed tree, or "none": duplicate top-level names, then each
// top-level node's status. name_hashes, when given, holds a hash of each top-level name
// (equal names, equal hashes), 0 for an empty one; nodes, when given, is the first failure
// among the top-level nodes, already known to the caller.
wxl_status validate(const wxl_dom_doc &doc, const std::uint32_t *name_hashes,
                    const wxl_status *nodes) noexcept;
// Duplicate keys among entries: "duplicate_struct_key" or "none".
wxl_status find_duplicates(const wxl_dom_entry *entries, std::uint32_t count) noexcept;

} // namespace wxl::dom
