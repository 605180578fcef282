/* wexlan_writer.h - the writer: events and typed values to wexlan text in a compact or a
   pretty layout, every value checked as the reader checks it; and the canonicalising
   observer, which writes a reader's events straight back out in the same layout. */
#ifndef WEXLAN_WRITER_H
#define WEXLAN_WRITER_H

#include "wexlan_core.h"
#include "wexlan_units.h"
#include "wexlan_bigint.h"
#include "wexlan_bigfloat.h"
#include "wexlan_reader.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- limits ---------------------------------------------------------------------------- */

#define WXLR_WRITE_BUFFER_BYTES 65536u   /* output block for sinks that are not direct */
#define WXLR_WRITE_DEFAULT_MAX_DEPTH 64u /* open structs and open arrays when 0 is given */
#define WXLR_WRITE_HEAP_TEXT 256u        /* texts this long or longer are checked on the heap */
#define WXLR_CANON_MAX_ARRAY_DEPTH 255u  /* open arrays the canonicalising observer takes */

/* ---- types and records ----------------------------------------------------------------- */

/* Options of a writer, read once at open. All-zero means defaults. */
typedef struct wxlr_write_options {
    uint8_t max_struct_depth; /* open structs; 0 = 64 */
    uint8_t max_array_depth;  /* open arrays; 0 = 64 */
    void *user_data;          /* first argument of on_event */
    wxlr_event_fn on_event;   /* told of every event after it was written; NULL = none */
    uint32_t unit_flags;      /* WXL_UNIT_FLAG_* handed to unit printing */
    uint8_t write_header;     /* 1 = write "#!wexlan 1.1" and a line feed while opening */
} wxlr_write_options;

/* The writer object. */
typedef struct wxlr_writer wxlr_writer;

/* The canonicalising observer. */
typedef struct wxlr_canon_observer wxlr_canon_observer;

/* ---- writer objects -------------------------------------------------------------------- */

/**
 * Creates a writer, zeroed and not yet opened.
 * @return the writer, or NULL when memory is short.
 * Ownership: the caller frees it with wxlr_writer_destroy.
 */
WXL_API wxlr_writer *wxlr_writer_create(void);

/**
 * Frees a writer without flushing it.
 * @param writer  The writer; NULL does nothing.
 * Ownership: the writer is gone; bytes still buffered are lost (call wxlr_write_finish first).
 */
WXL_API void wxlr_writer_destroy(wxlr_writer *writer);

/**
 * Opens a writer on a sink, starting a fresh document.
 * @param writer   The writer; NULL fails. Everything of an earlier document is reset.
 * @param sink     Copied by value; NULL or a NULL write function fails without touching the
 *                 writer. A direct sink (memory sinks) gets every piece of output at once,
 *                 any other sink blocks of WXLR_WRITE_BUFFER_BYTES.
 * @param pretty   true: one member per line, tab indentation, spaces around "="; false: no
 *                 optional white space at all.
 * @param options  Copied; NULL means all defaults.
 * @return true when open; false for a NULL argument, or when the header line asked for by
 *         write_header was refused ("sink_buffer_exhausted" for a direct sink, else
 *         "writing_to_sink").
 * Ownership: the writer never frees the sink or the options.
 */
WXL_API bool wxlr_open_write_sink(wxlr_writer *writer, const wxlr_sink *sink, bool pretty,
                                  const wxlr_write_options *options);

/**
 * Opens a writer on a memory block through a memory sink.
 * @param writer    The writer; NULL fails.
 * @param buffer    Receives the document; NULL fails. Nothing is NUL-terminated.
 * @param capacity  Bytes of buffer; output that does not fit fails with
 *                  "sink_buffer_exhausted".
 * @param pretty    Layout, as for wxlr_open_write_sink.
 * @param options   Copied; NULL means all defaults.
 * @return as wxlr_open_write_sink.
 * Ownership: buffer stays the caller's and must stay valid while the writer writes.
 */
WXL_API bool wxlr_open_write_mem(wxlr_writer *writer, void *buffer, uint64_t capacity, bool pretty,
                                 const wxlr_write_options *options);

/* ---- writing --------------------------------------------------------------------------- */

/**
 * Writes the header line "#!wexlan <major>.<minor>" and a line feed.
 * @param writer  An opened writer; NULL fails without recording anything.
 * @param major   Major version.
 * @param minor   Minor version.
 * @return true when written; false when an error is recorded already, or records
 *         "invalid_argument" when the writer is finished, content has started or the header
 *         was written already, or the sink's status when the sink refuses.
 * Ownership: none.
 */
WXL_API bool wxlr_write_version(wxlr_writer *writer, uint16_t major, uint16_t minor);

/**
 * Checks one event as the reader would and writes it.
 * @param writer  An opened writer; NULL fails without recording anything.
 * @param kind    WXL_EVENT_*; unknown kinds are accepted and write nothing.
 * @param event   The event record (as delivered by the reader); NULL records
 *                "invalid_argument". A NULL text counts as empty when text_length is 0.
 * @return true when written and accepted by on_event; false when an error is recorded (the
 *         first one stays: see wxlr_writer_get_error).
 * @note Errors are sticky: after the first one every later call fails at once and writes
 *       nothing, until the writer is opened again.
 * @note A document without a header declaring a version above 1.0 (write_header, or
 *       wxlr_write_version) is a 1.0 document: a date-time annotation or a date-time with
 *       fraction digits records "illegal_value_type", a reference with "[" records
 *       "type_value_mismatch".
 * Ownership: the event stays the caller's; texts of 256 bytes or more are checked in heap
 *            copies that are freed before return.
 */
WXL_API bool wxlr_write_event(wxlr_writer *writer, wxlr_event_kind kind, const wxlr_event *event);

/**
 * Completes the document: ends the last member with ";", hands buffered bytes to the sink
 * and calls its flush function.
 * @param writer  An opened writer; NULL fails without recording anything.
 * @return true when the document is complete; false when an error is recorded already, or
 *         records "incomplete_wxlr_stream" (a struct, array, annotation or octet stream is
 *         open, or a key has no value; nothing is flushed then), "invalid_argument" (finished
 *         already) or the sink's status.
 * Ownership: none.
 */
WXL_API bool wxlr_write_finish(wxlr_writer *writer);

/* ---- errors and counters --------------------------------------------------------------- */

/**
 * Returns the first error of the writer.
 * @param writer  The writer; NULL gives "invalid_argument".
 * @return the status; 0 ("none") while the writer is healthy.
 * Ownership: none.
 */
WXL_API wxl_status wxlr_writer_get_error(const wxlr_writer *writer);

/**
 * Returns the output position at which the first error was recorded.
 * @param writer  The writer; NULL gives 0.
 * @return bytes handed to the sink plus bytes buffered at that moment; 0 without an error.
 * Ownership: none.
 */
WXL_API uint64_t wxlr_writer_get_error_offset(const wxlr_writer *writer);

/**
 * Returns the bytes produced so far: the sink's written counter plus the buffered bytes.
 * @param writer  The writer; NULL gives 0.
 * @return the count.
 * @note A custom sink must keep its written field up to date for this count to include
 *       what it took.
 * Ownership: none.
 */
WXL_API uint64_t wxlr_writer_bytes_written(const wxlr_writer *writer);

/**
 * Returns the unit printing flags of the writer.
 * @param writer  The writer; NULL gives 0.
 * @return the unit_flags of the options it was opened with.
 * Ownership: none.
 */
WXL_API uint32_t wxlr_writer_unit_flags(const wxlr_writer *writer);

/* ---- typed writers: one struct member each --------------------------------------------- */

/**
 * Writes the events of a type annotation: "<", the keyword, width, epoch, base or fraction
 * bits, the unit, ">".
 * @param writer      An opened writer; NULL fails.
 * @param annotation  Type kind, width (0 = not given) and parameter.
 * @param unit        The unit; count 0 or the neutral unit means none.
 * @return true when written; false with "illegal_value_type" for an annotation the reader
 *         refuses (a date-time one without a header declaring a version above 1.0),
 *         "unit_too_long" for a unit that cannot be printed, or another error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_type_annotation(wxlr_writer *writer, wxl_type_annotation annotation,
                                        wxl_unit unit);

/**
 * Writes a member with a string value: .key = "text";
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument" and writes nothing.
 * @param text    NUL-terminated UTF-8 text, escaped as needed; NULL records
 *                "invalid_argument" after the key.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_string(wxlr_writer *writer, const char *key, const char *text);

/**
 * Writes a member with a bare word.
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument" and writes nothing.
 * @param text    NUL-terminated word; NULL records "invalid_argument"; reserved words
 *                (true, on, null, inf, ...) record "type_value_mismatch".
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_plain(wxlr_writer *writer, const char *key, const char *text);

/**
 * Writes a member with no value: .key = ;
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_null(wxlr_writer *writer, const char *key);

/**
 * Writes a member with a boolean: true or false.
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @param value   The value.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_bool(wxlr_writer *writer, const char *key, bool value);

/**
 * Writes a member with an unsigned integer under <uint:bits>.
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @param bits    Width; 0 writes <uint> (64 bits); a value that does not fit records
 *                "value_out_of_range".
 * @param value   The value, written in decimal.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_uint(wxlr_writer *writer, const char *key, uint32_t bits, uint64_t value);

/**
 * Writes a member with an unsigned integer and a unit: <uint:bits,unit> value.
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @param bits    Width, as for wxlr_write_uint.
 * @param value   The value.
 * @param unit    The unit; count 0 means none.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_uint_unit(wxlr_writer *writer, const char *key, uint32_t bits,
                                  uint64_t value, wxl_unit unit);

/**
 * Writes a member with a signed integer under <sint:bits>.
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @param bits    Width; 0 writes <sint>; a value that does not fit records
 *                "value_out_of_range".
 * @param value   The value, written in decimal.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_sint(wxlr_writer *writer, const char *key, uint32_t bits, int64_t value);

/**
 * Writes a member with a signed integer and a unit.
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @param bits    Width, as for wxlr_write_sint.
 * @param value   The value.
 * @param unit    The unit; count 0 means none.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_sint_unit(wxlr_writer *writer, const char *key, uint32_t bits,
                                  int64_t value, wxl_unit unit);

/**
 * Writes a member with a double under <float:bits>, as the shortest text that reads back.
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @param bits    0, 16, 32, 64, 128 or 256; any other records "invalid_argument" after the
 *                key. 16 and 32 round the value to single precision first.
 * @param value   The value; NaN and infinities are written as nan, inf and ninf.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_float(wxlr_writer *writer, const char *key, uint32_t bits, double value);

/**
 * Writes a member with a double and a unit under <float:bits,unit>.
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @param bits    As for wxlr_write_float.
 * @param value   The value.
 * @param unit    The unit; count 0 means none.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_float_unit(wxlr_writer *writer, const char *key, uint32_t bits,
                                   double value, wxl_unit unit);

/**
 * Writes a member with a fixed-point value under <float_fix:bits,q<fraction_bits>>.
 * @param writer         An opened writer; NULL fails.
 * @param key            NUL-terminated key; NULL records "invalid_argument".
 * @param bits           0, 16, 32, 64, 128 or 256; any other records "invalid_argument".
 * @param fraction_bits  Below bits (below 64 when bits is 0), else "illegal_value_type".
 * @param value          The value.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_float_fix(wxlr_writer *writer, const char *key, uint32_t bits,
                                  int32_t fraction_bits, double value);

/**
 * Writes a member with a fixed-point value and a unit.
 * @param writer         An opened writer; NULL fails.
 * @param key            NUL-terminated key; NULL records "invalid_argument".
 * @param bits           As for wxlr_write_float_fix.
 * @param fraction_bits  As for wxlr_write_float_fix.
 * @param value          The value.
 * @param unit           The unit; count 0 means none.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_float_fix_unit(wxlr_writer *writer, const char *key, uint32_t bits,
                                       int32_t fraction_bits, double value, wxl_unit unit);

/**
 * Writes a member with a decimal float under <float_dec:bits>.
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @param bits    0, 16, 32, 64, 128 or 256; any other records "invalid_argument".
 * @param value   The value.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_float_dec(wxlr_writer *writer, const char *key, uint32_t bits,
                                  double value);

/**
 * Writes a member with a decimal float and a unit (a currency, say).
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @param bits    As for wxlr_write_float_dec.
 * @param value   The value.
 * @param unit    The unit; count 0 means none.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_float_dec_unit(wxlr_writer *writer, const char *key, uint32_t bits,
                                       double value, wxl_unit unit);

/**
 * Writes a member with a date-time as seconds of an epoch: <datetime:bits,epoch> seconds.
 * @param writer   An opened writer; NULL fails.
 * @param key      NUL-terminated key; NULL records "invalid_argument".
 * @param bits     Width; 0 writes no width.
 * @param epoch    Epoch name ("unix", "tai", "gps", ...); NULL or empty means unix, which is
 *                 not written; an unknown name records "invalid_argument" after the key.
 * @param seconds  Seconds since the epoch, written in decimal.
 * @return true when written; false with the recorded error ("illegal_value_type" in a
 *         document without a header declaring a version above 1.0).
 * Ownership: none.
 */
WXL_API bool wxlr_write_datetime(wxlr_writer *writer, const char *key, uint32_t bits,
                                 const char *epoch, int64_t seconds);

/**
 * Writes a member with a big float in decimal under <float:bits>.
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @param value   The big float; NULL records "invalid_argument" and writes nothing.
 * @param bits    Width; 0 takes the float's precision (which must then be a float width:
 *                16 or a multiple of 32, else "illegal_value_type").
 * @return true when written; false with the recorded error.
 * Ownership: none; long texts use heap scratch that is freed before return.
 */
WXL_API bool wxlr_write_wxlf(wxlr_writer *writer, const char *key, const wxl_float *value,
                             uint32_t bits);

/**
 * Writes a member with a big float in base 10 or 16 (<float:bits,_16> "hex text").
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @param value   The big float; NULL records "invalid_argument" and writes nothing.
 * @param bits    As for wxlr_write_wxlf.
 * @param base    0 (10), 10 or 16; any other records "invalid_argument" and writes nothing.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_wxlf_base(wxlr_writer *writer, const char *key, const wxl_float *value,
                                  uint32_t bits, uint32_t base);

/**
 * Writes a member with a big float and a unit, in decimal.
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @param value   The big float; NULL records "invalid_argument" and writes nothing.
 * @param bits    As for wxlr_write_wxlf.
 * @param unit    The unit; count 0 means none.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_wxlf_unit(wxlr_writer *writer, const char *key, const wxl_float *value,
                                  uint32_t bits, wxl_unit unit);

/**
 * Writes a member with a big float and a unit in base 10 or 16.
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @param value   The big float; NULL records "invalid_argument" and writes nothing.
 * @param bits    As for wxlr_write_wxlf.
 * @param base    As for wxlr_write_wxlf_base.
 * @param unit    The unit; count 0 means none.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_wxlf_base_unit(wxlr_writer *writer, const char *key, const wxl_float *value,
                                       uint32_t bits, uint32_t base, wxl_unit unit);

/**
 * Writes a member with a big integer: <uint:bits> for a value of 0 or more, <sint:bits>
 * for a negative one; quoted digits in bases other than 10.
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @param value   The big integer; NULL records "invalid_argument" and writes nothing; a
 *                negative value in base 64 or 85 records "illegal_value_type" likewise.
 * @param bits    Width; 0 writes none; a value that does not fit records
 *                "value_out_of_range".
 * @param base    0 (10), 2 to 62, 64 or 85; others record "value_out_of_range".
 * @return true when written; false with the recorded error.
 * Ownership: none; long texts use heap scratch that is freed before return.
 */
WXL_API bool wxlr_write_wxli(wxlr_writer *writer, const char *key, const wxl_int *value,
                             uint32_t bits, uint32_t base);

/**
 * Writes a member with a big integer and a unit.
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @param value   As for wxlr_write_wxli.
 * @param bits    As for wxlr_write_wxli.
 * @param base    As for wxlr_write_wxli.
 * @param unit    The unit; count 0 means none.
 * @return true when written; false with the recorded error.
 * Ownership: none.
 */
WXL_API bool wxlr_write_wxli_unit(wxlr_writer *writer, const char *key, const wxl_int *value,
                                  uint32_t bits, uint32_t base, wxl_unit unit);

/**
 * Opens a struct member: .key = {
 * @param writer  An opened writer; NULL fails.
 * @param key     NUL-terminated key; NULL records "invalid_argument".
 * @return true when written; false with the recorded error ("struct_nesting_too_high" past
 *         the depth limit).
 * Ownership: none.
 */
WXL_API bool wxlr_write_struct_start(wxlr_writer *writer, const char *key);

/**
 * Closes the innermost struct: }
 * @param writer  An opened writer; NULL fails.
 * @return true when written; false with the recorded error ("illegal_struct_close" when no
 *         struct is open).
 * Ownership: none.
 */
WXL_API bool wxlr_write_struct_end(wxlr_writer *writer);

/* ---- canonicalising observer ----------------------------------------------------------- */

/**
 * Creates an observer that writes every event it is given back out as text.
 * @param sink    Copied by value; NULL or a NULL write function gives NULL.
 * @param pretty  Layout, as for wxlr_open_write_sink.
 * @return the observer, or NULL (bad sink, memory short).
 * Ownership: the caller frees it with wxlr_canon_observer_destroy.
 */
WXL_API wxlr_canon_observer *wxlr_canon_observer_create(const wxlr_sink *sink, bool pretty);

/**
 * Frees an observer without flushing it.
 * @param observer  The observer; NULL does nothing.
 * Ownership: the observer is gone.
 */
WXL_API void wxlr_canon_observer_destroy(wxlr_canon_observer *observer);

/**
 * Asks for the header line "#!wexlan <major>.<minor>" before the next event.
 * @param observer  The observer; NULL does nothing.
 * @param major     Major version; 0 together with minor 0 asks for nothing.
 * @param minor     Minor version.
 * Ownership: none.
 * @note Ignored once the header has been written.
 */
WXL_API void wxlr_canon_observer_set_version(wxlr_canon_observer *observer, uint16_t major,
                                             uint16_t minor);

/**
 * Writes one event without checking it; install it as a reader's on_event or observer with
 * the observer as user_data.
 * @param user_data  The observer (a wxlr_canon_observer *); NULL gives true.
 * @param kind       The event kind.
 * @param event      The event record; NULL gives false.
 * @return true when the sink took every byte; false when it refused, or for an array nested
 *         deeper than 255.
 * Ownership: none.
 */
WXL_API bool wxlr_canon_observer_on_event(void *user_data, wxlr_event_kind kind,
                                          const wxlr_event *event);

/**
 * Ends the last member with ";" and hands the buffered bytes to the sink (without calling
 * its flush function).
 * @param observer  The observer; NULL gives true.
 * @return true when the sink took the bytes; false otherwise.
 * Ownership: none.
 */
WXL_API bool wxlr_canon_observer_finish(wxlr_canon_observer *observer);

#ifdef __cplusplus
}
#endif

#endif /* WEXLAN_WRITER_H */
