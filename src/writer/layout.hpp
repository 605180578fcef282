// The layout rules of written documents, byte for byte: one template over the two output
// paths (piece by piece through the sink's path, or straight into a memory sink with room),
// so that the writer renders in line and the renderer's entry point shares every rule.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/io.hpp"
#include "writer/render.hpp"

namespace wxl::writer::layout {

// A date-time count of seconds that came with fraction digits goes back to calendar form:
// "2024-02-29T12:00:00.25Z". Returns the length written into out (at most 23 characters
// before the fraction), or 0 when the value keeps its plain form.
int calendar_text(const wxlr_event &ev, char (&out)[32]) noexcept;

// Bytes that a string escapes, and the letter after the backslash.
inline constexpr char escape_letter(std::uint8_t b) noexcept {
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
inline constexpr escape_table escapes{};
static_assert(escapes.letter[std::uint8_t{'"'}] == '"' &&
              escapes.letter[std::uint8_t{'\n'}] == 'n' && escapes.letter[std::uint8_t{'a'}] == 0);

inline constexpr const char *type_keywords[] = {
    "plain", "utf8", "sint", "uint", "float", "float_fix", "float_dec", "bool", "datetime"};
static_assert(sizeof type_keywords / sizeof type_keywords[0] == WXL_TYPE_DATETIME + 1);
inline constexpr std::uint8_t type_keyword_lengths[] = {5, 4, 4, 4, 5, 9, 9, 4, 8};
static_assert(std::char_traits<char>::length(type_keywords[5]) == type_keyword_lengths[5] &&
              std::char_traits<char>::length(type_keywords[8]) == type_keyword_lengths[8]);

inline constexpr char tabs[64] = {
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
[[gnu::always_inline]] inline void copy_bytes(std::uint8_t *dst, const void *from,
                                              std::size_t n) noexcept {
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

    [[gnu::always_inline]] bool put(const void *data, std::size_t len) noexcept {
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

template <class Out>
[[gnu::always_inline]] inline bool put_u32(Out &out, std::uint32_t v) noexcept {
    if (v < 100) { // widths and bases: mostly two digits
        const char two[2] = {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
        return v < 10 ? out.put_char(two[1]) : out.put(two, 2);
    }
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

template <class Out>
[[gnu::always_inline]] inline bool put_member_end(const renderer &r, Out &out) noexcept {
    return r.pretty ? out.put(";\n", 2) : out.put(";", 1);
}

// Sep: the "," before an array item whose predecessor is complete.
template <class Out> [[gnu::always_inline]] inline bool separate(renderer &r, Out &out) noexcept {
    if (!in_array_items(r)) return true;
    bool &pending = r.sep_pending[r.array_depth - 1];
    if (!pending) return true;
    pending = false;
    return r.pretty ? out.put(", ", 2) : out.put(",", 1);
}

// An annotation wrote the separator already; the item it introduces must not repeat it.
template <class Out>
[[gnu::always_inline]] inline bool separate_unless_annotated(renderer &r, Out &out) noexcept {
    if (r.annotation_pending) {
        r.annotation_pending = false;
        return true;
    }
    return separate(r, out);
}

// Done: a value is complete; in an array, the next item needs a separator.
inline void done(renderer &r) noexcept {
    r.value_pending = true;
    if (in_array_items(r)) r.sep_pending[r.array_depth - 1] = true;
}

template <class Out>
[[gnu::always_inline]] inline bool put_string(renderer &r, Out &out, const char *s,
                                              std::size_t len) noexcept {
    if (!out.put_char('"')) return false;
    if (r.string_is_plain) { // the writer's check found nothing to escape
        r.string_is_plain = false;
        return out.put(s, len) && out.put_char('"');
    }
    return out.put_escaped(s, len) && out.put_char('"');
}

// The unit after a value: not when the annotation named it, and never inside an array,
// where the grammar has no room for it (the array's annotation carries it).
template <class Out>
[[gnu::always_inline]] inline bool put_value_unit(const renderer &r, Out &out,
                                                  const wxlr_event &ev) noexcept {
    if (r.annotation_has_text || in_array_items(r) || !unit_present(ev.unit)) return true;
    char buf[256];
    const std::int32_t n = unit_text(buf, sizeof buf, r.unit_flags, ev.unit);
    if (n <= 0) return true;
    return out.put_char(' ') && out.put(buf, static_cast<std::size_t>(n));
}

template <class Out>
[[gnu::always_inline]] inline bool render_value(renderer &r, Out &out,
                                                const wxlr_event &ev) noexcept {
    const char *text = ev.text ? ev.text : "";
    switch (ev.code) {
    case WXL_VALUE_STRING:
    case WXL_VALUE_STRING_ALT:
        return put_string(r, out, text, ev.text_length) && put_value_unit(r, out, ev);
    case WXL_VALUE_NUMBER:
    case WXL_VALUE_NUMBER_ALT: {
        char cal[32];
        const int n = ev.type == WXL_TYPE_DATETIME ? calendar_text(ev, cal) : 0;
        if (n > 0) {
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

template <class Out>
[[gnu::always_inline]] inline bool param_intro(renderer &r, Out &out) noexcept {
    const bool had         = r.annotation_has_param;
    r.annotation_has_param = true;
    return out.put_char(had ? ',' : ':');
}

template <class Out>
[[gnu::always_inline]] inline bool render_param(renderer &r, Out &out,
                                                const wxlr_event &ev) noexcept {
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

// ---- one function per event kind; false when the output refused a piece

template <class Out>
[[gnu::always_inline]] inline bool render_key(renderer &r, Out &out,
                                              const wxlr_event &ev) noexcept {
    if (r.value_pending) {
        r.value_pending = false;
        if (!put_member_end(r, out)) return false;
    }
    if (r.pretty && !put_indent(r, out)) return false;
    if (!out.put_char('.') || !out.put(ev.text ? ev.text : "", ev.text_length)) return false;
    if (!(r.pretty ? out.put(" = ", 3) : out.put("=", 1))) return false;
    r.annotation_pending = r.annotation_has_param = r.annotation_has_text = false;
    return true;
}

template <class Out> bool render_octets_begin(renderer &r, Out &out) noexcept {
    return separate_unless_annotated(r, out) && out.put("", 1);
}

template <class Out> bool render_octets_end(renderer &r, Out &out) noexcept {
    if (!out.put("", 1)) return false;
    done(r);
    return true;
}

template <class Out> bool render_struct_begin(renderer &r, Out &out) noexcept {
    if (!separate_unless_annotated(r, out) || !out.put_char('{')) return false;
    if (r.pretty && !out.put_char('\n')) return false;
    ++r.indent;
    r.value_pending = false;
    ++r.struct_depth;
    update_items_open(r);
    return true;
}

template <class Out> bool render_struct_end(renderer &r, Out &out) noexcept {
    if (r.indent != 0) --r.indent;
    if (r.value_pending && !put_member_end(r, out)) return false;
    if (r.pretty && !put_indent(r, out)) return false;
    if (!out.put_char('}')) return false;
    r.value_pending = true;
    if (r.struct_depth != 0) --r.struct_depth;
    update_items_open(r);
    if (in_array_items(r)) r.sep_pending[r.array_depth - 1] = true;
    return true;
}

// Also false for an array level beyond the tables.
template <class Out> bool render_array_begin(renderer &r, Out &out) noexcept {
    if (r.array_depth >= level_count - 1) return false;
    if (!separate_unless_annotated(r, out)) return false;
    const std::uint32_t level = r.array_depth;
    r.struct_level[level]     = r.struct_depth;
    r.sep_pending[level]      = false;
    if (!out.put_char('[')) return false;
    ++r.array_depth;
    update_items_open(r);
    return true;
}

template <class Out> bool render_array_end(renderer &r, Out &out) noexcept {
    if (r.array_depth != 0) --r.array_depth;
    update_items_open(r);
    if (!out.put_char(']')) return false;
    done(r);
    return true;
}

template <class Out> bool render_array_row(renderer &r, Out &out) noexcept {
    if (!(r.pretty ? out.put(" / ", 3) : out.put("/", 1))) return false;
    if (in_array_items(r)) r.sep_pending[r.array_depth - 1] = false;
    return true;
}

// A value, or one chunk of an octet stream.
template <class Out>
[[gnu::always_inline]] inline bool render_item(renderer &r, Out &out,
                                               const wxlr_event &ev) noexcept {
    if (ev.code == WXL_VALUE_OCTETS) return render_chunk(out, ev);
    if (!separate_unless_annotated(r, out) || !render_value(r, out, ev)) return false;
    done(r);
    return true;
}

template <class Out> bool render_annotation_begin(renderer &r, Out &out) noexcept {
    if (!separate(r, out) || !out.put_char('<')) return false;
    r.annotation_pending   = true;
    r.annotation_has_param = false;
    r.annotation_has_text  = false;
    return true;
}

template <class Out> bool render_annotation_type(Out &out, const wxlr_event &ev) noexcept {
    const std::uint32_t k = ev.type <= WXL_TYPE_DATETIME ? ev.type : 0;
    return out.put(type_keywords[k], type_keyword_lengths[k]);
}

template <class Out> bool render_annotation_end(const renderer &r, Out &out) noexcept {
    return r.pretty ? out.put("> ", 2) : out.put(">", 1);
}

template <class Out>
bool render_event(renderer &r, Out &out, wxlr_event_kind kind, const wxlr_event &ev) noexcept {
    switch (kind) {
    case WXL_EVENT_KEY:
        return render_key(r, out, ev);
    case WXL_EVENT_OCTETS_BEGIN:
        return render_octets_begin(r, out);
    case WXL_EVENT_OCTETS_END:
        return render_octets_end(r, out);
    case WXL_EVENT_STRUCT_BEGIN:
        return render_struct_begin(r, out);
    case WXL_EVENT_STRUCT_END:
        return render_struct_end(r, out);
    case WXL_EVENT_ARRAY_BEGIN:
        return render_array_begin(r, out);
    case WXL_EVENT_ARRAY_END:
        return render_array_end(r, out);
    case WXL_EVENT_ARRAY_ROW:
        return render_array_row(r, out);
    case WXL_EVENT_VALUE:
        return render_item(r, out, ev);
    case WXL_EVENT_ANNOTATION_BEGIN:
        return render_annotation_begin(r, out);
    case WXL_EVENT_ANNOTATION_END:
        return render_annotation_end(r, out);
    case WXL_EVENT_ANNOTATION_TYPE:
        return render_annotation_type(out, ev);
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

// True when the event may go straight into the library's memory sink: it has room for the
// longest outcome, so that the result is the same as piece by piece, where every piece
// would fit.
inline bool direct_room(const renderer &r, const wxlr_event &ev) noexcept {
    return r.direct_memory && r.sink.capacity >= event_room(r, ev);
}

// Hands the bytes a direct output wrote over to the sink's counters.
inline void commit(renderer &r, const direct_out &out) noexcept {
    const std::size_t len = static_cast<std::size_t>(out.pos - r.sink.data);
    r.sink.data += len;
    r.sink.capacity -= len;
    r.sink.written += len;
    r.produced += len;
}
inline void commit(renderer &, const checked_out &) noexcept {} // handed over piece by piece

// Bytes produced so far, those a direct output holds included.
inline std::uint64_t produced(const renderer &r, const direct_out &out) noexcept {
    return r.produced + static_cast<std::uint64_t>(out.pos - r.sink.data);
}
inline std::uint64_t produced(const renderer &r, const checked_out &) noexcept {
    return r.produced;
}

} // namespace wxl::writer::layout
