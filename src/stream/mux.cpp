// Writing octet-stream members: embedded documents and multiplexed channels. Everything
// goes through wxlr_write_event, so the writer checks each event's place in the document
// and records the first error.
#include <cstring>

#include "core/alloc.hpp"
#include "stream/stream.hpp"
#include "stream/varint.hpp"

namespace wxl::stream {
namespace {

constexpr std::uint64_t chunk_max = WXLR_MUX_CHUNK_BYTES;

// Records "invalid_argument" in the writer (a null event is how the writer is told that
// an argument was bad) and fails.
bool refuse(wxlr_writer &writer) noexcept {
    wxlr_write_event(&writer, WXL_EVENT_KEY, nullptr);
    return false;
}

bool send(wxlr_writer &writer, wxlr_event_kind kind, const void *text = nullptr,
          std::uint32_t length = 0) noexcept {
    wxlr_event ev{};
    ev.text        = text ? static_cast<const char *>(text) : "";
    ev.text_length = length;
    if (kind == WXL_EVENT_VALUE) ev.code = WXL_VALUE_OCTETS;
    return wxlr_write_event(&writer, kind, &ev);
}

bool send_key(wxlr_writer &writer, const char *key) noexcept {
    if (!key) return refuse(writer);
    const std::size_t len = std::strlen(key);
    if (len > UINT32_MAX) return refuse(writer);
    return send(writer, WXL_EVENT_KEY, key, static_cast<std::uint32_t>(len));
}

} // namespace

bool embed_document(wxlr_writer &writer, const char *key, const std::uint8_t *data,
                    std::uint64_t length) noexcept {
    if (!key || (!data && length != 0)) return refuse(writer);
    if (!send_key(writer, key) || !send(writer, WXL_EVENT_OCTETS_BEGIN)) return false;
    for (std::uint64_t pos = 0; pos < length;) {
        const std::uint64_t piece = length - pos < chunk_max ? length - pos : chunk_max;
        if (!send(writer, WXL_EVENT_VALUE, data + pos, static_cast<std::uint32_t>(piece)))
            return false;
        pos += piece;
    }
    return send(writer, WXL_EVENT_OCTETS_END);
}

bool mux_begin(wxlr_writer &writer, const char *key) noexcept {
    return send_key(writer, key) && send(writer, WXL_EVENT_OCTETS_BEGIN);
}

bool mux_end(wxlr_writer &writer) noexcept {
    return send(writer, WXL_EVENT_OCTETS_END);
}

// The first chunk holds the channel varint, the length varint and as many bytes as fit in
// 65536; each later chunk the channel varint and the next bytes.
bool mux_send(wxlr_writer &writer, std::uint64_t channel, const std::uint8_t *data,
              std::uint64_t length) noexcept {
    if (!data && length != 0) return refuse(writer);
    std::uint8_t channel_bytes[varint_max_bytes];
    const unsigned channel_size = varint_put(channel_bytes, channel);
    const unsigned length_size  = varint_size(length);
    const std::uint64_t first   = channel_size + length_size;
    const std::uint64_t area_size =
        length < chunk_max - first ? first + length : chunk_max; // the largest chunk
    core::owned<std::uint8_t> area(core::mem_alloc_array<std::uint8_t>(area_size));
    if (!area) return refuse(writer);

    std::memcpy(area.get(), channel_bytes, channel_size);
    varint_put(area.get() + channel_size, length);
    std::uint64_t piece = length < chunk_max - first ? length : chunk_max - first;
    if (piece) std::memcpy(area.get() + first, data, piece);
    if (!send(writer, WXL_EVENT_VALUE, area.get(), static_cast<std::uint32_t>(first + piece)))
        return false;
    for (std::uint64_t pos = piece; pos < length; pos += piece) {
        piece = length - pos < chunk_max - channel_size ? length - pos : chunk_max - channel_size;
        std::memcpy(area.get() + channel_size, data + pos, piece);
        if (!send(writer, WXL_EVENT_VALUE, area.get(),
                  static_cast<std::uint32_t>(channel_size + piece)))
            return false;
    }
    return true;
}

} // namespace wxl::stream
