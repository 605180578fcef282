/* Calls the writer and the canonicalising observer through wexlan.h from strict C99. */
#include <stdio.h>
#include <string.h>

#include "check.h"
#include "wexlan.h"


static int events_seen = 0;

/* The callback counts every event the writer reports and always returns true. */
static bool count_event(void *user_data, wxlr_event_kind kind, const wxlr_event *event) {
    (void)user_data;
    (void)kind;
    (void)event;
    ++events_seen;
    return true;
}

/* The buffer is terminated at the written byte count. The caller must therefore leave one byte
   spare, which is why the writer is opened on sizeof buf - 1. */
static size_t written_text(const wxlr_writer *w, char *buf) {
    size_t n = (size_t)wxlr_writer_bytes_written(w);
    buf[n]   = '\0';
    return n;
}

int main(void) {
    char buf[1024], out[1024];
    wxlr_write_options options;
    wxlr_writer *w = wxlr_writer_create();
    wxl_type_annotation ann;
    wxl_unit metre, none;
    wxl_int *big   = wxl_int_alloc();
    wxl_float *flt = wxl_float_alloc(64);
    wxlr_event ev;
    wxlr_sink sink;
    wxlr_canon_observer *obs;
    wxlr_reader *reader = wxlr_reader_create();
    wxlr_read_options read_options;
    bool ok = false;

    /* Zeroed options give the defaults. A zeroed unit, none, stands for "no unit". */
    memset(&options, 0, sizeof options);
    memset(&none, 0, sizeof none);
    metre = wxl_parse_unit("m", &ok);
    CHECK(ok);
    options.on_event     = count_event;
    /* With the header flag the output starts with the "#!wexlan 1.1" line checked below. */
    options.write_header = 1;
    CHECK(w != NULL && big != NULL && flt != NULL && reader != NULL);
    /* Opened with false, the output has no spaces around '='. The run below opened with true
       writes ".f = " instead. */
    CHECK(wxlr_open_write_mem(w, buf, sizeof buf - 1, false, &options));
    CHECK(wxlr_write_string(w, "s", "a\tb"));
    CHECK(wxlr_write_plain(w, "p", "red"));
    CHECK(wxlr_write_null(w, "z"));
    CHECK(wxlr_write_bool(w, "b", true));
    CHECK(wxlr_write_uint(w, "u", 8, 255));
    CHECK(wxlr_write_uint_unit(w, "um", 16, 1, metre));
    CHECK(wxlr_write_sint(w, "i", 8, -128));
    CHECK(wxlr_write_sint_unit(w, "im", 0, -1, metre));
    CHECK(wxlr_write_float(w, "f", 64, 0.5));
    CHECK(wxlr_write_float_unit(w, "fm", 32, 0.5, metre));
    CHECK(wxlr_write_float_fix(w, "q", 32, 8, 1.5));
    CHECK(wxlr_write_float_fix_unit(w, "qm", 32, 8, 1.5, metre));
    CHECK(wxlr_write_float_dec(w, "d", 64, 0.25));
    CHECK(wxlr_write_float_dec_unit(w, "dm", 64, 0.25, none));
    CHECK(wxlr_write_datetime(w, "t", 64, "gps", 100));
    CHECK(wxl_int_from_uint64(big, 255));
    /* A base of 16 with a width of 0 produces the quoted hex form <uint:_16>"ff" for 255. */
    CHECK(wxlr_write_wxli(w, "x", big, 0, 16));
    CHECK(wxlr_write_wxli_unit(w, "xm", big, 16, 10, metre));
    CHECK(wxl_float_from_double(flt, 0.75));
    CHECK(wxlr_write_wxlf(w, "g", flt, 64));
    CHECK(wxlr_write_wxlf_base(w, "gh", flt, 64, 16));
    CHECK(wxlr_write_wxlf_unit(w, "gm", flt, 64, metre));
    CHECK(wxlr_write_wxlf_base_unit(w, "ghm", flt, 64, 16, metre));
    CHECK(wxlr_write_struct_start(w, "st"));
    memset(&ev, 0, sizeof ev);
    ev.text        = "k";
    ev.text_length = 1;
    /* Inside the struct, the key, the type annotation and the value are sent as raw events. The
       result must render as .k=<uint:4,_2>"1010". */
    CHECK(wxlr_write_event(w, WXL_EVENT_KEY, &ev));
    ann.type  = WXL_TYPE_UINT;
    ann.bits  = 4;
    ann.param = 2;
    CHECK(wxlr_write_type_annotation(w, ann, none));
    memset(&ev, 0, sizeof ev);
    ev.code        = WXL_VALUE_STRING;
    ev.type        = WXL_TYPE_UINT;
    ev.bits        = 4;
    ev.param       = 2;
    ev.text        = "1010";
    ev.text_length = 4;
    CHECK(wxlr_write_event(w, WXL_EVENT_VALUE, &ev));
    CHECK(wxlr_write_struct_end(w));
    CHECK(wxlr_write_finish(w));
    CHECK(wxlr_writer_get_error(w) == WXL_STATUS_NONE);
    CHECK(wxlr_writer_get_error_offset(w) == 0);
    CHECK(wxlr_writer_unit_flags(w) == 0);
    /* Every write call reports its events to on_event, so the 24 items above produce many more
       than 60 events. */
    CHECK(events_seen > 60);
    written_text(w, buf);
    /* The first 57 bytes cover the header and the five plain entries through the uint. */
    CHECK(strncmp(buf, "#!wexlan 1.1\n.s=\"a\\tb\";.p=red;.z=;.b=true;.u=<uint:8>255;", 57) == 0);
    CHECK(strstr(buf, ".t=<datetime:64,gps>100;") != NULL);
    CHECK(strstr(buf, ".x=<uint:_16>\"ff\";") != NULL);
    CHECK(strstr(buf, ".st={.k=<uint:4,_2>\"1010\";};") != NULL);

    /* the text reads back, and the observer re-creates it from the reader's events */
    wxlr_sink_to_mem(&sink, out, sizeof out - 1);
    /* The observer writes its canonical text into out. That buffer also keeps one byte spare,
       though the check below compares only a prefix. */
    obs = wxlr_canon_observer_create(&sink, false);
    CHECK(obs != NULL);
    wxlr_canon_observer_set_version(obs, 1, 1);
    memset(&read_options, 0, sizeof read_options);
    read_options.user_data = obs;
    /* The reader hands each event to the observer, which rebuilds the text. In canonical form the
       string gains an explicit <utf8> annotation. */
    read_options.on_event  = wxlr_canon_observer_on_event;
    CHECK(wxlr_open_read_mem(reader, buf, strlen(buf), NULL, 0, &read_options));
    CHECK(wxlr_read(reader));
    CHECK(wxlr_canon_observer_finish(obs));
    wxlr_canon_observer_destroy(obs);
    CHECK(strncmp(out, "#!wexlan 1.1\n.s=<utf8>\"a\\tb\";", 29) == 0);

    /* refusals */
    CHECK(wxlr_open_write_mem(w, buf, sizeof buf - 1, true, NULL));
    /* A 48-bit float is refused. The error offset 5 equals the bytes already written, ".f = ", and
       after the error the finish call fails as well. */
    CHECK(!wxlr_write_float(w, "f", 48, 1.0));
    CHECK(wxlr_writer_get_error(w) == WXL_STATUS_INVALID_ARGUMENT);
    CHECK(wxlr_writer_get_error_offset(w) == 5);
    CHECK(written_text(w, buf) == 5 && strcmp(buf, ".f = ") == 0);
    CHECK(!wxlr_write_finish(w));
    /* A NULL writer is refused, and asking it for its error gives WXL_STATUS_INVALID_ARGUMENT. */
    CHECK(!wxlr_write_version(NULL, 1, 1));
    CHECK(wxlr_writer_get_error(NULL) == WXL_STATUS_INVALID_ARGUMENT);

    wxlr_reader_destroy(reader);
    wxl_float_free(flt);
    wxl_int_free(big);
    wxlr_writer_destroy(w);
    if (failures == 0) printf("writer from C99: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
