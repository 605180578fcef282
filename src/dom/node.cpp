// Nodes and documents: creation, adding, and release of whole subtrees.
#include "dom/node.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "core/alloc.hpp"

namespace wxl::dom {

// ---- units

namespace {

constexpr std::size_t packed_factor_size = 5; // u16 identifier, i8 exponent, u8 kind, u8 index

// A unit with no factors is no unit; the factors past count are zero by the record's rule.
bool is_zero_unit(const wxl_unit &u) noexcept {
    return u.count == 0;
}

bool is_neutral_unit(const wxl_unit &u) noexcept {
    const wxl_unit_factor &f = u.factors[0];
    return u.count == 1 && f.unit_id == 0 && f.exponent == 1 && f.prefix_kind == 0 &&
           f.prefix_index == 0;
}

// True when every used factor fits the packed form, which then gives back the same record
// (the factors past count are zero).
bool is_packable(const wxl_unit &u) noexcept {
    if (u.count > WXL_UNIT_MAX_FACTORS) return false;
    for (std::uint32_t i = 0; i < u.count; ++i) {
        const wxl_unit_factor &f = u.factors[i];
        if (f.unit_id > 0xFFFF || f.exponent < -128 || f.exponent > 127 || f.prefix_kind > 0xFF ||
            f.prefix_index > 0xFF)
            return false;
    }
    return true;
}

} // namespace

std::size_t unit_storage(const wxl_unit &unit, std::uint8_t &flag) noexcept {
    if (is_zero_unit(unit)) {
        flag = 0;
        return 0;
    }
    if (is_neutral_unit(unit)) {
        flag = flag_unit_neutral;
        return 0;
    }
    if (is_packable(unit)) {
        flag = flag_unit_packed;
        return 1 + packed_factor_size * unit.count;
    }
    flag = flag_unit_full;
    return sizeof(wxl_unit);
}

void unit_store(void *dst, const wxl_unit &unit, std::uint8_t flag) noexcept {
    auto *p = static_cast<std::uint8_t *>(dst);
    if (flag == flag_unit_full) {
        std::memcpy(p, &unit, sizeof unit);
        return;
    }
    if (flag != flag_unit_packed) return;
    *p++ = static_cast<std::uint8_t>(unit.count);
    for (std::uint32_t i = 0; i < unit.count; ++i) {
        const wxl_unit_factor &f = unit.factors[i];
        p[0]                     = static_cast<std::uint8_t>(f.unit_id);
        p[1]                     = static_cast<std::uint8_t>(f.unit_id >> 8);
        p[2]                     = static_cast<std::uint8_t>(static_cast<std::int8_t>(f.exponent));
        p[3]                     = static_cast<std::uint8_t>(f.prefix_kind);
        p[4]                     = static_cast<std::uint8_t>(f.prefix_index);
        p += packed_factor_size;
    }
}

namespace {

std::size_t unit_offset(const wxl_dom_node *n) noexcept {
    return fixed_size(n->kind) + ((n->flags & flag_rows) ? row_lengths_count * 4 : 0);
}

std::size_t stored_unit_size(const wxl_dom_node *n) noexcept {
    const auto *base = reinterpret_cast<const std::uint8_t *>(n);
    if (n->flags & flag_unit_full) return sizeof(wxl_unit);
    if (n->flags & flag_unit_packed) return 1 + packed_factor_size * base[unit_offset(n)];
    return 0;
}

} // namespace

wxl_unit node_unit(const wxl_dom_node *n) noexcept {
    wxl_unit u{};
    const auto *p = reinterpret_cast<const std::uint8_t *>(n) + unit_offset(n);
    if (n->flags & flag_unit_neutral) {
        u.count               = 1;
        u.factors[0].exponent = 1;
    } else if (n->flags & flag_unit_full) {
        std::memcpy(&u, p, sizeof u);
    } else if (n->flags & flag_unit_packed) {
        u.count = *p++;
        for (std::uint32_t i = 0; i < u.count; ++i, p += packed_factor_size) {
            wxl_unit_factor &f = u.factors[i];
            f.unit_id          = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
            f.exponent         = static_cast<std::int8_t>(p[2]);
            f.prefix_kind      = p[3];
            f.prefix_index     = p[4];
        }
    }
    return u;
}

std::size_t tail_offset(const wxl_dom_node *n) noexcept {
    return unit_offset(n) + stored_unit_size(n);
}

const char *node_fraction(const wxl_dom_node *n, std::uint32_t &len) noexcept {
    len = 0;
    if (!(n->flags & flag_fraction)) return nullptr;
    const char *p = reinterpret_cast<const char *>(n) + align_up(tail_offset(n), 4);
    std::memcpy(&len, p, sizeof len);
    return p + sizeof len;
}

const std::uint32_t *row_lengths(const wxl_dom_node *n) noexcept {
    if (!(n->flags & flag_rows)) return nullptr;
    return reinterpret_cast<const std::uint32_t *>(reinterpret_cast<const char *>(n) +
                                                   sizeof(container));
}

// ---- arena

namespace {

constexpr std::size_t max_block  = std::size_t{16} << 20;
constexpr std::size_t huge_page  = std::size_t{2} << 20;
constexpr std::size_t huge_block = std::size_t{4} << 20;

// Offers the whole 2 MiB spans of a large block to the kernel for huge pages, so that a
// large tree takes one page fault per span instead of one per small page. Only a hint:
// where it is not supported nothing changes.
void prefer_huge_pages(void *p, std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
    const auto start        = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t lo = (start + huge_page - 1) & ~std::uintptr_t{huge_page - 1};
    const std::uintptr_t hi = (start + size) & ~std::uintptr_t{huge_page - 1};
    if (hi > lo) (void)madvise(reinterpret_cast<void *>(lo), hi - lo, MADV_HUGEPAGE);
#else
    (void)p;
    (void)size;
#endif
}

} // namespace

void arena::plan(std::size_t expected) noexcept {
    constexpr std::size_t lo = 256, hi = max_block;
    next_ = expected < lo ? lo : expected > hi ? hi : expected;
}

void *arena::alloc_slow(std::size_t size) noexcept {
    const std::size_t header = align_up(sizeof(block), 16);
    // A request larger than a quarter block gets a block of its own behind the current one,
    // so the current block keeps filling.
    if (size > max_block / 4 && head_) {
        auto *b = static_cast<block *>(core::mem_malloc(header + size));
        if (!b) return nullptr;
        b->size     = header + size;
        b->next     = head_->next;
        head_->next = b;
        held_ += b->size;
        return reinterpret_cast<char *>(b) + header;
    }
    std::size_t want = next_;
    while (want < size) want *= 2;
    auto *b = static_cast<block *>(core::mem_malloc(header + want));
    if (!b) return nullptr;
    if (want >= huge_block) prefer_huge_pages(b, header + want);
    b->size = header + want;
    b->next = head_;
    head_   = b;
    held_ += b->size;
    if (next_ < max_block) next_ *= 2;
    cur_    = reinterpret_cast<char *>(b) + header;
    end_    = cur_ + want;
    void *p = cur_;
    cur_ += size;
    return p;
}

void arena::release() noexcept {
    while (head_) {
        block *next = head_->next;
        core::mem_free(head_);
        head_ = next;
    }
    cur_ = end_ = nullptr;
    held_       = 0;
}

// ---- documents and nodes

wxl_dom_doc *doc_create() noexcept {
    void *p = core::mem_malloc(sizeof(wxl_dom_doc));
    if (!p) return nullptr;
    return new (p) wxl_dom_doc{};
}

wxl_dom_node *node_alloc(std::uint32_t kind) noexcept {
    if (kind >= WXL_DOM_KIND_COUNT) return nullptr;
    std::size_t size = fixed_size(kind);
    if (is_text_kind(kind) || kind == WXL_DOM_OCTETS) size += sizeof(std::uint32_t) + 1;
    auto *n = static_cast<wxl_dom_node *>(core::mem_calloc(1, size));
    if (!n) return nullptr;
    n->kind  = static_cast<std::uint8_t>(kind);
    n->flags = flag_unit_neutral;
    if (is_text_kind(kind)) n->v.text = reinterpret_cast<char *>(n) + size - 1;
    if (kind == WXL_DOM_OCTETS) n->v.bytes = reinterpret_cast<std::uint8_t *>(n) + size - 1;
    if (kind == WXL_DOM_ARRAY) as_container(n)->aux = 1; // one row
    return n;
}

namespace {

// Frees what a node owns apart from its children, then the node itself.
void release_node(wxl_dom_node *n) noexcept {
    if (n->kind == WXL_DOM_INTEGER && (n->flags & flag_big_heap)) wxl_int_free(n->v.big);
    if (is_container(n->kind) && (n->flags & flag_items_heap)) core::mem_free(n->v.items);
    if (!(n->flags & flag_arena)) core::mem_free(n);
}

} // namespace

// Depth-first release that keeps its path in the nodes themselves: before descending into
// a child, the parent's link field (free once the parent is being released) records the
// chain of ancestors. Each container is left and re-entered once per child, so the walk is
// linear, needs no stack and cannot fail, whatever the depth.
void node_destroy(wxl_dom_node *root) noexcept {
    wxl_dom_node *cur   = root;
    wxl_dom_node *chain = nullptr;
    while (cur) {
        if (is_container(cur->kind) && as_container(cur)->count > 0) {
            container *c          = as_container(cur);
            const std::uint32_t i = --c->count;
            wxl_dom_node *child;
            if (c->kind == WXL_DOM_STRUCT) {
                if (i >= c->aux) core::mem_free(c->v.entries[i].key);
                child = c->v.entries[i].node;
            } else {
                child = c->v.items[i];
            }
            if (child) {
                c->u.link = chain;
                chain     = cur;
                cur       = child;
            }
            continue;
        }
        release_node(cur);
        cur = chain;
        if (chain) chain = as_container(chain)->u.link;
    }
}

void doc_destroy(wxl_dom_doc *doc) noexcept {
    if (!doc) return;
    // A parsed tree that no one has added to holds nothing but its arena, which goes at once.
    for (std::uint32_t i = 0; i < doc->count; ++i) {
        if (i >= doc->arena_keys) {
            core::mem_free(doc->entries[i].key);
            node_destroy(doc->entries[i].node);
        } else if (doc->mutated) {
            node_destroy(doc->entries[i].node);
        }
    }
    core::mem_free(doc->entries);
    doc->~wxl_dom_doc();
    core::mem_free(doc);
}

char *strdup_n(const char *text, std::uint32_t len) noexcept {
    if (!text && len != 0) return nullptr;
    auto *p = static_cast<char *>(core::mem_malloc(std::size_t{len} + 1));
    if (!p) return nullptr;
    if (len) std::memcpy(p, text, len);
    p[len] = '\0';
    return p;
}

namespace {

// Makes room for one more item in an array that grows by doubling from 8. An array that is
// not a heap block of its own (the exact-size items of a parsed node) moves to one.
template <class T>
bool reserve_one(T *&items, std::uint32_t count, std::uint32_t &cap, bool is_heap) noexcept {
    if (!is_heap) cap = count; // exact size: full
    if (count < cap) return true;
    if (count >= max_entries) return false;
    std::uint64_t want = cap < first_capacity ? first_capacity : std::uint64_t{cap} * 2;
    if (want <= count) want = std::uint64_t{count} + 1;
    if (want > max_entries) want = max_entries;
    T *grown;
    if (is_heap) {
        grown = static_cast<T *>(core::mem_realloc(items, want * sizeof(T)));
    } else {
        grown = core::mem_alloc_array<T>(want);
        if (grown && count) std::memcpy(static_cast<void *>(grown), items, count * sizeof(T));
    }
    if (!grown) return false;
    items = grown;
    cap   = static_cast<std::uint32_t>(want);
    return true;
}

bool owns_heap_items(const wxl_dom_node *n) noexcept {
    return (n->flags & flag_items_heap) != 0 || !(n->flags & flag_arena);
}

// Room for one more member or element. A parsed container moves its items to the heap on
// its first growth and tells its document that the tree now mixes in heap nodes.
template <class T> bool grow_container(container *c, T *&items) noexcept {
    const bool is_heap = owns_heap_items(c);
    std::uint32_t cap  = is_heap ? c->u.grow.cap : c->count;
    if (!reserve_one(items, c->count, cap, is_heap)) return false;
    if (!is_heap && c->u.owner) c->u.owner->mutated = true;
    c->u.grow.cap = cap;
    c->flags |= flag_items_heap;
    return true;
}

} // namespace

bool entries_push(wxl_dom_entry *&entries, std::uint32_t &count, std::uint32_t &cap, bool is_heap,
                  char *key, wxl_dom_node *node) noexcept {
    if (!reserve_one(entries, count, cap, is_heap)) return false;
    entries[count++] = wxl_dom_entry{key, node};
    return true;
}

bool struct_add(wxl_dom_node *node, const char *key, std::uint32_t key_len,
                wxl_dom_node *member) noexcept {
    if (!member) return false;
    char *copy = node && node->kind == WXL_DOM_STRUCT ? strdup_n(key, key_len) : nullptr;
    if (!copy) {
        node_destroy(member);
        return false;
    }
    container *c = as_container(node);
    if (!grow_container(c, c->v.entries)) {
        core::mem_free(copy);
        node_destroy(member);
        return false;
    }
    c->v.entries[c->count++] = wxl_dom_entry{copy, member};
    return true;
}

bool doc_add(wxl_dom_doc *doc, const char *name, std::uint32_t name_len,
             wxl_dom_node *node) noexcept {
    if (!node) return false;
    char *copy = doc ? strdup_n(name, name_len) : nullptr;
    if (!copy || !entries_push(doc->entries, doc->count, doc->cap, true, copy, node)) {
        core::mem_free(copy);
        node_destroy(node);
        return false;
    }
    return true;
}

bool array_append(wxl_dom_node *node, wxl_dom_node *element) noexcept {
    if (!element) return false;
    if (!node || node->kind != WXL_DOM_ARRAY) {
        node_destroy(element);
        return false;
    }
    container *c = as_container(node);
    if (!grow_container(c, c->v.items)) {
        node_destroy(element);
        return false;
    }
    c->v.items[c->count++] = element;
    return true;
}

wxl_dom_node *node_from_u64(std::uint64_t value, std::uint32_t type, std::uint32_t width) noexcept {
    auto *n = static_cast<wxl_dom_node *>(core::mem_calloc(1, sizeof(wxl_dom_node)));
    if (!n) return nullptr;
    n->kind = WXL_DOM_INTEGER;
    n->type = static_cast<std::uint8_t>(type);
    n->bits = static_cast<std::uint16_t>(width);
    n->v.u  = value;
    return n;
}

wxl_dom_node *node_from_bigint(wxl_int *value, const wxl_type_annotation &a,
                               const wxl_unit &unit) noexcept {
    if (!value || !value->owns_limbs) return nullptr;
    if (a.type != WXL_TYPE_SINT && a.type != WXL_TYPE_UINT) return nullptr;
    if (a.bits < 65 || a.bits > WXL_DOM_BITS_MAX || a.param > 0xFFFF) return nullptr;
    std::uint8_t unit_flag      = 0;
    const std::size_t unit_size = unit_storage(unit, unit_flag);
    auto *n = static_cast<wxl_dom_node *>(core::mem_calloc(1, sizeof(wxl_dom_node) + unit_size));
    if (!n) return nullptr;
    n->kind  = WXL_DOM_INTEGER;
    n->type  = static_cast<std::uint8_t>(a.type);
    n->bits  = static_cast<std::uint16_t>(a.bits);
    n->param = static_cast<std::uint16_t>(a.param);
    n->flags = static_cast<std::uint8_t>(unit_flag | flag_big_heap);
    unit_store(n + 1, unit, unit_flag);
    n->v.big = value;
    return n;
}

} // namespace wxl::dom
