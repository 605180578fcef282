// Exported shims of the document stream family.
#include "stream/stream.hpp"

using namespace wxl::stream;

extern "C" {

// ---- frames and document streams

WXL_API bool wxlr_frame_write(wxlr_sink *sink, const void *data, uint64_t length) noexcept {
    // Rejects a null sink, a sink without a write function, or null data with a nonzero length
    // before frame_write uses them; null data with length 0 still writes a header for an empty
    // frame.
    if (!sink || !sink->write || (!data && length != 0)) return false;
    return frame_write(*sink, static_cast<const uint8_t *>(data), length);
}

WXL_API bool wxlr_doc_stream_read(wxlr_source *source, const wxlr_doc_stream_options *options,
                                  uint64_t *count) noexcept {
    // The count is zeroed before the null checks, so a caller that reads it after an early false
    // sees no documents.
    if (count) *count = 0;
    if (!source || !source->read) return false;
    return doc_stream_read(*source, options, count);
}

// ---- embedding

WXL_API bool wxlr_embed_document(wxlr_writer *writer, const char *key, const void *data,
                                 uint64_t length) noexcept {
    // A null key, or null data with a nonzero length, goes on to embed_document, which records the
    // error in the writer; only a null writer fails here without a record.
    return writer && embed_document(*writer, key, static_cast<const uint8_t *>(data), length);
}

WXL_API bool wxlr_parse_embedded(const void *data, uint64_t length,
                                 const wxlr_read_options *options) noexcept {
    // Null data with length 0 goes on, and parse_embedded reads it as an empty document.
    if (!data && length != 0) return false;
    return parse_embedded(static_cast<const uint8_t *>(data), length, options);
}

// ---- multiplexer

WXL_API bool wxlr_mux_begin(wxlr_writer *writer, const char *key) noexcept {
    return writer && mux_begin(*writer, key);
}

WXL_API bool wxlr_mux_send(wxlr_writer *writer, uint64_t channel, const void *data,
                           uint64_t length) noexcept {
    return writer && mux_send(*writer, channel, static_cast<const uint8_t *>(data), length);
}

WXL_API bool wxlr_mux_end(wxlr_writer *writer) noexcept {
    return writer && mux_end(*writer);
}

// ---- demultiplexer

WXL_API wxlr_demux *wxlr_demux_create(wxlr_demux_message_fn on_message, void *user_data,
                                      uint64_t max_message_size) noexcept {
    // A max_message_size of 0 selects WXLR_DEMUX_DEFAULT_MAX_MESSAGE.
    return demux_create(on_message, user_data, max_message_size);
}

WXL_API void wxlr_demux_destroy(wxlr_demux *demux) noexcept {
    demux_destroy(demux);
}

WXL_API bool wxlr_demux_set_key(wxlr_demux *demux, const char *key) noexcept {
    // A null key clears the filter, so every octet stream is decoded.
    return demux && demux_set_key(*demux, key);
}

WXL_API wxl_status wxlr_demux_error(const wxlr_demux *demux) noexcept {
    // A null demux has no status to read, so invalid_argument is reported instead.
    if (!demux) return WXL_STATUS_INVALID_ARGUMENT;
    return demux_error(*demux);
}

WXL_API bool wxlr_demux_on_event(void *demux, wxlr_event_kind kind,
                                 const wxlr_event *event) noexcept {
    return demux && demux_on_event(*static_cast<wxlr_demux *>(demux), kind, event);
}

} // extern "C"
