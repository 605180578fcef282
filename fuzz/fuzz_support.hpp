// Shared helpers of the fuzz targets: a reader of typed fields from the fuzzer's bytes, a
// check that stops the process with a message (a crash for libFuzzer, a failure for the
// replay program), and event traces that compare reads field by field.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "wexlan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace wxl::fuzz {

// Stops the process with a message when a property does not hold.
[[noreturn]] inline void fail(const char *file, int line, const char *what,
                              const std::string &detail) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n%s\n", file, line, what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

#define WXL_FUZZ_CHECK(cond, detail)                                                               \
    do {                                                                                           \
        if (!(cond)) ::wxl::fuzz::fail(__FILE__, __LINE__, #cond, (detail));                       \
    } while (0)

// Takes typed fields from the front of the input; past its end every field reads as 0.
class byte_reader {
  public:
    byte_reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    size_t left() const { return size_ - pos_; }
    bool empty() const { return pos_ == size_; }

    uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    uint32_t u32() { return u16() | (static_cast<uint32_t>(u16()) << 16); }
    uint64_t u64() { return u32() | (static_cast<uint64_t>(u32()) << 32); }
    bool flag() { return (u8() & 1) != 0; }
    // A value in [0, n), n > 0.
    uint32_t below(uint32_t n) { return u32() % n; }

    // Up to n bytes.
    std::string_view take(size_t n) {
        if (n > left()) n = left();
        std::string_view out(reinterpret_cast<const char *>(data_ + pos_), n);
        pos_ += n;
        return out;
    }
    // Bytes up to (not including) the next `stop` byte, which is consumed; the rest when there
    // is none.
    std::string_view until(char stop) {
        const size_t start = pos_;
        while (pos_ < size_ && data_[pos_] != static_cast<uint8_t>(stop)) ++pos_;
        std::string_view out(reinterpret_cast<const char *>(data_ + start), pos_ - start);
        if (pos_ < size_) ++pos_;
        return out;
    }
    std::string_view rest() { return take(left()); }

  private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

// Printable ASCII as it is, every other byte as \xHH, for messages.
// Value of a digit in a base as the number grammar defines it, written from the rules (not
// from the library): base 85 is "!" to "u", base 64 the base64 alphabet, other bases 0-9,
// then a-z, then A-Z (which repeat a-z up to base 36). The base itself for no digit.
inline uint32_t digit_value(uint8_t c, uint32_t base) {
    if (base == 85) return c >= '!' && c <= 'u' ? c - '!' : 85;
    if (base == 64) {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : 64;
    }
    uint32_t v = base;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'z')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
        v = c - 'A' + (base <= 36 ? 10 : 36);
    return v < base ? v : base;
}

inline std::string show(std::string_view bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

inline std::string unit_text(const wxl_unit &unit) {
    if (unit.count == 0) return "";
    char buf[WXL_UNIT_STRING_MAX];
    const int32_t n = wxl_unit_to_string_ex(buf, sizeof buf, WXL_UNIT_FLAG_ASCII, unit);
    return n >= 0 ? std::string(buf, static_cast<size_t>(n)) : "?";
}

// One line per event with every field of the record.
inline std::string event_line(uint32_t kind, const wxlr_event &e) {
    char head[128];
    std::snprintf(head, sizeof head, "%u code=%u type=%u bits=%u param=%u unit=", kind, e.code,
                  e.type, e.bits, e.param);
    std::string line = head;
    line += unit_text(e.unit);
    line += " text=\"" + show(std::string_view(e.text ? e.text : "", e.text_length)) + "\"";
    if (e.extra) line += " extra=\"" + show(std::string_view(e.extra, e.extra_length)) + "\"";
    return line + "\n";
}

inline std::string error_line(wxl_status status, uint64_t line, uint64_t column, uint32_t byte,
                              uint64_t offset) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "error %s %llu:%llu byte=0x%02X offset=%llu\n",
                  wxl_error_to_string(static_cast<int32_t>(status)),
                  static_cast<unsigned long long>(line), static_cast<unsigned long long>(column),
                  byte, static_cast<unsigned long long>(offset));
    return buf;
}

// A source over a block that hands out pieces whose sizes cycle through a plan (each 1 to
// 255 bytes, 0 in the plan meaning 65536), state kept in the record's user room.
struct piece_state {
    const uint8_t *data;
    uint64_t remaining;
    const uint8_t *plan;
    uint32_t plan_length;
    uint32_t next;
};
static_assert(sizeof(piece_state) <= sizeof(wxlr_source::user));

inline bool piece_read(wxlr_source *src, uint8_t *buf, uint32_t cap, uint32_t *count) {
    piece_state st;
    std::memcpy(&st, src->user, sizeof st);
    uint64_t n = 1;
    if (st.plan_length != 0) {
        n = st.plan[st.next % st.plan_length];
        if (n == 0) n = 65536;
        st.next++;
    }
    if (n > st.remaining) n = st.remaining;
    if (n > cap) n = cap;
    std::memcpy(buf, st.data, n);
    st.data += n;
    st.remaining -= n;
    std::memcpy(src->user, &st, sizeof st);
    *count = static_cast<uint32_t>(n);
    return true;
}

inline wxlr_source piece_source(std::string_view block, std::string_view plan) {
    wxlr_source src{};
    src.read = piece_read;
    piece_state st{reinterpret_cast<const uint8_t *>(block.data()), block.size(),
                   reinterpret_cast<const uint8_t *>(plan.data()),
                   static_cast<uint32_t>(plan.size()), 0};
    std::memcpy(src.user, &st, sizeof st);
    return src;
}

// A sink that appends to the std::string whose address is in its first user word.
inline bool string_sink_write(wxlr_sink *sink, const uint8_t *data, uint32_t count) {
    std::string *out = nullptr;
    std::memcpy(&out, &sink->user[0], sizeof out);
    out->append(reinterpret_cast<const char *>(data), count);
    sink->written += count;
    return true;
}

inline wxlr_sink string_sink(std::string *out) {
    wxlr_sink sink{};
    sink.write = string_sink_write;
    std::memcpy(&sink.user[0], &out, sizeof out);
    return sink;
}

} // namespace wxl::fuzz
