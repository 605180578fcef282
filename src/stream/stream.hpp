// Document streams: frames of whole documents, the multiplexer and the demultiplexer of
// binary channels inside octet streams, and embedded documents.
#pragma once

#include <cstdint>

#include "wexlan_stream.h"

namespace wxl::stream {

// One channel of a demultiplexer: its reassembly buffer (kept and reused for later
// messages) and the state of the message or length varint in progress.
struct channel {
    std::uint64_t number;
    std::uint8_t *buffer;   // owned, through the allocation layer
    std::uint64_t capacity; // bytes of buffer
    std::uint64_t received; // message bytes so far
    std::uint64_t expected; // message length
    bool in_message;
    std::uint8_t pending[10]; // length varint bytes seen so far
    std::uint8_t pending_count;
};

bool frame_write(wxlr_sink &sink, const std::uint8_t *data, std::uint64_t length) noexcept;
bool doc_stream_read(wxlr_source &source, const wxlr_doc_stream_options *options,
                     std::uint64_t *count) noexcept;
bool parse_embedded(const std::uint8_t *data, std::uint64_t length,
                    const wxlr_read_options *options) noexcept;

bool embed_document(wxlr_writer &writer, const char *key, const std::uint8_t *data,
                    std::uint64_t length) noexcept;
bool mux_begin(wxlr_writer &writer, const char *key) noexcept;
bool mux_send(wxlr_writer &writer, std::uint64_t channel, const std::uint8_t *data,
              std::uint64_t length) noexcept;
bool mux_end(wxlr_writer &writer) noexcept;

wxlr_demux *demux_create(wxlr_demux_message_fn on_message, void *user_data,
                         std::uint64_t max_message_size) noexcept;
void demux_destroy(wxlr_demux *demux) noexcept;
bool demux_set_key(wxlr_demux &demux, const char *key) noexcept;
wxl_status demux_error(const wxlr_demux &demux) noexcept;
bool demux_on_event(wxlr_demux &demux, wxlr_event_kind kind, const wxlr_event *event) noexcept;

} // namespace wxl::stream

// The demultiplexer record (opaque to callers).
struct wxlr_demux {
    wxlr_demux_message_fn on_message;
    void *user_data;
    std::uint64_t max_message_size;
    bool active;       // inside an octet stream that is decoded
    wxl_status status; // last failure; 0 while healthy
    wxl::stream::channel *channels;
    std::uint32_t channel_count;
    std::uint32_t channel_capacity;
    std::uint32_t last_channel; // index of the channel of the previous chunk
    char *key;                  // filter, owned and NUL-terminated; NULL = none
    std::uint32_t key_length;
    bool key_matched; // the last key equalled the filter
};
