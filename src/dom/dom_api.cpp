// Exported shims of the document tree family.
#include "core/alloc.hpp"
#include "dom/node.hpp"

using namespace wxl::dom;

extern "C" {

// ---- documents and nodes

WXL_API wxl_dom_doc *wxl_dom_doc_create(void) noexcept {
    return doc_create();
}

WXL_API void wxl_dom_doc_destroy(wxl_dom_doc *doc) noexcept {
    doc_destroy(doc);
}

WXL_API wxl_dom_node *wxl_dom_node_alloc(wxl_dom_kind kind) noexcept {
    return node_alloc(kind);
}

WXL_API void wxl_dom_node_destroy(wxl_dom_node *node) noexcept {
    node_destroy(node);
}

WXL_API bool wxl_dom_struct_add(wxl_dom_node *node, const char *key, uint32_t key_length,
                                wxl_dom_node *member) noexcept {
    return struct_add(node, key, key_length, member);
}

WXL_API bool wxl_dom_doc_add(wxl_dom_doc *doc, const char *name, uint32_t name_length,
                             wxl_dom_node *node) noexcept {
    return doc_add(doc, name, name_length, node);
}

WXL_API bool wxl_dom_array_append(wxl_dom_node *node, wxl_dom_node *element) noexcept {
    return array_append(node, element);
}

WXL_API char *wxl_dom_strdup(const char *text, uint32_t length) noexcept {
    return strdup_n(text, length);
}

WXL_API void wxl_dom_free_string(char *p) noexcept {
    // Strings are released through the core allocator's mem_free.
    wxl::core::mem_free(p);
}

// ---- integer nodes

WXL_API wxl_dom_node *wxl_dom_node_from_i64(int64_t value) noexcept {
    // The signed value is cast to unsigned, which keeps its two's-complement bit pattern; the SINT
    // tag and width 64 tell node_from_u64 how to read it back.
    return node_from_u64(static_cast<uint64_t>(value), WXL_TYPE_SINT, 64);
}
WXL_API wxl_dom_node *wxl_dom_node_from_u64(uint64_t value) noexcept {
    return node_from_u64(value, WXL_TYPE_UINT, 64);
}
WXL_API wxl_dom_node *wxl_dom_node_from_i32(int32_t value) noexcept {
    // Narrow signed values are widened through int64_t first, so they are sign-extended. For
    // example, int32 -1 becomes 0xFFFFFFFFFFFFFFFF, not 0x00000000FFFFFFFF, before the width 32 is
    // recorded.
    return node_from_u64(static_cast<uint64_t>(int64_t{value}), WXL_TYPE_SINT, 32);
}
WXL_API wxl_dom_node *wxl_dom_node_from_u32(uint32_t value) noexcept {
    // Unsigned narrow values convert straight to uint64_t, so they are zero-extended; only the
    // UINT tag and the width differ between these overloads.
    return node_from_u64(value, WXL_TYPE_UINT, 32);
}
WXL_API wxl_dom_node *wxl_dom_node_from_i16(int16_t value) noexcept {
    return node_from_u64(static_cast<uint64_t>(int64_t{value}), WXL_TYPE_SINT, 16);
}
WXL_API wxl_dom_node *wxl_dom_node_from_u16(uint16_t value) noexcept {
    return node_from_u64(value, WXL_TYPE_UINT, 16);
}
WXL_API wxl_dom_node *wxl_dom_node_from_i8(int8_t value) noexcept {
    return node_from_u64(static_cast<uint64_t>(int64_t{value}), WXL_TYPE_SINT, 8);
}
WXL_API wxl_dom_node *wxl_dom_node_from_u8(uint8_t value) noexcept {
    return node_from_u64(value, WXL_TYPE_UINT, 8);
}

WXL_API wxl_dom_node *wxl_dom_node_from_bigint(wxl_int *value, wxl_type_annotation annotation,
                                               wxl_unit unit) noexcept {
    return node_from_bigint(value, annotation, unit);
}

// ---- navigation and counts

WXL_API wxl_dom_kind wxl_dom_node_type(const wxl_dom_node *node) noexcept {
    // A null pointer reports the WXL_DOM_NULL kind, so this alone cannot tell a missing node from
    // an explicit null node.
    return node ? node->kind : wxl_dom_kind{WXL_DOM_NULL};
}

WXL_API bool wxl_dom_is_null(const wxl_dom_node *node) noexcept {
    // Unlike wxl_dom_node_type, a null pointer yields false here; only a real node of the null
    // kind counts.
    return node && node->kind == WXL_DOM_NULL;
}

WXL_API const wxl_dom_node *wxl_dom_struct_get(const wxl_dom_node *node, const char *key) noexcept {
    return struct_get(node, key);
}

WXL_API uint32_t wxl_dom_struct_count(const wxl_dom_node *node) noexcept {
    // Every kind other than a struct, and a null pointer, reports 0 members.
    return node && node->kind == WXL_DOM_STRUCT ? as_container(node)->count : 0;
}

WXL_API const wxl_dom_entry *wxl_dom_struct_entries(const wxl_dom_node *node) noexcept {
    // An empty struct yields nullptr even if it has entry storage. A non-null result therefore
    // always comes with a count of at least 1, which callers pair with wxl_dom_struct_count.
    if (!node || node->kind != WXL_DOM_STRUCT || as_container(node)->count == 0) return nullptr;
    return node->v.entries;
}

WXL_API uint32_t wxl_dom_array_count(const wxl_dom_node *node) noexcept {
    return node && node->kind == WXL_DOM_ARRAY ? as_container(node)->count : 0;
}

WXL_API const wxl_dom_node *wxl_dom_array_at(const wxl_dom_node *node, uint32_t index) noexcept {
    // The index is checked against the container count, so an out-of-range index, a non-array or a
    // null pointer all give nullptr instead of reading past the items.
    if (!node || node->kind != WXL_DOM_ARRAY || index >= as_container(node)->count) return nullptr;
    return node->v.items[index];
}

WXL_API uint32_t wxl_dom_array_dims(const wxl_dom_node *node) noexcept {
    // The dimension count is the container's aux field, and it is read only for arrays; other
    // kinds report 0.
    return node && node->kind == WXL_DOM_ARRAY ? as_container(node)->aux : 0;
}

WXL_API uint32_t wxl_dom_doc_count(const wxl_dom_doc *doc) noexcept {
    return doc ? doc->count : 0;
}

WXL_API const wxl_dom_entry *wxl_dom_doc_entries(const wxl_dom_doc *doc) noexcept {
    // Follows the struct rule: a document with no entries gives nullptr.
    return doc && doc->count ? doc->entries : nullptr;
}

WXL_API wxl_status wxl_dom_doc_get_parse_error(const wxl_dom_doc *doc) noexcept {
    // A null document reports WXL_STATUS_NONE, the same as a document with no recorded error.
    return doc ? doc->error : wxl_status{WXL_STATUS_NONE};
}

// ---- lookup

WXL_API const wxl_dom_node *wxl_dom_lookup(const wxl_dom_doc *doc, const char *path) noexcept {
    // Both the document and the path must be non-null before lookup runs, because lookup takes the
    // document by reference.
    return doc && path ? lookup(*doc, path) : nullptr;
}

// ---- value getters

WXL_API bool wxl_dom_get_bool(const wxl_dom_node *node, bool *out) noexcept {
    // The kind must be exactly BOOL. Any nonzero stored value reads as true.
    if (!node || !out || node->kind != WXL_DOM_BOOL) return false;
    *out = node->v.u != 0;
    return true;
}

WXL_API bool wxl_dom_get_float(const wxl_dom_node *node, double *out) noexcept {
    // The out pointer is tested first, so get_float is never reached with a null destination. Type
    // checks and conversion happen inside get_float.
    return out && get_float(node, *out);
}

WXL_API bool wxl_dom_get_i64(const wxl_dom_node *node, int64_t *out) noexcept {
    // Each width overload calls get_int with a reference of its own type, which selects the
    // matching instantiation. Range checks for the narrower targets belong to get_int.
    return out && get_int(node, *out);
}
WXL_API bool wxl_dom_get_i32(const wxl_dom_node *node, int32_t *out) noexcept {
    return out && get_int(node, *out);
}
WXL_API bool wxl_dom_get_i16(const wxl_dom_node *node, int16_t *out) noexcept {
    return out && get_int(node, *out);
}
WXL_API bool wxl_dom_get_i8(const wxl_dom_node *node, int8_t *out) noexcept {
    return out && get_int(node, *out);
}
WXL_API bool wxl_dom_get_u64(const wxl_dom_node *node, uint64_t *out) noexcept {
    return out && get_int(node, *out);
}
WXL_API bool wxl_dom_get_u32(const wxl_dom_node *node, uint32_t *out) noexcept {
    return out && get_int(node, *out);
}
WXL_API bool wxl_dom_get_u16(const wxl_dom_node *node, uint16_t *out) noexcept {
    return out && get_int(node, *out);
}
WXL_API bool wxl_dom_get_u8(const wxl_dom_node *node, uint8_t *out) noexcept {
    return out && get_int(node, *out);
}

WXL_API bool wxl_dom_get_string(const wxl_dom_node *node, const char **out,
                                uint32_t *length) noexcept {
    // The three text getters differ only in the kind they pass, and get_text accepts only that
    // kind. Symbols use WXL_DOM_PLAIN.
    return out && get_text(node, WXL_DOM_STRING, *out, length);
}

WXL_API bool wxl_dom_get_symbol(const wxl_dom_node *node, const char **out,
                                uint32_t *length) noexcept {
    return out && get_text(node, WXL_DOM_PLAIN, *out, length);
}

WXL_API bool wxl_dom_get_reference(const wxl_dom_node *node, const char **out,
                                   uint32_t *length) noexcept {
    return out && get_text(node, WXL_DOM_REFERENCE, *out, length);
}

WXL_API bool wxl_dom_get_octets(const wxl_dom_node *node, const uint8_t **out,
                                uint32_t *length) noexcept {
    // The length is optional. When it is requested, it comes from tail_length on the byte pointer
    // rather than from a count field in the node.
    if (!out || !node || node->kind != WXL_DOM_OCTETS) return false;
    *out = node->v.bytes;
    if (length) *length = tail_length(node->v.bytes);
    return true;
}

WXL_API bool wxl_dom_get_bigint(const wxl_dom_node *node, const wxl_int **out) noexcept {
    // A wide node whose big pointer is null is rejected as well, so a successful call never hands
    // back a null big integer.
    if (!out || !node || !is_wide(node) || !node->v.big) return false;
    *out = node->v.big;
    return true;
}

WXL_API bool wxl_dom_get_datetime_fraction(const wxl_dom_node *node, const char **out,
                                           uint32_t *length) noexcept {
    // The length is zeroed before any check, so every failure path leaves it at 0.
    if (length) *length = 0;
    // Only integer nodes annotated as datetime carry a fraction; every other node fails here.
    if (!out || !node || node->kind != WXL_DOM_INTEGER || node->type != WXL_TYPE_DATETIME)
        return false;
    uint32_t len;
    *out = node_fraction(node, len);
    if (length) *length = len;
    return true;
}

WXL_API wxl_type_annotation wxl_dom_get_value_type(const wxl_dom_node *node) noexcept {
    // A null node gets a value-initialized annotation, with every field zero.
    wxl_type_annotation a{};
    if (node) a = wxl_type_annotation{node->type, node->bits, node->param};
    return a;
}

WXL_API bool wxl_dom_get_unit(wxl_unit *out, const wxl_dom_node *node) noexcept {
    if (!out) return false;
    // A null node still fills out with a unit of one factor whose exponent is 1, all else zeroed,
    // but the call reports false.
    if (!node) {
        *out                     = wxl_unit{};
        out->count               = 1;
        out->factors[0].exponent = 1;
        return false;
    }
    *out = node_unit(node);
    return true;
}

WXL_API int32_t wxl_dom_get_unit_string(const wxl_dom_node *node, char *buffer,
                                        uint64_t size) noexcept {
    // A null node gives -1. Otherwise the buffer and size go unchanged to wxl_unit_to_string, and
    // its result is returned as is.
    if (!node) return -1;
    return wxl_unit_to_string(buffer, size, node_unit(node));
}

WXL_API double wxl_dom_get_value_in_base_units(const wxl_dom_node *node) noexcept {
    // Null handling and kind checks for this conversion belong to value_in_base_units.
    return value_in_base_units(node);
}

WXL_API char *wxl_dom_int_to_str(const wxl_dom_node *node, uint32_t base) noexcept {
    return int_to_str(node, base);
}

} // extern "C"

extern "C" {

// ---- parsing

WXL_API wxl_dom_doc *wxl_dom_parse(const void *data, uint32_t length) noexcept {
    return parse(data, length);
}

WXL_API wxl_dom_doc *wxl_dom_parse_fd(int32_t fd) noexcept {
    // Uses the fixed WXL_DOM_FD_LIMIT as the read limit; wxl_dom_parse_fd_ex is the same call with
    // a caller-chosen limit.
    return parse_fd(fd, WXL_DOM_FD_LIMIT);
}

WXL_API wxl_dom_doc *wxl_dom_parse_fd_ex(int32_t fd, uint64_t limit) noexcept {
    return parse_fd(fd, limit);
}

} // extern "C"
