// The byte machine: per-byte checks (text limit, UTF-8, line ends), the table-driven state
// machine and its actions, the bulk shortcuts for runs, error positions and recovery.
#include <cstring>

#include "reader/reader.hpp"
#include "scalar/lexical.hpp"
#include "scalar/utf8.hpp"

namespace wxl::reader {

namespace {

constexpr bool is_line_end(std::uint8_t b) noexcept {
    return b == '\n' || b == '\r';
}

constexpr bool is_continuation(std::uint8_t b) noexcept {
    return (b & 0xC0) == 0x80;
}

// Column after one more byte: a tab moves to the next multiple of 4, a continuation byte
// of a UTF-8 sequence adds nothing, every other byte adds one.
constexpr std::uint64_t column_step(std::uint64_t col, std::uint8_t b) noexcept {
    if (b == '\t') return (col & ~std::uint64_t{3}) + 4;
    return is_continuation(b) ? col : col + 1;
}

// Value of a hexadecimal digit, or 16.
constexpr unsigned hex_value(std::uint8_t b) noexcept {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10u;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10u;
    return 16;
}

// Length of the well-formed UTF-8 sequence of two to four bytes at p, all within n bytes
// and, when flags is given, all flagged; 0 otherwise. Ranges after the lead byte follow
// Unicode table 3-7.
std::size_t utf8_sequence(const std::uint8_t *p, std::size_t n,
                          const std::uint8_t *flags) noexcept {
    const std::uint8_t lead = p[0];
    if (lead < 0xC2 || lead > 0xF4) return 0;
    const std::size_t len = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (n < len) return 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (lead == 0xE0)
        lo = 0xA0;
    else if (lead == 0xED)
        hi = 0x9F;
    else if (lead == 0xF0)
        lo = 0x90;
    else if (lead == 0xF4)
        hi = 0x8F;
    if (p[1] < lo || p[1] > hi) return 0;
    for (std::size_t i = 2; i < len; ++i)
        if (!is_continuation(p[i])) return 0;
    if (flags)
        for (std::size_t i = 0; i < len; ++i)
            if (!flags[p[i]]) return 0;
    return len;
}

// Copies the run of flagged bytes at p (at most n) to dst; multi-byte characters only
// whole and well-formed. Returns the run's length.
[[gnu::always_inline]] inline std::size_t token_run(const std::uint8_t *p, std::size_t n,
                                                    const std::uint8_t *flags,
                                                    std::uint8_t *dst) noexcept {
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = p[i];
        if (b < 0x80) {
            if (!flags[b]) break;
            dst[i++] = b;
            continue;
        }
        const std::size_t k = utf8_sequence(p + i, n - i, flags);
        if (k == 0) break;
        std::memcpy(dst + i, p + i, k);
        i += k;
    }
    return i;
}

// Takes a number as the actions A15 to A20 and A41 to A43 do: an optional "-", digits, a
// point and digits, an exponent mark, its sign and digits; each byte only where the state
// reached allows it and while the limit leaves room. Leaves st at the state reached; the
// byte at the returned position is for the table to judge. On the way it adds up the integer
// digits (exact for up to 19 of them; `int_digits` tells how many) and notes a point or an
// exponent mark.
struct number_shape {
    std::uint64_t acc    = 0;
    std::uint32_t digits = 0;
    bool fraction        = false;
    bool exponent        = false;
};

inline const std::uint8_t *number_run(const std::uint8_t *p, const std::uint8_t *stop,
                                      std::uint8_t *tok, std::uint32_t &len, std::uint32_t limit,
                                      std::uint8_t &st, number_shape &shape) noexcept {
    // Room for digits: the rest of the input and of the limit.
    auto room = [&]() {
        const std::size_t in = static_cast<std::size_t>(stop - p);
        return in < limit - len ? in : static_cast<std::size_t>(limit - len);
    };
    auto digits = [&](std::uint8_t next) {
        const std::size_t n = room();
        std::size_t i       = 0;
        while (i < n && static_cast<std::uint8_t>(p[i] - '0') <= 9) {
            tok[len + i] = p[i];
            ++i;
        }
        if (i != 0) {
            st = next;
            p += i;
            len += static_cast<std::uint32_t>(i);
        }
    };
    std::uint8_t b = *p++;
    tok[len++]     = b; // the first byte: every limit allows one
    if (b == '-') {
        st = s_minus;
        if (p == stop || *p < '0' || *p > '9' || len >= limit) return p;
        b          = *p++;
        tok[len++] = b;
    }
    st                = b == '0' ? s_zero : s_int;
    std::uint64_t acc = b - std::uint64_t{'0'};
    {
        const std::size_t n = room();
        std::size_t i       = 0;
        for (; i < n; ++i) {
            const std::uint8_t d = static_cast<std::uint8_t>(p[i] - '0');
            if (d > 9) break;
            acc          = acc * 10 + d;
            tok[len + i] = p[i];
        }
        if (i != 0) {
            st = s_int;
            p += i;
            len += static_cast<std::uint32_t>(i);
        }
        shape.digits = static_cast<std::uint32_t>(i) + 1;
    }
    shape.acc = acc;
    if (p == stop) return p;
    if (*p == '.') {
        if (len >= limit) return p;
        tok[len++]     = *p++;
        st             = s_point;
        shape.fraction = true;
        digits(s_frac);
        if (p == stop) return p;
    }
    if (*p == 'e' || *p == 'E') {
        if (len >= limit) return p;
        tok[len++]     = *p++;
        st             = s_exp;
        shape.exponent = true;
        if (p == stop) return p;
        if (*p == '+' || *p == '-') {
            if (len >= limit) return p;
            tok[len++] = *p++;
            st         = s_exp_sign;
        }
        digits(s_exp_digits);
    }
    return p;
}

// Encodes a Unicode scalar value as UTF-8; returns the byte count.
unsigned encode_utf8(std::uint32_t cp, std::uint8_t *out) noexcept {
    if (cp < 0x80) {
        out[0] = static_cast<std::uint8_t>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<std::uint8_t>(0xC0 | (cp >> 6));
        out[1] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<std::uint8_t>(0xE0 | (cp >> 12));
        out[1] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<std::uint8_t>(0xF0 | (cp >> 18));
    out[1] = static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    return 4;
}

// Bytes that an escape may not produce: the controls other than tab to carriage return,
// and DEL.
constexpr bool is_forbidden_control(std::uint32_t v) noexcept {
    return v <= 0x08 || (v >= 0x0E && v <= 0x1F) || v == 0x7F;
}

} // namespace

// ---- positions ---------------------------------------------------------------------------

std::uint64_t reader::column_at(const std::uint8_t *p, bool failing_utf8) const noexcept {
    std::uint64_t col = col_base_;
    for (const std::uint8_t *q = col_mark_; q < p; ++q) col = column_step(col, *q);
    const std::uint8_t b = *p;
    if (b == '\t') return (col & ~std::uint64_t{3}) + 4;
    // A byte that broke UTF-8 continues no character, whatever its value.
    if (failing_utf8 || !is_continuation(b)) return col + 1;
    return col;
}

void reader::settle_column(const std::uint8_t *upto) noexcept {
    std::uint64_t col = col_base_;
    for (const std::uint8_t *q = col_mark_; q < upto; ++q) col = column_step(col, *q);
    col_base_ = col;
    col_mark_ = upto;
}

void reader::new_line(const std::uint8_t *p, std::uint8_t b) noexcept {
    // A line feed right after a carriage return ends no second line.
    if (b == '\r' || (p > piece_ ? p[-1] : prev_byte_) != '\r') ++line_;
    col_base_ = 0;
    col_mark_ = p + 1;
}

// ---- failures and recovery ---------------------------------------------------------------

bool reader::fail_at(const std::uint8_t *p, wxl_status status) noexcept {
    status_       = status;
    error_line_   = line_;
    error_column_ = column_at(p, status == WXL_STATUS_INVALID_UTF8_BYTE);
    error_byte_   = *p;
    error_offset_ = status == WXL_STATUS_TEXT_DATA_TOO_LONG
                        ? opt_.max_text
                        : text_offset_ + static_cast<std::uint64_t>(p - piece_);
    if (opt_.on_error)
        opt_.on_error(opt_.user_data, status_, error_line_, error_column_, error_byte_,
                      error_offset_);
    // A refused event stops the read: the caller asked for it.
    return opt_.recover && status != WXL_STATUS_TEXT_DATA_TOO_LONG &&
           status != WXL_STATUS_SCANNER_CALLBACK_FAILED;
}

bool reader::close_arrays_to(unsigned depth) noexcept {
    while (array_depth_ > depth) {
        if (!emit_plain(WXL_EVENT_ARRAY_END)) return false;
        const array_frame &f = frames_[--array_depth_];
        items_               = f.outer_items;
        row_size_            = f.outer_row_size;
        in_array_            = f.outer_in_array;
        assign_type(type_, f.type);
    }
    return true;
}

bool reader::start_recovery(const std::uint8_t *p, std::uint8_t failed_state,
                            bool &redispatch) noexcept {
    status_       = WXL_STATUS_NONE;
    error_line_   = 0;
    error_column_ = 0;
    error_byte_   = 0;
    error_offset_ = 0;
    ++recovery_count_;
    // Arrays of the broken statement close; arrays around the innermost struct stay open.
    const unsigned base = struct_depth_ != 0 ? structs_[struct_depth_ - 1].array_base : 0;
    if (!close_arrays_to(base)) return false;
    tok_len_ = ann_len_ = unit_len_ = 0;
    num_len_                        = no_number;
    escaped_                        = false;
    kind_                           = k_nothing;
    reset_type();
    if (struct_depth_ == 0) {
        items_    = 0;
        row_size_ = -1;
    }
    skip_brackets_ = skip_braces_ = 0;
    skip_return_                  = s_skip;

    const std::uint8_t b = *p;
    redispatch           = false;
    switch (failed_state) {
    case s_string:
    case s_string_first:
    case s_hex1:
    case s_hex2:
    case s_brace:
    case s_codepoint:
        // The failing byte still belongs to the open string: a quote closes it.
        state_     = s_skip_string;
        redispatch = true;
        break;
    case s_escape:
        state_ = s_skip_string; // the byte was the escaped one
        break;
    case s_comment_first:
    case s_comment: {
        // A comment between statements is only skipped; elsewhere the statement goes too.
        const bool between       = saved_state_ == s_between || saved_state_ == s_struct_open;
        const std::uint8_t after = between ? saved_state_ : std::uint8_t{s_skip};
        if (is_line_end(b)) {
            state_ = after;
        } else {
            state_       = s_skip_comment;
            skip_return_ = after;
        }
        break;
    }
    case s_header:
    case s_header_ef:
    case s_header_efbb:
        if (is_line_end(b)) {
            state_ = s_before_first;
        } else {
            state_       = s_skip_comment;
            skip_return_ = s_before_first;
        }
        break;
    default:
        state_     = s_skip;
        redispatch = true;
        break;
    }
    return true;
}

// ---- small steps ---------------------------------------------------------------------------

void reader::reset_type() noexcept {
    type_.ann                 = wxl_type_annotation{};
    type_.has_annotation_unit = false;
    clear_unit(type_.unit);
    has_announced_ = false;
}

bool reader::append_token(std::uint8_t b, std::uint32_t limit, wxl_status status) noexcept {
    if (tok_len_ >= limit) return fail_value(status);
    tok_[tok_len_++] = b;
    return true;
}

bool reader::key_equals() noexcept {
    if (!complete_token()) return false;
    reset_type();
    tok_len_         = 0;
    num_len_         = no_number;
    items_since_key_ = 0;
    kind_            = k_pending;
    in_array_        = false;
    state_           = s_value;
    return true;
}

bool reader::complete_token() noexcept {
    if (kind_ == k_nothing) return true;
    if (kind_ == k_struct) {
        kind_ = k_nothing;
        return true;
    }
    tok_[tok_len_]   = 0;
    ann_[ann_len_]   = 0;
    unit_[unit_len_] = 0;
    if (kind_ == k_key) {
        if (tok_len_ == 0) return fail_value(WXL_STATUS_EMPTY_IDENTIFIER);
        set_event(WXL_VALUE_NONE, wxl_type_annotation{}, empty_unit,
                  reinterpret_cast<const char *>(tok_), tok_len_);
        if (!emit(WXL_EVENT_KEY, ev_)) return false;
        tok_len_ = ann_len_ = unit_len_ = 0;
        num_len_                        = no_number;
        kind_                           = k_nothing;
        return true;
    }
    if ((kind_ == k_string || kind_ == k_string_alt) && escaped_ &&
        !scalar::validate_utf8(tok_, tok_len_))
        return fail_value(WXL_STATUS_INVALID_UTF8_BYTE);
    if (!complete_value()) return false;
    tok_len_ = ann_len_ = unit_len_ = 0;
    num_len_                        = no_number;
    escaped_                        = false;
    kind_                           = k_nothing;
    return true;
}

bool reader::end_statement() noexcept {
    // An array left open at the end of a statement would leave its events unbalanced.
    if (in_array_) return fail_value(WXL_STATUS_UNEXPECTED_INPUT_BYTE);
    if (!complete_token()) return false;
    reset_type();
    if (struct_depth_ == 0) {
        items_       = 0;
        row_size_    = -1;
        array_depth_ = 0;
    }
    state_ = s_between;
    return true;
}

bool reader::open_array(bool is_row) noexcept {
    if (items_since_key_ == opt_.max_array_items)
        return fail_value(WXL_STATUS_TOO_MANY_ARRAY_ITEMS);
    if (array_depth_ == opt_.max_array_depth) return fail_value(WXL_STATUS_ARRAY_NESTING_TOO_HIGH);
    ++items_since_key_;
    array_frame &f   = frames_[array_depth_];
    f.outer_items    = items_;
    f.outer_row_size = row_size_;
    f.outer_in_array = in_array_;
    assign_type(f.type, type_);
    // A row after "/" must match the rows before it at this depth.
    row_size_ = is_row ? f.row_size : -1;
    items_    = 1;
    kind_     = k_pending;
    in_array_ = true;
    set_event(WXL_VALUE_NONE, type_.ann, type_.unit, "", 0);
    if (!emit(WXL_EVENT_ARRAY_BEGIN, ev_)) return false;
    ++array_depth_;
    state_ = s_array_first;
    return true;
}

bool reader::close_array(bool empty) noexcept {
    if (!in_array_) return fail_value(WXL_STATUS_UNEXPECTED_INPUT_BYTE);
    if (!empty && !complete_token()) return false;
    const std::int64_t count = empty ? 0 : items_;
    if (row_size_ == -1)
        row_size_ = count;
    else if (count != row_size_)
        return fail_value(WXL_STATUS_ARRAY_ROW_SIZE_MISMATCH);
    frames_[array_depth_ - 1].row_size = row_size_;
    if (!close_arrays_to(array_depth_ - 1)) return false;
    kind_  = k_nothing; // the array was the value
    state_ = s_array_closed;
    return true;
}

bool reader::next_item() noexcept {
    if (!in_array_) return fail_value(WXL_STATUS_UNEXPECTED_INPUT_BYTE);
    if (!complete_token()) return false;
    if (items_since_key_ == opt_.max_array_items)
        return fail_value(WXL_STATUS_TOO_MANY_ARRAY_ITEMS);
    ++items_since_key_;
    if (row_size_ != -1 && items_ >= row_size_)
        return fail_value(WXL_STATUS_ARRAY_ROW_SIZE_MISMATCH);
    // An annotation on one item applies to that item only.
    assign_type(type_, frames_[array_depth_ - 1].type);
    ++items_;
    kind_  = k_pending;
    state_ = s_array_next;
    return true;
}

bool reader::evaluate_version() noexcept {
    std::uint16_t major = 0, minor = 0;
    switch (parse_version_line(header_, header_len_, header_overflow_, major, minor)) {
    case version_line::not_declaration:
        return true;
    case version_line::malformed:
        return fail_value(WXL_STATUS_INVALID_SPEC_VERSION);
    case version_line::ok:
        break;
    }
    has_version_   = true;
    version_major_ = major;
    version_minor_ = minor;
    if (opt_.check_version && !(major == 1 && minor <= 1))
        return fail_value(WXL_STATUS_UNSUPPORTED_SPEC_VERSION);
    return true;
}

// ---- the actions ---------------------------------------------------------------------------

bool reader::run_action(unsigned act, const std::uint8_t *p, std::uint8_t b) noexcept {
    const std::uint8_t target = action_target[act];
    switch (act) {
    case a_reject:
        return fail_value(WXL_STATUS_UNEXPECTED_INPUT_BYTE);
    case a_comment_start:
        saved_state_ = state_;
        state_       = s_comment_first;
        return true;
    case a_comment_end:
        // After a comment that followed a closed string or a unit, only what may follow
        // blanks there may come.
        state_ = saved_state_ == s_closed_quote ? std::uint8_t{s_string_blank}
                 : saved_state_ == s_unit       ? std::uint8_t{s_unit_blank}
                                                : saved_state_;
        return true;
    case a_bom:
        // The bytes were compared before the UTF-8 check; see scan().
        if (++bom_count_ == 3) {
            state_ = s_before_first;
        } else {
            state_ = s_bom;
        }
        return true;
    case a_key_start:
        tok_len_ = 0;
        num_len_ = no_number;
        kind_    = k_key;
        state_   = target;
        return true;
    case a_key_byte:
        if (!append_token(b, opt_.max_identifier, WXL_STATUS_IDENTIFIER_TOO_LONG)) return false;
        state_ = target;
        return true;
    case a_key_equals:
        return key_equals();
    case a_semicolon:
        return end_statement();
    case a_annot_open:
        kind_    = k_annotation;
        ann_len_ = 0;
        state_   = target;
        return true;
    case a_annot_close:
        if (!complete_token()) return false;
        state_ = target;
        return true;
    case a_annot_byte:
        if (ann_len_ >= WXLR_MAX_ANNOTATION_TEXT) return fail_value(WXL_STATUS_TYPE_TOO_LONG);
        ann_[ann_len_++] = static_cast<char>(b);
        state_           = target;
        return true;
    case a_num_minus:
    case a_num_digit:
    case a_num_zero:
    case a_num_point:
    case a_num_lead_point:
        if (tok_len_ == 0) kind_ = in_array_ ? k_number_alt : k_number;
        [[fallthrough]];
    case a_num_frac:
    case a_num_exp:
    case a_num_exp_sign:
    case a_num_exp_digit:
        if (!append_token(b, opt_.max_number, WXL_STATUS_NUMBER_TOO_LONG)) return false;
        state_ = target;
        return true;
    case a_kw_letter:
        state_ = keyword_next[state_];
        return true;
    case a_kw_uint:
        std::memcpy(ann_, "uint", ann_len_ = 4);
        state_ = target;
        return true;
    case a_kw_sint:
        std::memcpy(ann_, "sint", ann_len_ = 4);
        state_ = target;
        return true;
    case a_kw_utf8:
        std::memcpy(ann_, "utf8", ann_len_ = 4);
        state_ = target;
        return true;
    case a_kw_bool:
        std::memcpy(ann_, "bool", ann_len_ = 4);
        state_ = target;
        return true;
    case a_kw_float:
        std::memcpy(ann_, "float", ann_len_ = 5);
        state_ = target;
        return true;
    case a_kw_datetime:
        std::memcpy(ann_, "datetime", ann_len_ = 8);
        state_ = target;
        return true;
    case a_array_open:
        return open_array(state_ == s_row);
    case a_array_close:
        return close_array(false);
    case a_array_close_empty:
        return close_array(true);
    case a_comma:
        return next_item();
    case a_row:
        if (!emit_plain(WXL_EVENT_ARRAY_ROW)) return false;
        state_ = target;
        return true;
    case a_quote:
        kind_  = in_array_ ? k_string_alt : k_string;
        state_ = target;
        return true;
    case a_quote_in_array:
        kind_  = k_string_alt;
        state_ = target;
        return true;
    case a_str_byte:
        if (!append_token(b, opt_.max_string, WXL_STATUS_STRING_TOO_LONG)) return false;
        state_ = target;
        return true;
    case a_str_escape: {
        const std::uint8_t r = scalar::escape_table[b];
        if (r == 0) return fail_value(WXL_STATUS_ILLEGAL_ESCAPE_SEQUENCE);
        if (!append_token(r, opt_.max_string, WXL_STATUS_STRING_TOO_LONG)) return false;
        state_ = target;
        return true;
    }
    case a_esc_x:
    case a_esc_u:
        if (!version_above_1_0()) return fail_value(WXL_STATUS_ILLEGAL_ESCAPE_SEQUENCE);
        state_ = target;
        return true;
    case a_hex1: {
        const unsigned d = hex_value(b);
        if (d > 15) return fail_value(WXL_STATUS_ILLEGAL_ESCAPE_SEQUENCE);
        hex_first_ = static_cast<std::uint8_t>(d);
        state_     = target;
        return true;
    }
    case a_hex2: {
        const unsigned d = hex_value(b);
        if (d > 15) return fail_value(WXL_STATUS_ILLEGAL_ESCAPE_SEQUENCE);
        const unsigned v = hex_first_ * 16u + d;
        if (is_forbidden_control(v)) return fail_value(WXL_STATUS_UNEXPECTED_INPUT_BYTE);
        if (!append_token(static_cast<std::uint8_t>(v), opt_.max_string,
                          WXL_STATUS_STRING_TOO_LONG))
            return false;
        escaped_ = true;
        state_   = target;
        return true;
    }
    case a_u_brace:
        if (b != '{') return fail_value(WXL_STATUS_ILLEGAL_ESCAPE_SEQUENCE);
        codepoint_ = 0;
        cp_digits_ = 0;
        state_     = target;
        return true;
    case a_u_digit: {
        const unsigned d = hex_value(b);
        if (d <= 15 && cp_digits_ < 6) {
            codepoint_ = codepoint_ * 16 + d;
            ++cp_digits_;
            return true;
        }
        if (b != '}' || cp_digits_ == 0) return fail_value(WXL_STATUS_ILLEGAL_ESCAPE_SEQUENCE);
        if (codepoint_ >= 0x110000 || (codepoint_ >= 0xD800 && codepoint_ <= 0xDFFF))
            return fail_value(WXL_STATUS_INVALID_CODEPOINT);
        if (is_forbidden_control(codepoint_)) return fail_value(WXL_STATUS_UNEXPECTED_INPUT_BYTE);
        std::uint8_t enc[4];
        const unsigned n = encode_utf8(codepoint_, enc);
        if (tok_len_ + n > opt_.max_string) return fail_value(WXL_STATUS_STRING_TOO_LONG);
        std::memcpy(tok_ + tok_len_, enc, n);
        tok_len_ += n;
        state_ = s_string;
        return true;
    }
    case a_word_start:
        tok_len_ = 0;
        num_len_ = no_number;
        kind_    = k_word;
        [[fallthrough]];
    case a_word_byte:
        if (!append_token(b, opt_.max_symbol, WXL_STATUS_SYMBOL_TOO_LONG)) return false;
        state_ = target;
        return true;
    case a_ref_start:
        tok_len_ = 0;
        num_len_ = no_number;
        kind_    = k_reference;
        state_   = target;
        return true;
    case a_ref_index:
        if (!version_above_1_0()) return fail_value(WXL_STATUS_UNEXPECTED_INPUT_BYTE);
        [[fallthrough]];
    case a_ref_dot:
    case a_ref_byte:
    case a_ref_digit:
    case a_ref_index_close:
        if (!append_token(b, opt_.max_reference, WXL_STATUS_REFERENCE_TOO_LONG)) return false;
        state_ = target;
        return true;
    case a_octets:
        kind_     = k_octets;
        state_    = target;
        oct_step_ = 0;
        return emit_plain(WXL_EVENT_OCTETS_BEGIN);
    case a_struct_open:
        if (struct_depth_ == opt_.max_struct_depth)
            return fail_value(WXL_STATUS_STRUCT_NESTING_TOO_HIGH);
        if (!emit_plain(WXL_EVENT_STRUCT_BEGIN)) return false;
        structs_[struct_depth_++] =
            struct_frame{static_cast<std::uint8_t>(array_depth_), in_array_};
        in_array_ = false;
        kind_     = k_struct;
        state_    = target;
        return true;
    case a_struct_close:
        if (struct_depth_ == 0) return fail_value(WXL_STATUS_ILLEGAL_STRUCT_CLOSE);
        in_array_ = structs_[--struct_depth_].in_array;
        if (!emit_plain(WXL_EVENT_STRUCT_END)) return false;
        state_ = target;
        return true;
    case a_header_start:
        saved_state_ = state_;
        state_       = target;
        if (!first_header_seen_) {
            header_len_      = 0;
            header_overflow_ = false;
        }
        return true;
    case a_header_byte:
    case a_header_byte_ef:
    case a_header_byte_efbb:
        if (state_ == s_header_efbb && b == 0xBF)
            return fail_value(WXL_STATUS_INVALID_BYTE_ORDER_MARK);
        if (!first_header_seen_) {
            if (header_len_ < sizeof header_)
                header_[header_len_++] = b;
            else
                header_overflow_ = true;
        }
        state_ = b == 0xEF                              ? s_header_ef
                 : (state_ == s_header_ef && b == 0xBB) ? s_header_efbb
                                                        : s_header;
        return true;
    case a_header_end:
        state_ = target;
        if (!first_header_seen_) {
            first_header_seen_ = true;
            return evaluate_version();
        }
        return true;
    case a_null_semicolon:
        if (in_array_) return fail_value(WXL_STATUS_UNEXPECTED_INPUT_BYTE);
        kind_ = k_pending;
        return end_statement();
    case a_null_comma:
        if (!in_array_) return fail_value(WXL_STATUS_UNEXPECTED_INPUT_BYTE);
        kind_ = k_pending;
        return next_item();
    case a_null_close:
        if (!in_array_) return fail_value(WXL_STATUS_UNEXPECTED_INPUT_BYTE);
        kind_ = k_pending;
        return close_array(false);
    case a_skip_open:
        ++(b == '[' ? skip_brackets_ : skip_braces_);
        state_ = target;
        return true;
    case a_skip_close:
        if (b == ']') {
            if (skip_brackets_ != 0) --skip_brackets_;
        } else if (skip_braces_ != 0) {
            --skip_braces_;
        } else if (struct_depth_ != 0) {
            // The "}" closes a struct that was open at the error.
            in_array_ = structs_[--struct_depth_].in_array;
            if (!emit_plain(WXL_EVENT_STRUCT_END)) return false;
            const unsigned base = struct_depth_ != 0 ? structs_[struct_depth_ - 1].array_base : 0;
            if (!close_arrays_to(base)) return false;
        }
        state_ = target;
        return true;
    case a_skip_semicolon:
        if (skip_brackets_ != 0 || skip_braces_ != 0) {
            state_ = s_skip;
            return true;
        }
        kind_    = k_nothing;
        tok_len_ = ann_len_ = unit_len_ = 0;
        num_len_                        = no_number;
        escaped_                        = false;
        reset_type();
        if (struct_depth_ == 0) {
            items_    = 0;
            row_size_ = -1;
        }
        state_ = s_between;
        return true;
    case a_skip_comment_end:
        state_       = skip_return_;
        skip_return_ = s_skip;
        return true;
    case a_unit_start:
        if (in_array_) return fail_value(WXL_STATUS_UNEXPECTED_INPUT_BYTE);
        unit_[0]  = static_cast<char>(b);
        unit_len_ = 1;
        state_    = target;
        return true;
    case a_unit_byte:
        if (unit_len_ >= WXLR_MAX_UNIT_TEXT) return fail_value(WXL_STATUS_UNIT_TOO_LONG);
        unit_[unit_len_++] = static_cast<char>(b);
        state_             = target;
        return true;
    default:
        if (act >= a_date_first && act <= a_date_last) {
            if (!append_token(b, opt_.max_number, WXL_STATUS_NUMBER_TOO_LONG)) return false;
            state_ = target;
            return true;
        }
        // Every other action only enters its state.
        state_ = target;
        (void)p;
        return true;
    }
}

// ---- the scan loop ---------------------------------------------------------------------------

const std::uint8_t *reader::string_run(const std::uint8_t *p, const std::uint8_t *stop) noexcept {
    std::size_t n = static_cast<std::size_t>(stop - p);
    if (n > opt_.max_string - tok_len_) n = opt_.max_string - tok_len_;
    std::uint8_t *dst = tok_ + tok_len_;
    std::size_t i     = 0;
    for (;;) {
        i += plain_run_(p + i, n - i, dst + i);
        if (i >= n || p[i] < 0x80) break;
        const std::size_t k = utf8_sequence(p + i, n - i, nullptr);
        if (k == 0) break;
        std::memcpy(dst + i, p + i, k);
        i += k;
    }
    tok_len_ += static_cast<std::uint32_t>(i);
    return p + i;
}

// The scan has two parts. The byte machine (label "machine") takes one byte at a time
// through the transition table, after the bulk runs of its state. The lanes (labels
// "between", "value", "number", "after") take the common shapes of a statement, a key, a
// number, a string or a bare word and a terminator, without the table's dispatch; each step
// of a lane is one the table gives for that state and byte, and anything else goes back to
// the machine in the exact state reached.
const std::uint8_t *reader::scan(const std::uint8_t *p, const std::uint8_t *end) noexcept {
    const derived_tables &dt = *tables_;
    piece_                   = p;
    col_mark_                = p;
    // The text limit: the byte at max_text fails.
    const std::uint64_t room = opt_.max_text - text_offset_;
    const std::uint8_t *stop = static_cast<std::uint64_t>(end - p) > room ? p + room : end;
    // The state and the UTF-8 decoder live in registers; the members are brought up to date
    // around every call that reads or changes them.
    std::uint8_t st           = state_;
    std::uint8_t due          = utf8_due_;
    std::uint8_t b            = 0;
    std::uint8_t failed_state = 0;
    unsigned act              = 0;
    wxl_status failure        = WXL_STATUS_NONE;
    std::uint32_t limit       = 0;

    auto skip_blanks = [&]() {
        if (stop - p >= 2 && p[0] == ' ' && p[1] > ' ') {
            ++p; // the common case: one space
            return;
        }
        while (p < stop) {
            const std::uint8_t c = *p;
            if (c > ' ') break; // no blank lies above the space
            if (c != ' ') {
                if (!dt.blank[c]) break;
                if (is_line_end(c)) new_line(p, c);
            }
            ++p;
        }
    };
    // Runs an action that may fail or emit events; false sends the byte to "fail".
    auto call = [&](unsigned action) {
        failed_state = st;
        state_       = st;
        bool ok;
        switch (action) {
        case a_key_equals:
            ok = key_equals();
            break;
        case a_semicolon:
            ok = end_statement();
            break;
        case a_comma:
            ok = next_item();
            break;
        case a_array_close:
            ok = close_array(false);
            break;
        default:
            ok = run_action(action, p, b);
            break;
        }
        if (!ok) {
            failure = pending_status_;
            return false;
        }
        st = state_;
        ++p;
        return true;
    };

lanes:
    if (!fast_ || due != 0) goto machine;
    switch (dt.lane[st]) {
    case lane_between:
        goto between;
    case lane_value:
        goto value;
    case lane_after:
        goto after;
    default:
        goto machine;
    }

between: // states before a statement: blanks, then "." and a name, blanks, "="
    skip_blanks();
    if (p == stop) goto out;
    if (*p != '.' || p + 1 == stop || !dt.ascii_name_start[p[1]]) goto machine;
    kind_    = k_key; // A6 and A7
    tok_[0]  = p[1];
    tok_len_ = 1;
    num_len_ = no_number;
    st       = s_key;
    p += 2;
    {
        std::size_t n = static_cast<std::size_t>(stop - p);
        if (n > opt_.max_identifier - tok_len_) n = opt_.max_identifier - tok_len_;
        const std::size_t k = token_run(p, n, dt.run[dt.run_slot[s_key]], tok_ + tok_len_);
        tok_len_ += static_cast<std::uint32_t>(k);
        p += k;
    }
    if (p == stop) goto out;
    if (dt.blank[*p]) {
        st = s_after_key; // A8
        skip_blanks();
        if (p == stop) goto out;
    }
    if (*p != '=') goto machine;
    // A9 as key_equals takes it, for the key just read here: its event, then the value.
    b            = '=';
    failed_state = st;
    state_       = st;
    {
        const std::uint32_t len = tok_len_;
        tok_[len]               = 0;
        ann_[ann_len_]          = 0;
        unit_[unit_len_]        = 0;
        set_event(WXL_VALUE_NONE, wxl_type_annotation{}, empty_unit,
                  reinterpret_cast<const char *>(tok_), len);
    }
    if (!emit(WXL_EVENT_KEY, ev_)) {
        failure = pending_status_;
        goto fail;
    }
    tok_len_ = ann_len_ = unit_len_ = 0;
    reset_type();
    items_since_key_ = 0;
    kind_            = k_pending;
    in_array_        = false;
    st               = s_value;
    ++p;
    goto value;

value: // states where a value starts: blanks, then a string, a number or a bare word
    skip_blanks();
    if (p == stop) goto out;
    if (tok_len_ != 0) goto machine;
    b = *p;
    if (b == '"') {
        // A44, or A55 in the item states of an array
        kind_ = st == s_array_first || st == s_array_next || in_array_ ? k_string_alt : k_string;
        st    = s_string_first;
        ++p;
        const std::uint8_t *q = string_run(p, stop);
        if (q != p) st = s_string;
        p = q;
        if (p == stop) goto out;
        if (*p != '"') goto machine;
        st = s_closed_quote; // A45
        ++p;
        goto after;
    }
    if (b == '-' || (b >= '0' && b <= '9')) goto number;
    if (b == '<' && dt.trans[st][std::uint8_t{'<'}] == a_annot_open) {
        // A11, the keyword's letters (A22 to A35), annotation bytes (A13) and ">": only
        // when all of it is here without blanks; the machine takes anything else.
        const std::uint8_t *q  = p + 1;
        const std::size_t have = static_cast<std::size_t>(stop - q);
        auto is        = [&](const char(&k)[5]) { return have > 4 && std::memcmp(q, k, 4) == 0; };
        std::size_t kw = 0;
        if (have > 4) {
            switch (*q) {
            case 'u':
                kw = is("uint") || is("utf8") ? 4 : 0;
                break;
            case 's':
                kw = is("sint") ? 4 : 0;
                break;
            case 'b':
                kw = is("bool") ? 4 : 0;
                break;
            case 'f':
                kw = have > 5 && std::memcmp(q, "float", 5) == 0 ? 5 : 0;
                break;
            case 'd':
                kw = have > 8 && std::memcmp(q, "datetime", 8) == 0 ? 8 : 0;
                break;
            default:
                break;
            }
        }
        if (kw == 0) goto machine;
        const std::uint8_t *r     = q + kw;
        const std::uint8_t *flags = dt.run[dt.run_slot[s_annot]];
        while (r < stop && r - q < static_cast<std::ptrdiff_t>(WXLR_MAX_ANNOTATION_TEXT) &&
               *r < 0x80 && flags[*r])
            ++r;
        if (r == stop || *r != '>') goto machine;
        kind_    = k_annotation;
        ann_len_ = static_cast<std::uint32_t>(r - q);
        std::memcpy(ann_, q, ann_len_);
        st = r == q + kw ? s_annot_sep : s_annot;
        p  = r;
        b  = '>';
        if (!call(a_annot_close)) goto fail;
        goto value;
    }
    if (dt.ascii_name_start[b]) {
        kind_    = k_word; // A56, then A57 for the run
        tok_[0]  = b;
        tok_len_ = 1;
        num_len_ = no_number;
        st       = s_word;
        ++p;
        std::size_t n = static_cast<std::size_t>(stop - p);
        if (n > opt_.max_symbol - tok_len_) n = opt_.max_symbol - tok_len_;
        const std::size_t k = token_run(p, n, dt.run[dt.run_slot[s_word]], tok_ + tok_len_);
        tok_len_ += static_cast<std::uint32_t>(k);
        p += k;
        goto after;
    }
    goto machine;

number: // A15 to A20 and A41 to A43: sign, digits, point, digits, exponent
    kind_ = in_array_ ? k_number_alt : k_number;
    {
        // The length lives in a register: stores through the token pointer could alias a
        // member.
        std::uint32_t len = 0;
        number_shape shape;
        p                  = number_run(p, stop, tok_, len, opt_.max_number, st, shape);
        tok_len_           = len;
        num_len_           = shape.digits <= 19 ? len : no_number;
        num_look_.acc      = shape.acc; // at most 19 digits: no overflow
        num_look_.end      = len;
        num_look_.fraction = shape.fraction;
        num_look_.exponent = shape.exponent;
    }
    goto after;

after: // after a value: blanks (where the state allows them), then ";", "," or "]"
    if (p == stop) goto out;
    b   = *p;
    act = dt.trans[st][b];
    if (act == a_semicolon || act == a_comma || act == a_array_close) {
        // No blank: the common case.
        if (!call(act)) goto fail;
        goto lanes;
    }
    if (dt.info[act].cls == ac_goto && dt.kind[dt.info[act].target] == run_blank) {
        st = dt.info[act].target; // a blank after the value: A21, A58, A65, A92
        if (is_line_end(b)) new_line(p, b);
        ++p;
    }
    if (dt.kind[st] == run_blank) {
        skip_blanks();
        if (p == stop) goto out;
        b   = *p;
        act = dt.trans[st][b];
    }
    if (act != a_semicolon && act != a_comma && act != a_array_close) goto machine;
    if (!call(act)) goto fail;
    goto lanes;

machine: // one byte through the table, after the bulk run of its state
    while (p < stop) {
        if (due == 0 && fast_) {
            switch (dt.kind[st]) {
            case run_blank:
                skip_blanks();
                if (p == stop) goto out;
                break;
            case run_token: {
                std::uint8_t *dst;
                std::uint32_t *len;
                if (st == s_annot) {
                    dst   = reinterpret_cast<std::uint8_t *>(ann_);
                    len   = &ann_len_;
                    limit = WXLR_MAX_ANNOTATION_TEXT;
                } else if (st == s_unit) {
                    dst   = reinterpret_cast<std::uint8_t *>(unit_);
                    len   = &unit_len_;
                    limit = WXLR_MAX_UNIT_TEXT;
                } else {
                    dst   = tok_;
                    len   = &tok_len_;
                    limit = opt_.token_limit[dt.run_limit[st]];
                }
                std::size_t n = static_cast<std::size_t>(stop - p);
                if (n > limit - *len) n = limit - *len;
                std::size_t k = 0;
                if (st == s_key_start || st == s_ref_dot) {
                    // A name's first byte: a letter or "_" here; other starts take the
                    // byte machine.
                    if (n == 0 || !dt.ascii_name_start[*p]) break;
                    dst[*len] = *p;
                    k         = 1;
                    st        = st == s_key_start ? s_key : s_ref;
                }
                k += token_run(p + k, n - k, dt.run[dt.run_slot[st]], dst + *len + k);
                *len += static_cast<std::uint32_t>(k);
                p += k;
                if (p == stop) goto out;
                if (k != 0 && dt.lane[st] != lane_none) goto lanes;
                break;
            }
            case run_string: {
                const std::uint8_t *q = string_run(p, stop);
                if (q != p) st = s_string; // the first byte after a quote was taken
                p = q;
                if (p == stop) goto out;
                if (*p == '"') {
                    st = s_closed_quote; // A45
                    ++p;
                    goto after;
                }
                break;
            }
            default:
                break;
            }
        }

        b            = *p;
        failure      = WXL_STATUS_NONE;
        failed_state = st;
        if ((due | (b & 0x80)) != 0) {
            if (st == s_bom && b != (bom_count_ == 1 ? 0xBB : 0xBF)) {
                // A broken byte order mark is reported as such, before its UTF-8.
                failure = WXL_STATUS_INVALID_BYTE_ORDER_MARK;
                due     = 0;
            } else if (due == 0) {
                if (b >= 0xC2 && b <= 0xDF) {
                    due      = 1;
                    utf8_lo_ = 0x80;
                    utf8_hi_ = 0xBF;
                } else if (b >= 0xE0 && b <= 0xEF) {
                    due      = 2;
                    utf8_lo_ = b == 0xE0 ? 0xA0 : 0x80;
                    utf8_hi_ = b == 0xED ? 0x9F : 0xBF;
                } else if (b >= 0xF0 && b <= 0xF4) {
                    due      = 3;
                    utf8_lo_ = b == 0xF0 ? 0x90 : 0x80;
                    utf8_hi_ = b == 0xF4 ? 0x8F : 0xBF;
                } else {
                    failure = WXL_STATUS_INVALID_UTF8_BYTE;
                }
            } else if (b < utf8_lo_ || b > utf8_hi_) {
                failure = WXL_STATUS_INVALID_UTF8_BYTE;
                due     = 0;
            } else {
                --due;
                utf8_lo_ = 0x80;
                utf8_hi_ = 0xBF;
            }
            if (failure != WXL_STATUS_NONE) goto fail;
        }
        act = dt.trans[st][b];
        {
            const action_info ai = dt.info[act];
            switch (ai.cls) {
            case ac_stay:
                break;
            case ac_goto:
                st = ai.target;
                break;
            case ac_letter:
                st = dt.keyword_next[st];
                break;
            case ac_number:
                if (tok_len_ == 0) kind_ = in_array_ ? k_number_alt : k_number;
                [[fallthrough]];
            case ac_append:
                if (tok_len_ >= opt_.token_limit[ai.limit]) {
                    failure = limit_status[ai.limit];
                    goto fail;
                }
                tok_[tok_len_++] = b;
                st               = ai.target;
                break;
            default:
                state_ = st;
                if (!run_action(act, p, b)) {
                    failure = pending_status_;
                    goto fail;
                }
                st = state_;
                if (st == s_octets) {
                    ++p;
                    goto out;
                }
                break;
            }
        }
        if (b <= '\r' && is_line_end(b)) new_line(p, b);
        ++p;
        if (fast_ && due == 0 && dt.lane[st] != lane_none) goto lanes;
        continue;

    fail : // the byte at p failed with `failure` in `failed_state`
    {
        bool redispatch = false;
        state_          = st;
        utf8_due_       = due;
        if (!fail_at(p, failure) || !start_recovery(p, failed_state, redispatch)) {
            failed_ = true;
            ++p;
            goto out;
        }
        if (redispatch && !run_action(dt.trans[state_][b], p, b)) {
            fail_at(p, pending_status_);
            failed_ = true;
            ++p;
            goto out;
        }
        st = state_;
        // Columns after a failure count on from the failing byte.
        const std::uint64_t col = column_at(p, failure == WXL_STATUS_INVALID_UTF8_BYTE);
        col_base_               = col;
        col_mark_               = p + 1;
        if (b <= '\r' && is_line_end(b)) new_line(p, b);
        ++p;
    }
    }
out:
    state_    = st;
    utf8_due_ = due;
    if (!failed_ && p == stop && stop != end && st != s_octets) {
        // One byte more than max_text.
        fail_at(p, WXL_STATUS_TEXT_DATA_TOO_LONG);
        failed_ = true;
        ++p;
    }
    if (p > piece_) prev_byte_ = p[-1];
    settle_column(p);
    text_offset_ += static_cast<std::uint64_t>(p - piece_);
    return p;
}

} // namespace wxl::reader
