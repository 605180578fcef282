// The exported functions of the reader: argument checks around the reader object.
#include <new>

#include "core/alloc.hpp"
#include "core/io.hpp"
#include "reader/reader.hpp"

using wxl::reader::reader;

extern "C" {

// The exported C functions wrap the reader object. Create builds it in memory from the core
// allocator, and destroy releases it before freeing that memory. The two open functions check
// their arguments, build a source (and, for memory, an optional echo sink) and hand them to the
// reader's open. The getters return zero or WXL_STATUS_NONE for a null handle. A failed argument
// check on an existing reader releases it, so state from an earlier open does not stay in force.
WXL_API wxlr_reader *wxlr_reader_create(void) noexcept {
    void *mem = wxl::core::mem_malloc(sizeof(wxlr_reader));
    if (!mem) return nullptr;
    return new (mem) wxlr_reader();
}

WXL_API void wxlr_reader_destroy(wxlr_reader *r) noexcept {
    if (!r) return;
    // Whatever open acquired is released before the object's destructor runs and its memory
    // returns to the core allocator.
    r->impl.release();
    r->~wxlr_reader();
    wxl::core::mem_free(r);
}

WXL_API bool wxlr_open_read_source(wxlr_reader *r, const wxlr_source *source, const wxlr_sink *echo,
                                   const wxlr_read_options *options) noexcept {
    if (!r) return false;
    // A source without a read function is refused. What an earlier open left is released, as the
    // memory variant does.
    if (!source || !source->read) {
        r->impl.release();
        return false;
    }
    return r->impl.open(*source, echo, options);
}

WXL_API bool wxlr_open_read_mem(wxlr_reader *r, const void *data, uint64_t length,
                                void *echo_buffer, uint64_t echo_capacity,
                                const wxlr_read_options *options) noexcept {
    if (!r) return false;
    // Null data is accepted only with length zero, which is an empty document.
    if (!data && length != 0) {
        r->impl.release();
        return false;
    }
    wxlr_source source;
    wxlr_source_from_mem(&source, data, length);
    // An echo sink is built only when both a buffer and a nonzero capacity are given; otherwise
    // open gets no echo.
    if (echo_buffer && echo_capacity != 0) {
        wxlr_sink echo;
        wxlr_sink_to_mem(&echo, echo_buffer, echo_capacity);
        return r->impl.open(source, &echo, options);
    }
    return r->impl.open(source, nullptr, options);
}

WXL_API bool wxlr_read(wxlr_reader *r) noexcept {
    // A null reader reads nothing and returns false.
    return r && r->impl.read();
}

WXL_API wxl_status wxlr_reader_get_error(const wxlr_reader *r) noexcept {
    return r ? r->impl.status() : wxl_status{WXL_STATUS_NONE};
}

WXL_API uint64_t wxlr_reader_get_error_line(const wxlr_reader *r) noexcept {
    return r ? r->impl.error_line() : 0;
}

WXL_API uint64_t wxlr_reader_get_error_column(const wxlr_reader *r) noexcept {
    return r ? r->impl.error_column() : 0;
}

WXL_API uint32_t wxlr_reader_get_error_byte(const wxlr_reader *r) noexcept {
    return r ? r->impl.error_byte() : 0;
}

WXL_API uint64_t wxlr_reader_get_error_offset(const wxlr_reader *r) noexcept {
    return r ? r->impl.error_offset() : 0;
}

WXL_API uint64_t wxlr_reader_get_recovery_count(const wxlr_reader *r) noexcept {
    return r ? r->impl.recovery_count() : 0;
}

WXL_API bool wxlr_reader_get_declared_version(const wxlr_reader *r, uint16_t *major,
                                              uint16_t *minor) noexcept {
    return r && r->impl.declared_version(major, minor);
}

WXL_API bool wxlr_peek_version(const void *data, uint64_t length, uint16_t *major,
                               uint16_t *minor) noexcept {
    if (!data) return false;
    // Results go to locals first, so the caller's major and minor are written only on success, and
    // either pointer may be null.
    uint16_t maj = 0, min = 0;
    if (!wxl::reader::peek_version(static_cast<const uint8_t *>(data), length, maj, min))
        return false;
    if (major) *major = maj;
    if (minor) *minor = min;
    return true;
}

} // extern "C"
