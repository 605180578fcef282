/* read_config.c - reads a configuration file into a document tree and reads typed values,
   with their units, by path. Usage: read_config [FILE] (default examples/config.wxl). */
#include <stdio.h>
#include <stdlib.h>

#include "wexlan.h"

/* Reads the whole file into a heap buffer that is not NUL-terminated, and reports its size through
   length. Capacity starts at 4096 and doubles each time it fills. A read returning nothing ends
   the loop, so an empty file yields a non-null buffer with length 0. The caller frees the buffer. */
static char *read_file(const char *path, size_t *length) {
    FILE *f = fopen(path, "rb");
    if (!f) return NULL;
    char *data  = NULL;
    size_t size = 0, cap = 0, n;
    do {
        if (size == cap) {
            cap         = cap ? cap * 2 : 4096;
            char *grown = realloc(data, cap);
            if (!grown) {
                free(data);
                fclose(f);
                return NULL;
            }
            data = grown;
        }
        /* Fills only the remaining capacity, so the size == cap test above triggers the next
           growth. */
        n = fread(data + size, 1, cap - size, f);
        size += n;
    } while (n > 0);
    fclose(f);
    *length = size;
    return data;
}

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : "examples/config.wxl";
    size_t length    = 0;
    char *text       = read_file(path, &length);
    if (!text) {
        fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    /* Parsing uses the explicit length, so the missing terminator does not matter. */
    wxl_dom_doc *doc = wxl_dom_parse(text, (uint32_t)length);
    free(text);
    /* A null document is reported as out of memory; otherwise a nonzero parse error is printed by
       name. */
    if (!doc || wxl_dom_doc_get_parse_error(doc) != 0) {
        fprintf(stderr, "%s: %s\n", path,
                doc ? wxl_error_to_string((int32_t)wxl_dom_doc_get_parse_error(doc))
                    : "out of memory");
        wxl_dom_doc_destroy(doc);
        return 1;
    }

    const char *name = NULL;
    uint8_t count    = 0;
    uint16_t port    = 0;
    double height    = 0;
    char unit[WXL_UNIT_STRING_MAX];
    /* Each line is printed only when the getter reports success, so a missing member or one of
       another type is skipped quietly. */
    if (wxl_dom_get_string(wxl_dom_lookup(doc, ".name"), &name, NULL)) printf("name:   %s\n", name);
    if (wxl_dom_get_u8(wxl_dom_lookup(doc, ".count"), &count)) printf("count:  %u\n", count);
    if (wxl_dom_get_u16(wxl_dom_lookup(doc, ".ports[2]"), &port)) printf("port:   %u\n", port);

    const wxl_dom_node *h = wxl_dom_lookup(doc, ".height");
    /* Prints the number, its unit text, and the same value in base units. */
    if (wxl_dom_get_float(h, &height) && wxl_dom_get_unit_string(h, unit, sizeof unit) >= 0)
        printf("height: %g %s (%g m)\n", height, unit, wxl_dom_get_value_in_base_units(h));

    /* Convert the speed to metres per second through its unit. */
    const wxl_dom_node *s = wxl_dom_lookup(doc, ".speed");
    wxl_unit from, to;
    bool ok      = false;
    double speed = 0;
    to           = wxl_parse_unit("m/s", &ok);
    /* Only the multiplicative factor is used here, with no offset term, when converting the speed
       into m/s. */
    if (ok && wxl_dom_get_float(s, &speed) && wxl_dom_get_unit(&from, s)) {
        double factor = wxl_unit_convert_factor(&ok, NULL, from, to);
        if (ok) printf("speed:  %g m/s\n", speed * factor);
    }

    /* A value that does not fit the asked type is refused, not truncated. */
    uint8_t small = 0;
    /* ports[0] is read a second time as 8 bits. */
    printf("ports[0] as uint8: %s\n",
           wxl_dom_get_u8(wxl_dom_lookup(doc, ".ports[0]"), &small) ? "fits" : "does not fit");
    wxl_dom_doc_destroy(doc);
    return 0;
}
