/* Calls the reader through wexlan.h from strict C99. */
#include <stdio.h>
#include <string.h>

#include "check.h"
#include "wexlan.h"


/* Drives the event reader over a good document, a malformed one and the same malformed one with
   recovery on. Callbacks tally events by kind and count errors in struct counts through user_data.
   It also tests version peeking on raw bytes. One reader is reopened for each run and destroyed at
   the end. */
struct counts {
    unsigned events[15];
    unsigned errors;
    char last_key[16];
};

static bool on_event(void *user, wxlr_event_kind kind, const wxlr_event *ev) {
    struct counts *c = (struct counts *)user;
    /* Kinds of 15 and above are skipped, so events is never indexed past its end. */
    if (kind < 15) ++c->events[kind];
    /* A key too long for last_key with its terminator is not copied. */
    if (kind == WXL_EVENT_KEY && ev->text_length < sizeof c->last_key) {
        memcpy(c->last_key, ev->text, ev->text_length);
        c->last_key[ev->text_length] = '\0';
    }
    /* Returning true lets the reader continue. */
    return true;
}

static void on_error(void *user, wxl_status status, uint64_t line, uint64_t column, uint32_t byte,
                     uint64_t offset) {
    struct counts *c = (struct counts *)user;
    (void)status, (void)line, (void)column, (void)byte, (void)offset;
    ++c->errors;
}

int main(void) {
    static const char doc[] = "#!wexlan 1.1\n.a = [1, 2];\n.s = { .b = \"x\"; };\n";
    static const char bad[] = ".a = !; .b = 2;";
    char echo[64];
    struct counts c;
    wxlr_read_options opt;
    wxlr_reader *r = wxlr_reader_create();
    uint16_t major = 0, minor = 0;

    /* Zeroing opt leaves every option that is not set below at zero. */
    memset(&c, 0, sizeof c);
    memset(&opt, 0, sizeof opt);
    opt.user_data = &c;
    opt.on_event  = on_event;
    opt.on_error  = on_error;
    CHECK(r != NULL);
    /* echo receives a copy of the bytes read, which is compared against doc below. */
    CHECK(wxlr_open_read_mem(r, doc, sizeof doc - 1, echo, sizeof echo, &opt));
    CHECK(wxlr_read(r));
    CHECK(wxlr_reader_get_error(r) == WXL_STATUS_NONE);
    CHECK(memcmp(echo, doc, sizeof doc - 1) == 0);
    CHECK(c.events[WXL_EVENT_DOCUMENT_BEGIN] == 1 && c.events[WXL_EVENT_DOCUMENT_END] == 1);
    /* The keys are a, s and b, and b comes last. */
    CHECK(c.events[WXL_EVENT_KEY] == 3 && strcmp(c.last_key, "b") == 0);
    /* The values are 1, 2 and "x". */
    CHECK(c.events[WXL_EVENT_VALUE] == 3 && c.events[WXL_EVENT_ARRAY_BEGIN] == 1);
    CHECK(wxlr_reader_get_declared_version(r, &major, &minor) && major == 1 && minor == 1);
    CHECK(!wxlr_read(r)); /* a stream is read once per open */

    /* NULL options and an empty echo buffer are accepted. */
    CHECK(wxlr_open_read_mem(r, bad, sizeof bad - 1, NULL, 0, NULL));
    CHECK(!wxlr_read(r));
    CHECK(wxlr_reader_get_error(r) == WXL_STATUS_UNEXPECTED_INPUT_BYTE);
    /* The error is at '!': offset 5 counts from 0, and column 6 counts from 1. */
    CHECK(wxlr_reader_get_error_line(r) == 1 && wxlr_reader_get_error_column(r) == 6);
    CHECK(wxlr_reader_get_error_byte(r) == '!' && wxlr_reader_get_error_offset(r) == 5);

    memset(&c, 0, sizeof c);
    /* With recover set, the same input reads to success with one error passed to on_error and one
       recovery counted. */
    opt.recover = 1;
    CHECK(wxlr_open_read_mem(r, bad, sizeof bad - 1, NULL, 0, &opt));
    CHECK(wxlr_read(r));
    CHECK(c.errors == 1 && wxlr_reader_get_recovery_count(r) == 1);
    wxlr_reader_destroy(r);
    wxlr_reader_destroy(NULL);

    /* The 16 bytes are the UTF-8 byte order mark, a newline and the 12-byte header, and the peek
       finds the header after them. */
    CHECK(wxlr_peek_version("\xEF\xBB\xBF\n#!wexlan 1.0", 16, &major, &minor));
    CHECK(major == 1 && minor == 0);
    /* Without a header line the peek fails. */
    CHECK(!wxlr_peek_version(".a=1;", 5, &major, &minor));

    if (failures == 0) printf("reader from C99: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
