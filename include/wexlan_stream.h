/* wexlan_stream.h - document streams: frames of whole documents, channels of binary messages
   multiplexed into an octet stream and taken apart again, and documents embedded in
   documents. */
#ifndef WEXLAN_STREAM_H
#define WEXLAN_STREAM_H

#include "wexlan_core.h"
#include "wexlan_reader.h"
#include "wexlan_writer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- limits ---------------------------------------------------------------------------- */

#define WXLR_FRAME_MAGIC "WXF1"                  /* first four bytes of every frame */
#define WXLR_FRAME_HEADER_BYTES 12u              /* magic and 64-bit little-endian length */
#define WXLR_DEFAULT_MAX_FRAME_SIZE 268435456u   /* largest payload when 0 is given: 2^28 */
#define WXLR_FRAME_INITIAL_BUFFER 4096u          /* first payload buffer of a frame */
#define WXLR_STREAM_IO_MAX 1073741824u           /* largest single source or sink call */
#define WXLR_MUX_CHUNK_BYTES 65536u              /* largest multiplexed chunk, all included */
#define WXLR_VARINT_MAX_BYTES 10u                /* LEB128 bytes of a 64-bit value */
#define WXLR_DEMUX_MAX_CHANNELS 4096u            /* distinct channels a demultiplexer takes */
#define WXLR_DEMUX_DEFAULT_MAX_MESSAGE 67108864u /* largest message when 0 is given: 2^26 */

/* ---- types and records ----------------------------------------------------------------- */

/* Told of each document of a stream: its index from 0, whether it parsed, and the reader's
   status (0 when it parsed). Returning false ends the stream. */
typedef bool (*wxlr_document_fn)(void *user_data, uint64_t index, bool parsed, wxl_status status);

/* Options of wxlr_doc_stream_read. All-zero means defaults. */
typedef struct wxlr_doc_stream_options {
    const wxlr_read_options *reader_options; /* used for every document; NULL = defaults */
    void *user_data;                         /* first argument of on_document */
    wxlr_document_fn on_document;            /* called after each document; NULL = none */
    uint8_t continue_on_error;               /* 1 = go on after a document that failed */
    uint64_t max_frame_size;                 /* largest payload; 0 = 2^28 bytes */
} wxlr_doc_stream_options;

/* Receives one complete message of a channel. The bytes belong to the demultiplexer and are
   reused for the next message: copy what you keep. Returning false stops the reader. */
typedef bool (*wxlr_demux_message_fn)(void *user_data, uint64_t channel, const uint8_t *bytes,
                                      uint64_t length);

/* The demultiplexer object. */
typedef struct wxlr_demux wxlr_demux;

/* ---- frames and document streams ------------------------------------------------------- */

/**
 * Writes one frame: "WXF1", the payload length as 64-bit little-endian, then the payload.
 * @param sink    Written through directly, without any buffering; NULL or a NULL write
 *                function fails. Its state (counters, position) advances.
 * @param data    The payload, normally one complete document; NULL only with length 0.
 * @param length  Payload bytes; 0 writes a frame that reads back as an empty document.
 * @return true when the sink took the header and every piece (of at most 2^30 bytes);
 *         false for a bad argument or at the first piece the sink refused.
 * @note What the sink took before a refusal stays there; the frame is then incomplete.
 * Ownership: sink and data stay the caller's.
 */
WXL_API bool wxlr_frame_write(wxlr_sink *sink, const void *data, uint64_t length);

/**
 * Reads frames from a source until it ends, parsing each payload as a document.
 * @param source   Read in place (its state advances); NULL or a NULL read function fails.
 * @param options  NULL means defaults: reader defaults, no callback, stop at the first
 *                 failed document, frames of at most 2^28 bytes.
 * @param count    Receives the number of documents parsed, failed ones included; 0 is
 *                 stored first. NULL skips it.
 * @return true only when the source ended at a frame boundary and every document parsed
 *         (or continue_on_error was set); false for a bad argument, a failed or short
 *         source read, a bad magic, a frame above max_frame_size, a document that failed
 *         without continue_on_error, on_document returning false, or short memory.
 * @note Payload buffers start at 4096 bytes and grow only as bytes arrive, so a false length
 *       field never causes a large allocation. Each document's status reaches the caller
 *       only through on_document.
 * Ownership: the source and the options stay the caller's.
 */
WXL_API bool wxlr_doc_stream_read(wxlr_source *source, const wxlr_doc_stream_options *options,
                                  uint64_t *count);

/* ---- embedding ------------------------------------------------------------------------- */

/**
 * Writes a member whose value is an octet stream holding the given bytes (typically a whole
 * nested document), in chunks of at most 65536 bytes.
 * @param writer  An opened writer; NULL fails without recording anything.
 * @param key     NUL-terminated key; NULL records "invalid_argument" and writes nothing.
 * @param data    The bytes; NULL with a non-zero length records "invalid_argument" and writes
 *                nothing.
 * @param length  Bytes of data; 0 writes an empty octet stream.
 * @return true when written; false with the writer's recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_embed_document(wxlr_writer *writer, const char *key, const void *data,
                                 uint64_t length);

/**
 * Parses bytes (an embedded document) as one complete document with a fresh reader.
 * @param data     The document; NULL only with length 0, which reads as an empty document.
 * @param length   Bytes of data.
 * @param options  Reader options, callbacks included; NULL means defaults.
 * @return true when the document parsed; false for NULL data with a length, short memory or
 *         any failure of the read (its status goes to options->on_error when set).
 * Ownership: data and options stay the caller's.
 */
WXL_API bool wxlr_parse_embedded(const void *data, uint64_t length,
                                 const wxlr_read_options *options);

/* ---- multiplexer ----------------------------------------------------------------------- */

/**
 * Opens a multiplexed member: writes the key and the start of an octet stream.
 * @param writer  An opened writer; NULL fails without recording anything.
 * @param key     NUL-terminated key; NULL records "invalid_argument" and writes nothing.
 * @return true when written; false with the writer's recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_mux_begin(wxlr_writer *writer, const char *key);

/**
 * Sends one message on a channel as chunks of at most 65536 bytes: each holds the channel
 * as an LEB128 varint, the first one also the message length as a varint, then the bytes.
 * @param writer   A writer inside wxlr_mux_begin; NULL fails without recording anything.
 *                 Outside an octet stream the writer records "invalid_argument".
 * @param channel  Any channel number (1 to 10 varint bytes).
 * @param data     The message; NULL with a non-zero length records "invalid_argument".
 * @param length   Message bytes; 0 sends one chunk holding only the two varints.
 * @return true when every chunk was written; false with the writer's recorded error
 *         ("invalid_argument" also when the chunk area cannot be allocated).
 * Ownership: none; a chunk area of at most 65536 bytes is allocated and freed per call.
 */
WXL_API bool wxlr_mux_send(wxlr_writer *writer, uint64_t channel, const void *data,
                           uint64_t length);

/**
 * Closes a multiplexed member: writes the end of the octet stream.
 * @param writer  A writer inside wxlr_mux_begin; NULL fails without recording anything.
 * @return true when written; false with the writer's recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_mux_end(wxlr_writer *writer);

/* ---- demultiplexer --------------------------------------------------------------------- */

/**
 * Creates a demultiplexer.
 * @param on_message        Receives each complete message; NULL drops them after checking.
 * @param user_data         First argument of on_message.
 * @param max_message_size  Largest accepted message; 0 means 2^26 bytes.
 * @return the demultiplexer, or NULL when memory is short.
 * Ownership: the caller frees it with wxlr_demux_destroy.
 */
WXL_API wxlr_demux *wxlr_demux_create(wxlr_demux_message_fn on_message, void *user_data,
                                      uint64_t max_message_size);

/**
 * Frees a demultiplexer, its channels, their buffers and its key filter.
 * @param demux  The demultiplexer; NULL does nothing.
 * Ownership: the demultiplexer is gone.
 */
WXL_API void wxlr_demux_destroy(wxlr_demux *demux);

/**
 * Decodes only octet streams that are the value of members with this key.
 * @param demux  The demultiplexer; NULL gives false.
 * @param key    NUL-terminated key, copied; NULL removes the filter (every octet stream
 *               is decoded).
 * @return true when set; false for NULL demux, or with status "invalid_argument" when the
 *         key cannot be copied (the demultiplexer is then left without a filter).
 * Ownership: key stays the caller's.
 */
WXL_API bool wxlr_demux_set_key(wxlr_demux *demux, const char *key);

/**
 * Returns the status of the demultiplexer's last failure.
 * @param demux  The demultiplexer; NULL gives "invalid_argument".
 * @return 0 while healthy; "octet_stream_out_of_sync" for a malformed chunk or a channel
 *         beyond 4096, "value_out_of_range" for a message above the size limit,
 *         "invalid_argument" for short memory, "scanner_callback_failed" when on_message
 *         returned false.
 * Ownership: none.
 */
WXL_API wxl_status wxlr_demux_error(const wxlr_demux *demux);

/**
 * Takes one reader event; install it as the reader's on_event (or observer) with the
 * demultiplexer as user_data.
 * @param demux  The demultiplexer (a wxlr_demux *); NULL gives false.
 * @param kind   The event kind; kinds other than keys, octet streams, their chunks and the
 *               document start are ignored.
 * @param event  The event; NULL is ignored (a key without event matches no filter).
 * @return true to go on; false after a failure (see wxlr_demux_error), which stops the reader.
 * @note Channel records live as long as the demultiplexer; a message cut off by the end of
 *       its octet stream, or by the start of a new document, is dropped.
 * Ownership: none.
 */
WXL_API bool wxlr_demux_on_event(void *demux, wxlr_event_kind kind, const wxlr_event *event);

#ifdef __cplusplus
}
#endif

#endif /* WEXLAN_STREAM_H */
