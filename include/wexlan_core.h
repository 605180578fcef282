/* wexlan_core.h - status codes, version queries, byte sources and sinks. */
#ifndef WEXLAN_CORE_H
#define WEXLAN_CORE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- export macro ---------------------------------------------------------------------- */

#if defined(WXL_BUILDING_LIBRARY)
#define WXL_API __attribute__((visibility("default")))
#else
#define WXL_API
#endif

/* ---- limits and versions --------------------------------------------------------------- */

#define WXL_VERSION_MAJOR  1
#define WXL_VERSION_MINOR  1
#define WXL_VERSION_PATCH  0
#define WXL_VERSION_NUMBER 10100 /* major * 10000 + minor * 100 + patch */

/* ---- status codes ---------------------------------------------------------------------- */

/* One status enumeration for the whole library; wxl_error_to_string names each value. */
typedef uint32_t wxl_status;
enum {
    WXL_STATUS_NONE                               = 0, /* success */
    WXL_STATUS_UNKNOWN_TOKEN_TYPE                 = 1,
    WXL_STATUS_ARRAY_ROW_SIZE_MISMATCH            = 2,
    WXL_STATUS_IDENTIFIER_TOO_LONG                = 3,
    WXL_STATUS_EMPTY_IDENTIFIER                   = 4,
    WXL_STATUS_STRUCT_NESTING_TOO_HIGH            = 5,
    WXL_STATUS_ARRAY_NESTING_TOO_HIGH             = 6,
    WXL_STATUS_ILLEGAL_STRUCT_CLOSE               = 7,
    WXL_STATUS_STRING_TOO_LONG                    = 8,
    WXL_STATUS_ILLEGAL_ESCAPE_SEQUENCE            = 9,
    WXL_STATUS_NUMBER_TOO_LONG                    = 10,
    WXL_STATUS_SYMBOL_TOO_LONG                    = 11,
    WXL_STATUS_REFERENCE_TOO_LONG                 = 12,
    WXL_STATUS_READ_COMPLETE_CHUNK_FAILED         = 13,
    WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC           = 14,
    WXL_STATUS_UNEXPECTED_INPUT_BYTE              = 15,
    WXL_STATUS_TEXT_DATA_TOO_LONG                 = 16,
    WXL_STATUS_READING_FROM_SOURCE_FD             = 17,
    WXL_STATUS_INCOMPLETE_WXLR_STREAM             = 18,
    WXL_STATUS_INVALID_UTF8_BYTE                  = 19,
    WXL_STATUS_INVALID_BYTE_ORDER_MARK            = 20,
    WXL_STATUS_TYPE_TOO_LONG                      = 21,
    WXL_STATUS_UNIT_TOO_LONG                      = 22,
    WXL_STATUS_EXPECTED_STRING_IN_ARRAY           = 23,
    WXL_STATUS_EXPECTED_NUMBER_IN_ARRAY           = 24,
    WXL_STATUS_ILLEGAL_VALUE_TYPE                 = 25,
    WXL_STATUS_SCANNER_CALLBACK_FAILED            = 26,
    WXL_STATUS_FILE_TOO_LONG                      = 27,
    WXL_STATUS_INVALID_ARGUMENT                   = 28,
    WXL_STATUS_TOO_MANY_ARRAY_ITEMS               = 29,
    WXL_STATUS_WRITING_TO_SINK                    = 30,
    WXL_STATUS_SINK_BUFFER_EXHAUSTED              = 31,
    WXL_STATUS_UNIT_ILLEGAL                       = 32,
    WXL_STATUS_BASE_REQUIRES_STRING_LITERAL       = 33,
    WXL_STATUS_TYPE_VALUE_MISMATCH                = 34,
    WXL_STATUS_VALUE_OUT_OF_RANGE                 = 35,
    WXL_STATUS_DIGIT_NOT_IN_BASE                  = 36,
    WXL_STATUS_RECOVERED                          = 37,
    WXL_STATUS_UNIT_MISMATCH                      = 38,
    WXL_STATUS_ARRAY_ELEMENT_TYPE_MISMATCH        = 39,
    WXL_STATUS_STRUCT_SHAPE_MISMATCH              = 40,
    WXL_STATUS_DUPLICATE_STRUCT_KEY               = 41,
    WXL_STATUS_INVALID_SPEC_VERSION               = 42,
    WXL_STATUS_UNSUPPORTED_SPEC_VERSION           = 43,
    WXL_STATUS_INVALID_CODEPOINT                  = 44,
    WXL_STATUS_INVALID_DATETIME_LITERAL           = 45,
    WXL_STATUS_DATETIME_LITERAL_UNSUPPORTED_EPOCH = 46
};
#define WXL_STATUS_COUNT 47 /* number of named status values, 0 to 46 */

/* ---- byte sources and sinks ------------------------------------------------------------ */

/* Room, in bytes, that a custom source or sink may use for its own state after the named
   fields. A zeroed record is a valid unset value (read or write null). */
#define WXLR_SOURCE_USER_BYTES 64
#define WXLR_SINK_USER_BYTES   64

typedef struct wxlr_source wxlr_source;
typedef struct wxlr_sink wxlr_sink;

/* Reads up to capacity bytes into buffer. True with *count 0 means end of input, true with
   *count n means n bytes were stored, false means failure. */
typedef bool (*wxlr_source_read_fn)(wxlr_source *source, uint8_t *buffer, uint32_t capacity,
                                    uint32_t *count);
/* Takes all count bytes (true) or fails (false). */
typedef bool (*wxlr_sink_write_fn)(wxlr_sink *sink, const uint8_t *data, uint32_t count);
typedef bool (*wxlr_sink_flush_fn)(wxlr_sink *sink);

struct wxlr_source {
    wxlr_source_read_fn read; /* the reading function; NULL = unset */
    int32_t fd;               /* descriptor (descriptor sources) */
    const uint8_t *data;      /* next unread byte (memory sources) */
    uint64_t remaining;       /* bytes left (memory sources) */
    /* free for a custom source's own state; the supplied sources leave it zero */
    uint64_t user[WXLR_SOURCE_USER_BYTES / 8];
};

struct wxlr_sink {
    wxlr_sink_write_fn write; /* the writing function; NULL = unset */
    wxlr_sink_flush_fn flush; /* flush; the supplied sinks do nothing and return true */
    int32_t fd;               /* descriptor (descriptor sinks) */
    uint8_t direct;           /* 1 for memory sinks: the writer hands over output unbuffered */
    uint8_t *data;            /* next free byte (memory sinks) */
    uint64_t capacity;        /* bytes still free (memory sinks) */
    uint64_t written;         /* total bytes taken so far (supplied sinks) */
    /* free for a custom sink's own state; the supplied sinks leave it zero */
    uint64_t user[WXLR_SINK_USER_BYTES / 8];
};

/* ---- status and version ---------------------------------------------------------------- */

/**
 * Names a status value.
 * @param status  Any value; negative values are taken as unsigned.
 * @return the fixed lower-case name of statuses 0 to 46, "unknown_error" for any other value.
 * Ownership: the text is constant and never freed.
 */
WXL_API const char *wxl_error_to_string(int32_t status);

/**
 * Returns the library version as major * 10000 + minor * 100 + patch.
 * @return 10100 for version 1.1.0.
 * Ownership: none.
 */
WXL_API int32_t wxlr_version(void);

/**
 * Returns the library version as text.
 * @return the constant text "1.1.0".
 * Ownership: the text is constant and never freed.
 */
WXL_API const char *wxlr_version_string(void);

/**
 * Reports the format version that the writer declares and the reader accepts unchecked.
 * @param major  Receives 1; NULL skips it.
 * @param minor  Receives 1; NULL skips it.
 * Ownership: none.
 */
WXL_API void wxlr_spec_version(uint16_t *major, uint16_t *minor);

/* ---- ready-made sources and sinks ------------------------------------------------------ */

/**
 * Makes a source that reads a POSIX file descriptor, waiting in poll() while a non-blocking
 * descriptor has no data.
 * @param source  Record to initialise (zeroed first); NULL does nothing.
 * @param fd      An open descriptor; the source never closes it.
 * Ownership: the record and the descriptor stay the caller's.
 */
WXL_API void wxlr_source_from_fd(wxlr_source *source, int32_t fd);

/**
 * Makes a source that reads a memory block.
 * @param source  Record to initialise (zeroed first); NULL does nothing.
 * @param data    The bytes; may be NULL only when length is 0.
 * @param length  Number of bytes; 0 gives end of input at the first read.
 * Ownership: the block stays the caller's and must outlive every read.
 */
WXL_API void wxlr_source_from_mem(wxlr_source *source, const void *data, uint64_t length);

/**
 * Makes a sink that writes a POSIX file descriptor, waiting in poll() while a non-blocking
 * descriptor cannot take data.
 * @param sink  Record to initialise (zeroed first); NULL does nothing.
 * @param fd    An open descriptor; the sink never closes it.
 * @note A write() that returns 0 fails with errno set to ENOSPC.
 * Ownership: the record and the descriptor stay the caller's.
 */
WXL_API void wxlr_sink_to_fd(wxlr_sink *sink, int32_t fd);

/**
 * Makes a sink that fills a memory block; each write is taken whole or refused whole.
 * @param sink      Record to initialise (zeroed first); NULL does nothing.
 * @param buffer    Destination; may be NULL only when capacity is 0.
 * @param capacity  Bytes available.
 * Ownership: the buffer stays the caller's.
 */
WXL_API void wxlr_sink_to_mem(wxlr_sink *sink, void *buffer, uint64_t capacity);

/**
 * Returns how many bytes a sink has taken.
 * @param sink  The sink; NULL gives 0.
 * @return the sink's written counter.
 * Ownership: none.
 */
WXL_API uint64_t wxlr_sink_bytes_written(const wxlr_sink *sink);

#ifdef __cplusplus
}
#endif

#endif /* WEXLAN_CORE_H */
