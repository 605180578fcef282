/* wexlan_dom.h - the document tree: nodes and documents, building trees by hand, parsing
   documents into trees with shape validation, lookup by path and typed getters. */
#ifndef WEXLAN_DOM_H
#define WEXLAN_DOM_H

#include "wexlan_core.h"
#include "wexlan_units.h"
#include "wexlan_bigint.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- limits ---------------------------------------------------------------------------- */

#define WXL_DOM_PATH_NAME_MAX 255u    /* longest name of one path segment, in bytes */
#define WXL_DOM_PATH_INDEX_MAX 32u    /* most indices after one path segment */
#define WXL_DOM_ROW_LENGTHS 8u        /* rows whose lengths an array records */
#define WXL_DOM_OCTETS_MAX 268435456u /* largest octet stream a parse collects (2^28) */
#define WXL_DOM_FD_LIMIT 268435456u   /* default and largest descriptor input (2^28) */
#define WXL_DOM_VALIDATE_DEPTH 4096u  /* deepest level shape validation descends to */
#define WXL_DOM_BITS_MAX 32768u       /* widest integer a node holds */

/* ---- types and records ----------------------------------------------------------------- */

/* Node kinds: what a node holds. */
typedef uint32_t wxl_dom_kind;
enum {
    WXL_DOM_NULL      = 0, /* no value */
    WXL_DOM_INTEGER   = 1, /* 64-bit integer, or a big integer when the width exceeds 64 */
    WXL_DOM_FLOAT     = 2, /* double */
    WXL_DOM_STRING    = 3, /* text */
    WXL_DOM_PLAIN     = 4, /* bare word */
    WXL_DOM_REFERENCE = 5, /* reference text, without the "&" */
    WXL_DOM_STRUCT    = 6, /* members: (key, node) pairs in document order */
    WXL_DOM_ARRAY     = 7, /* elements, possibly in several rows of equal length */
    WXL_DOM_OCTETS    = 8, /* raw bytes of an octet stream */
    WXL_DOM_BOOL      = 9  /* true or false */
};
#define WXL_DOM_KIND_COUNT 10

/* A node of a tree: opaque; reach its content through the functions below. */
typedef struct wxl_dom_node wxl_dom_node;

/* A document: its top-level (name, node) entries and the status of its parse. */
typedef struct wxl_dom_doc wxl_dom_doc;

/* One member of a struct, or one top-level entry of a document. Both belong to the tree:
   read them, never change or free them. */
typedef struct wxl_dom_entry {
    char *key;          /* NUL-terminated key; never NULL, "" for an empty key */
    wxl_dom_node *node; /* the member; never NULL */
} wxl_dom_entry;

/* ---- documents and nodes --------------------------------------------------------------- */

/**
 * Creates an empty document.
 * @return the document, with no entries and parse error 0 ("none"); NULL when memory is
 *         short.
 * Ownership: the caller releases it with wxl_dom_doc_destroy.
 */
WXL_API wxl_dom_doc *wxl_dom_doc_create(void);

/**
 * Releases a document: every name, every top-level node with its subtree, the record.
 * @param doc  The document; NULL does nothing.
 * Ownership: every node, text, byte block and big integer of the tree is released; pointers
 *            obtained from it become invalid.
 */
WXL_API void wxl_dom_doc_destroy(wxl_dom_doc *doc);

/**
 * Creates an empty node of a kind: no value, empty text, no members or elements, type kind
 * 0, width 0, parameter 0 and the neutral unit (which means no unit).
 * @param kind  WXL_DOM_NULL to WXL_DOM_BOOL; any other value fails.
 * @return the node; NULL for a bad kind or when memory is short. An array starts with one
 *         row.
 * Ownership: the caller owns the node until it hands it to an add function, or releases it
 *            with wxl_dom_node_destroy.
 */
WXL_API wxl_dom_node *wxl_dom_node_alloc(wxl_dom_kind kind);

/**
 * Releases a node and its whole subtree, without recursion and without allocating, so
 * trees of any depth are released in full.
 * @param node  A node the caller owns; NULL does nothing.
 * @note Never pass a node that belongs to a document or to another node, such as one found
 *       by wxl_dom_lookup: its owner releases it.
 * Ownership: the node, its members or elements, and every text, byte block and big integer
 *            in them are released.
 */
WXL_API void wxl_dom_node_destroy(wxl_dom_node *node);

/**
 * Appends a member to a struct; the key is copied. Order is kept; duplicates are allowed
 * here (parsing checks them).
 * @param node        A struct node; NULL or any other kind fails.
 * @param key         The key's bytes; NULL is allowed only with key_length 0 (empty key).
 * @param key_length  Bytes of key; the copy gets a terminating NUL.
 * @param member      The member; NULL fails.
 * @return true when appended; false for a bad argument, when the member array cannot grow
 *         (more than 2^31 - 1 members) or when memory is short.
 * Ownership: the struct takes member in every case: on failure member is destroyed.
 */
WXL_API bool wxl_dom_struct_add(wxl_dom_node *node, const char *key, uint32_t key_length,
                                wxl_dom_node *member);

/**
 * Appends a top-level entry to a document; the name is copied.
 * @param doc          The document; NULL fails.
 * @param name         The name's bytes; NULL is allowed only with name_length 0.
 * @param name_length  Bytes of name; the copy gets a terminating NUL.
 * @param node         The entry's node; NULL fails.
 * @return true when appended; false for a bad argument, when the entry array cannot grow or
 *         when memory is short.
 * Ownership: the document takes node in every case: on failure node is destroyed.
 */
WXL_API bool wxl_dom_doc_add(wxl_dom_doc *doc, const char *name, uint32_t name_length,
                             wxl_dom_node *node);

/**
 * Appends an element to an array, in its last row.
 * @param node     An array node; NULL or any other kind fails.
 * @param element  The element; NULL fails.
 * @return true when appended; false for a bad argument, when the element array cannot grow
 *         or when memory is short.
 * Ownership: the array takes element in every case: on failure element is destroyed.
 */
WXL_API bool wxl_dom_array_append(wxl_dom_node *node, wxl_dom_node *element);

/**
 * Copies bytes into a new NUL-terminated string.
 * @param text    The bytes; NULL is allowed only with length 0.
 * @param length  Bytes to copy; may include NUL bytes.
 * @return the copy; NULL for NULL text with a length, or when memory is short.
 * Ownership: the caller frees the copy with wxl_dom_free_string.
 */
WXL_API char *wxl_dom_strdup(const char *text, uint32_t length);

/**
 * Frees a string made by wxl_dom_strdup or wxl_dom_int_to_str.
 * @param p  The string; NULL does nothing.
 * Ownership: the string is released.
 */
WXL_API void wxl_dom_free_string(char *p);

/* ---- integer nodes --------------------------------------------------------------------- */

/* Each makes an integer node of the value with type sint (signed) or uint (unsigned) and the
   width of the argument type, parameter 0 and no unit (all zero). Each returns NULL when
   memory is short. Ownership as for wxl_dom_node_alloc. */
WXL_API wxl_dom_node *wxl_dom_node_from_i64(int64_t value);
WXL_API wxl_dom_node *wxl_dom_node_from_u64(uint64_t value);
WXL_API wxl_dom_node *wxl_dom_node_from_i32(int32_t value);
WXL_API wxl_dom_node *wxl_dom_node_from_u32(uint32_t value);
WXL_API wxl_dom_node *wxl_dom_node_from_i16(int16_t value);
WXL_API wxl_dom_node *wxl_dom_node_from_u16(uint16_t value);
WXL_API wxl_dom_node *wxl_dom_node_from_i8(int8_t value);
WXL_API wxl_dom_node *wxl_dom_node_from_u8(uint8_t value);

/**
 * Makes an integer node that holds a big integer.
 * @param value       A value from wxl_int_alloc that owns its limbs; NULL, or one over a
 *                    caller buffer, fails.
 * @param annotation  Type WXL_TYPE_SINT or WXL_TYPE_UINT, width 65 to WXL_DOM_BITS_MAX,
 *                    parameter (base) below 65536; anything else fails.
 * @param unit        The value's unit, stored as given.
 * @return the node; NULL for a refused argument or when memory is short.
 * Ownership: on success the node owns value (released with the node); on failure value
 *            stays the caller's.
 */
WXL_API wxl_dom_node *wxl_dom_node_from_bigint(wxl_int *value, wxl_type_annotation annotation,
                                               wxl_unit unit);

/* ---- parsing --------------------------------------------------------------------------- */

/**
 * Parses a whole document into a tree, then checks it: no two members of a struct (or
 * top-level entries) with the same non-empty key, and the elements of every array alike in
 * kind, shape, row lengths, date-time epoch and unit.
 * @param data    The document; NULL is allowed only with length 0 (an empty document).
 * @param length  Bytes of the document.
 * @return a document, also for a text that fails: wxl_dom_doc_get_parse_error then gives
 *         the reader's status, "value_out_of_range" for a number that does not fit its
 *         node, "scanner_callback_failed" when memory ran short while building, or a
 *         validation status ("duplicate_struct_key", "array_element_type_mismatch",
 *         "struct_shape_mismatch", "array_row_size_mismatch", and the nesting statuses), and
 *         the tree holds everything built before the failure. NULL when the document, the
 *         reader or its buffers cannot be had, or for NULL data with a length.
 * @note Structs and arrays may nest 255 deep each; the document may be up to 4294967295
 *       bytes. A text's "on" and "off" are the bools true and false.
 * Ownership: the caller releases the document with wxl_dom_doc_destroy; data stays the
 *            caller's and is not referenced afterwards.
 */
WXL_API wxl_dom_doc *wxl_dom_parse(const void *data, uint32_t length);

/**
 * Reads a file descriptor to its end and parses the bytes as wxl_dom_parse does.
 * @param fd     An open descriptor, read from its current position; reads interrupted by a
 *               signal are retried.
 * @param limit  Most bytes accepted; 0 or above WXL_DOM_FD_LIMIT (2^28) means 2^28.
 * @return the document; NULL when a read fails, the input is longer than limit, or
 *         wxl_dom_parse gives NULL.
 * Ownership: as wxl_dom_parse; the descriptor stays open and the caller's.
 */
WXL_API wxl_dom_doc *wxl_dom_parse_fd_ex(int32_t fd, uint64_t limit);

/**
 * Reads a file descriptor to its end and parses it: wxl_dom_parse_fd_ex with limit 2^28.
 * @param fd  An open descriptor.
 * @return as wxl_dom_parse_fd_ex.
 * Ownership: as wxl_dom_parse_fd_ex.
 */
WXL_API wxl_dom_doc *wxl_dom_parse_fd(int32_t fd);

/* ---- navigation and counts ------------------------------------------------------------- */

/**
 * Returns the kind of a node.
 * @param node  The node; NULL gives 0.
 * @return WXL_DOM_NULL to WXL_DOM_BOOL.
 * Ownership: none.
 */
WXL_API wxl_dom_kind wxl_dom_node_type(const wxl_dom_node *node);

/**
 * Tells whether a node is a null value.
 * @param node  The node; NULL gives false.
 * @return true for an existing node of kind WXL_DOM_NULL.
 * Ownership: none.
 */
WXL_API bool wxl_dom_is_null(const wxl_dom_node *node);

/**
 * Finds the first member of a struct with a key.
 * @param node  A struct node; NULL or any other kind gives NULL.
 * @param key   NUL-terminated key compared byte for byte; NULL gives NULL.
 * @return the member, or NULL when there is none.
 * Ownership: the member belongs to the tree.
 */
WXL_API const wxl_dom_node *wxl_dom_struct_get(const wxl_dom_node *node, const char *key);

/**
 * Returns the number of members of a struct.
 * @param node  A struct node; NULL or any other kind gives 0.
 * @return the member count.
 * Ownership: none.
 */
WXL_API uint32_t wxl_dom_struct_count(const wxl_dom_node *node);

/**
 * Returns the members of a struct in document order.
 * @param node  A struct node; NULL or any other kind gives NULL.
 * @return wxl_dom_struct_count(node) entries; NULL for a struct without members.
 * Ownership: the entries belong to the tree; adding a member may move them.
 */
WXL_API const wxl_dom_entry *wxl_dom_struct_entries(const wxl_dom_node *node);

/**
 * Returns the number of elements of an array, over all its rows.
 * @param node  An array node; NULL or any other kind gives 0.
 * @return the element count.
 * Ownership: none.
 */
WXL_API uint32_t wxl_dom_array_count(const wxl_dom_node *node);

/**
 * Returns an element of an array, counting through the rows one after the other.
 * @param node   An array node; NULL or any other kind gives NULL.
 * @param index  From 0; at or beyond the element count gives NULL.
 * @return the element.
 * Ownership: the element belongs to the tree.
 */
WXL_API const wxl_dom_node *wxl_dom_array_at(const wxl_dom_node *node, uint32_t index);

/**
 * Returns the number of rows of an array: 1 for a plain array, one more for each "/".
 * @param node  An array node; NULL or any other kind gives 0.
 * @return the row count.
 * Ownership: none.
 */
WXL_API uint32_t wxl_dom_array_dims(const wxl_dom_node *node);

/**
 * Returns the number of top-level entries of a document.
 * @param doc  The document; NULL gives 0.
 * @return the entry count.
 * Ownership: none.
 */
WXL_API uint32_t wxl_dom_doc_count(const wxl_dom_doc *doc);

/**
 * Returns the top-level entries of a document in document order.
 * @param doc  The document; NULL gives NULL.
 * @return wxl_dom_doc_count(doc) entries; NULL for a document without entries.
 * Ownership: the entries belong to the document; adding an entry may move them.
 */
WXL_API const wxl_dom_entry *wxl_dom_doc_entries(const wxl_dom_doc *doc);

/**
 * Returns the status of the parse that made a document.
 * @param doc  The document; NULL gives 0.
 * @return the first reader or validation failure, 0 ("none") for a clean parse or a document
 *         made by wxl_dom_doc_create.
 * Ownership: none.
 */
WXL_API wxl_status wxl_dom_doc_get_parse_error(const wxl_dom_doc *doc);

/* ---- lookup ---------------------------------------------------------------------------- */

/**
 * Finds a node by path: names separated by ".", each followed by up to 32 indices "[n]"
 * (decimal, at most 4294967295), as in "config.ports[2]" or ".m[1][0]". An optional "."
 * may lead. The first name is a top-level entry, every later one a member of the struct
 * reached so far; the first entry with the name wins. An index applies to an array: one
 * index selects an element of a plain array, two (row, column) of an array with rows.
 * @param doc   The document; NULL gives NULL.
 * @param path  NUL-terminated path; NULL gives NULL.
 * @return the node; NULL for a malformed path (empty, leading "[", an empty name or one of
 *         more than 255 bytes, a malformed or too large index, more than 32 indices, a
 *         trailing ".", anything else after a segment) or when nothing is found there.
 * Ownership: the node belongs to the tree.
 */
WXL_API const wxl_dom_node *wxl_dom_lookup(const wxl_dom_doc *doc, const char *path);

/* ---- value getters --------------------------------------------------------------------- */

/* Every getter returns true on success; on failure (NULL node or output, wrong kind, value
   out of the output's range) it leaves its outputs untouched unless it says otherwise. */

/**
 * Reads a bool node.
 * @param node  The node; must be of kind WXL_DOM_BOOL.
 * @param out   Receives the value; NULL fails.
 * @return true on success.
 * Ownership: none.
 */
WXL_API bool wxl_dom_get_bool(const wxl_dom_node *node, bool *out);

/**
 * Reads a float node, or an integer node converted to the nearest double.
 * @param node  The node; kind WXL_DOM_FLOAT or WXL_DOM_INTEGER. An integer wider than 64
 *              bits must fit in 64 bits (unsigned for type uint, signed otherwise).
 * @param out   Receives the value; NULL fails.
 * @return true on success.
 * Ownership: none.
 */
WXL_API bool wxl_dom_get_float(const wxl_dom_node *node, double *out);

/* Read an integer node into a fixed-width integer: the value is taken as unsigned when the
   node's type kind is uint and as signed otherwise (a wider integer is converted first) and
   must lie in the output type's range; a negative value never fits an unsigned output.
   node must be of kind WXL_DOM_INTEGER; out NULL fails. */
WXL_API bool wxl_dom_get_i64(const wxl_dom_node *node, int64_t *out);
WXL_API bool wxl_dom_get_i32(const wxl_dom_node *node, int32_t *out);
WXL_API bool wxl_dom_get_i16(const wxl_dom_node *node, int16_t *out);
WXL_API bool wxl_dom_get_i8(const wxl_dom_node *node, int8_t *out);
WXL_API bool wxl_dom_get_u64(const wxl_dom_node *node, uint64_t *out);
WXL_API bool wxl_dom_get_u32(const wxl_dom_node *node, uint32_t *out);
WXL_API bool wxl_dom_get_u16(const wxl_dom_node *node, uint16_t *out);
WXL_API bool wxl_dom_get_u8(const wxl_dom_node *node, uint8_t *out);

/**
 * Reads the text of a string node.
 * @param node    The node; must be of kind WXL_DOM_STRING.
 * @param out     Receives the node's NUL-terminated text (it may hold NUL bytes, so use the
 *                length); NULL fails.
 * @param length  Receives the text's length in bytes; NULL skips it.
 * @return true on success.
 * Ownership: the text belongs to the tree.
 */
WXL_API bool wxl_dom_get_string(const wxl_dom_node *node, const char **out, uint32_t *length);

/**
 * Reads the text of a bare-word node, as wxl_dom_get_string for kind WXL_DOM_PLAIN.
 * Ownership: the text belongs to the tree.
 */
WXL_API bool wxl_dom_get_symbol(const wxl_dom_node *node, const char **out, uint32_t *length);

/**
 * Reads the path of a reference node (from its first ".", without the "&"), as
 * wxl_dom_get_string for kind WXL_DOM_REFERENCE.
 * Ownership: the text belongs to the tree.
 */
WXL_API bool wxl_dom_get_reference(const wxl_dom_node *node, const char **out, uint32_t *length);

/**
 * Reads the bytes of an octet node.
 * @param node    The node; must be of kind WXL_DOM_OCTETS.
 * @param out     Receives the node's bytes (not terminated); NULL fails. An empty stream
 *                gives a valid pointer and length 0.
 * @param length  Receives the byte count; NULL skips it.
 * @return true on success.
 * Ownership: the bytes belong to the tree.
 */
WXL_API bool wxl_dom_get_octets(const wxl_dom_node *node, const uint8_t **out, uint32_t *length);

/**
 * Reads the big integer of an integer node wider than 64 bits.
 * @param node  The node; must be of kind WXL_DOM_INTEGER with a width above 64.
 * @param out   Receives the node's own big integer; NULL fails.
 * @return true on success.
 * Ownership: the big integer belongs to the tree; read it only.
 */
WXL_API bool wxl_dom_get_bigint(const wxl_dom_node *node, const wxl_int **out);

/**
 * Reads the fraction digits written after the seconds of a date-time literal.
 * @param node    The node; must be of kind WXL_DOM_INTEGER with type kind datetime.
 * @param out     Receives the node's NUL-terminated digits, or NULL when the literal had
 *                none; NULL fails.
 * @param length  Set to 0 first, then receives the digit count; NULL skips it.
 * @return true on success; on failure *length is 0 and *out untouched.
 * Ownership: the digits belong to the tree.
 */
WXL_API bool wxl_dom_get_datetime_fraction(const wxl_dom_node *node, const char **out,
                                           uint32_t *length);

/**
 * Returns the type annotation of a node's value.
 * @param node  Any node; NULL gives all zero.
 * @return type kind, width (0 = not given) and parameter (base, fraction bits or epoch).
 * Ownership: none.
 */
WXL_API wxl_type_annotation wxl_dom_get_value_type(const wxl_dom_node *node);

/**
 * Copies the unit of a node's value.
 * @param out   Receives the unit: all zero or the neutral unit when the value has none;
 *              NULL fails.
 * @param node  Any node; NULL fails and stores the neutral unit.
 * @return true when a node's unit was stored.
 * Ownership: none.
 */
WXL_API bool wxl_dom_get_unit(wxl_unit *out, const wxl_dom_node *node);

/**
 * Writes the canonical text of a node's unit, as wxl_unit_to_string.
 * @param node    Any node; NULL gives -1.
 * @param buffer  Destination; NULL gives -1.
 * @param size    Bytes available including the NUL; WXL_UNIT_STRING_MAX always suffices.
 * @return bytes written without the NUL ("no_unit" for a value without unit), or -1.
 * Ownership: the buffer stays the caller's.
 */
WXL_API int32_t wxl_dom_get_unit_string(const wxl_dom_node *node, char *buffer, uint64_t size);

/**
 * Returns a numeric value converted to SI base units: value x factor (+ offset for
 * temperature scales) of the node's unit, as in 1.5 k~m giving 1500.
 * @param node  A float or integer node, read as wxl_dom_get_float reads it; a value without
 *              unit is returned as it is.
 * @return the converted value; 0 for NULL, another kind, a value that cannot be read, or a
 *         unit that has no SI factor (currencies).
 * Ownership: none.
 */
WXL_API double wxl_dom_get_value_in_base_units(const wxl_dom_node *node);

/**
 * Writes the value of an integer node as text in a base: signed for type kinds sint, datetime
 * and none, unsigned otherwise; wide integers through wxl_int_to_str.
 * @param node  An integer node; NULL or any other kind gives NULL.
 * @param base  2 to 62, 64 or 85; anything else gives NULL. Negative values have no text in
 *              bases 64 and 85.
 * @return a new NUL-terminated text; NULL on failure or when memory is short.
 * Ownership: the caller frees the text with wxl_dom_free_string.
 */
WXL_API char *wxl_dom_int_to_str(const wxl_dom_node *node, uint32_t base);

#ifdef __cplusplus
}
#endif

#endif /* WEXLAN_DOM_H */
