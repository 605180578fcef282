/* wexlan_reader.h - the streaming reader: options, events, the reader object and its read
   loop, error positions, recovery and the version queries. */
#ifndef WEXLAN_READER_H
#define WEXLAN_READER_H

#include "wexlan_core.h"
#include "wexlan_units.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- limits ---------------------------------------------------------------------------- */

#define WXLR_DEFAULT_MAX_IDENTIFIER 255u         /* longest key */
#define WXLR_DEFAULT_MAX_STRING 65535u           /* longest decoded string */
#define WXLR_DEFAULT_MAX_NUMBER 65535u           /* longest number text */
#define WXLR_DEFAULT_MAX_SYMBOL 255u             /* longest bare word */
#define WXLR_DEFAULT_MAX_REFERENCE 65535u        /* longest reference text */
#define WXLR_DEFAULT_MAX_ARRAY_ITEMS 2147483647u /* array items and arrays per statement */
#define WXLR_DEFAULT_MAX_TEXT 2147483647u        /* text bytes per stream */
#define WXLR_DEFAULT_MAX_STRUCT_DEPTH 64u        /* open structs */
#define WXLR_DEFAULT_MAX_ARRAY_DEPTH 64u         /* open arrays */
#define WXLR_MAX_ANNOTATION_TEXT 255u            /* annotation text, fixed */
#define WXLR_MAX_UNIT_TEXT 255u                  /* unit text after a value, fixed */
#define WXLR_MEM_SLICE_BYTES 1048576u            /* memory sources are scanned in such slices */
#define WXLR_READ_BUFFER_BYTES 65536u            /* other sources are read through this buffer */
#define WXLR_OCTET_CHUNK_MAX 65536u              /* largest octet-stream chunk */

/* ---- types and records ----------------------------------------------------------------- */

/* Event kinds: the second argument of an event callback. */
typedef uint32_t wxlr_event_kind;
enum {
    WXL_EVENT_DOCUMENT_BEGIN   = 0,  /* at the start of every wxlr_read */
    WXL_EVENT_KEY              = 1,  /* a key and its "="; text = key */
    WXL_EVENT_OCTETS_BEGIN     = 2,  /* a 0x00 byte opens an octet stream */
    WXL_EVENT_OCTETS_END       = 3,  /* chunk tag 0 closes it */
    WXL_EVENT_STRUCT_BEGIN     = 4,  /* "{" */
    WXL_EVENT_STRUCT_END       = 5,  /* "}", or a struct closed by error recovery */
    WXL_EVENT_ARRAY_BEGIN      = 6,  /* "["; type fields = type info of the array */
    WXL_EVENT_ARRAY_END        = 7,  /* "]", or an array closed by error recovery */
    WXL_EVENT_ARRAY_ROW        = 8,  /* "/" between rows */
    WXL_EVENT_VALUE            = 9,  /* a complete value, or one octet chunk (code 8) */
    WXL_EVENT_ANNOTATION_BEGIN = 10, /* an annotation, explicit or inferred, starts */
    WXL_EVENT_ANNOTATION_END   = 11, /* it ends; code 7, text = annotation text or type name */
    WXL_EVENT_ANNOTATION_TYPE  = 12, /* its type; code 7, text = type name, type fields */
    WXL_EVENT_ANNOTATION_PARAM = 13, /* one parameter; code 11 to 14 */
    WXL_EVENT_DOCUMENT_END     = 14  /* the stream ended complete */
};

/* Value codes: the code field of an event record. */
typedef uint32_t wxlr_value_code;
enum {
    WXL_VALUE_NONE       = 0, /* events without a value, and keys */
    WXL_VALUE_STRING     = 1,
    WXL_VALUE_NUMBER     = 2,
    WXL_VALUE_PLAIN      = 3, /* a bare word */
    WXL_VALUE_REFERENCE  = 4, /* text from the first ".", e.g. ".parts[0].name" */
    WXL_VALUE_NUMBER_ALT = 5, /* a number inside an array */
    WXL_VALUE_STRING_ALT = 6, /* a string inside an array */
    WXL_VALUE_TYPE_NAME  = 7, /* annotation type and end events */
    WXL_VALUE_OCTETS     = 8, /* one octet-stream chunk */
    WXL_VALUE_NULL       = 9,
    WXL_PARAM_TEXT       = 11, /* text: an epoch name, a unit text or "no_unit" */
    WXL_PARAM_BITS       = 12, /* bits field */
    WXL_PARAM_BASE       = 13, /* param field; 0 means 10 */
    WXL_PARAM_FRACTION   = 14, /* param field: fraction bits of float_fix */
    WXL_VALUE_BOOL       = 15  /* text "true" or "false" */
};

/* One event. The reader builds it for each callback; it is valid only during the call. */
typedef struct wxlr_event {
    uint32_t code;         /* value code (WXL_VALUE_*, WXL_PARAM_*); 0 when none */
    uint32_t type;         /* type kind in force (WXL_TYPE_*); 0 = none */
    uint32_t bits;         /* width in bits for sized types; 0 when none */
    uint32_t param;        /* base, float_fix fraction bits or datetime epoch; 0 when none */
    wxl_unit unit;         /* unit in force; count 0 when none */
    const char *text;      /* token text, not NUL-terminated; never NULL in a callback */
    uint32_t text_length;  /* bytes of text */
    const char *extra;     /* fraction digits of a date-time literal, else NULL */
    uint32_t extra_length; /* bytes of extra */
} wxlr_event;

/* Receives one event; returning false stops the read with "scanner_callback_failed". */
typedef bool (*wxlr_event_fn)(void *user_data, wxlr_event_kind kind, const wxlr_event *event);

/* Told of every error: status, line from 1, column from 1 (tab stops every 4), the
   offending byte and its offset (see wxlr_reader_get_error_offset). */
typedef void (*wxlr_error_fn)(void *user_data, wxl_status status, uint64_t line, uint64_t column,
                              uint32_t byte, uint64_t offset);

/* Options of one read, copied at open. All-zero means defaults; 0 in a numeric field means
   its default. */
typedef struct wxlr_read_options {
    uint16_t max_identifier;  /* longest key; default 255 */
    uint16_t max_string;      /* longest decoded string; default 65535 */
    uint16_t max_number;      /* longest number text; default 65535 */
    uint16_t max_symbol;      /* longest bare word; default 255 */
    uint16_t max_reference;   /* longest reference text; default 65535 */
    uint64_t max_array_items; /* array items and arrays per statement; default 2^31 - 1 */
    uint64_t max_text;        /* text bytes per stream; default 2^31 - 1 */
    uint64_t max_file;        /* bytes per stream, octet chunks included; 0 = no limit */
    uint8_t max_struct_depth; /* open structs; default 64 */
    uint8_t max_array_depth;  /* open arrays; default 64 */
    void *user_data;          /* first argument of every callback */
    wxlr_event_fn on_event;   /* first receiver of every event; NULL = none */
    wxlr_event_fn observer;   /* second receiver of every event; NULL = none */
    uint8_t recover;          /* 1 = skip to the next ";" after an error and go on */
    wxlr_error_fn on_error;   /* told of every error; NULL = none */
    uint8_t check_version;    /* 1 = reject declared versions other than 1.0 and 1.1 */
} wxlr_read_options;

/* The reader object. */
typedef struct wxlr_reader wxlr_reader;

/* ---- reader objects -------------------------------------------------------------------- */

/**
 * Creates a reader, zeroed and not yet opened.
 * @return the reader, or NULL when memory is short.
 * Ownership: the caller frees it with wxlr_reader_destroy.
 */
WXL_API wxlr_reader *wxlr_reader_create(void);

/**
 * Frees a reader and its buffers.
 * @param reader  The reader; NULL does nothing.
 * Ownership: the reader is gone; sources, sinks and options it was given stay the caller's.
 */
WXL_API void wxlr_reader_destroy(wxlr_reader *reader);

/**
 * Opens a reader on a source, starting a fresh stream.
 * @param reader   The reader; NULL fails. Buffers of an earlier open are freed first.
 * @param source   Copied by value; NULL or a NULL read function fails.
 * @param echo     Copied by value; every input byte is written to it. NULL, or a NULL write
 *                 function, means no echo.
 * @param options  Copied; NULL means all defaults.
 * @return true when open; false for a NULL argument or when memory is short (the reader
 *         then holds no buffers and must be opened again before reading).
 * Ownership: the reader allocates its buffers here and never while reading.
 */
WXL_API bool wxlr_open_read_source(wxlr_reader *reader, const wxlr_source *source,
                                   const wxlr_sink *echo, const wxlr_read_options *options);

/**
 * Opens a reader on a memory block, which it scans in place.
 * @param reader         The reader; NULL fails.
 * @param data           The document; may be NULL only when length is 0.
 * @param length         Bytes of the document; 0 is an empty document.
 * @param echo_buffer    Receives a copy of the input when echo_capacity is not 0; NULL
 *                       means no echo.
 * @param echo_capacity  Bytes of echo_buffer; 0 means no echo. A document that does not fit
 *                       fails the read with "writing_to_sink".
 * @param options        Copied; NULL means all defaults.
 * @return true when open; false for a NULL reader, NULL data with a length, or short memory.
 * Ownership: data and echo_buffer stay the caller's and must stay valid until the read ends.
 */
WXL_API bool wxlr_open_read_mem(wxlr_reader *reader, const void *data, uint64_t length,
                                void *echo_buffer, uint64_t echo_capacity,
                                const wxlr_read_options *options);

/**
 * Reads the whole stream and delivers its events to the callbacks.
 * @param reader  An opened reader; NULL gives false.
 * @return true when the stream ended complete and WXL_EVENT_DOCUMENT_END was delivered;
 *         false on a failure (status and position in the reader), for NULL, or for a reader
 *         that was not opened since its last read ("invalid_argument").
 * @note With recover set, errors at a byte are reported to on_error and skipped; the read
 *       then returns true with status "none" and wxlr_reader_get_recovery_count tells how
 *       many there were.
 * Ownership: none; the call never allocates.
 */
WXL_API bool wxlr_read(wxlr_reader *reader);

/* ---- errors and results ---------------------------------------------------------------- */

/**
 * Returns the status of the last read.
 * @param reader  The reader; NULL gives 0.
 * @return the first failure's status, or 0 ("none").
 * Ownership: none.
 */
WXL_API wxl_status wxlr_reader_get_error(const wxlr_reader *reader);

/**
 * Returns the line of the failure, counted from 1.
 * @param reader  The reader; NULL gives 0.
 * @return the line; 0 when there is no failure.
 * Ownership: none.
 */
WXL_API uint64_t wxlr_reader_get_error_line(const wxlr_reader *reader);

/**
 * Returns the column of the failure: characters from 1, a tab advancing to the next multiple
 * of 4.
 * @param reader  The reader; NULL gives 0.
 * @return the column; 0 when there is no failure.
 * Ownership: none.
 */
WXL_API uint64_t wxlr_reader_get_error_column(const wxlr_reader *reader);

/**
 * Returns the byte at which the failure was found.
 * @param reader  The reader; NULL gives 0.
 * @return the byte value; 0 for failures of the stream as a whole.
 * Ownership: none.
 */
WXL_API uint32_t wxlr_reader_get_error_byte(const wxlr_reader *reader);

/**
 * Returns the offset of the failure.
 * @param reader  The reader; NULL gives 0.
 * @return for a failure at a byte, its 0-based offset among the text bytes (octet-stream
 *         chunks not counted); for "text_data_too_long", the text limit; for failures of
 *         the stream as a whole, the number of source bytes consumed.
 * Ownership: none.
 */
WXL_API uint64_t wxlr_reader_get_error_offset(const wxlr_reader *reader);

/**
 * Returns how many errors the last read recovered from.
 * @param reader  The reader; NULL gives 0.
 * @return the count.
 * Ownership: none.
 */
WXL_API uint64_t wxlr_reader_get_recovery_count(const wxlr_reader *reader);

/**
 * Tells the format version that the stream declared in its first header comment.
 * @param reader  The reader; NULL gives false.
 * @param major   Receives the major number; NULL skips it.
 * @param minor   Receives the minor number; NULL skips it.
 * @return true when a version was declared; false (nothing stored) otherwise.
 * Ownership: none.
 */
WXL_API bool wxlr_reader_get_declared_version(const wxlr_reader *reader, uint16_t *major,
                                              uint16_t *minor);

/* ---- version peek ---------------------------------------------------------------------- */

/**
 * Reads the version line at the start of a document without a reader: skips a leading
 * byte order mark and tabs, line feeds, carriage returns and spaces, then reads a first
 * "#!wexlan <major>.<minor>" comment.
 * @param data    The document's first bytes; NULL gives false.
 * @param length  Bytes available; the line may end at the end of them.
 * @param major   Receives the major number; NULL skips it.
 * @param minor   Receives the minor number; NULL skips it.
 * @return true for a well-formed version line (numbers stored); false when the first thing
 *         is not a comment, is an ordinary comment, or is a malformed version line.
 * Ownership: none.
 */
WXL_API bool wxlr_peek_version(const void *data, uint64_t length, uint16_t *major, uint16_t *minor);

#ifdef __cplusplus
}
#endif

#endif /* WEXLAN_READER_H */
