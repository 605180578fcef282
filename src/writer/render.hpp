// The one renderer behind the writer and the canonicalising observer: the layout rules
// (separators, indentation, escapes, annotations, units, calendar date-times) and the output
// path (direct sinks at once, other sinks in 65536-byte blocks). It checks nothing: the
// writer validates before it renders, the observer trusts the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/io.hpp"
#include "wexlan_writer.h"

namespace wxl::writer {

inline constexpr std::uint32_t buffer_bytes = WXLR_WRITE_BUFFER_BYTES;
inline constexpr std::uint32_t level_count  = 256; // one entry per array level

struct renderer {
    wxlr_sink sink;                // copied at open; its written counter counts handed-over bytes
    std::uint64_t produced;        // bytes accepted so far (handed over or buffered)
    std::uint32_t buffered;        // bytes in buffer, 0..65536
    std::uint32_t indent;          // tabs before a key in the pretty layout
    std::uint32_t array_depth;     // open arrays
    std::uint32_t struct_depth;    // open structs
    std::uint32_t unit_flags;      // handed to unit printing
    bool pretty;                   // human layout
    bool value_pending;            // a member's value is complete and its ";" is due
    bool header_written;           // the header line is out
    bool annotation_pending;       // an annotation was written: the next item has its separator
    bool annotation_has_param;     // the next parameter is introduced by "," instead of ":"
    bool annotation_has_text;      // the annotation named a unit or an epoch: values skip theirs
    bool string_is_plain;          // the next string was checked: nothing in it to escape
    bool items_open;               // an array is open at the current struct level
    bool direct_memory;            // the sink is the library's memory sink, taking bytes inline
    bool sep_pending[level_count]; // the next item of this array level needs ","
    std::uint32_t struct_level[level_count]; // struct_depth when this array level was opened
    std::uint8_t buffer[buffer_bytes];       // output block for sinks that are not direct
};

// Resets every field and copies the sink.
void reset(renderer &r, const wxlr_sink &sink, bool pretty, std::uint32_t unit_flags) noexcept;

// The output path for sinks other than the library's memory sink.
bool put_slow(renderer &r, const std::uint8_t *p, std::size_t len) noexcept;

// Hands bytes to the output path; false when the sink refused. The library's own memory
// sink takes them inline: the same all-or-nothing copy that its write function makes.
inline bool put(renderer &r, const void *data, std::size_t len) noexcept {
    const auto *p = static_cast<const std::uint8_t *>(data);
    if (r.direct_memory && len <= 0x80000000u) {
        if (r.sink.capacity < len) return false;
        if (len <= 16) {
            for (std::size_t i = 0; i < len; ++i) r.sink.data[i] = p[i];
        } else {
            std::memcpy(r.sink.data, p, len);
        }
        r.sink.data += len;
        r.sink.capacity -= len;
        r.sink.written += len;
        r.produced += len;
        return true;
    }
    return put_slow(r, p, len);
}

// Writes "#!wexlan major.minor\n" and marks the header written.
bool write_header(renderer &r, std::uint16_t major, std::uint16_t minor) noexcept;

// Renders one event. False when the sink refused, or for an array level beyond the tables.
bool render(renderer &r, wxlr_event_kind kind, const wxlr_event &ev) noexcept;

// Writes the ";" (and line feed) that ends a pending member, and clears the mark.
bool end_member(renderer &r) noexcept;

// Hands the buffered bytes to the sink.
bool flush_buffer(renderer &r) noexcept;

// True when an array is open at the current struct level (its items are being written).
inline bool in_array_items(const renderer &r) noexcept {
    return r.items_open;
}

// Works items_open out again after a struct or an array was opened or closed.
inline void update_items_open(renderer &r) noexcept {
    r.items_open = r.array_depth != 0 && r.array_depth <= level_count &&
                   r.struct_level[r.array_depth - 1] == r.struct_depth;
}

// Index of the first byte from `from` on that a string must not carry as it is: below
// 0x20, the quote, the backslash or 0x7F; len when there is none.
std::size_t find_special(const char *s, std::size_t from, std::size_t len) noexcept;

// True for a unit that prints: a non-zero count that is not the neutral unit alone.
inline bool unit_present(const wxl_unit &unit) noexcept {
    return unit.count != 0 && !(unit.count == 1 && unit.factors[0].unit_id == 0);
}

// The unit's text under the flags; -1 when it cannot be printed in size bytes.
std::int32_t unit_text(char *buf, std::size_t size, std::uint32_t flags,
                       const wxl_unit &unit) noexcept;

// Output position for byte counts and error offsets: the sink's counter plus the buffer.
inline std::uint64_t output_position(const renderer &r) noexcept {
    return r.sink.written + r.buffered;
}

} // namespace wxl::writer
