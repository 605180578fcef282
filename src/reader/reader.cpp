// The reader object: open, the read loop over source chunks, octet streams, the echo sink,
// the end of the stream, and event delivery.
#include "reader/reader.hpp"

#include <algorithm>
#include <new>

#include "core/alloc.hpp"
#include "core/io.hpp"

namespace wxl::reader {

namespace {

template <class T> T or_default(T value, T fallback) noexcept {
    return value != 0 ? value : fallback;
}

// Builds the derived tables from the transition table.
derived_tables derive_tables() noexcept {
    derived_tables t{};
    for (unsigned s = 0; s < state_count; ++s)
        for (unsigned b = 0; b < 256; ++b) t.trans[s][b] = transitions[s][b];
    for (unsigned a = 0; a < action_count; ++a) t.info[a] = action_infos[a];
    for (unsigned s = 0; s < state_count; ++s) t.keyword_next[s] = keyword_next[s];
    struct run_state {
        std::uint8_t state, act, limit;
    };
    // The token states, the action with which each appends a byte and stays, its limit.
    constexpr run_state runs[] = {
        {s_key,        a_key_byte,      ls_identifier},
        {s_annot,      a_annot_byte,    0            },
        {s_int,        a_num_digit,     ls_number    },
        {s_frac,       a_num_frac,      ls_number    },
        {s_exp_digits, a_num_exp_digit, ls_number    },
        {s_word,       a_word_byte,     ls_symbol    },
        {s_ref,        a_ref_byte,      ls_reference },
        {s_unit,       a_unit_byte,     0            },
    };
    static_assert(std::size(runs) == std::size(t.run));
    for (std::size_t i = 0; i < std::size(runs); ++i) {
        const auto &row = transitions[runs[i].state];
        for (unsigned b = 0; b < 256; ++b) {
            const bool printable = (b >= 0x20 && b <= 0x7E) || b >= 0x80;
            t.run[i][b]          = printable && row[b] == runs[i].act;
        }
        t.run_slot[runs[i].state]  = static_cast<std::uint8_t>(i);
        t.run_limit[runs[i].state] = runs[i].limit;
        t.kind[runs[i].state]      = run_token;
    }
    for (unsigned b = 0x09; b <= 0x0D; ++b) t.blank[b] = 1;
    t.blank[0x20] = 1;
    for (unsigned s = 0; s < state_count; ++s)
        if (transitions[s][' '] == a_stay && transitions[s]['\n'] == a_stay) t.kind[s] = run_blank;
    t.kind[s_string]       = run_string;
    t.kind[s_string_first] = run_string;
    // After "." of a key or a reference: a first name byte, then the name's run.
    for (unsigned b = 0; b < 256; ++b)
        t.ascii_name_start[b] = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
    t.kind[s_key_start]      = run_token;
    t.run_slot[s_key_start]  = t.run_slot[s_key];
    t.run_limit[s_key_start] = ls_identifier;
    // States with a lane; each lane relies on the table mapping these states' bytes as
    // checked here, and on the states it enters (s_key, s_word, the numbers) being as named.
    for (std::uint8_t s : {s_doc_start, s_before_first, s_struct_open, s_between})
        if (transitions[s]['.'] == a_key_start && t.kind[s] == run_blank) t.lane[s] = lane_between;
    for (std::uint8_t s : {s_value, s_after_annot, s_array_first, s_array_next})
        if (transitions[s]['-'] == a_num_minus && transitions[s]['1'] == a_num_digit &&
            transitions[s]['0'] == a_num_zero && transitions[s]['a'] == a_word_start &&
            (transitions[s]['"'] == a_quote || transitions[s]['"'] == a_quote_in_array) &&
            t.kind[s] == run_blank)
            t.lane[s] = lane_value;
    for (std::uint8_t s :
         {s_closed_quote, s_string_blank, s_zero, s_int, s_point, s_frac, s_exp_digits, s_num_blank,
          s_word, s_word_blank, s_array_closed, s_struct_closed, s_after_octets})
        t.lane[s] = lane_after;
    t.kind[s_ref_dot]      = run_token;
    t.run_slot[s_ref_dot]  = t.run_slot[s_ref];
    t.run_limit[s_ref_dot] = ls_reference;
    return t;
}

// Built at load time as well, so that no open ever waits.
[[maybe_unused]] const derived_tables &tables_at_load = build_scanner_tables();

} // namespace

const derived_tables &build_scanner_tables() noexcept {
    // The compiler's guard of a local static is the built-once flag: thread-safe, and every
    // call after the first returns at once.
    static const derived_tables tables = derive_tables();
    return tables;
}

// ---- open and close ------------------------------------------------------------------------

void reader::release() noexcept {
    core::mem_free(block_);
    block_  = nullptr;
    opened_ = false;
}

bool reader::open(const wxlr_source &source, const wxlr_sink *echo,
                  const wxlr_read_options *options) noexcept {
    release();
    // Every counter, flag and cache starts afresh.
    this->~reader();
    new (this) reader();

    const wxlr_read_options o = options ? *options : wxlr_read_options{};
    opt_.max_identifier = or_default<std::uint32_t>(o.max_identifier, WXLR_DEFAULT_MAX_IDENTIFIER);
    opt_.max_string     = or_default<std::uint32_t>(o.max_string, WXLR_DEFAULT_MAX_STRING);
    opt_.max_number     = or_default<std::uint32_t>(o.max_number, WXLR_DEFAULT_MAX_NUMBER);
    opt_.max_symbol     = or_default<std::uint32_t>(o.max_symbol, WXLR_DEFAULT_MAX_SYMBOL);
    opt_.max_reference  = or_default<std::uint32_t>(o.max_reference, WXLR_DEFAULT_MAX_REFERENCE);
    opt_.max_array_items =
        or_default<std::uint64_t>(o.max_array_items, WXLR_DEFAULT_MAX_ARRAY_ITEMS);
    opt_.max_text = or_default<std::uint64_t>(o.max_text, WXLR_DEFAULT_MAX_TEXT);
    opt_.max_file = o.max_file;
    opt_.max_struct_depth =
        or_default<std::uint32_t>(o.max_struct_depth, WXLR_DEFAULT_MAX_STRUCT_DEPTH);
    opt_.max_array_depth =
        or_default<std::uint32_t>(o.max_array_depth, WXLR_DEFAULT_MAX_ARRAY_DEPTH);
    opt_.user_data                  = o.user_data;
    opt_.on_event                   = o.on_event;
    opt_.observer                   = o.observer;
    opt_.on_error                   = o.on_error;
    opt_.recover                    = o.recover != 0;
    opt_.check_version              = o.check_version != 0;
    opt_.token_limit[ls_identifier] = opt_.max_identifier;
    opt_.token_limit[ls_string]     = opt_.max_string;
    opt_.token_limit[ls_number]     = opt_.max_number;
    opt_.token_limit[ls_symbol]     = opt_.max_symbol;
    opt_.token_limit[ls_reference]  = opt_.max_reference;

    tables_    = &build_scanner_tables();
    plain_run_ = active_kernel().plain_run;
    fast_      = !testing::slow_path_forced();
    source_    = source;
    is_mem_    = source.read == &core::mem_source_read;
    if (echo && echo->write) {
        echo_     = *echo;
        has_echo_ = true;
    }

    // One block: the array frames, the token, annotation and unit buffers, and the input
    // buffer of sources that are not memory blocks.
    const std::size_t frames_bytes = (opt_.max_array_depth + 1u) * sizeof(array_frame);
    const std::size_t input_bytes  = is_mem_ ? 0 : WXLR_READ_BUFFER_BYTES;
    const std::size_t total = frames_bytes + token_capacity + token_slack + annotation_capacity +
                              unit_capacity + input_bytes;
    block_ = static_cast<std::uint8_t *>(core::mem_calloc(1, total));
    if (!block_) return false;
    frames_ = reinterpret_cast<array_frame *>(block_);
    tok_    = block_ + frames_bytes;
    ann_    = reinterpret_cast<char *>(tok_ + token_capacity + token_slack);
    unit_   = ann_ + annotation_capacity;
    inbuf_  = is_mem_ ? nullptr : reinterpret_cast<std::uint8_t *>(unit_ + unit_capacity);
    for (std::uint32_t i = 0; i <= opt_.max_array_depth; ++i) frames_[i].row_size = -1;
    opened_ = true;
    return true;
}

bool reader::declared_version(std::uint16_t *major, std::uint16_t *minor) const noexcept {
    if (!has_version_) return false;
    if (major) *major = version_major_;
    if (minor) *minor = version_minor_;
    return true;
}

// ---- failures of the stream as a whole -------------------------------------------------------

void reader::fail_stream(wxl_status status, std::uint64_t offset) noexcept {
    failed_       = true;
    status_       = status;
    error_line_   = line_;
    error_column_ = col_base_;
    error_byte_   = 0;
    error_offset_ = offset;
    if (opt_.on_error)
        opt_.on_error(opt_.user_data, status_, error_line_, error_column_, error_byte_,
                      error_offset_);
}

// ---- the read loop -------------------------------------------------------------------------

bool reader::read() noexcept {
    if (!opened_) {
        // Never opened, or already read: a stream is read once per open.
        if (status_ == WXL_STATUS_NONE) status_ = WXL_STATUS_INVALID_ARGUMENT;
        return false;
    }
    opened_ = false;
    if (!emit_plain(WXL_EVENT_DOCUMENT_BEGIN)) {
        status_ = WXL_STATUS_SCANNER_CALLBACK_FAILED;
        failed_ = true;
        return false;
    }
    for (;;) {
        const std::uint8_t *chunk;
        std::size_t len;
        if (is_mem_) {
            len = static_cast<std::size_t>(
                std::min<std::uint64_t>(source_.remaining, WXLR_MEM_SLICE_BYTES));
            chunk = source_.data;
            source_.data += len;
            source_.remaining -= len;
        } else {
            std::uint32_t got = 0;
            // A source that claims more than it was given room for is broken: its bytes are
            // not trusted.
            if (!source_.read(&source_, inbuf_, WXLR_READ_BUFFER_BYTES, &got) ||
                got > WXLR_READ_BUFFER_BYTES) {
                fail_stream(WXL_STATUS_READING_FROM_SOURCE_FD, total_bytes_);
                return false;
            }
            chunk = inbuf_;
            len   = got;
        }
        if (len == 0) break;
        total_bytes_ += len;
        if (opt_.max_file != 0 && total_bytes_ > opt_.max_file) {
            fail_stream(WXL_STATUS_FILE_TOO_LONG, total_bytes_);
            return false;
        }
        if (!process_chunk(chunk, len)) return false;
    }
    return finish();
}

bool reader::process_chunk(const std::uint8_t *data, std::size_t len) noexcept {
    const std::uint8_t *p = data, *const end = data + len;
    while (p < end) {
        const std::uint8_t *start = p;
        p                         = state_ == s_octets ? read_octets(p, end) : scan(p, end);
        if (failed_) return false;
        consumed_ += static_cast<std::uint64_t>(p - start);
        if (has_echo_ && p > start &&
            !echo_.write(&echo_, start, static_cast<std::uint32_t>(p - start))) {
            fail_stream(WXL_STATUS_WRITING_TO_SINK, consumed_);
            return false;
        }
    }
    return true;
}

const std::uint8_t *reader::read_octets(const std::uint8_t *p, const std::uint8_t *end) noexcept {
    const std::uint8_t *const start = p;
    auto fail_here                  = [&](wxl_status status) {
        fail_stream(status, consumed_ + static_cast<std::uint64_t>(p - start));
    };
    while (p < end) {
        switch (oct_step_) {
        case 0: {
            const std::uint8_t tag = *p++;
            if (tag == 0) {
                kind_  = k_nothing; // the chunks were the value
                state_ = s_after_octets;
                if (!emit_plain(WXL_EVENT_OCTETS_END)) fail_here(pending_status_);
                return p;
            }
            if (tag != 1) {
                fail_here(WXL_STATUS_OCTET_STREAM_OUT_OF_SYNC);
                return p;
            }
            oct_step_ = 1;
            break;
        }
        case 1:
            oct_need_ = *p++;
            oct_step_ = 2;
            break;
        case 2:
            oct_need_ |= static_cast<std::uint32_t>(*p++) << 8;
            if (oct_need_ == 0) oct_need_ = WXLR_OCTET_CHUNK_MAX;
            oct_have_ = 0;
            oct_step_ = 3;
            break;
        default: {
            const std::size_t avail = static_cast<std::size_t>(end - p);
            const std::uint8_t *bytes;
            if (oct_have_ == 0 && avail >= oct_need_) {
                bytes = p; // whole in this piece: delivered in place
                p += oct_need_;
            } else {
                // Split across pieces: gathered in the token buffer, which holds 65536 bytes.
                const std::size_t take = std::min<std::size_t>(avail, oct_need_ - oct_have_);
                std::memcpy(tok_ + oct_have_, p, take);
                oct_have_ += static_cast<std::uint32_t>(take);
                p += take;
                if (oct_have_ < oct_need_) return p;
                bytes = tok_;
            }
            oct_step_ = 0;
            set_event(WXL_VALUE_OCTETS, wxl_type_annotation{}, empty_unit,
                      reinterpret_cast<const char *>(bytes), oct_need_);
            if (!emit(WXL_EVENT_VALUE, ev_)) {
                fail_here(pending_status_);
                return p;
            }
            break;
        }
        }
    }
    return p;
}

bool reader::finish() noexcept {
    if (state_ == s_octets) {
        fail_stream(WXL_STATUS_READ_COMPLETE_CHUNK_FAILED, total_bytes_);
        return false;
    }
    // A document that ends inside a header comment ends that comment: the first one still
    // declares its version.
    const bool in_header = state_ == s_header || state_ == s_header_ef || state_ == s_header_efbb;
    if (in_header && !first_header_seen_ && utf8_due_ == 0) {
        first_header_seen_ = true;
        if (!evaluate_version()) {
            fail_stream(pending_status_, total_bytes_);
            return false;
        }
    }
    const bool between =
        state_ == s_doc_start || state_ == s_before_first || in_header || state_ == s_between ||
        ((state_ == s_comment_first || state_ == s_comment) && saved_state_ == s_between);
    // A character cut off by the end of the input leaves the text malformed.
    if (struct_depth_ != 0 || !between || utf8_due_ != 0) {
        fail_stream(WXL_STATUS_INCOMPLETE_WXLR_STREAM, total_bytes_);
        return false;
    }
    status_ = WXL_STATUS_NONE;
    if (!emit_plain(WXL_EVENT_DOCUMENT_END)) {
        fail_stream(WXL_STATUS_SCANNER_CALLBACK_FAILED, total_bytes_);
        return false;
    }
    return true;
}

} // namespace wxl::reader
