/* Calls every document stream function through wexlan.h from strict C99: frames written to
   memory and read back, a multiplexed member taken apart by the demultiplexer, and an
   embedded document parsed again. */
#include <stdio.h>
#include <string.h>

#include "check.h"
#include "wexlan.h"


/* Writes framed documents to memory and reads them back, multiplexes two messages into one member
   and splits them with the demultiplexer, and embeds and reparses a document. The callbacks ignore
   user_data and record into these file-scope counters. main resets the document counters before
   the second stream read. One writer and one reader serve every phase, each phase starting with a
   fresh open. */
static uint64_t documents_ok  = 0;
static uint64_t documents_bad = 0;
static wxl_status last_status = 0;
static uint64_t messages      = 0;
static uint64_t message_bytes = 0;
static uint64_t last_channel  = 0;
static int embedded_keys      = 0;

/* Counts documents by whether they parsed, and keeps the status of the last one. */
static bool on_document(void *user_data, uint64_t index, bool parsed, wxl_status status) {
    (void)user_data;
    (void)index;
    if (parsed)
        ++documents_ok;
    else
        ++documents_bad;
    last_status = status;
    return true;
}

/* Because this returns false for NULL bytes, the count of 2 below also shows that the empty
   message arrives with a non-NULL pointer. */
static bool on_message(void *user_data, uint64_t channel, const uint8_t *bytes, uint64_t length) {
    (void)user_data;
    if (bytes == NULL) return false;
    ++messages;
    message_bytes += length;
    last_channel = channel;
    return true;
}

static bool count_keys(void *user_data, wxlr_event_kind kind, const wxlr_event *event) {
    (void)user_data;
    (void)event;
    if (kind == WXL_EVENT_KEY) ++embedded_keys;
    return true;
}

int main(void) {
    /* Static storage keeps these 12216 bytes off the stack. */
    static uint8_t frames[1024], text[8192], payload[3000];
    wxlr_sink sink;
    wxlr_source source;
    wxlr_doc_stream_options options;
    wxlr_read_options read_options;
    wxlr_writer *w = wxlr_writer_create();
    wxlr_reader *r = wxlr_reader_create();
    wxlr_demux *demux;
    /* count starts at 99 so the checks show each stream read overwrites it. */
    uint64_t count = 99, used;

    CHECK(w != NULL && r != NULL);

    /* frames: a good document, an empty one, a bad one, a good one */
    wxlr_sink_to_mem(&sink, frames, sizeof frames);
    CHECK(wxlr_frame_write(&sink, ".a=1;", 5));
    /* NULL data with length 0 writes an empty frame. */
    CHECK(wxlr_frame_write(&sink, NULL, 0));
    CHECK(wxlr_frame_write(&sink, ".b=!;", 5));
    CHECK(wxlr_frame_write(&sink, ".c=3;", 5));
    CHECK(!wxlr_frame_write(NULL, "x", 1));
    /* NULL data with a nonzero length is refused and writes nothing. */
    CHECK(!wxlr_frame_write(&sink, NULL, 1));
    used = wxlr_sink_bytes_written(&sink);
    /* Each frame adds one header to its payload, and the payloads total 5 + 0 + 5 + 5 = 15 bytes. */
    CHECK(used == 4 * WXLR_FRAME_HEADER_BYTES + 15);
    /* The first frame opens with the 4-byte magic, and byte 4 holds its payload length 5. */
    CHECK(memcmp(frames, WXLR_FRAME_MAGIC, 4) == 0 && frames[4] == 5 && frames[11] == 0);

    memset(&options, 0, sizeof options);
    options.on_document = on_document;
    wxlr_source_from_mem(&source, frames, used);
    /* Without continue_on_error the read stops after the bad third document and returns false. The
       empty frame counts as parsed. */
    CHECK(!wxlr_doc_stream_read(&source, &options, &count));
    CHECK(count == 3 && documents_ok == 2 && documents_bad == 1);
    CHECK(last_status == WXL_STATUS_UNEXPECTED_INPUT_BYTE);

    options.continue_on_error = 1;
    documents_ok = documents_bad = 0;
    wxlr_source_from_mem(&source, frames, used);
    /* With continue_on_error all four frames are read, and the call succeeds despite the bad one. */
    CHECK(wxlr_doc_stream_read(&source, &options, &count));
    CHECK(count == 4 && documents_ok == 3 && documents_bad == 1);
    /* A NULL source fails and sets count to 0. */
    CHECK(!wxlr_doc_stream_read(NULL, NULL, &count) && count == 0);

    /* a multiplexed member */
    memset(payload, 'p', sizeof payload);
    CHECK(wxlr_open_write_mem(w, text, sizeof text, false, NULL));
    CHECK(wxlr_mux_begin(w, "m"));
    /* 3000 bytes go on channel 300, followed by an empty message on channel 1. */
    CHECK(wxlr_mux_send(w, 300, payload, sizeof payload));
    CHECK(wxlr_mux_send(w, 1, NULL, 0));
    CHECK(wxlr_mux_end(w));
    CHECK(wxlr_write_finish(w));
    /* Each mux call refuses a NULL writer. */
    CHECK(!wxlr_mux_begin(NULL, "m") && !wxlr_mux_send(NULL, 1, "x", 1) && !wxlr_mux_end(NULL));

    demux = wxlr_demux_create(on_message, NULL, 0);
    CHECK(demux != NULL);
    CHECK(wxlr_demux_set_key(demux, "m"));
    memset(&read_options, 0, sizeof read_options);
    /* wxlr_demux_on_event is the reader's event callback, and the demux rides along as its user
       data. */
    read_options.on_event  = wxlr_demux_on_event;
    read_options.user_data = demux;
    CHECK(wxlr_open_read_mem(r, text, wxlr_writer_bytes_written(w), NULL, 0, &read_options));
    CHECK(wxlr_read(r));
    /* The two messages carry 3000 bytes in all, and the last one is on channel 1. */
    CHECK(messages == 2 && message_bytes == sizeof payload && last_channel == 1);
    CHECK(wxlr_demux_error(demux) == WXL_STATUS_NONE);
    /* A NULL key is accepted. */
    CHECK(wxlr_demux_set_key(demux, NULL));
    CHECK(wxlr_demux_error(NULL) == WXL_STATUS_INVALID_ARGUMENT);
    CHECK(!wxlr_demux_on_event(NULL, WXL_EVENT_KEY, NULL));
    wxlr_demux_destroy(demux);
    wxlr_demux_destroy(NULL);

    /* an embedded document */
    CHECK(wxlr_open_write_mem(w, text, sizeof text, true, NULL));
    CHECK(wxlr_embed_document(w, "inner", ".x=1;.y=2;", 10));
    CHECK(wxlr_write_finish(w));
    CHECK(!wxlr_embed_document(NULL, "inner", "", 0));
    memset(&read_options, 0, sizeof read_options);
    read_options.on_event = count_keys;
    /* The same 10-byte text is parsed directly, and count_keys sees x and y. */
    CHECK(wxlr_parse_embedded(".x=1;.y=2;", 10, &read_options));
    CHECK(embedded_keys == 2);
    /* NULL text of length 0 parses as nothing. */
    CHECK(wxlr_parse_embedded(NULL, 0, NULL));
    CHECK(!wxlr_parse_embedded(NULL, 1, NULL));

    wxlr_reader_destroy(r);
    wxlr_writer_destroy(w);
    if (failures == 0) printf("streams from C99: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
