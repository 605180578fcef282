/* Calls the document tree functions through wexlan.h from strict C99. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "check.h"
#include "wexlan.h"


/* Parses a document that holds one entry of each value kind and reads every entry back through
   typed getters, path lookup, array and struct access and unit queries. It then builds a document
   by hand from allocated nodes and parses a third from a pipe. Strings from wxl_dom_int_to_str and
   wxl_dom_strdup are released with wxl_dom_free_string, and each document is released with
   wxl_dom_doc_destroy. */
int main(void) {
    /* The text covers integers with annotations, strings, symbols, references, booleans, a float
       with a unit, null, a two-dimensional array, a struct, a 128-bit integer and a datetime. */
    static const char text[] = "#!wexlan 1.1\n"
                               ".port = <uint:16> 8080; .name = \"srv\"; .word = fast;\n"
                               ".link = &.name; .on = on; .ratio = 1.5 k~m; .none = null;\n"
                               ".m = [1, 2] / [3, 4]; .s = { .x = -1; };\n"
                               ".big = <sint:128> -170141183460469231731687303715884105728;\n"
                               ".t = <datetime> 2015-12-10T08:30:00.25Z;\n";
    /* The length leaves out the array's terminating NUL. */
    wxl_dom_doc *doc         = wxl_dom_parse(text, (uint32_t)(sizeof text - 1));
    wxl_dom_doc *built;
    wxl_dom_node *node, *arr, *st;
    const wxl_dom_node *n;
    const wxl_dom_entry *entries;
    const char *str    = NULL;
    const uint8_t *oct = NULL;
    const wxl_int *big = NULL;
    uint32_t len       = 0;
    uint16_t u16       = 0;
    uint8_t u8         = 0;
    int64_t i64        = 0;
    int32_t i32        = 0;
    int16_t i16        = 0;
    int8_t i8          = 0;
    uint64_t u64       = 0;
    uint32_t u32       = 0;
    double d           = 0;
    bool b             = false;
    char buf[WXL_UNIT_STRING_MAX];
    char *owned;
    wxl_type_annotation type;
    wxl_unit unit;
    int p[2];

    /* parsing and lookup */
    CHECK(doc != NULL);
    CHECK(wxl_dom_doc_get_parse_error(doc) == WXL_STATUS_NONE);
    /* The 11 entries are port, name, word, link, on, ratio, none, m, s, big and t. */
    CHECK(wxl_dom_doc_count(doc) == 11);
    entries = wxl_dom_doc_entries(doc);
    /* Entries keep document order and store keys without the leading dot. */
    CHECK(entries != NULL && strcmp(entries[0].key, "port") == 0);
    CHECK(wxl_dom_get_u16(wxl_dom_lookup(doc, "port"), &u16) && u16 == 8080);
    /* 8080 is above 255, so the u8 getter fails wherever the dotted path leads. */
    CHECK(!wxl_dom_get_u8(wxl_dom_lookup(doc, ".port"), &u8));
    /* The same value reads through any wider or signed getter that can hold it. */
    CHECK(wxl_dom_get_u32(wxl_dom_lookup(doc, "port"), &u32) && u32 == 8080);
    CHECK(wxl_dom_get_u64(wxl_dom_lookup(doc, "port"), &u64) && u64 == 8080);
    CHECK(wxl_dom_get_i32(wxl_dom_lookup(doc, "port"), &i32) && i32 == 8080);
    CHECK(wxl_dom_get_i16(wxl_dom_lookup(doc, "port"), &i16) && i16 == 8080);
    /* 8080 is out of int8 range. */
    CHECK(!wxl_dom_get_i8(wxl_dom_lookup(doc, "port"), &i8));
    CHECK(wxl_dom_get_string(wxl_dom_lookup(doc, "name"), &str, &len) && len == 3);
    CHECK(strcmp(str, "srv") == 0);
    CHECK(wxl_dom_get_symbol(wxl_dom_lookup(doc, "word"), &str, NULL) && strcmp(str, "fast") == 0);
    /* The reference text is ".name", five characters without the ampersand. */
    CHECK(wxl_dom_get_reference(wxl_dom_lookup(doc, "link"), &str, &len) && len == 5);
    CHECK(wxl_dom_get_bool(wxl_dom_lookup(doc, "on"), &b) && b);
    CHECK(wxl_dom_get_float(wxl_dom_lookup(doc, "ratio"), &d) && d == 1.5);
    /* The k prefix scales 1.5 to 1500 in base units. */
    CHECK(wxl_dom_get_value_in_base_units(wxl_dom_lookup(doc, "ratio")) == 1500.0);
    CHECK(wxl_dom_get_unit_string(wxl_dom_lookup(doc, "ratio"), buf, sizeof buf) == 3);
    CHECK(strcmp(buf, "k~m") == 0);
    CHECK(wxl_dom_get_unit(&unit, wxl_dom_lookup(doc, "ratio")) && unit.count == 1);
    CHECK(wxl_dom_is_null(wxl_dom_lookup(doc, "none")));
    CHECK(wxl_dom_node_type(wxl_dom_lookup(doc, "m")) == WXL_DOM_ARRAY);
    CHECK(wxl_dom_array_dims(wxl_dom_lookup(doc, "m")) == 2);
    CHECK(wxl_dom_array_count(wxl_dom_lookup(doc, "m")) == 4);
    /* Indices go row by row, so m[1][0] is the first element of the second row, 3. */
    CHECK(wxl_dom_get_i64(wxl_dom_lookup(doc, "m[1][0]"), &i64) && i64 == 3);
    /* wxl_dom_array_at takes a flat index, so 3 is the last element, 4. */
    CHECK(wxl_dom_get_i64(wxl_dom_array_at(wxl_dom_lookup(doc, "m"), 3), &i64) && i64 == 4);
    /* A partial index into a two-dimensional array finds nothing. */
    CHECK(wxl_dom_lookup(doc, "m[1]") == NULL);
    n = wxl_dom_lookup(doc, "s");
    CHECK(wxl_dom_struct_count(n) == 1 && strcmp(wxl_dom_struct_entries(n)[0].key, "x") == 0);
    CHECK(wxl_dom_get_i8(wxl_dom_struct_get(n, "x"), &i8) && i8 == -1);
    /* The value is -2^127, the least sint:128 value. */
    CHECK(wxl_dom_get_bigint(wxl_dom_lookup(doc, "big"), &big) && big->negative);
    owned = wxl_dom_int_to_str(wxl_dom_lookup(doc, "big"), 16);
    /* 2^127 in hex is 8 followed by 31 zeros. The returned string must go back through
       wxl_dom_free_string. */
    CHECK(owned != NULL && strcmp(owned, "-80000000000000000000000000000000") == 0);
    wxl_dom_free_string(owned);
    type = wxl_dom_get_value_type(wxl_dom_lookup(doc, "t"));
    CHECK(type.type == WXL_TYPE_DATETIME);
    /* The fraction ".25" is reported as its two digits. */
    CHECK(wxl_dom_get_datetime_fraction(wxl_dom_lookup(doc, "t"), &str, &len) && len == 2);
    /* A datetime has no octets, so this getter fails. */
    CHECK(!wxl_dom_get_octets(wxl_dom_lookup(doc, "t"), &oct, &len) && len == 2);
    wxl_dom_doc_destroy(doc);

    /* building by hand */
    built = wxl_dom_doc_create();
    /* Nodes are allocated unattached and then passed to arrays, structs and the document. */
    st    = wxl_dom_node_alloc(WXL_DOM_STRUCT);
    arr   = wxl_dom_node_alloc(WXL_DOM_ARRAY);
    CHECK(built && st && arr);
    CHECK(wxl_dom_array_append(arr, wxl_dom_node_from_i8(-8)));
    CHECK(wxl_dom_array_append(arr, wxl_dom_node_from_u8(8)));
    CHECK(wxl_dom_array_append(arr, wxl_dom_node_from_i16(-16)));
    CHECK(wxl_dom_array_append(arr, wxl_dom_node_from_u16(16)));
    CHECK(wxl_dom_array_append(arr, wxl_dom_node_from_i32(-32)));
    CHECK(wxl_dom_array_append(arr, wxl_dom_node_from_u32(32)));
    CHECK(wxl_dom_array_append(arr, wxl_dom_node_from_i64(-64)));
    CHECK(wxl_dom_array_append(arr, wxl_dom_node_from_u64(64)));
    /* Keys are passed with an explicit byte length. */
    CHECK(wxl_dom_struct_add(st, "list", 4, arr));
    /* An integer node straight from wxl_dom_node_alloc is added below under "zero". */
    node = wxl_dom_node_alloc(WXL_DOM_INTEGER);
    CHECK(node != NULL);
    {
        wxl_int *v               = wxl_int_alloc();
        wxl_type_annotation wide = {WXL_TYPE_UINT, 256, 0};
        wxl_unit none;
        memset(&none, 0, sizeof none);
        CHECK(v && wxl_int_from_str(v, "123456789012345678901234567890", 10));
        /* The 30-digit value exceeds 2^64, which is why the u64 read of root.wide fails below. */
        CHECK(wxl_dom_struct_add(st, "wide", 4, wxl_dom_node_from_bigint(v, wide, none)));
    }
    CHECK(wxl_dom_doc_add(built, "root", 4, st));
    CHECK(wxl_dom_doc_add(built, "zero", 4, node));
    /* list[2] is the third node appended, -16. */
    CHECK(wxl_dom_get_i16(wxl_dom_lookup(built, "root.list[2]"), &i16) && i16 == -16);
    CHECK(wxl_dom_get_u64(wxl_dom_lookup(built, "root.wide"), &u64) == false);
    /* Only the first 2 bytes are copied, and a terminator is added. */
    owned = wxl_dom_strdup("abc", 2);
    CHECK(owned && strcmp(owned, "ab") == 0);
    wxl_dom_free_string(owned);
    wxl_dom_doc_destroy(built);

    /* descriptors */
    CHECK(pipe(p) == 0);
    CHECK(write(p[1], ".a = 1;", 7) == 7);
    /* Closing the write end lets the parse reach end of input after the 7 bytes. */
    close(p[1]);
    doc = wxl_dom_parse_fd_ex(p[0], 7);
    close(p[0]);
    CHECK(doc && wxl_dom_get_i64(wxl_dom_lookup(doc, "a"), &i64) && i64 == 1);
    wxl_dom_doc_destroy(doc);
    /* An invalid descriptor yields NULL. */
    CHECK(wxl_dom_parse_fd(-1) == NULL);

    if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
    return failures ? 1 : 0;
}
