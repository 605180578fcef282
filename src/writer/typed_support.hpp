// Helpers shared by the typed writers: event records, keys, scratch texts.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/alloc.hpp"
#include "writer/writer.hpp"

namespace wxl::writer {

// Copies type, bits and param from the annotation. A null text becomes an empty string, but len is
// kept as given.
inline wxlr_event make_event(std::uint32_t code, const wxl_type_annotation &ann,
                             const wxl_unit &unit, const char *text, std::uint32_t len) noexcept {
    wxlr_event ev{};
    ev.code        = code;
    ev.type        = ann.type;
    ev.bits        = ann.bits;
    ev.param       = ann.param;
    ev.unit        = unit;
    ev.text        = text ? text : "";
    ev.text_length = len;
    return ev;
}

// A text longer than UINT32_MAX bytes is recorded as INVALID_ARGUMENT on the writer and returns
// false; len is set only on success.
inline bool text_length(wxlr_writer &w, const char *text, std::uint32_t &len) noexcept {
    const std::size_t n = std::strlen(text);
    if (n > UINT32_MAX) return record(w, WXL_STATUS_INVALID_ARGUMENT);
    len = static_cast<std::uint32_t>(n);
    return true;
}

// A null key is recorded rather than dereferenced. The key event carries no value code, an empty
// annotation and no unit, and write_event then runs the identifier checks on it.
inline bool send_key(wxlr_writer &w, const char *key) noexcept {
    if (!key) return record(w, WXL_STATUS_INVALID_ARGUMENT);
    std::uint32_t len = 0;
    if (!text_length(w, key, len)) return false;
    const wxlr_event ev = make_event(WXL_VALUE_NONE, {}, {}, key, len);
    return write_event(w, WXL_EVENT_KEY, &ev);
}

inline bool send_value(wxlr_writer &w, std::uint32_t code, const wxl_type_annotation &ann,
                       const wxl_unit &unit, const char *text, std::uint32_t len) noexcept {
    const wxlr_event ev = make_event(code, ann, unit, text, len);
    return write_event(w, WXL_EVENT_VALUE, &ev);
}

// The neutral unit alone means no unit.
inline wxl_unit effective_unit(const wxl_unit &unit) noexcept {
    // Only a one-factor unit with id 0 collapses; a unit of several factors is returned as is,
    // even if one of them has id 0.
    if (unit.count == 1 && unit.factors[0].unit_id == 0) return wxl_unit{};
    return unit;
}

inline bool is_float_width(std::uint32_t w) noexcept {
    return w == 0 || w == 16 || w == 32 || w == 64 || w == 128 || w == 256;
}

// Scratch text for the big-number writers: on the stack below 256 bytes, else the heap.
class text_area {
  public:
    // Sizes below WXLR_WRITE_HEAP_TEXT select the local buffer and report its full size, not the
    // requested one. Larger sizes allocate exactly size bytes and return false when the allocation
    // fails or size exceeds SIZE_MAX.
    bool reserve(std::uint64_t size) noexcept {
        if (size < WXLR_WRITE_HEAP_TEXT) {
            data_ = local_;
            size_ = sizeof local_;
            return true;
        }
        if (size > SIZE_MAX) return false;
        heap_.reset(core::mem_alloc_array<char>(static_cast<std::size_t>(size)));
        data_ = heap_.get();
        size_ = size;
        return data_ != nullptr;
    }
    char *data() const noexcept { return data_; }
    std::uint64_t size() const noexcept { return size_; }

  private:
    char local_[WXLR_WRITE_HEAP_TEXT];
    core::owned<char> heap_;
    // Until reserve succeeds, data_ points at local_ with a size of zero.
    char *data_         = local_;
    std::uint64_t size_ = 0;
};

// A decimal (or formatted) text under an annotation: the annotation events, then the value.
bool write_decimal(wxlr_writer &w, const wxl_type_annotation &ann, const wxl_unit &unit,
                   const char *text, std::int32_t len) noexcept;

} // namespace wxl::writer
