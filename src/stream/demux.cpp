// The demultiplexer: a reader event consumer that takes multiplexed octet streams apart
// and hands each channel's complete messages to the caller.
#include <cstring>

#include "core/alloc.hpp"
#include "stream/stream.hpp"
#include "stream/varint.hpp"

namespace wxl::stream {
namespace {

constexpr std::uint32_t max_channels           = WXLR_DEMUX_MAX_CHANNELS;
constexpr std::uint32_t first_channel_capacity = 8;
constexpr std::uint64_t first_buffer_capacity  = 256;

bool fail(wxlr_demux &d, wxl_status status) noexcept {
    d.status = status;
    return false;
}

void forget_partial(wxlr_demux &d) noexcept {
    for (std::uint32_t i = 0; i < d.channel_count; ++i) {
        channel &c      = d.channels[i];
        c.in_message    = false;
        c.received      = 0;
        c.expected      = 0;
        c.pending_count = 0;
    }
}

// The channel record of a number, appended when new; null after a failure (status set).
channel *find_channel(wxlr_demux &d, std::uint64_t number) noexcept {
    if (d.last_channel < d.channel_count && d.channels[d.last_channel].number == number)
        return &d.channels[d.last_channel];
    for (std::uint32_t i = 0; i < d.channel_count; ++i) {
        if (d.channels[i].number == number) {
            d.last_channel = i;
            return &d.channels[i];
        }
    }
    if (d.channel_count >= max_channels) {
        fail(d, WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC);
        return nullptr;
    }
    if (d.channel_count == d.channel_capacity) {
        const std::uint32_t cap =
            d.channel_capacity ? d.channel_capacity * 2 : first_channel_capacity;
        void *p = core::mem_realloc(d.channels, sizeof(channel) * cap);
        if (!p) {
            fail(d, WXL_STATUS_INVALID_ARGUMENT);
            return nullptr;
        }
        d.channels         = static_cast<channel *>(p);
        d.channel_capacity = cap;
    }
    channel &c     = d.channels[d.channel_count];
    c              = channel{};
    c.number       = number;
    d.last_channel = d.channel_count++;
    return &c;
}

// Makes room for needed bytes of a message of c.expected bytes. The capacity starts from
// the old one (256 when none) and doubles, but jumps to the message length once doubling
// would pass half of it, so it never exceeds the message and grows only with the data.
bool reserve(wxlr_demux &d, channel &c, std::uint64_t needed) noexcept {
    if (needed <= c.capacity && c.buffer) return true;
    const std::uint64_t length = c.expected;
    std::uint64_t cap          = c.capacity ? c.capacity : first_buffer_capacity;
    if (cap > length) cap = length;
    if (cap == 0) cap = 1; // an empty message still gets a buffer to point at
    while (cap < needed) {
        const std::uint64_t doubled = cap > UINT64_MAX / 2 ? UINT64_MAX : cap * 2;
        cap                         = doubled > length / 2 ? length : doubled;
    }
    void *p = core::mem_realloc(c.buffer, cap);
    if (!p) return fail(d, WXL_STATUS_INVALID_ARGUMENT);
    c.buffer   = static_cast<std::uint8_t *>(p);
    c.capacity = cap;
    return true;
}

bool complete(wxlr_demux &d, channel &c) noexcept {
    c.in_message = false;
    if (d.on_message && !d.on_message(d.user_data, c.number, c.buffer, c.expected))
        return fail(d, WXL_STATUS_SCANNER_CALLBACK_FAILED);
    return true;
}

// Feeds bytes after the channel varint to the channel: length varints (which may be split
// across chunks) and message bytes, as many messages as the bytes hold.
bool assemble(wxlr_demux &d, channel &c, const std::uint8_t *p, std::uint64_t len) noexcept {
    while (len != 0) {
        if (!c.in_message) {
            const std::uint8_t b = *p++;
            --len;
            if (c.pending_count >= varint_max_bytes || !varint_byte_ok(c.pending_count, b))
                return fail(d, WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC);
            c.pending[c.pending_count++] = b;
            if (b & 0x80) continue;
            const std::uint64_t length = varint_value(c.pending, c.pending_count);
            c.pending_count            = 0;
            if (length > d.max_message_size) return fail(d, WXL_STATUS_VALUE_OUT_OF_RANGE);
            c.expected   = length;
            c.received   = 0;
            c.in_message = true;
            if (length == 0) {
                if (!reserve(d, c, 1) || !complete(d, c)) return false;
            }
            continue;
        }
        const std::uint64_t want = c.expected - c.received;
        const std::uint64_t take = len < want ? len : want;
        if (!reserve(d, c, c.received + take)) return false;
        std::memcpy(c.buffer + c.received, p, take);
        c.received += take;
        p += take;
        len -= take;
        if (c.received == c.expected && !complete(d, c)) return false;
    }
    return true;
}

bool decode_chunk(wxlr_demux &d, const std::uint8_t *p, std::uint64_t len) noexcept {
    if (len == 0) return fail(d, WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC);
    const unsigned limit = len < varint_max_bytes ? static_cast<unsigned>(len) : varint_max_bytes;
    unsigned n           = 0;
    for (;;) {
        if (n == limit || !varint_byte_ok(n, p[n]))
            return fail(d, WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC);
        if (!(p[n++] & 0x80)) break;
    }
    channel *c = find_channel(d, varint_value(p, n));
    return c && assemble(d, *c, p + n, len - n);
}

} // namespace

wxlr_demux *demux_create(wxlr_demux_message_fn on_message, void *user_data,
                         std::uint64_t max_message_size) noexcept {
    auto *d = core::mem_calloc_array<wxlr_demux>(1);
    if (!d) return nullptr;
    d->on_message       = on_message;
    d->user_data        = user_data;
    d->max_message_size = max_message_size ? max_message_size : WXLR_DEMUX_DEFAULT_MAX_MESSAGE;
    return d;
}

void demux_destroy(wxlr_demux *d) noexcept {
    if (!d) return;
    for (std::uint32_t i = 0; i < d->channel_count; ++i) core::mem_free(d->channels[i].buffer);
    core::mem_free(d->channels);
    core::mem_free(d->key);
    core::mem_free(d);
}

bool demux_set_key(wxlr_demux &d, const char *key) noexcept {
    core::mem_free(d.key);
    d.key         = nullptr;
    d.key_length  = 0;
    d.key_matched = false;
    if (!key) return true;
    const std::size_t len = std::strlen(key);
    if (len >= UINT32_MAX) return fail(d, WXL_STATUS_INVALID_ARGUMENT);
    char *copy = core::mem_alloc_array<char>(len + 1);
    if (!copy) return fail(d, WXL_STATUS_INVALID_ARGUMENT);
    std::memcpy(copy, key, len + 1);
    d.key        = copy;
    d.key_length = static_cast<std::uint32_t>(len);
    return true;
}

wxl_status demux_error(const wxlr_demux &d) noexcept {
    return d.status;
}

bool demux_on_event(wxlr_demux &d, wxlr_event_kind kind, const wxlr_event *ev) noexcept {
    switch (kind) {
    case WXL_EVENT_DOCUMENT_BEGIN:
        // A read that failed inside an octet stream never delivered its end; whatever it
        // left half done must not run into the next document's messages.
        d.active      = false;
        d.key_matched = false;
        forget_partial(d);
        return true;
    case WXL_EVENT_KEY:
        d.key_matched = d.key && ev && ev->text_length == d.key_length &&
                        (d.key_length == 0 || std::memcmp(ev->text, d.key, d.key_length) == 0);
        return true;
    case WXL_EVENT_OCTETS_BEGIN:
        d.active = d.key ? d.key_matched : true;
        return true;
    case WXL_EVENT_OCTETS_END:
        d.active = false;
        forget_partial(d);
        return true;
    case WXL_EVENT_VALUE:
        if (!d.active || !ev || ev->code != WXL_VALUE_OCTETS) return true;
        if (!ev->text && ev->text_length != 0) return fail(d, WXL_STATUS_INVALID_ARGUMENT);
        return decode_chunk(d, reinterpret_cast<const std::uint8_t *>(ev->text), ev->text_length);
    default:
        return true;
    }
}

} // namespace wxl::stream
