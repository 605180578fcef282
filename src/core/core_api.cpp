// Exported shims of the core family: status names, versions, sources and sinks.
#include <cstring>

#include "core/io.hpp"
#include "core/status.hpp"

extern "C" {

// The cast to unsigned sends negative statuses past the end of the table, so -1 becomes 4294967295
// and yields "unknown_error".
WXL_API const char *wxl_error_to_string(int32_t status) noexcept {
    return wxl::core::status_name(static_cast<uint32_t>(status));
}

WXL_API int32_t wxlr_version(void) noexcept {
    return WXL_VERSION_NUMBER;
}

WXL_API const char *wxlr_version_string(void) noexcept {
    return wxl::core::version_text;
}

// Either pointer may be null; only the non-null ones are written.
WXL_API void wxlr_spec_version(uint16_t *major, uint16_t *minor) noexcept {
    if (major) *major = wxl::core::spec_major;
    if (minor) *minor = wxl::core::spec_minor;
}

WXL_API void wxlr_source_from_fd(wxlr_source *source, int32_t fd) noexcept {
    if (!source) return;
    // Zeroing the whole struct first leaves every field the descriptor source does not set at
    // zero.
    std::memset(source, 0, sizeof *source);
    source->read = wxl::core::fd_source_read;
    source->fd   = fd;
}

WXL_API void wxlr_source_from_mem(wxlr_source *source, const void *data, uint64_t length) noexcept {
    if (!source) return;
    std::memset(source, 0, sizeof *source);
    source->read      = wxl::core::mem_source_read;
    source->data      = static_cast<const uint8_t *>(data);
    // A null data pointer gives an empty source whatever length was passed, so the first read
    // returns a count of 0.
    source->remaining = data ? length : 0;
}

WXL_API void wxlr_sink_to_fd(wxlr_sink *sink, int32_t fd) noexcept {
    if (!sink) return;
    std::memset(sink, 0, sizeof *sink);
    sink->write = wxl::core::fd_sink_write;
    sink->flush = wxl::core::noop_flush;
    sink->fd    = fd;
}

// Zeroed like the source, then set up so that writes copy straight into the caller's buffer and
// the written counter starts at 0.
WXL_API void wxlr_sink_to_mem(wxlr_sink *sink, void *buffer, uint64_t capacity) noexcept {
    if (!sink) return;
    std::memset(sink, 0, sizeof *sink);
    sink->write    = wxl::core::mem_sink_write;
    sink->flush    = wxl::core::noop_flush;
    sink->direct   = 1;
    sink->data     = static_cast<uint8_t *>(buffer);
    // A null buffer gets capacity 0, so any write of one or more bytes fails while an empty write
    // still succeeds.
    sink->capacity = buffer ? capacity : 0;
    sink->written  = 0;
}

// Null sink reads as 0 bytes written.
WXL_API uint64_t wxlr_sink_bytes_written(const wxlr_sink *sink) noexcept {
    return sink ? sink->written : 0;
}

} // extern "C"
