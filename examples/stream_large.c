/* stream_large.c - streams a large document through the reader without building a tree:
   generates N statements in memory (default 200000), then counts keys and sums the values
   of ".reading" members from the events as they pass. Usage: stream_large [N]. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "wexlan.h"

/* Shared with on_event through user_data. in_reading is set by a key event and consumed by the
   value that follows. */
typedef struct totals {
    uint64_t keys;
    uint64_t readings;
    double sum;
    bool in_reading;
} totals;

static bool on_event(void *user, wxlr_event_kind kind, const wxlr_event *event) {
    totals *t = user;
    if (kind == WXL_EVENT_KEY) {
        t->keys++;
        /* The key's text comes with a length, so it is matched by length and bytes rather than as
           a C string. */
        t->in_reading = event->text_length == 7 && memcmp(event->text, "reading", 7) == 0;
    } else if (kind == WXL_EVENT_VALUE && t->in_reading && event->code == WXL_VALUE_NUMBER) {
        char number[64];
        /* Copies at most 63 bytes and terminates them so strtod sees a C string; a longer number
           is cut at 63 characters. */
        uint32_t n =
            event->text_length < sizeof number - 1 ? event->text_length : sizeof number - 1;
        memcpy(number, event->text, n);
        number[n] = '\0';
        t->sum += strtod(number, NULL);
        t->readings++;
        /* Cleared so that later values are not counted until a fresh "reading" key arrives. */
        t->in_reading = false;
    }
    return true;
}

int main(int argc, char **argv) {
    long count = argc > 1 ? strtol(argv[1], NULL, 10) : 200000;
    /* A non-numeric argument gives 0 from strtol and is rejected here. */
    if (count <= 0 || count > 10000000) {
        fprintf(stderr, "usage: stream_large [N], 1 <= N <= 10000000\n");
        return 2;
    }
    /* 64 bytes per statement suffices: the fixed text is 35 bytes, plus at most 7 id digits and 2
       reading digits, for 44. The extra 64 holds the 13-byte header. */
    size_t cap = (size_t)count * 64 + 64, used = 0;
    char *text = malloc(cap);
    if (!text) return 1;
    used += (size_t)snprintf(text, cap, "#!wexlan 1.1\n");
    for (long i = 0; i < count; ++i)
        used += (size_t)snprintf(text + used, cap - used,
                                 ".s = { .id = %ld; .reading = %ld.5 m; };\n", i, i % 100);

    totals t = {0, 0, 0.0, false};
    wxlr_read_options options;
    memset(&options, 0, sizeof options);
    options.user_data   = &t;
    options.on_event    = on_event;
    wxlr_reader *reader = wxlr_reader_create();
    /* Short-circuits, so the read runs only if the reader exists and opening succeeds. */
    bool ok =
        reader && wxlr_open_read_mem(reader, text, used, NULL, 0, &options) && wxlr_read(reader);
    if (!ok)
        fprintf(stderr, "read failed: %s at %llu:%llu\n",
                wxl_error_to_string((int32_t)wxlr_reader_get_error(reader)),
                (unsigned long long)wxlr_reader_get_error_line(reader),
                (unsigned long long)wxlr_reader_get_error_column(reader));
    else
        printf("%zu bytes, %llu keys, %llu readings, mean %.3f m\n", used,
               (unsigned long long)t.keys, (unsigned long long)t.readings,
               t.readings ? t.sum / (double)t.readings : 0.0);
    wxlr_reader_destroy(reader);
    free(text);
    /* Succeeds only when the read completed and every statement contributed exactly one reading. */
    return ok && t.readings == (uint64_t)count ? 0 : 1;
}
