// The writer object: the renderer plus the checks that make every accepted document read
// back, the error record and the document's place in the grammar.
#pragma once

#include <cstdint>

#include "writer/render.hpp"

// Where the writer stands between two events. A member of a struct (or of the document)
// goes key -> value -> complete; annotations go begin -> type -> parameters -> end and are
// followed by the value they annotate.
enum class member_state : std::uint8_t { need_key, need_value, complete };
enum class annotation_state : std::uint8_t { none, need_type, params, need_value };

struct wxlr_writer {
    wxl::writer::renderer out;
    wxl_status error;           // first error; 0 while healthy
    std::uint64_t error_offset; // output position when it was recorded
    bool opened;                // a sink is in place
    bool ready;                 // opened, not finished, no error: events may be written
    bool finished;              // wxlr_write_finish succeeded
    bool content_started;       // the header may no longer be written
    bool newer_than_1_0;        // a header declaring a version above 1.0 is out: 1.1 syntax
    std::uint8_t max_struct_depth;
    std::uint8_t max_array_depth;
    void *user_data;
    wxlr_event_fn on_event;
    // grammar bookkeeping
    member_state member;
    annotation_state annotation;
    std::uint32_t annotation_type;  // type kind of the open annotation
    std::uint64_t annotation_start; // produced count after its "<"
    bool in_octets;                 // between octets begin and end: only chunks
    bool after_array;               // the last event closed an array: a row may follow
    bool row_open;                  // a row "/" was written: an array must follow
};

namespace wxl::writer {

wxlr_writer *writer_create() noexcept;
void writer_destroy(wxlr_writer *w) noexcept;
bool open_sink(wxlr_writer &w, const wxlr_sink &sink, bool pretty,
               const wxlr_write_options *options) noexcept;
bool write_version(wxlr_writer &w, std::uint16_t major, std::uint16_t minor) noexcept;
bool write_event(wxlr_writer &w, wxlr_event_kind kind, const wxlr_event *ev) noexcept;
bool write_finish(wxlr_writer &w) noexcept;

// Records a status unless one is recorded already; always false.
bool record(wxlr_writer &w, wxl_status status) noexcept;

// Status of a refused sink write: direct sinks run out of room, others fail to write.
inline wxl_status sink_status(const wxlr_writer &w) noexcept {
    return w.out.sink.direct ? WXL_STATUS_SINK_BUFFER_EXHAUSTED : WXL_STATUS_WRITING_TO_SINK;
}

// The annotation rules the reader applies: false when the type, width or parameter is
// refused.
bool annotation_allowed(std::uint32_t type, std::uint32_t bits, std::uint32_t param) noexcept;

} // namespace wxl::writer
