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

bool put_char(renderer &r, char c) noexcept {
    return put(r, &c, 1);
}

bool put_u32(renderer &r, std::uint32_t v) noexcept {
    char buf[10];
    char *p = buf + sizeof buf;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return put(r, p, static_cast<std::size_t>(buf + sizeof buf - p));
}

bool put_indent(renderer &r) noexcept {
    for (std::uint32_t left = r.indent; left != 0;) {
        const std::uint32_t n = left < sizeof tabs ? left : sizeof tabs;
        if (!put(r, tabs, n)) return false;
        left -= n;
    }
    return true;
}

// Sep: the "," before an array item whose predecessor is complete.
bool separate(renderer &r) noexcept {
    if (!in_array_items(r)) return true;
    bool &pending = r.sep_pending[r.array_depth - 1];
    if (!pending) return true;
    pending = false;
    return r.pretty ? put(r, ", ", 2) : put(r, ",", 1);
}

// An annotation wrote the separator already; the item it introduces must not repeat it.
bool separate_unless_annotated(renderer &r) noexcept {
    if (r.annotation_pending) {
        r.annotation_pending = false;
        return true;
    }
    return separate(r);
}

// Done: a value is complete; in an array, the next item needs a separator.
void done(renderer &r) noexcept {
    r.value_pending = true;
    if (in_array_items(r)) r.sep_pending[r.array_depth - 1] = true;
}

bool put_string(renderer &r, const char *s, std::size_t len) noexcept {
    if (!put_char(r, '"')) return false;
    if (r.string_is_plain) { // the writer's check found nothing to escape
        r.string_is_plain = false;
        return put(r, s, len) && put_char(r, '"');
    }
    std::size_t run = 0;
    for (std::size_t i = find_special(s, 0, len); i < len; i = find_special(s, i + 1, len)) {
        const char letter = escapes.letter[static_cast<std::uint8_t>(s[i])];
        if (letter == 0) continue; // a control byte the reader gave us: copied as it is
        const char esc[2] = {'\\', letter};
        if (!put(r, s + run, i - run) || !put(r, esc, 2)) return false;
        run = i + 1;
    }
    return put(r, s + run, len - run) && put_char(r, '"');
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
bool put_value_unit(renderer &r, const wxlr_event &ev) noexcept {
    if (r.annotation_has_text || in_array_items(r) || !unit_present(ev.unit)) return true;
    char buf[256];
    const std::int32_t n = unit_text(buf, sizeof buf, r.unit_flags, ev.unit);
    if (n <= 0) return true;
    return put_char(r, ' ') && put(r, buf, static_cast<std::size_t>(n));
}

bool render_value(renderer &r, const wxlr_event &ev) noexcept {
    const char *text = ev.text ? ev.text : "";
    switch (ev.code) {
    case WXL_VALUE_STRING:
    case WXL_VALUE_STRING_ALT:
        return put_string(r, text, ev.text_length) && put_value_unit(r, ev);
    case WXL_VALUE_NUMBER:
    case WXL_VALUE_NUMBER_ALT: {
        char cal[32];
        if (const int n = calendar_text(ev, cal); n > 0) {
            if (!put(r, cal, static_cast<std::size_t>(n)) || !put_char(r, '.') ||
                !put(r, ev.extra, ev.extra_length) || !put_char(r, 'Z'))
                return false;
        } else if (!put(r, text, ev.text_length)) {
            return false;
        }
        return put_value_unit(r, ev);
    }
    case WXL_VALUE_PLAIN:
        return put(r, text, ev.text_length);
    case WXL_VALUE_REFERENCE:
        return put_char(r, '&') && put(r, text, ev.text_length);
    case WXL_VALUE_NULL:
        return in_array_items(r) ? put(r, "null", 4) : true;
    case WXL_VALUE_BOOL: {
        const bool is_true = (ev.text_length == 2 && !std::memcmp(text, "on", 2)) ||
                             (ev.text_length == 4 && !std::memcmp(text, "true", 4));
        return is_true ? put(r, "true", 4) : put(r, "false", 5);
    }
    default:
        return true;
    }
}

// One octet-stream chunk: tag 1, the length in two little-endian bytes (0 0 for 65536),
// the bytes. Chunks belong to the one item that the stream is, so no separator here.
bool render_chunk(renderer &r, const wxlr_event &ev) noexcept {
    const std::uint8_t head[3] = {1, static_cast<std::uint8_t>(ev.text_length & 0xFF),
                                  static_cast<std::uint8_t>((ev.text_length >> 8) & 0xFF)};
    return put(r, head, 3) && put(r, ev.text ? ev.text : "", ev.text_length);
}

bool param_intro(renderer &r) noexcept {
    const bool had         = r.annotation_has_param;
    r.annotation_has_param = true;
    return put_char(r, had ? ',' : ':');
}

bool render_param(renderer &r, const wxlr_event &ev) noexcept {
    const std::uint32_t k = ev.type;
    switch (ev.code) {
    case WXL_PARAM_BITS:
        return param_intro(r) && put_u32(r, ev.bits == 0 ? 64 : ev.bits);
    case WXL_PARAM_BASE: {
        const bool fixed_base =
            k == WXL_TYPE_FLOAT_FIX || k == WXL_TYPE_FLOAT_DEC || k == WXL_TYPE_DATETIME;
        const std::uint32_t base = fixed_base || ev.param == 0 ? 10 : ev.param;
        return param_intro(r) && put_char(r, '_') && put_u32(r, base);
    }
    case WXL_PARAM_FRACTION:
        return param_intro(r) && put_char(r, 'q') &&
               put_u32(r, k == WXL_TYPE_FLOAT_FIX ? ev.param : 0);
    case WXL_PARAM_TEXT:
        r.annotation_has_text = true;
        return param_intro(r) && put(r, ev.text ? ev.text : "", ev.text_length);
    default:
        return true;
    }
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
    return r.pretty ? put(r, ";\n", 2) : put(r, ";", 1);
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
    switch (kind) {
    case WXL_EVENT_KEY:
        if (!end_member(r)) return false;
        if (r.pretty && !put_indent(r)) return false;
        if (!put_char(r, '.') || !put(r, ev.text ? ev.text : "", ev.text_length)) return false;
        if (!(r.pretty ? put(r, " = ", 3) : put(r, "=", 1))) return false;
        r.annotation_pending = r.annotation_has_param = r.annotation_has_text = false;
        return true;
    case WXL_EVENT_OCTETS_BEGIN:
        return separate_unless_annotated(r) && put(r, "", 1);
    case WXL_EVENT_OCTETS_END:
        if (!put(r, "", 1)) return false;
        done(r);
        return true;
    case WXL_EVENT_STRUCT_BEGIN:
        if (!separate_unless_annotated(r) || !put_char(r, '{')) return false;
        if (r.pretty && !put_char(r, '\n')) return false;
        ++r.indent;
        r.value_pending = false;
        ++r.struct_depth;
        return true;
    case WXL_EVENT_STRUCT_END:
        if (r.indent != 0) --r.indent;
        if (r.value_pending && !(r.pretty ? put(r, ";\n", 2) : put(r, ";", 1))) return false;
        if (r.pretty && !put_indent(r)) return false;
        if (!put_char(r, '}')) return false;
        r.value_pending = true;
        if (r.struct_depth != 0) --r.struct_depth;
        if (in_array_items(r)) r.sep_pending[r.array_depth - 1] = true;
        return true;
    case WXL_EVENT_ARRAY_BEGIN: {
        if (r.array_depth >= level_count - 1) return false;
        if (!separate_unless_annotated(r)) return false;
        const std::uint32_t level = r.array_depth;
        r.struct_level[level]     = r.struct_depth;
        r.sep_pending[level]      = false;
        if (!put_char(r, '[')) return false;
        ++r.array_depth;
        return true;
    }
    case WXL_EVENT_ARRAY_END:
        if (r.array_depth != 0) --r.array_depth;
        if (!put_char(r, ']')) return false;
        done(r);
        return true;
    case WXL_EVENT_ARRAY_ROW:
        if (!(r.pretty ? put(r, " / ", 3) : put(r, "/", 1))) return false;
        if (in_array_items(r)) r.sep_pending[r.array_depth - 1] = false;
        return true;
    case WXL_EVENT_VALUE:
        if (ev.code == WXL_VALUE_OCTETS) return render_chunk(r, ev);
        if (!separate_unless_annotated(r) || !render_value(r, ev)) return false;
        done(r);
        return true;
    case WXL_EVENT_ANNOTATION_BEGIN:
        if (!separate(r) || !put_char(r, '<')) return false;
        r.annotation_pending   = true;
        r.annotation_has_param = false;
        r.annotation_has_text  = false;
        return true;
    case WXL_EVENT_ANNOTATION_END:
        return r.pretty ? put(r, "> ", 2) : put(r, ">", 1);
    case WXL_EVENT_ANNOTATION_TYPE: {
        const std::uint32_t k = ev.type <= WXL_TYPE_DATETIME ? ev.type : 0;
        return put(r, type_keywords[k], type_keyword_lengths[k]);
    }
    case WXL_EVENT_ANNOTATION_PARAM:
        return render_param(r, ev);
    default:
        return true; // document begin and end, unknown kinds: nothing
    }
}

} // namespace wxl::writer
