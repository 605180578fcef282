// Test helpers: event sequences written down as lists of steps, run through a writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wexlan.h"

namespace wt {

// One writer event written down as data: the numeric fields and the unit are copied as they are
// into the event record, while text and extra own the bytes that the record will point into.
struct step {
    wxlr_event_kind kind = 0;
    std::uint32_t code   = 0;
    std::uint32_t type   = 0;
    std::uint32_t bits   = 0;
    std::uint32_t param  = 0;
    std::string text;
    std::string extra;
    wxl_unit unit{};
    bool null_text = false; // hand the writer a NULL text

    step() = default;
    // Only the numeric fields are set here; text, extra and unit keep their empty defaults until a
    // helper fills them.
    explicit step(wxlr_event_kind k, std::uint32_t c = 0, std::uint32_t t = 0, std::uint32_t b = 0,
                  std::uint32_t p = 0)
        : kind(k), code(c), type(t), bits(b), param(p) {}
};

// When the text does not parse, the step gets a value-initialised unit instead of a failure, so
// the test goes on with no unit.
inline wxl_unit unit_of(const char *text) {
    bool ok    = false;
    wxl_unit u = wxl_parse_unit(text, &ok);
    return ok ? u : wxl_unit{};
}

inline step ev(wxlr_event_kind kind) {
    return step(kind);
}
inline step doc_begin() {
    return ev(WXL_EVENT_DOCUMENT_BEGIN);
}
inline step doc_end() {
    return ev(WXL_EVENT_DOCUMENT_END);
}
inline step key(std::string k) {
    step s(WXL_EVENT_KEY);
    s.text = std::move(k);
    return s;
}
// Base of the value helpers below: they differ only in the value code they pass, and boolean also
// sets the bool type.
inline step value(std::uint32_t code, std::string text, std::uint32_t type = 0,
                  std::uint32_t bits = 0, std::uint32_t param = 0) {
    step s(WXL_EVENT_VALUE, code, type, bits, param);
    s.text = std::move(text);
    return s;
}
inline step str(std::string t, std::uint32_t type = 0) {
    return value(WXL_VALUE_STRING, std::move(t), type);
}
inline step num(std::string t, std::uint32_t type = 0, std::uint32_t bits = 0,
                std::uint32_t param = 0) {
    return value(WXL_VALUE_NUMBER, std::move(t), type, bits, param);
}
inline step num_unit(std::string t, const char *unit) {
    step s = num(std::move(t));
    s.unit = unit_of(unit);
    return s;
}
inline step plain(std::string t) {
    return value(WXL_VALUE_PLAIN, std::move(t));
}
inline step ref(std::string t) {
    return value(WXL_VALUE_REFERENCE, std::move(t));
}
// The text is empty but not null: to_event still hands over a pointer with length 0, unlike a step
// with null_text set.
inline step null_value() {
    return value(WXL_VALUE_NULL, "");
}
inline step boolean(std::string t) {
    return value(WXL_VALUE_BOOL, std::move(t), WXL_TYPE_BOOL);
}
// The bytes travel as the text of an octets value; since to_event takes the length from size(),
// embedded zero bytes are passed on.
inline step chunk(std::string bytes) {
    return value(WXL_VALUE_OCTETS, std::move(bytes));
}
// The seconds go as a number text typed datetime with 64 bits and the epoch in param; the fraction
// goes into extra, which to_event passes as null when it is empty.
inline step datetime(std::string seconds, std::string fraction, std::uint32_t epoch = 0) {
    step s  = num(std::move(seconds), WXL_TYPE_DATETIME, 64, epoch);
    s.extra = std::move(fraction);
    return s;
}
inline step struct_begin() {
    return ev(WXL_EVENT_STRUCT_BEGIN);
}
inline step struct_end() {
    return ev(WXL_EVENT_STRUCT_END);
}
inline step array_begin() {
    return ev(WXL_EVENT_ARRAY_BEGIN);
}
inline step array_end() {
    return ev(WXL_EVENT_ARRAY_END);
}
inline step row() {
    return ev(WXL_EVENT_ARRAY_ROW);
}
inline step octets_begin() {
    return ev(WXL_EVENT_OCTETS_BEGIN);
}
inline step octets_end() {
    return ev(WXL_EVENT_OCTETS_END);
}
inline step ann_begin(std::uint32_t type = 0, std::uint32_t bits = 0, std::uint32_t param = 0) {
    return step(WXL_EVENT_ANNOTATION_BEGIN, 0, type, bits, param);
}
inline step ann_type(std::uint32_t type, std::uint32_t bits = 0, std::uint32_t param = 0) {
    // Type and end annotation steps carry the type-name value code, while ann_begin leaves code at
    // 0.
    return step(WXL_EVENT_ANNOTATION_TYPE, WXL_VALUE_TYPE_NAME, type, bits, param);
}
inline step ann_param(std::uint32_t code, std::uint32_t type, std::uint32_t bits = 0,
                      std::uint32_t param = 0, std::string text = "") {
    step s(WXL_EVENT_ANNOTATION_PARAM, code, type, bits, param);
    s.text = std::move(text);
    return s;
}
inline step ann_end() {
    return step(WXL_EVENT_ANNOTATION_END, WXL_VALUE_TYPE_NAME);
}

// The event record of a step; valid while the step lives.
inline wxlr_event to_event(const step &s) {
    // Fields not set below stay zero from the value-initialisation; the event kind is not part of
    // the record and is passed to the writer separately.
    wxlr_event e{};
    e.code         = s.code;
    e.type         = s.type;
    e.bits         = s.bits;
    e.param        = s.param;
    e.unit         = s.unit;
    // With null_text the pointer is null, yet the length still follows text, so a test can pair a
    // null text with a non-zero length by filling text as well.
    e.text         = s.null_text ? nullptr : s.text.data();
    e.text_length  = static_cast<std::uint32_t>(s.text.size());
    // An empty extra is passed as a null pointer with length 0, never as a pointer to an empty
    // buffer.
    e.extra        = s.extra.empty() ? nullptr : s.extra.data();
    e.extra_length = static_cast<std::uint32_t>(s.extra.size());
    return e;
}

// Result of writing a sequence into memory.
struct written {
    std::string text;                      // bytes produced (finish included when ok)
    bool ok                    = false;    // every event and finish succeeded
    wxl_status status          = 0;        // the writer's status afterwards
    // SIZE_MAX also stays when opening the writer fails, so ok false with failed_at SIZE_MAX means
    // no step ran.
    std::size_t failed_at      = SIZE_MAX; // index of the step that failed; size() for finish
    std::uint64_t error_offset = 0;
};

// Runs a whole sequence on a fresh memory writer: events go in order and stop at the first refused
// one, and the status, error offset and produced bytes are read back at the end.
inline written write_steps(const std::vector<step> &steps, bool pretty, bool header = false,
                           bool finish = true, std::uint64_t capacity = 1 << 20) {
    written r;
    // The writer writes straight into this zero-filled buffer of capacity bytes, 1048576 by
    // default; only the written prefix is kept.
    std::string buf(capacity, '\0');
    wxlr_writer *w = wxlr_writer_create();
    wxlr_write_options o{};
    o.write_header = header ? 1 : 0;
    // When opening fails the result carries only the status: ok stays false, failed_at stays
    // SIZE_MAX and text stays empty.
    if (!wxlr_open_write_mem(w, buf.data(), capacity, pretty, &o)) {
        r.status = wxlr_writer_get_error(w);
        wxlr_writer_destroy(w);
        return r;
    }
    // Starting as true lets the loop condition end the run right after the first failing step.
    r.ok = true;
    for (std::size_t i = 0; i < steps.size() && r.ok; ++i) {
        const wxlr_event e = to_event(steps[i]);
        if (!wxlr_write_event(w, steps[i].kind, &e)) {
            r.ok        = false;
            r.failed_at = i;
        }
    }
    // Finish runs only after every event passed and when it is asked for; its failure is recorded
    // as index steps.size(), one past the last step.
    if (r.ok && finish && !wxlr_write_finish(w)) {
        r.ok        = false;
        r.failed_at = steps.size();
    }
    r.status       = wxlr_writer_get_error(w);
    r.error_offset = wxlr_writer_get_error_offset(w);
    // Exactly bytes_written bytes are copied, so the zero tail of the buffer never reaches the
    // result.
    r.text.assign(buf.data(), wxlr_writer_bytes_written(w));
    wxlr_writer_destroy(w);
    return r;
}

// Bytes as a C++ literal-like text for failure messages.
inline std::string show(const std::string &s) {
    std::string out;
    static const char hex[] = "0123456789abcdef";
    for (unsigned char c : s) {
        // Tab and newline get short escapes and printable ASCII other than backslash passes as is;
        // every other byte, backslash included, becomes \x with two lower-case hex digits, so 0xC3
        // shows as \xc3 and a backslash as \x5c.
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c >= 0x20 && c < 0x7F && c != '\\')
            out += static_cast<char>(c);
        else {
            out += "\\x";
            // High nibble first: 0xC3 >> 4 is 12, giving c, then 0xC3 & 15 is 3.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace wt
