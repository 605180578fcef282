/* write_document.c - writes a document to standard output with the typed writers; every
   value is checked as the reader would check it, so a value that does not fit is refused. */
#include <stdio.h>

#include "wexlan.h"

int main(void) {
    wxlr_sink out;
    wxlr_sink_to_fd(&out, 1);
    wxlr_writer *w = wxlr_writer_create();
    if (!w || !wxlr_open_write_sink(w, &out, true, NULL)) {
        wxlr_writer_destroy(w);
        return 1;
    }
    bool ok_m = false, ok_kw = false;
    wxl_unit metre    = wxl_parse_unit("m", &ok_m);
    wxl_unit kilowatt = wxl_parse_unit("k~W", &ok_kw);

    wxlr_write_version(w, 1, 1);
    wxlr_write_string(w, "name", "widget press");
    wxlr_write_uint(w, "count", 8, 36);
    wxlr_write_float_unit(w, "height", 64, 1.65, metre);
    wxlr_write_struct_start(w, "motor");
    wxlr_write_float_unit(w, "power", 32, 2.2, kilowatt);
    wxlr_write_bool(w, "enabled", true);
    wxlr_write_null(w, "label");
    wxlr_write_struct_end(w);
    bool ok = ok_m && ok_kw && wxlr_write_finish(w);
    if (!ok)
        fprintf(stderr, "write failed: %s\n",
                wxl_error_to_string((int32_t)wxlr_writer_get_error(w)));
    wxlr_writer_destroy(w);

    /* The same check refuses 300 for an 8-bit field and records why. */
    char buffer[256];
    wxlr_writer *bad = wxlr_writer_create();
    if (bad && wxlr_open_write_mem(bad, buffer, sizeof buffer, false, NULL) &&
        !wxlr_write_uint(bad, "count", 8, 300))
        fprintf(stderr, "refused: %s\n", wxl_error_to_string((int32_t)wxlr_writer_get_error(bad)));
    wxlr_writer_destroy(bad);
    return ok ? 0 : 1;
}
