// The reader object: its state, the read loop (reader.cpp), the byte machine
// (scanner.cpp) and value completion (value.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "wexlan_reader.h"
#include "reader/scan_kernels.hpp"
#include "reader/scanner_tables.hpp"

namespace wxl::reader {

// Value kind of the token being built.
enum value_kind : std::uint8_t {
    k_key        = 0,
    k_string     = 1,
    k_number     = 2,
    k_word       = 3,
    k_reference  = 4,
    k_number_alt = 5,
    k_string_alt = 6,
    k_annotation = 7,
    k_octets     = 8,
    k_pending    = 9,  // nothing read after "=" or ","
    k_struct     = 10, // a struct was just opened
    k_nothing    = 16
};

// Type info: the annotation record, a unit, and whether an annotation gave the unit.
struct type_info {
    wxl_type_annotation ann;  // type, bits, param
    bool has_annotation_unit; // the annotation in force carried a unit
    wxl_unit unit;            // count 0 = no unit
};

// Units keep the factors beyond count zero, so a whole record can be handed out.
inline void clear_unit(wxl_unit &u) noexcept {
    if (u.count == 0) return; // the common case: nothing to clear
    const std::uint32_t n = u.count < WXL_UNIT_MAX_FACTORS ? u.count : WXL_UNIT_MAX_FACTORS;
    std::memset(u.factors, 0, n * sizeof(wxl_unit_factor));
    u.count = 0;
}
inline void assign_unit(wxl_unit &dst, const wxl_unit &src) noexcept {
    if ((src.count | dst.count) == 0) return; // the common case: no unit on either side
    const std::uint32_t n   = src.count < WXL_UNIT_MAX_FACTORS ? src.count : WXL_UNIT_MAX_FACTORS;
    const std::uint32_t old = dst.count < WXL_UNIT_MAX_FACTORS ? dst.count : WXL_UNIT_MAX_FACTORS;
    std::memcpy(dst.factors, src.factors, n * sizeof(wxl_unit_factor));
    if (old > n) std::memset(dst.factors + n, 0, (old - n) * sizeof(wxl_unit_factor));
    dst.count = n;
}
inline void assign_type(type_info &dst, const type_info &src) noexcept {
    dst.ann                 = src.ann;
    dst.has_annotation_unit = src.has_annotation_unit;
    assign_unit(dst.unit, src.unit);
}

inline constexpr wxl_unit empty_unit{};

// The event of the kinds that carry no value.
inline constexpr wxlr_event plain_event{0, 0, 0, 0, {}, "", 0, nullptr, 0};

// One look at a number's text read as decimal: an optional "-", digits (accumulated while
// the value fits 64 bits), a point and digits, an exponent mark. The scanner lets only a
// sign and digits follow the mark, so the look ends there; `end` is where it stopped, the
// length when it read everything.
struct decimal_look {
    std::uint64_t acc = 0;
    std::uint32_t end = 0;
    bool overflow     = false;
    bool fraction     = false;
    bool exponent     = false;
};

// One open array. Slot L belongs to the array opened at depth L.
struct array_frame {
    std::int64_t outer_items;    // item count of the enclosing array
    std::int64_t outer_row_size; // expected row size of the enclosing array
    std::int64_t row_size;       // row size recorded at this depth for rows joined by "/"
    bool outer_in_array;         // whether the "[" stood inside an array
    type_info type;              // type info in force at "[": the array's own
};

// One open struct.
struct struct_frame {
    std::uint8_t array_base; // array depth when it was opened
    bool in_array;           // it stood inside an array
};

// Parsed annotations and units, cached per stream.
inline constexpr unsigned cache_entries     = 16;
inline constexpr unsigned annotation_cached = 64; // longest cached annotation text
inline constexpr unsigned unit_cached       = 32; // longest cached unit text

struct annotation_entry {
    std::uint8_t text_length;
    char text[annotation_cached];
    bool ok;
    bool unit_ok;
    bool unit_too_long;
    std::uint8_t unit_text_length;
    char unit_text[WXL_UNIT_TEXT_MAX + 1];
    wxl_type_annotation ann;
    wxl_unit unit;
};

struct unit_entry {
    std::uint8_t text_length;
    char text[unit_cached];
    bool ok;
    wxl_unit unit;
};

// Sizes of the buffer block allocated at open.
inline constexpr std::size_t token_capacity      = 65536; // token text and its NUL
inline constexpr std::size_t token_slack         = 64;    // room for whole-block stores
inline constexpr std::size_t annotation_capacity = 256;
inline constexpr std::size_t unit_capacity       = 256;

struct settings {
    std::uint32_t max_identifier, max_string, max_number, max_symbol, max_reference;
    std::uint64_t max_array_items, max_text, max_file;
    std::uint32_t max_struct_depth, max_array_depth;
    void *user_data;
    wxlr_event_fn on_event, observer;
    wxlr_error_fn on_error;
    bool recover, check_version;
    std::uint32_t token_limit[ls_count]; // by limit_slot
};

// The status of a token that passes the limit of a slot.
inline constexpr wxl_status limit_status[ls_count] = {
    WXL_STATUS_IDENTIFIER_TOO_LONG, WXL_STATUS_STRING_TOO_LONG, WXL_STATUS_NUMBER_TOO_LONG,
    WXL_STATUS_SYMBOL_TOO_LONG, WXL_STATUS_REFERENCE_TOO_LONG};

class reader {
  public:
    bool open(const wxlr_source &source, const wxlr_sink *echo,
              const wxlr_read_options *options) noexcept;
    bool read() noexcept;
    void release() noexcept;

    wxl_status status() const noexcept { return status_; }
    std::uint64_t error_line() const noexcept { return error_line_; }
    std::uint64_t error_column() const noexcept { return error_column_; }
    std::uint32_t error_byte() const noexcept { return error_byte_; }
    std::uint64_t error_offset() const noexcept { return error_offset_; }
    std::uint64_t recovery_count() const noexcept { return recovery_count_; }
    bool declared_version(std::uint16_t *major, std::uint16_t *minor) const noexcept;

  private:
    // ---- read loop (reader.cpp)
    bool process_chunk(const std::uint8_t *data, std::size_t len) noexcept;
    const std::uint8_t *read_octets(const std::uint8_t *p, const std::uint8_t *end) noexcept;
    bool finish() noexcept;
    void fail_stream(wxl_status status, std::uint64_t offset) noexcept;
    bool emit(wxlr_event_kind kind, const wxlr_event &ev) noexcept {
        if (opt_.on_event && !opt_.on_event(opt_.user_data, kind, &ev))
            return fail_value(WXL_STATUS_SCANNER_CALLBACK_FAILED);
        if (opt_.observer && !opt_.observer(opt_.user_data, kind, &ev))
            return fail_value(WXL_STATUS_SCANNER_CALLBACK_FAILED);
        return true;
    }
    bool emit_plain(wxlr_event_kind kind) noexcept { return emit(kind, plain_event); }

    // ---- scanner (scanner.cpp)
    const std::uint8_t *scan(const std::uint8_t *p, const std::uint8_t *end) noexcept;
    const std::uint8_t *string_run(const std::uint8_t *p, const std::uint8_t *stop) noexcept;
    bool run_action(unsigned act, const std::uint8_t *p, std::uint8_t b) noexcept;
    bool fail_at(const std::uint8_t *p, wxl_status status) noexcept;
    bool start_recovery(const std::uint8_t *p, std::uint8_t failed_state,
                        bool &redispatch) noexcept;
    bool close_arrays_to(unsigned depth) noexcept;
    std::uint64_t column_at(const std::uint8_t *p, bool failing_utf8) const noexcept;
    void settle_column(const std::uint8_t *upto) noexcept;
    void new_line(const std::uint8_t *p, std::uint8_t b) noexcept;
    bool append_token(std::uint8_t b, std::uint32_t limit, wxl_status status) noexcept;
    bool complete_token() noexcept;
    bool key_equals() noexcept;
    bool end_statement() noexcept;
    bool open_array(bool is_row) noexcept;
    bool close_array(bool empty) noexcept;
    bool next_item() noexcept;
    bool evaluate_version() noexcept;
    void reset_type() noexcept;

    // ---- value completion (value.cpp)
    bool complete_value() noexcept;
    bool complete_annotation() noexcept;
    bool complete_scalar(std::uint8_t cls, std::uint32_t code) noexcept;
    // The decimal look at the token: the number lane's when it took this token.
    decimal_look token_look(const std::uint8_t *text, std::uint32_t len) const noexcept;
    [[gnu::noinline]] bool complete_typed(std::uint8_t cls, std::uint32_t code) noexcept;
    const annotation_entry &lookup_annotation() noexcept;
    const unit_entry &lookup_unit() noexcept;
    bool emit_inferred(wxl_type_annotation ann, const wxl_unit &unit) noexcept;
    void set_event(std::uint32_t code, const wxl_type_annotation &ann, const wxl_unit &unit,
                   const char *text, std::uint32_t len) noexcept {
        ev_.code  = code;
        ev_.type  = ann.type;
        ev_.bits  = ann.bits;
        ev_.param = ann.param;
        if (unit.count != 0 || ev_.unit.count != 0) assign_unit(ev_.unit, unit);
        ev_.text         = text;
        ev_.text_length  = len;
        ev_.extra        = nullptr;
        ev_.extra_length = 0;
    }
    bool fail_value(wxl_status status) noexcept {
        pending_status_ = status;
        return false;
    }
    bool version_above_1_0() const noexcept {
        return has_version_ && (version_major_ > 1 || (version_major_ == 1 && version_minor_ > 0));
    }

    // ---- tables and kernel, fixed at open
    const derived_tables *tables_ = nullptr;
    plain_run_fn plain_run_       = nullptr;
    bool fast_                    = true; // bulk runs and fused steps; off for tests

    // ---- source, echo, settings
    wxlr_source source_{};
    wxlr_sink echo_{};
    bool has_echo_ = false;
    bool is_mem_   = false;
    bool opened_   = false;
    bool failed_   = false; // the read has ended with a failure
    settings opt_{};

    // ---- buffers (one block)
    std::uint8_t *block_    = nullptr;
    std::uint8_t *tok_      = nullptr;
    char *ann_              = nullptr;
    char *unit_             = nullptr;
    std::uint8_t *inbuf_    = nullptr;
    array_frame *frames_    = nullptr;
    std::uint32_t tok_len_  = 0;
    std::uint32_t ann_len_  = 0;
    std::uint32_t unit_len_ = 0;

    // ---- a number taken by the number lane
    // A decimal number the number lane took: the token length then (no_number when there is
    // none) and its look (the value of at most 19 integer digits, whether a fraction or an
    // exponent followed). Completion uses it while the token still has that length; every
    // reset of the token forgets it.
    static constexpr std::uint32_t no_number = ~std::uint32_t{0};
    std::uint32_t num_len_                   = no_number;
    decimal_look num_look_;

    // ---- scanner state
    std::uint8_t state_       = s_doc_start;
    std::uint8_t saved_state_ = s_doc_start;
    std::uint8_t kind_        = k_nothing;
    std::uint8_t prev_byte_   = 0;
    std::uint8_t utf8_due_    = 0;
    std::uint8_t utf8_lo_     = 0x80;
    std::uint8_t utf8_hi_     = 0xBF;
    std::uint8_t bom_count_   = 0;
    std::uint8_t skip_return_ = s_skip; // where a comment skipped in recovery returns
    bool escaped_             = false;  // the string used \x
    std::uint8_t hex_first_   = 0;
    std::uint32_t codepoint_  = 0;
    std::uint8_t cp_digits_   = 0;

    // ---- positions: the column is counted lazily from col_mark_ on
    std::uint64_t line_           = 1;
    std::uint64_t col_base_       = 0;       // column just before col_mark_
    const std::uint8_t *col_mark_ = nullptr; // inside the current piece
    const std::uint8_t *piece_    = nullptr; // first byte of the piece being scanned
    std::uint64_t text_offset_    = 0;       // text bytes before piece_
    std::uint64_t total_bytes_    = 0;       // bytes read from the source
    std::uint64_t consumed_       = 0;       // source bytes fully processed

    // ---- nesting
    std::uint32_t struct_depth_    = 0;
    std::uint32_t array_depth_     = 0;
    bool in_array_                 = false;
    std::int64_t items_            = 0;  // items in the current array
    std::int64_t row_size_         = -1; // expected row size of the current array
    std::uint64_t items_since_key_ = 0;
    struct_frame structs_[256]{};

    // ---- header and version
    bool first_header_seen_  = false;
    bool header_overflow_    = false;
    std::uint8_t header_len_ = 0;
    std::uint8_t header_[32]{};
    bool has_version_            = false;
    std::uint16_t version_major_ = 0;
    std::uint16_t version_minor_ = 0;

    // ---- type info
    type_info type_{};
    wxl_type_annotation announced_{};
    bool has_announced_ = false;

    // ---- the event record handed to the callbacks; its text is never null
    wxlr_event ev_{0, 0, 0, 0, {}, "", 0, nullptr, 0};

    // ---- octet stream
    std::uint8_t oct_step_  = 0; // 0 tag, 1 low length byte, 2 high length byte, 3 data
    std::uint32_t oct_need_ = 0;
    std::uint32_t oct_have_ = 0;

    // ---- caches
    annotation_entry ann_cache_[cache_entries]{};
    unit_entry unit_cache_[cache_entries]{};
    std::uint8_t ann_cache_used_ = 0, ann_cache_next_ = 0;
    std::uint8_t unit_cache_used_ = 0, unit_cache_next_ = 0;
    annotation_entry ann_scratch_{}; // results that are not cached
    unit_entry unit_scratch_{};

    // ---- recovery
    std::uint64_t recovery_count_ = 0;
    std::uint64_t skip_brackets_  = 0;
    std::uint64_t skip_braces_    = 0;

    // ---- error record
    wxl_status pending_status_  = WXL_STATUS_NONE; // set by a failing step
    wxl_status status_          = WXL_STATUS_NONE;
    std::uint64_t error_line_   = 0;
    std::uint64_t error_column_ = 0;
    std::uint32_t error_byte_   = 0;
    std::uint64_t error_offset_ = 0;
};

// Version lines ("!wexlan 1.1" after the "#").
enum class version_line { not_declaration, malformed, ok };
version_line parse_version_line(const std::uint8_t *text, std::size_t len, bool overflow,
                                std::uint16_t &major, std::uint16_t &minor) noexcept;
bool peek_version(const std::uint8_t *data, std::uint64_t len, std::uint16_t &major,
                  std::uint16_t &minor) noexcept;

} // namespace wxl::reader

struct wxlr_reader {
    wxl::reader::reader impl;
};
