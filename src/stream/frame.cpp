// Frames: "WXF1", a 64-bit little-endian payload length, the payload. Reading keeps one
// reader for the whole stream and a payload buffer that grows only as bytes arrive.
#include <cstring>

#include "core/alloc.hpp"
#include "stream/stream.hpp"

namespace wxl::stream {
namespace {

constexpr std::uint8_t frame_magic[4] = {0x57, 0x58, 0x46, 0x31}; // "WXF1"
constexpr std::uint64_t io_max        = WXLR_STREAM_IO_MAX;

static_assert(sizeof(frame_magic) + 8 == WXLR_FRAME_HEADER_BYTES);
static_assert(io_max <= UINT32_MAX, "one source or sink call takes a 32-bit count");

// Owner of a reader; destroys it on every return.
struct reader_owner {
    wxlr_reader *reader;
    ~reader_owner() { wxlr_reader_destroy(reader); }
};

// One read from the source into buffer. A source that claims more bytes than it was asked
// for has broken its contract; its bytes cannot be trusted, so that is a failure too.
bool source_read(wxlr_source &source, std::uint8_t *buffer, std::uint64_t capacity,
                 std::uint32_t &got) noexcept {
    got = 0;
    if (!source.read(&source, buffer, static_cast<std::uint32_t>(capacity), &got)) return false;
    return got <= capacity;
}

// Reads a payload of length bytes (length > 0) into a buffer that starts at 4096 bytes and
// grows only once it is full: to twice its size, or to the full length once its size is
// above half of it. Returns the buffer, or null on a failed read, an early end of input or
// short memory.
std::uint8_t *read_payload(wxlr_source &source, std::uint64_t length) noexcept {
    std::uint64_t cap = length < WXLR_FRAME_INITIAL_BUFFER ? length : WXLR_FRAME_INITIAL_BUFFER;
    core::owned<std::uint8_t> buffer(core::mem_alloc_array<std::uint8_t>(cap));
    if (!buffer) return nullptr;
    std::uint64_t filled = 0;
    while (filled < length) {
        if (filled == cap) {
            const std::uint64_t grown = cap > length / 2 ? length : cap * 2;
            void *p                   = core::mem_realloc(buffer.get(), grown);
            if (!p) return nullptr;
            buffer.release();
            buffer.reset(static_cast<std::uint8_t *>(p));
            cap = grown;
        }
        const std::uint64_t room = cap - filled;
        std::uint32_t got        = 0;
        if (!source_read(source, buffer.get() + filled, room < io_max ? room : io_max, got) ||
            got == 0)
            return nullptr;
        filled += got;
    }
    return buffer.release();
}

enum class header_result { ok, end, fail };

header_result read_header(wxlr_source &source,
                          std::uint8_t (&header)[WXLR_FRAME_HEADER_BYTES]) noexcept {
    std::uint32_t have = 0;
    while (have < WXLR_FRAME_HEADER_BYTES) {
        std::uint32_t got = 0;
        if (!source_read(source, header + have, WXLR_FRAME_HEADER_BYTES - have, got))
            return header_result::fail;
        if (got == 0) return have == 0 ? header_result::end : header_result::fail;
        have += got;
    }
    return header_result::ok;
}

std::uint64_t load_le64(const std::uint8_t *p) noexcept {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

} // namespace

bool frame_write(wxlr_sink &sink, const std::uint8_t *data, std::uint64_t length) noexcept {
    std::uint8_t header[WXLR_FRAME_HEADER_BYTES];
    std::memcpy(header, frame_magic, sizeof frame_magic);
    for (unsigned i = 0; i < 8; ++i) header[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    if (!sink.write(&sink, header, sizeof header)) return false;
    for (std::uint64_t pos = 0; pos < length;) {
        const std::uint64_t piece = length - pos < io_max ? length - pos : io_max;
        if (!sink.write(&sink, data + pos, static_cast<std::uint32_t>(piece))) return false;
        pos += piece;
    }
    return true;
}

bool doc_stream_read(wxlr_source &source, const wxlr_doc_stream_options *options,
                     std::uint64_t *count) noexcept {
    if (count) *count = 0;
    const wxlr_doc_stream_options opt = options ? *options : wxlr_doc_stream_options{};
    const std::uint64_t limit =
        opt.max_frame_size ? opt.max_frame_size : WXLR_DEFAULT_MAX_FRAME_SIZE;
    reader_owner owner{wxlr_reader_create()};
    if (!owner.reader) return false;

    std::uint64_t documents = 0;
    bool result             = false;
    for (;;) {
        std::uint8_t header[WXLR_FRAME_HEADER_BYTES];
        const header_result h = read_header(source, header);
        if (h != header_result::ok) {
            result = h == header_result::end;
            break;
        }
        const std::uint64_t length = load_le64(header + 4);
        if (std::memcmp(header, frame_magic, sizeof frame_magic) != 0 || length > limit) break;

        core::owned<std::uint8_t> payload;
        if (length != 0) {
            payload.reset(read_payload(source, length));
            if (!payload) break;
        }
        static const std::uint8_t empty_text[1] = {0};
        if (!wxlr_open_read_mem(owner.reader, length ? payload.get() : empty_text, length, nullptr,
                                0, opt.reader_options))
            break; // short memory: the reader holds nothing and cannot read
        const bool parsed       = wxlr_read(owner.reader);
        const wxl_status status = wxlr_reader_get_error(owner.reader);
        payload.reset();

        const std::uint64_t index = documents++;
        if (opt.on_document && !opt.on_document(opt.user_data, index, parsed, status)) break;
        if (!parsed && !opt.continue_on_error) break;
    }
    if (count) *count = documents;
    return result;
}

bool parse_embedded(const std::uint8_t *data, std::uint64_t length,
                    const wxlr_read_options *options) noexcept {
    static const std::uint8_t empty_text[1] = {0};
    reader_owner owner{wxlr_reader_create()};
    if (!owner.reader) return false;
    if (!wxlr_open_read_mem(owner.reader, data ? data : empty_text, data ? length : 0, nullptr, 0,
                            options))
        return false;
    return wxlr_read(owner.reader);
}

} // namespace wxl::stream
