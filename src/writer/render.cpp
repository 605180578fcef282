// The layout of written documents, byte for byte, and the output path.
#include "writer/render.hpp"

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

namespace {

// Bytes that a string escapes, and the letter after the backslash.
constexpr char escape_letter(std::uint8_t b) noexcept {
    switch (b) {
    case 0x09:
        return 't';
    case 0x0A:
        return 'n';
    case 0x0B:
        return 'v';
    case 0x0C:
        return 'f';
    case 0x0D:
        return 'r';
    case 0x22:
        return '"';
    case 0x5C:
        return '\\';
    default:
        return 0;
    }
}

struct escape_table {
    char letter[256];
    constexpr escape_table() : letter{} {
        for (unsigned b = 0; b < 256; ++b) letter[b] = escape_letter(static_cast<std::uint8_t>(b));
    }
};
constexpr escape_table escapes{};
static_assert(escapes.letter['"'] == '"' && escapes.letter['\n'] == 'n' &&
              escapes.letter['a'] == 0);

constexpr const char *type_keywords[] = {"plain",     "utf8",      "sint", "uint",    "float",
                                         "float_fix", "float_dec", "bool", "datetime"};
static_assert(sizeof type_keywords / sizeof type_keywords[0] == WXL_TYPE_DATETIME + 1);
constexpr std::uint8_t type_keyword_lengths[] = {5, 4, 4, 4, 5, 9, 9, 4, 8};
static_assert(std::char_traits<char>::length(type_keywords[5]) == type_keyword_lengths[5] &&
              std::char_traits<char>::length(type_keywords[8]) == type_keyword_lengths[8]);

constexpr char tabs[64] = {
    '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t',
    '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t',
    '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t',
    '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t'};

// The bytes that a string does not carry as they are: up to 0x1F, the quote, the backslash
// and 0x7F. One bit per byte of a 16-byte block.
#if defined(__SSE2__)
inline unsigned special_mask(__m128i v) noexcept {
    const __m128i low = _mm_set1_epi8(0x1F);
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, low), low),
                                                  _mm_cmpeq_epi8(v, _mm_set1_epi8(0x22))),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x5C)),
                                                  _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F))));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// Copies a piece whose length is known only at run time; short pieces as two overlapping
// words, which reads and writes nothing outside either range.
inline void copy_bytes(std::uint8_t *dst, const void *from, std::size_t n) noexcept {
    const auto *src = static_cast<const std::uint8_t *>(from);
    if (n > 16) {
        std::memcpy(dst, src, n);
    } else if (n >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, src, 8);
        std::memcpy(&tail, src + n - 8, 8);
        std::memcpy(dst, &head, 8);
        std::memcpy(dst + n - 8, &tail, 8);
    } else if (n >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, src, 4);
        std::memcpy(&tail, src + n - 4, 4);
        std::memcpy(dst, &head, 4);
        std::memcpy(dst + n - 4, &tail, 4);
    } else if (n != 0) {
        dst[0]     = src[0];
        dst[n / 2] = src[n / 2];
        dst[n - 1] = src[n - 1];
    }
}

// Output piece by piece through the sink's path: any piece may be refused, and what went
// before it stays written.
struct checked_out {
    renderer &r;

    bool put(const void *data, std::size_t len) noexcept { return writer::put(r, data, len); }
    bool put_char(char c) noexcept { return writer::put(r, &c, 1); }

    // The string's bytes with escapes, run by run between the bytes to look at.
    bool put_escaped(const char *s, std::size_t len) noexcept {
        std::size_t run = 0;
        for (std::size_t i = find_special(s, 0, len); i < len; i = find_special(s, i + 1, len)) {
            const char letter = escapes.letter[static_cast<std::uint8_t>(s[i])];
            if (letter == 0) continue; // a control byte the reader gave us: copied as it is
            const char esc[2] = {'\\', letter};
            if (!put(s + run, i - run) || !put(esc, 2)) return false;
            run = i + 1;
        }
        return put(s + run, len - run);
    }
};

// Output straight into the library's memory sink, checked beforehand to have room for the
// longest text the event can make; nothing can be refused.
struct direct_out {
    std::uint8_t *pos;

    bool put(const void *data, std::size_t len) noexcept {
        copy_bytes(pos, data, len);
        pos += len;
        return true;
    }
    bool put_char(char c) noexcept {
        *pos++ = static_cast<std::uint8_t>(c);
        return true;
    }

    void put_special(std::uint8_t b) noexcept {
        const char letter = escapes.letter[b];
        if (letter == 0) { // a control byte the reader gave us: copied as it is
            *pos++ = b;
            return;
        }
        pos[0] = '\\';
        pos[1] = static_cast<std::uint8_t>(letter);
        pos += 2;
    }

    // Sixteen bytes are stored at once and the output moves past those before the first
    // byte to escape. Every byte stored past the final end is overwritten: the sixteen
    // input bytes behind a store each give at least one output byte at or after it.
    bool put_escaped(const char *s, std::size_t len) noexcept {
        std::size_t i = 0;
#if defined(__SSE2__)
        while (i + 16 <= len) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(pos), v);
            const unsigned mask = special_mask(v);
            if (mask == 0) {
                i += 16;
                pos += 16;
                continue;
            }
            const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
            i += k;
            pos += k;
            put_special(static_cast<std::uint8_t>(s[i++]));
        }
        // The last bytes, seen through the block that ends with the text.
        if (i < len && len >= 16 &&
            (special_mask(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + len - 16))) >>
             (i - (len - 16))) == 0) {
            put(s + i, len - i);
            return true;
        }
#endif
        for (; i < len; ++i) {
            const auto b = static_cast<std::uint8_t>(s[i]);
            if (b < 0x20 || b == 0x22 || b == 0x5C || b == 0x7F)
                put_special(b);
            else
                *pos++ = b;
        }
        return true;
    }
};

template <class Out> bool put_u32(Out &out, std::uint32_t v) noexcept {
    char buf[10];
    char *p = buf + sizeof buf;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return out.put(p, static_cast<std::size_t>(buf + sizeof buf - p));
}

template <class Out> bool put_indent(const renderer &r, Out &out) noexcept {
    for (std::uint32_t left = r.indent; left != 0;) {
        const std::uint32_t n = left < sizeof tabs ? left : sizeof tabs;
        if (!out.put(tabs, n)) return false;
        left -= n;
    }
    return true;
}

template <class Out> bool put_member_end(const renderer &r, Out &out) noexcept {
    return r.pretty ? out.put(";\n", 2) : out.put(";", 1);
}

// Sep: the "," before an array item whose predecessor is complete.
template <class Out> bool separate(renderer &r, Out &out) noexcept {
    if (!in_array_items(r)) return true;
    bool &pending = r.sep_pending[r.array_depth - 1];
    if (!pending) return true;
    pending = false;
    return r.pretty ? out.put(", ", 2) : out.put(",", 1);
}

// An annotation wrote the separator already; the item it introduces must not repeat it.
template <class Out> bool separate_unless_annotated(renderer &r, Out &out) noexcept {
    if (r.annotation_pending) {
        r.annotation_pending = false;
        return true;
    }
    return separate(r, out);
}

// Done: a value is complete; in an array, the next item needs a separator.
void done(renderer &r) noexcept {
    r.value_pending = true;
    if (in_array_items(r)) r.sep_pending[r.array_depth - 1] = true;
}

template <class Out>
bool put_string(renderer &r, Out &out, const char *s, std::size_t len) noexcept {
    if (!out.put_char('"')) return false;
    if (r.string_is_plain) { // the writer's check found nothing to escape
        r.string_is_plain = false;
        return out.put(s, len) && out.put_char('"');
    }
    return out.put_escaped(s, len) && out.put_char('"');
}

bool all_digits(const char *s, std::uint32_t len) noexcept {
    for (std::uint32_t i = 0; i < len; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// A date-time count of seconds that came with fraction digits goes back to calendar form:
// "2024-02-29T12:00:00.25Z". Returns the length written into out (at most 23 characters
// before the fraction), or 0 when the value keeps its plain form.
int calendar_text(const wxlr_event &ev, char (&out)[32]) noexcept {
    if (ev.type != WXL_TYPE_DATETIME || !ev.extra || ev.extra_length == 0 ||
        !all_digits(ev.extra, ev.extra_length) || ev.text_length < 1 || ev.text_length > 23)
        return 0;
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
    const bool ok =
        !std::strcmp(epoch, "tai")
            ? wxl_dt_tai_seconds_to_utc(&dt, seconds)
            : wxl_dt_epoch_seconds_to_datetime(&dt, wxlr_datetime_epoch_mjd(ann), seconds);
    // The reader takes four-digit years only, so years outside 0..9999 keep the count.
    if (!ok || dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > 31 || dt.year < 0 ||
        dt.year >= 10000)
        return 0;
    const int n =
        std::snprintf(out, sizeof out, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld",
                      static_cast<long long>(dt.year), static_cast<long long>(dt.month),
                      static_cast<long long>(dt.day), static_cast<long long>(dt.hour),
                      static_cast<long long>(dt.minute), static_cast<long long>(dt.second));
    return n > 0 && n < static_cast<int>(sizeof out) ? n : 0;
}

// The unit after a value: not when the annotation named it, and never inside an array,
// where the grammar has no room for it (the array's annotation carries it).
template <class Out>
bool put_value_unit(const renderer &r, Out &out, const wxlr_event &ev) noexcept {
    if (r.annotation_has_text || in_array_items(r) || !unit_present(ev.unit)) return true;
    char buf[256];
    const std::int32_t n = unit_text(buf, sizeof buf, r.unit_flags, ev.unit);
    if (n <= 0) return true;
    return out.put_char(' ') && out.put(buf, static_cast<std::size_t>(n));
}

template <class Out> bool render_value(renderer &r, Out &out, const wxlr_event &ev) noexcept {
    const char *text = ev.text ? ev.text : "";
    switch (ev.code) {
    case WXL_VALUE_STRING:
    case WXL_VALUE_STRING_ALT:
        return put_string(r, out, text, ev.text_length) && put_value_unit(r, out, ev);
    case WXL_VALUE_NUMBER:
    case WXL_VALUE_NUMBER_ALT: {
        char cal[32];
        if (const int n = calendar_text(ev, cal); n > 0) {
            if (!out.put(cal, static_cast<std::size_t>(n)) || !out.put_char('.') ||
                !out.put(ev.extra, ev.extra_length) || !out.put_char('Z'))
                return false;
        } else if (!out.put(text, ev.text_length)) {
            return false;
        }
        return put_value_unit(r, out, ev);
    }
    case WXL_VALUE_PLAIN:
        return out.put(text, ev.text_length);
    case WXL_VALUE_REFERENCE:
        return out.put_char('&') && out.put(text, ev.text_length);
    case WXL_VALUE_NULL:
        return in_array_items(r) ? out.put("null", 4) : true;
    case WXL_VALUE_BOOL: {
        const bool is_true = (ev.text_length == 2 && !std::memcmp(text, "on", 2)) ||
                             (ev.text_length == 4 && !std::memcmp(text, "true", 4));
        return is_true ? out.put("true", 4) : out.put("false", 5);
    }
    default:
        return true;
    }
}

// One octet-stream chunk: tag 1, the length in two little-endian bytes (0 0 for 65536),
// the bytes. Chunks belong to the one item that the stream is, so no separator here.
template <class Out> bool render_chunk(Out &out, const wxlr_event &ev) noexcept {
    const std::uint8_t head[3] = {1, static_cast<std::uint8_t>(ev.text_length & 0xFF),
                                  static_cast<std::uint8_t>((ev.text_length >> 8) & 0xFF)};
    return out.put(head, 3) && out.put(ev.text ? ev.text : "", ev.text_length);
}

template <class Out> bool param_intro(renderer &r, Out &out) noexcept {
    const bool had         = r.annotation_has_param;
    r.annotation_has_param = true;
    return out.put_char(had ? ',' : ':');
}

template <class Out> bool render_param(renderer &r, Out &out, const wxlr_event &ev) noexcept {
    const std::uint32_t k = ev.type;
    switch (ev.code) {
    case WXL_PARAM_BITS:
        return param_intro(r, out) && put_u32(out, ev.bits == 0 ? 64 : ev.bits);
    case WXL_PARAM_BASE: {
        const bool fixed_base =
            k == WXL_TYPE_FLOAT_FIX || k == WXL_TYPE_FLOAT_DEC || k == WXL_TYPE_DATETIME;
        const std::uint32_t base = fixed_base || ev.param == 0 ? 10 : ev.param;
        return param_intro(r, out) && out.put_char('_') && put_u32(out, base);
    }
    case WXL_PARAM_FRACTION:
        return param_intro(r, out) && out.put_char('q') &&
               put_u32(out, k == WXL_TYPE_FLOAT_FIX ? ev.param : 0);
    case WXL_PARAM_TEXT:
        r.annotation_has_text = true;
        return param_intro(r, out) && out.put(ev.text ? ev.text : "", ev.text_length);
    default:
        return true;
    }
}

template <class Out>
bool render_event(renderer &r, Out &out, wxlr_event_kind kind, const wxlr_event &ev) noexcept {
    switch (kind) {
    case WXL_EVENT_KEY:
        if (r.value_pending) {
            r.value_pending = false;
            if (!put_member_end(r, out)) return false;
        }
        if (r.pretty && !put_indent(r, out)) return false;
        if (!out.put_char('.') || !out.put(ev.text ? ev.text : "", ev.text_length)) return false;
        if (!(r.pretty ? out.put(" = ", 3) : out.put("=", 1))) return false;
        r.annotation_pending = r.annotation_has_param = r.annotation_has_text = false;
        return true;
    case WXL_EVENT_OCTETS_BEGIN:
        return separate_unless_annotated(r, out) && out.put("", 1);
    case WXL_EVENT_OCTETS_END:
        if (!out.put("", 1)) return false;
        done(r);
        return true;
    case WXL_EVENT_STRUCT_BEGIN:
        if (!separate_unless_annotated(r, out) || !out.put_char('{')) return false;
        if (r.pretty && !out.put_char('\n')) return false;
        ++r.indent;
        r.value_pending = false;
        ++r.struct_depth;
        return true;
    case WXL_EVENT_STRUCT_END:
        if (r.indent != 0) --r.indent;
        if (r.value_pending && !put_member_end(r, out)) return false;
        if (r.pretty && !put_indent(r, out)) return false;
        if (!out.put_char('}')) return false;
        r.value_pending = true;
        if (r.struct_depth != 0) --r.struct_depth;
        if (in_array_items(r)) r.sep_pending[r.array_depth - 1] = true;
        return true;
    case WXL_EVENT_ARRAY_BEGIN: {
        if (r.array_depth >= level_count - 1) return false;
        if (!separate_unless_annotated(r, out)) return false;
        const std::uint32_t level = r.array_depth;
        r.struct_level[level]     = r.struct_depth;
        r.sep_pending[level]      = false;
        if (!out.put_char('[')) return false;
        ++r.array_depth;
        return true;
    }
    case WXL_EVENT_ARRAY_END:
        if (r.array_depth != 0) --r.array_depth;
        if (!out.put_char(']')) return false;
        done(r);
        return true;
    case WXL_EVENT_ARRAY_ROW:
        if (!(r.pretty ? out.put(" / ", 3) : out.put("/", 1))) return false;
        if (in_array_items(r)) r.sep_pending[r.array_depth - 1] = false;
        return true;
    case WXL_EVENT_VALUE:
        if (ev.code == WXL_VALUE_OCTETS) return render_chunk(out, ev);
        if (!separate_unless_annotated(r, out) || !render_value(r, out, ev)) return false;
        done(r);
        return true;
    case WXL_EVENT_ANNOTATION_BEGIN:
        if (!separate(r, out) || !out.put_char('<')) return false;
        r.annotation_pending   = true;
        r.annotation_has_param = false;
        r.annotation_has_text  = false;
        return true;
    case WXL_EVENT_ANNOTATION_END:
        return r.pretty ? out.put("> ", 2) : out.put(">", 1);
    case WXL_EVENT_ANNOTATION_TYPE: {
        const std::uint32_t k = ev.type <= WXL_TYPE_DATETIME ? ev.type : 0;
        return out.put(type_keywords[k], type_keyword_lengths[k]);
    }
    case WXL_EVENT_ANNOTATION_PARAM:
        return render_param(r, out, ev);
    default:
        return true; // document begin and end, unknown kinds: nothing
    }
}

// Room that one event may need at most: an escaped string doubles, a unit adds up to 256
// bytes, separators, keywords, a calendar date-time and a key's indentation the rest.
inline std::uint64_t event_room(const renderer &r, const wxlr_event &ev) noexcept {
    return 2 * std::uint64_t{ev.text_length} + ev.extra_length + r.indent + 320;
}

} // namespace

void reset(renderer &r, const wxlr_sink &sink, bool pretty, std::uint32_t unit_flags) noexcept {
    std::memset(static_cast<void *>(&r), 0, offsetof(renderer, buffer));
    r.sink       = sink;
    r.pretty     = pretty;
    r.unit_flags = unit_flags;
}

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

bool flush_buffer(renderer &r) noexcept {
    if (r.buffered == 0) return true;
    if (!r.sink.write(&r.sink, r.buffer, r.buffered)) return false;
    r.buffered = 0;
    return true;
}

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
    r.value_pending = false;
    checked_out out{r};
    return put_member_end(r, out);
}

std::size_t find_special(const char *s, std::size_t from, std::size_t len) noexcept {
    std::size_t i = from;
#if defined(__SSE2__)
    // Sixteen bytes at a time: bytes up to 0x1F, the quote, the backslash and 0x7F.
    const __m128i low = _mm_set1_epi8(0x1F), quote = _mm_set1_epi8(0x22),
                  slash = _mm_set1_epi8(0x5C), del = _mm_set1_epi8(0x7F);
    for (; i + 16 <= len; i += 16) {
        const __m128i v   = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, low), low), _mm_cmpeq_epi8(v, quote)),
            _mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, del)));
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
        if (hit != 0) break;
    }
    for (; i < len; ++i) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        if (b < 0x20 || b == 0x22 || b == 0x5C || b == 0x7F) return i;
    }
    return len;
}

bool unit_present(const wxl_unit &unit) noexcept {
    if (unit.count == 0) return false;
    return !(unit.count == 1 && unit.factors[0].unit_id == 0);
}

std::int32_t unit_text(char *buf, std::size_t size, std::uint32_t flags,
                       const wxl_unit &unit) noexcept {
    return wxl_unit_to_string_ex(buf, size, flags, unit);
}

bool render(renderer &r, wxlr_event_kind kind, const wxlr_event &ev) noexcept {
    // The library's memory sink with room for the longest outcome takes the event at once;
    // the result is the same as piece by piece, where every piece would fit.
    if (r.sink.direct && r.sink.write == core::mem_sink_write &&
        r.sink.capacity >= event_room(r, ev)) {
        direct_out out{r.sink.data};
        const bool ok         = render_event(r, out, kind, ev);
        const std::size_t len = static_cast<std::size_t>(out.pos - r.sink.data);
        r.sink.data += len;
        r.sink.capacity -= len;
        r.sink.written += len;
        r.produced += len;
        return ok;
    }
    checked_out out{r};
    return render_event(r, out, kind, ev);
}

} // namespace wxl::writer
