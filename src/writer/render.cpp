// The layout of written documents, byte for byte, and the output path.
#include "writer/render.hpp"

#include "writer/layout.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/io.hpp"
#include "wexlan_scalar.h"
#include "wexlan_time.h"

namespace wxl::writer {

using namespace layout;

namespace {

// True when every one of the len bytes is an ASCII digit; also true for len 0, which is why
// calendar_text tests extra_length before calling it.
bool all_digits(const char *s, std::uint32_t len) noexcept {
    for (std::uint32_t i = 0; i < len; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

} // namespace

// Fills out with a "YYYY-MM-DDThh:mm:ss" text and returns its length, or returns 0 so the caller
// keeps the plain count of seconds. That happens when the event is not a date-time, its extra text
// is absent, empty or not all digits, its text is not 1 to 23 bytes, the count does not parse, the
// epoch is gps, galileo, glonass or beidou, or the converted date is out of range.
int layout::calendar_text(const wxlr_event &ev, char (&out)[32]) noexcept {
    if (ev.type != WXL_TYPE_DATETIME || !ev.extra || ev.extra_length == 0 ||
        !all_digits(ev.extra, ev.extra_length) || ev.text_length < 1 || ev.text_length > 23)
        return 0;
    // The 23-byte bound on text_length leaves room for the NUL written after the copy, so
    // wxl_parse_int64 reads a terminated text.
    char text[24];
    std::memcpy(text, ev.text, ev.text_length);
    text[ev.text_length] = '\0';
    const wxl_type_annotation ann{ev.type, ev.bits, ev.param};
    std::int64_t seconds = 0;
    if (!wxl_parse_int64(text, ann, &seconds)) return 0;
    const char *epoch = wxlr_datetime_epoch_name(ann);
    if (!std::strcmp(epoch, "gps") || !std::strcmp(epoch, "galileo") ||
        !std::strcmp(epoch, "glonass") || !std::strcmp(epoch, "beidou"))
        return 0;
    wxl_datetime dt{};
    // A tai epoch goes through the TAI-to-UTC conversion. Every other epoch counts seconds from
    // its own MJD.
    const bool ok =
        !std::strcmp(epoch, "tai")
            ? wxl_dt_tai_seconds_to_utc(&dt, seconds)
            : wxl_dt_epoch_seconds_to_datetime(&dt, wxlr_datetime_epoch_mjd(ann), seconds);
    // The reader takes four-digit years only, so years outside 0..9999 keep the count.
    if (!ok || dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > 31 || dt.year < 0 ||
        dt.year >= 10000)
        return 0;
    // With the year held to 0..9999 the text is 19 bytes, well inside the 32-byte out.
    const int n =
        std::snprintf(out, sizeof out, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld",
                      static_cast<long long>(dt.year), static_cast<long long>(dt.month),
                      static_cast<long long>(dt.day), static_cast<long long>(dt.hour),
                      static_cast<long long>(dt.minute), static_cast<long long>(dt.second));
    // A negative result or one that would be cut short by snprintf yields 0, the same answer as
    // any other refusal.
    return n > 0 && n < static_cast<int>(sizeof out) ? n : 0;
}

void reset(renderer &r, const wxlr_sink &sink, bool pretty, std::uint32_t unit_flags) noexcept {
    // Only the fields before buffer are zeroed; the 65536-byte block is left as it is. That is
    // enough because buffered starts at 0, so stale bytes are never handed out.
    std::memset(static_cast<void *>(&r), 0, offsetof(renderer, buffer));
    r.sink          = sink;
    r.pretty        = pretty;
    r.unit_flags    = unit_flags;
    // With direct_memory set, put copies into the memory sink inline instead of calling its write
    // function.
    r.direct_memory = sink.direct && sink.write == core::mem_sink_write;
}

// Direct sinks get the bytes at once. Their write takes a 32-bit length, so a long run goes out in
// pieces of at most 0x80000000 bytes: 5 GiB becomes 2 GiB, 2 GiB, then 1 GiB. produced grows with
// each accepted piece.
bool put_slow(renderer &r, const std::uint8_t *p, std::size_t len) noexcept {
    if (r.sink.direct) {
        while (len != 0) {
            const std::uint32_t n =
                len > 0x80000000u ? 0x80000000u : static_cast<std::uint32_t>(len);
            if (!r.sink.write(&r.sink, p, n)) return false;
            r.produced += n;
            p += n;
            len -= n;
        }
        return true;
    }
    while (len != 0) {
        // A full block goes out only when another byte needs its room, so a document of
        // exactly 65536 bytes reaches the sink in one write at finish.
        if (r.buffered == buffer_bytes) {
            if (!r.sink.write(&r.sink, r.buffer, buffer_bytes)) return false;
            r.buffered = 0;
        }
        // Each round copies as much as the block still holds. For example, 100 bytes with 40 bytes
        // of room copy 40 bytes now, and the other 60 go in after the full block is written out.
        const std::size_t room = buffer_bytes - r.buffered;
        const std::size_t n    = len < room ? len : room;
        std::memcpy(r.buffer + r.buffered, p, n);
        r.buffered += static_cast<std::uint32_t>(n);
        r.produced += n;
        p += n;
        len -= n;
    }
    return true;
}

// When the sink refuses, buffered is left unchanged, so the bytes are still held.
bool flush_buffer(renderer &r) noexcept {
    if (r.buffered == 0) return true;
    if (!r.sink.write(&r.sink, r.buffer, r.buffered)) return false;
    r.buffered = 0;
    return true;
}

// For example, major 1 and minor 2 give "#!wexlan 1.2\n", 13 bytes. header_written is set only
// after put accepted the line.
bool write_header(renderer &r, std::uint16_t major, std::uint16_t minor) noexcept {
    char line[48];
    const int n =
        std::snprintf(line, sizeof line, "#!wexlan %u.%u\n", unsigned{major}, unsigned{minor});
    if (n <= 0 || n >= static_cast<int>(sizeof line)) return false;
    if (!put(r, line, static_cast<std::size_t>(n))) return false;
    r.header_written = true;
    return true;
}

bool end_member(renderer &r) noexcept {
    if (!r.value_pending) return true;
    // The mark is cleared before the bytes are written, so it stays cleared even when the sink
    // refuses them.
    r.value_pending = false;
    checked_out out{r};
    return put_member_end(r, out);
}

// The sixteen-byte loop returns the exact index. The eight-byte loop only stops at a word that may
// hold a hit, and the byte loop then finds the exact index from that word's start. A word reported
// falsely just costs a byte-by-byte pass, which may run on to len.
std::size_t find_special(const char *s, std::size_t from, std::size_t len) noexcept {
    std::size_t i = from;
#if defined(__SSE2__)
    // Sixteen bytes at a time: bytes up to 0x1F, the quote, the backslash and 0x7F.
    const __m128i low = _mm_set1_epi8(0x1F), quote = _mm_set1_epi8(0x22),
                  slash = _mm_set1_epi8(0x5C), del = _mm_set1_epi8(0x7F);
    for (; i + 16 <= len; i += 16) {
        const __m128i v   = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        // max(v, 0x1F) equals 0x1F exactly for bytes up to 0x1F. Bytes of 0x80 and above compare
        // as unsigned here, so they never count as control bytes.
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, low), low), _mm_cmpeq_epi8(v, quote)),
            _mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, del)));
        // The lowest set bit is the first hit: a mask of 0b1000 returns i + 3.
        if (const int mask = _mm_movemask_epi8(hit); mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    // Eight bytes at a time: a word without a byte below 0x20, a quote, a backslash or
    // 0x7F is skipped whole; the tests may report a word falsely, never miss one.
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    for (; i + 8 <= len; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s + i, 8);
        const std::uint64_t quote = w ^ (ones * 0x22), slash = w ^ (ones * 0x5C),
                            del = w ^ (ones * 0x7F);
        const std::uint64_t hit = (((w - ones * 0x20) & ~w) | ((quote - ones) & ~quote) |
                                   ((slash - ones) & ~slash) | ((del - ones) & ~del)) &
                                  highs;
        // i still points at the start of this word, so the byte loop below rescans it.
        if (hit != 0) break;
    }
    for (; i < len; ++i) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        if (b < 0x20 || b == 0x22 || b == 0x5C || b == 0x7F) return i;
    }
    return len;
}

std::int32_t unit_text(char *buf, std::size_t size, std::uint32_t flags,
                       const wxl_unit &unit) noexcept {
    // Returns whatever wxl_unit_to_string_ex returns, unchanged.
    return wxl_unit_to_string_ex(buf, size, flags, unit);
}

bool render(renderer &r, wxlr_event_kind kind, const wxlr_event &ev) noexcept {
    // When direct_room allows it, the event is written straight into the sink's memory through
    // direct_out. Otherwise every byte goes through put by way of checked_out.
    if (direct_room(r, ev)) {
        direct_out out{r.sink.data};
        const bool rendered = render_event(r, out, kind, ev);
        // commit runs whatever render_event returned, so bytes already placed are accounted for
        // even on failure.
        commit(r, out);
        return rendered;
    }
    checked_out out{r};
    return render_event(r, out, kind, ev);
}

} // namespace wxl::writer
