// Exported shims of the writer family.
#include "wexlan_writer.h"

#include "core/io.hpp"
#include "writer/canon.hpp"
#include "writer/typed.hpp"
#include "writer/writer.hpp"

using namespace wxl::writer;

extern "C" {

// ---- writer objects

WXL_API wxlr_writer *wxlr_writer_create(void) noexcept {
    return writer_create();
}

WXL_API void wxlr_writer_destroy(wxlr_writer *writer) noexcept {
    writer_destroy(writer);
}

// A null writer, a null sink or a sink without a write callback returns false before open_sink
// runs, so nothing is recorded in the writer and wxlr_writer_get_error does not report this
// refusal.
WXL_API bool wxlr_open_write_sink(wxlr_writer *writer, const wxlr_sink *sink, bool pretty,
                                  const wxlr_write_options *options) noexcept {
    if (!writer || !sink || !sink->write) return false;
    return open_sink(*writer, *sink, pretty, options);
}

WXL_API bool wxlr_open_write_mem(wxlr_writer *writer, void *buffer, uint64_t capacity, bool pretty,
                                 const wxlr_write_options *options) noexcept {
    // Only a null writer or a null buffer is refused here. Capacity, including zero, goes on to
    // wxlr_sink_to_mem unchecked, and the resulting sink opens through the same open_sink path as
    // a caller-built sink.
    if (!writer || !buffer) return false;
    wxlr_sink sink;
    wxlr_sink_to_mem(&sink, buffer, capacity);
    return open_sink(*writer, sink, pretty, options);
}

// ---- writing

WXL_API bool wxlr_write_version(wxlr_writer *writer, uint16_t major, uint16_t minor) noexcept {
    // The short-circuit makes a null writer return false without any call. Every writing and typed
    // shim below follows this pattern, so a null handle never reaches the internal functions.
    return writer && write_version(*writer, major, minor);
}

WXL_API bool wxlr_write_event(wxlr_writer *writer, wxlr_event_kind kind,
                              const wxlr_event *event) noexcept {
    // The event pointer is passed on as given, without a null check, so write_event must handle a
    // null event itself.
    return writer && write_event(*writer, kind, event);
}

WXL_API bool wxlr_write_finish(wxlr_writer *writer) noexcept {
    return writer && write_finish(*writer);
}

// ---- errors and counters

WXL_API wxl_status wxlr_writer_get_error(const wxlr_writer *writer) noexcept {
    // A null writer reports WXL_STATUS_INVALID_ARGUMENT, while a live writer returns its stored
    // first error, which is 0 while healthy. The two cases can therefore be told apart.
    return writer ? writer->error : wxl_status{WXL_STATUS_INVALID_ARGUMENT};
}

// The offset is only meaningful once an error is recorded. A null writer gives 0, which cannot be
// told apart from an error at the very start of output.
WXL_API uint64_t wxlr_writer_get_error_offset(const wxlr_writer *writer) noexcept {
    return writer ? writer->error_offset : 0;
}

// The count is read from the renderer's output position rather than from a separate counter, so it
// tracks exactly what the renderer has produced.
WXL_API uint64_t wxlr_writer_bytes_written(const wxlr_writer *writer) noexcept {
    return writer ? output_position(writer->out) : 0;
}

WXL_API uint32_t wxlr_writer_unit_flags(const wxlr_writer *writer) noexcept {
    return writer ? writer->out.unit_flags : 0;
}

// ---- typed writers

WXL_API bool wxlr_write_type_annotation(wxlr_writer *writer, wxl_type_annotation annotation,
                                        wxl_unit unit) noexcept {
    return writer && write_type_annotation(*writer, annotation, unit);
}

WXL_API bool wxlr_write_string(wxlr_writer *writer, const char *key, const char *text) noexcept {
    // String and plain members share write_text_member. The only difference between the two shims
    // is the value kind passed, WXL_VALUE_STRING here and WXL_VALUE_PLAIN in wxlr_write_plain.
    return writer && write_text_member(*writer, key, WXL_VALUE_STRING, text);
}

WXL_API bool wxlr_write_plain(wxlr_writer *writer, const char *key, const char *text) noexcept {
    return writer && write_text_member(*writer, key, WXL_VALUE_PLAIN, text);
}

WXL_API bool wxlr_write_null(wxlr_writer *writer, const char *key) noexcept {
    return writer && write_null(*writer, key);
}

WXL_API bool wxlr_write_bool(wxlr_writer *writer, const char *key, bool value) noexcept {
    return writer && write_bool(*writer, key, value);
}

WXL_API bool wxlr_write_uint(wxlr_writer *writer, const char *key, uint32_t bits,
                             uint64_t value) noexcept {
    // Each variant without a unit passes a value-initialised wxl_unit{}. A plain call and its
    // _unit twin therefore run the same internal function and differ only in the unit argument.
    return writer && write_uint(*writer, key, bits, value, wxl_unit{});
}

WXL_API bool wxlr_write_uint_unit(wxlr_writer *writer, const char *key, uint32_t bits,
                                  uint64_t value, wxl_unit unit) noexcept {
    return writer && write_uint(*writer, key, bits, value, unit);
}

WXL_API bool wxlr_write_sint(wxlr_writer *writer, const char *key, uint32_t bits,
                             int64_t value) noexcept {
    return writer && write_sint(*writer, key, bits, value, wxl_unit{});
}

WXL_API bool wxlr_write_sint_unit(wxlr_writer *writer, const char *key, uint32_t bits,
                                  int64_t value, wxl_unit unit) noexcept {
    return writer && write_sint(*writer, key, bits, value, unit);
}

WXL_API bool wxlr_write_float(wxlr_writer *writer, const char *key, uint32_t bits,
                              double value) noexcept {
    // Binary and decimal floats pass 0 fraction bits, since that parameter is used only with
    // WXL_TYPE_FLOAT_FIX. The type kind is the only thing that tells write_double which form to
    // produce.
    return writer && write_double(*writer, key, WXL_TYPE_FLOAT, bits, 0, value, wxl_unit{});
}

WXL_API bool wxlr_write_float_unit(wxlr_writer *writer, const char *key, uint32_t bits,
                                   double value, wxl_unit unit) noexcept {
    return writer && write_double(*writer, key, WXL_TYPE_FLOAT, bits, 0, value, unit);
}

WXL_API bool wxlr_write_float_fix(wxlr_writer *writer, const char *key, uint32_t bits,
                                  int32_t fraction_bits, double value) noexcept {
    // Only the fixed-point pair forwards the caller's fraction_bits; the value still arrives as a
    // double.
    return writer &&
           write_double(*writer, key, WXL_TYPE_FLOAT_FIX, bits, fraction_bits, value, wxl_unit{});
}

WXL_API bool wxlr_write_float_fix_unit(wxlr_writer *writer, const char *key, uint32_t bits,
                                       int32_t fraction_bits, double value,
                                       wxl_unit unit) noexcept {
    return writer &&
           write_double(*writer, key, WXL_TYPE_FLOAT_FIX, bits, fraction_bits, value, unit);
}

WXL_API bool wxlr_write_float_dec(wxlr_writer *writer, const char *key, uint32_t bits,
                                  double value) noexcept {
    return writer && write_double(*writer, key, WXL_TYPE_FLOAT_DEC, bits, 0, value, wxl_unit{});
}

WXL_API bool wxlr_write_float_dec_unit(wxlr_writer *writer, const char *key, uint32_t bits,
                                       double value, wxl_unit unit) noexcept {
    return writer && write_double(*writer, key, WXL_TYPE_FLOAT_DEC, bits, 0, value, unit);
}

WXL_API bool wxlr_write_datetime(wxlr_writer *writer, const char *key, uint32_t bits,
                                 const char *epoch, int64_t seconds) noexcept {
    return writer && write_datetime(*writer, key, bits, epoch, seconds);
}

WXL_API bool wxlr_write_wxlf(wxlr_writer *writer, const char *key, const wxl_float *value,
                             uint32_t bits) noexcept {
    // The variants without a base default to base 10. wxlr_write_wxlf_base and
    // wxlr_write_wxlf_base_unit let the caller choose the base.
    return writer && write_wxlf(*writer, key, value, bits, 10, wxl_unit{});
}

WXL_API bool wxlr_write_wxlf_base(wxlr_writer *writer, const char *key, const wxl_float *value,
                                  uint32_t bits, uint32_t base) noexcept {
    return writer && write_wxlf(*writer, key, value, bits, base, wxl_unit{});
}

WXL_API bool wxlr_write_wxlf_unit(wxlr_writer *writer, const char *key, const wxl_float *value,
                                  uint32_t bits, wxl_unit unit) noexcept {
    return writer && write_wxlf(*writer, key, value, bits, 10, unit);
}

WXL_API bool wxlr_write_wxlf_base_unit(wxlr_writer *writer, const char *key, const wxl_float *value,
                                       uint32_t bits, uint32_t base, wxl_unit unit) noexcept {
    return writer && write_wxlf(*writer, key, value, bits, base, unit);
}

WXL_API bool wxlr_write_wxli(wxlr_writer *writer, const char *key, const wxl_int *value,
                             uint32_t bits, uint32_t base) noexcept {
    // Unlike wxlf, the wxli shims have no default base, so the caller always supplies one.
    return writer && write_wxli(*writer, key, value, bits, base, wxl_unit{});
}

WXL_API bool wxlr_write_wxli_unit(wxlr_writer *writer, const char *key, const wxl_int *value,
                                  uint32_t bits, uint32_t base, wxl_unit unit) noexcept {
    return writer && write_wxli(*writer, key, value, bits, base, unit);
}

WXL_API bool wxlr_write_struct_start(wxlr_writer *writer, const char *key) noexcept {
    return writer && write_struct_start(*writer, key);
}

WXL_API bool wxlr_write_struct_end(wxlr_writer *writer) noexcept {
    return writer && write_struct_end(*writer);
}

// ---- canonicalising observer

WXL_API wxlr_canon_observer *wxlr_canon_observer_create(const wxlr_sink *sink,
                                                        bool pretty) noexcept {
    // A sink without a write callback yields a null observer instead of a half-built one, which
    // matches the check in wxlr_open_write_sink.
    if (!sink || !sink->write) return nullptr;
    return canon_create(*sink, pretty);
}

WXL_API void wxlr_canon_observer_destroy(wxlr_canon_observer *observer) noexcept {
    canon_destroy(observer);
}

WXL_API void wxlr_canon_observer_set_version(wxlr_canon_observer *observer, uint16_t major,
                                             uint16_t minor) noexcept {
    // Setting the version on a null observer is silently ignored.
    if (observer) canon_set_version(*observer, major, minor);
}

WXL_API bool wxlr_canon_observer_on_event(void *user_data, wxlr_event_kind kind,
                                          const wxlr_event *event) noexcept {
    // user_data is cast back to an observer. When it is null, every event is accepted and the
    // function returns true, so nothing is stopped. A null event with a live observer returns
    // false.
    if (!user_data) return true;
    if (!event) return false;
    return canon_on_event(*static_cast<wxlr_canon_observer *>(user_data), kind, *event);
}

WXL_API bool wxlr_canon_observer_finish(wxlr_canon_observer *observer) noexcept {
    // A null observer counts as finished successfully, mirroring the acceptance of every event
    // when no observer is attached.
    return !observer || canon_finish(*observer);
}

} // extern "C"
