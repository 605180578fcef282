// Test helpers for document streams: frames and octet-stream documents built by hand,
// sources that hand out a few bytes at a time, sinks that collect or refuse, and recorders
// for documents and messages.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "wexlan.h"

namespace st {

using bytes = std::vector<std::uint8_t>;

inline bytes to_bytes(const std::string &s) {
    return bytes(s.begin(), s.end());
}

inline void append(bytes &out, const bytes &more) {
    out.insert(out.end(), more.begin(), more.end());
}
inline void append(bytes &out, const std::string &more) {
    out.insert(out.end(), more.begin(), more.end());
}

// "WXF1", the length in 8 little-endian bytes, then the payload.
inline bytes frame_header(std::uint64_t length, const char *magic = "WXF1") {
    bytes out(magic, magic + 4);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    return out;
}
inline bytes frame(const std::string &payload) {
    bytes out = frame_header(payload.size());
    append(out, payload);
    return out;
}

// Unsigned LEB128, written out byte by byte for hand-made chunks.
inline bytes leb128(std::uint64_t v) {
    bytes out;
    do {
        std::uint8_t b = v & 0x7f;
        v >>= 7;
        if (v) b |= 0x80;
        out.push_back(b);
    } while (v);
    return out;
}

inline bytes cat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const auto &p : parts) append(out, p);
    return out;
}

// A member .key = <octet stream of the given chunks>; written as the format lays it out:
// 0x00, each chunk as 0x01, 16-bit little-endian length (0 for 65536) and the bytes, 0x00.
inline bytes octet_member(const std::string &key, const std::vector<bytes> &chunks) {
    bytes out = to_bytes("." + key + "=");
    out.push_back(0x00);
    for (const auto &c : chunks) {
        out.push_back(0x01);
        out.push_back(static_cast<std::uint8_t>(c.size() & 0xff));
        out.push_back(static_cast<std::uint8_t>((c.size() >> 8) & 0xff));
        append(out, c);
    }
    out.push_back(0x00);
    out.push_back(';');
    return out;
}

// A source over a byte block that hands out at most `step` bytes per read, optionally
// failing after `fail_after` reads. The record starts with the wxlr_source, so the read
// function finds the rest from the pointer it is given.
struct feed {
    wxlr_source source{};
    const std::uint8_t *data = nullptr;
    std::size_t size         = 0;
    std::size_t pos          = 0;
    std::size_t step         = SIZE_MAX;
    unsigned reads           = 0;
    unsigned fail_after      = UINT32_MAX; // reads that succeed before failures start
    std::uint32_t overclaim  = 0;          // claim this many bytes more than asked for

    explicit feed(const bytes &b, std::size_t step_ = SIZE_MAX)
        : data(b.data()), size(b.size()), step(step_) {
        source.read = &feed::read;
    }
    feed(const feed &)            = delete;
    feed &operator=(const feed &) = delete;

    std::size_t left() const { return size - pos; }

    static bool read(wxlr_source *s, std::uint8_t *buffer, std::uint32_t capacity,
                     std::uint32_t *count) {
        feed &f = *reinterpret_cast<feed *>(s);
        if (f.reads++ >= f.fail_after) return false;
        std::size_t n = f.size - f.pos;
        if (n > capacity) n = capacity;
        if (n > f.step) n = f.step;
        if (n) std::memcpy(buffer, f.data + f.pos, n);
        f.pos += n;
        *count = static_cast<std::uint32_t>(n) + (n ? f.overclaim : 0);
        return true;
    }
};

// A sink that keeps every byte and the size of every call; refuses call number refuse_at
// (from 0) and every later one.
struct collect {
    wxlr_sink sink{};
    bytes data;
    std::vector<std::uint64_t> calls;
    std::size_t refuse_at = SIZE_MAX;
    bool keep             = true; // false: count calls only, do not touch the bytes

    collect() { sink.write = &collect::write; }
    collect(const collect &)            = delete;
    collect &operator=(const collect &) = delete;

    static bool write(wxlr_sink *s, const std::uint8_t *p, std::uint32_t n) {
        collect &c = *reinterpret_cast<collect *>(s);
        if (c.calls.size() >= c.refuse_at) return false;
        c.calls.push_back(n);
        if (c.keep) c.data.insert(c.data.end(), p, p + n);
        s->written += n;
        return true;
    }
};

// What on_document was told.
struct document_seen {
    std::uint64_t index;
    bool parsed;
    wxl_status status;
    bool operator==(const document_seen &) const = default;
};

struct document_log {
    std::vector<document_seen> seen;
    std::uint64_t stop_at = UINT64_MAX; // return false for this index

    static bool on_document(void *user, std::uint64_t index, bool parsed, wxl_status status) {
        auto &log = *static_cast<document_log *>(user);
        log.seen.push_back({index, parsed, status});
        return index != log.stop_at;
    }
};

// Messages that a demultiplexer delivered.
struct message {
    std::uint64_t channel;
    bytes data;
    bool null_bytes; // the buffer pointer was NULL
    bool operator==(const message &) const = default;
};

struct message_log {
    std::vector<message> seen;
    std::size_t stop_at = SIZE_MAX; // return false for this message

    static bool on_message(void *user, std::uint64_t channel, const std::uint8_t *p,
                           std::uint64_t n) {
        auto &log = *static_cast<message_log *>(user);
        log.seen.push_back({channel, p ? bytes(p, p + n) : bytes(), p == nullptr});
        return log.seen.size() - 1 != log.stop_at;
    }
};

// Reads a document from memory with the demultiplexer as on_event; returns the read result
// and leaves the reader's status in *status.
inline bool read_with_demux(const bytes &doc, wxlr_demux *demux, wxl_status *status = nullptr) {
    wxlr_read_options o{};
    o.on_event     = wxlr_demux_on_event;
    o.user_data    = demux;
    wxlr_reader *r = wxlr_reader_create();
    bool ok = r && wxlr_open_read_mem(r, doc.data(), doc.size(), nullptr, 0, &o) && wxlr_read(r);
    if (status) *status = wxlr_reader_get_error(r);
    wxlr_reader_destroy(r);
    return ok;
}

// A deterministic message body: bytes of a simple generator, distinct per seed.
inline bytes pattern(std::size_t n, std::uint32_t seed) {
    bytes out(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto &b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return out;
}

// A writer into a growable memory block.
struct mem_writer {
    bytes buffer;
    wxlr_writer *w = nullptr;

    explicit mem_writer(std::size_t capacity, bool header = false) : buffer(capacity) {
        w = wxlr_writer_create();
        wxlr_write_options o{};
        o.write_header = header;
        if (w) wxlr_open_write_mem(w, buffer.data(), buffer.size(), false, &o);
    }
    ~mem_writer() { wxlr_writer_destroy(w); }
    mem_writer(const mem_writer &)            = delete;
    mem_writer &operator=(const mem_writer &) = delete;

    // The text so far (call after wxlr_write_finish).
    bytes text() const {
        return bytes(buffer.begin(), buffer.begin() + wxlr_writer_bytes_written(w));
    }
    wxl_status error() const { return wxlr_writer_get_error(w); }
};

} // namespace st
