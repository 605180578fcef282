// Test support for the reader: events and errors rendered as text lines (a trace), sources
// that hand out a fixed number of bytes per call, and one call that reads a document.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "wexlan.h"

namespace wxl::test {

// The position of a name in the list is its kind number, so reordering the names changes every
// expected trace. Kinds of 15 and above render as "?".
inline const char *event_name(uint32_t kind) {
    static const char *const names[] = {"document_begin",   "key",
                                        "octets_begin",     "octets_end",
                                        "struct_begin",     "struct_end",
                                        "array_begin",      "array_end",
                                        "array_row",        "value",
                                        "annotation_begin", "annotation_end",
                                        "annotation_type",  "annotation_param",
                                        "document_end"};
    return kind < 15 ? names[kind] : "?";
}

// Code 0 maps to an empty name, and render_event prints no code for it.
inline const char *code_name(uint32_t code) {
    static const char *const names[] = {
        "",           "string",     "number",         "plain", "reference", "number_alt",
        "string_alt", "type_name",  "octets",         "null",  "?10",       "param_text",
        "param_bits", "param_base", "param_fraction", "bool"};
    return code < 16 ? names[code] : "?";
}

inline const char *type_name(uint32_t type) {
    static const char *const names[] = {"none",      "utf8",      "sint", "uint",    "float",
                                        "float_fix", "float_dec", "bool", "datetime"};
    return type < 9 ? names[type] : "?";
}

// Printable ASCII as it is (quote and backslash escaped), every other byte as \xHH.
inline std::string quote(const char *text, size_t len) {
    std::string out = "\"";
    for (size_t i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out + "\"";
}

// Decodes the escapes \n \r \t \\ \" \xHH of a corpus line into bytes.
inline std::string unescape(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        switch (c) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            // \x always takes the next two characters as hex, so \x0A gives the byte 0x0A.
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            // Skips the two hex digits; the loop's ++i then moves past the second one.
            i += 2;
            break;
        }
        default:
            out += c;
            break;
        }
    }
    return out;
}

// Each part is added only when its field is set, so traces stay short. Example: kind 9, code 1 and
// text hi render as value string "hi".
inline std::string render_event(uint32_t kind, const wxlr_event *ev) {
    std::string line = event_name(kind);
    if (ev->code != 0) {
        line += ' ';
        line += code_name(ev->code);
    }
    if (ev->type != 0) {
        line += ' ';
        line += type_name(ev->type);
    }
    if (ev->bits != 0) line += " bits=" + std::to_string(ev->bits);
    if (ev->param != 0) line += " param=" + std::to_string(ev->param);
    if (ev->unit.count != 0) {
        // A negative return from the unit formatter shows as "?" in place of the unit.
        char buf[WXL_UNIT_STRING_MAX];
        line += " unit=";
        line +=
            wxl_unit_to_string_ex(buf, sizeof buf, WXL_UNIT_FLAG_ASCII, ev->unit) >= 0 ? buf : "?";
    }
    // Codes 1 and 6 print their text even when it is empty, so an empty string shows as "".
    if (ev->text_length != 0 || ev->code == 1 || ev->code == 6)
        line += ' ' + quote(ev->text, ev->text_length);
    if (ev->extra) line += " extra=" + quote(ev->extra, ev->extra_length);
    return line;
}

// The corpus test rebuilds the last error from the getters with this same function. The two lines
// match only while both go through here.
inline std::string render_error(wxl_status status, uint64_t line, uint64_t column, uint32_t byte,
                                uint64_t offset) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "error %s %llu:%llu byte=0x%02X offset=%llu",
                  wxl_error_to_string(static_cast<int32_t>(status)),
                  static_cast<unsigned long long>(line), static_cast<unsigned long long>(column),
                  byte, static_cast<unsigned long long>(offset));
    return buf;
}

// Collects the trace of one read.
struct trace {
    std::vector<std::string> lines;
    // Set if any event arrives with a null text pointer; the corpus test expects it to stay false.
    bool null_text_seen = false;

    static bool on_event(void *user, uint32_t kind, const wxlr_event *ev) {
        auto *t = static_cast<trace *>(user);
        if (!ev->text) t->null_text_seen = true;
        t->lines.push_back(render_event(kind, ev));
        return true;
    }
    static void on_error(void *user, wxl_status status, uint64_t line, uint64_t column,
                         uint32_t byte, uint64_t offset) {
        static_cast<trace *>(user)->lines.push_back(
            render_error(status, line, column, byte, offset));
    }
    // Each line ends in a newline, which is why the corpus test can search for an error line
    // followed by "\nend fail".
    std::string text() const {
        std::string s;
        for (const auto &l : lines) s += l + '\n';
        return s;
    }
};

// A source that hands out at most `step` bytes of a block per call (state in the user room).
struct chunk_state {
    const uint8_t *data;
    uint64_t remaining;
    uint32_t step;
};
// The state is kept by value in the source's user room, so it has to fit there.
static_assert(sizeof(chunk_state) <= sizeof(wxlr_source::user));

// Serves min(remaining, step, cap) bytes and writes the updated state back. Example: 10 bytes at
// step 7 give 7, then 3, then a count of 0 once the block is used up.
inline bool chunk_read(wxlr_source *src, uint8_t *buf, uint32_t cap, uint32_t *count) {
    chunk_state st;
    std::memcpy(&st, src->user, sizeof st);
    uint64_t n = st.remaining < st.step ? st.remaining : st.step;
    if (n > cap) n = cap;
    std::memcpy(buf, st.data, n);
    st.data += n;
    st.remaining -= n;
    std::memcpy(src->user, &st, sizeof st);
    *count = static_cast<uint32_t>(n);
    return true;
}

// data points into doc, so doc must outlive the source.
inline wxlr_source chunk_source(const std::string &doc, uint32_t step) {
    wxlr_source src{};
    src.read = chunk_read;
    chunk_state st{reinterpret_cast<const uint8_t *>(doc.data()), doc.size(), step};
    std::memcpy(src.user, &st, sizeof st);
    return src;
}

struct read_result {
    std::string trace; // events, errors and the last line "end ok" or "end fail"
    bool ok           = false;
    wxl_status status = 0;
    uint64_t line = 0, column = 0, offset = 0;
    uint32_t byte       = 0;
    uint64_t recoveries = 0;
    // Holds the whole echo buffer, including its zero padding, so the tests compare only its first
    // input-size bytes.
    std::string echo;
    bool null_text_seen = false;
};

// Reads a document from memory (step 0) or through a chunk source of `step` bytes.
inline read_result read_doc(const std::string &doc, wxlr_read_options opt = {}, uint32_t step = 0,
                            bool with_echo = true) {
    trace t;
    opt.user_data = &t;
    opt.on_event  = trace::on_event;
    opt.on_error  = trace::on_error;
    // Gives 16 zero bytes of room past the document size.
    std::string echo(doc.size() + 16, '\0');
    wxlr_sink sink;
    wxlr_sink_to_mem(&sink, echo.data(), echo.size());
    wxlr_reader *r = wxlr_reader_create();
    read_result res;
    bool opened;
    // A step of 0 reads from memory; any other step goes through the chunk source.
    if (step == 0) {
        opened = wxlr_open_read_mem(r, doc.data(), doc.size(), with_echo ? echo.data() : nullptr,
                                    echo.size(), &opt);
    } else {
        wxlr_source src = chunk_source(doc, step);
        opened          = wxlr_open_read_source(r, &src, with_echo ? &sink : nullptr, &opt);
    }
    if (!opened) {
        wxlr_reader_destroy(r);
        res.trace = "open failed\n";
        return res;
    }
    res.ok         = wxlr_read(r);
    res.status     = wxlr_reader_get_error(r);
    res.line       = wxlr_reader_get_error_line(r);
    res.column     = wxlr_reader_get_error_column(r);
    res.byte       = wxlr_reader_get_error_byte(r);
    res.offset     = wxlr_reader_get_error_offset(r);
    res.recoveries = wxlr_reader_get_recovery_count(r);
    // Recoveries appear only when nonzero, as in "end ok recoveries=2".
    t.lines.push_back(std::string(res.ok ? "end ok" : "end fail") +
                      (res.recoveries ? " recoveries=" + std::to_string(res.recoveries) : ""));
    res.trace          = t.text();
    res.null_text_seen = t.null_text_seen;
    // The reader writes to its own copy of the sink: the bytes show, the count does not.
    res.echo = echo;
    wxlr_reader_destroy(r);
    return res;
}

} // namespace wxl::test
