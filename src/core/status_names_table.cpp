// Names of the status values, indexed by value; wxl_error_to_string returns them.
// value  name
#include "core/status.hpp"

#include <iterator>

namespace wxl::core {

// Indexed directly by status value, so each name must sit at the position of its value in the
// status enumeration; a new status is added at the end of both.
constexpr const char *status_names[] = {
    /*  0 */ "none",
    /*  1 */ "unknown_token_type",
    /*  2 */ "array_row_size_mismatch",
    /*  3 */ "identifier_too_long",
    /*  4 */ "empty_identifier",
    /*  5 */ "struct_nesting_too_high",
    /*  6 */ "array_nesting_too_high",
    /*  7 */ "illegal_struct_close",
    /*  8 */ "string_too_long",
    /*  9 */ "illegal_escape_sequence",
    /* 10 */ "number_too_long",
    /* 11 */ "symbol_too_long",
    /* 12 */ "reference_too_long",
    /* 13 */ "read_complete_chunk_failed",
    /* 14 */ "octet_stream_out_of_sync",
    /* 15 */ "unexpected_input_byte",
    /* 16 */ "text_data_too_long",
    /* 17 */ "reading_from_source_fd",
    /* 18 */ "incomplete_wxlr_stream",
    /* 19 */ "invalid_utf8_byte",
    /* 20 */ "invalid_byte_order_mark",
    /* 21 */ "type_too_long",
    /* 22 */ "unit_too_long",
    /* 23 */ "expected_string_in_array",
    /* 24 */ "expected_number_in_array",
    /* 25 */ "illegal_value_type",
    /* 26 */ "scanner_callback_failed",
    /* 27 */ "file_too_long",
    /* 28 */ "invalid_argument",
    /* 29 */ "too_many_array_items",
    /* 30 */ "writing_to_sink",
    /* 31 */ "sink_buffer_exhausted",
    /* 32 */ "unit_illegal",
    /* 33 */ "base_requires_string_literal",
    /* 34 */ "type_value_mismatch",
    /* 35 */ "value_out_of_range",
    /* 36 */ "digit_not_in_base",
    /* 37 */ "recovered",
    /* 38 */ "unit_mismatch",
    /* 39 */ "array_element_type_mismatch",
    /* 40 */ "struct_shape_mismatch",
    /* 41 */ "duplicate_struct_key",
    /* 42 */ "invalid_spec_version",
    /* 43 */ "unsupported_spec_version",
    /* 44 */ "invalid_codepoint",
    /* 45 */ "invalid_datetime_literal",
    /* 46 */ "datetime_literal_unsupported_epoch",
};
// Catches a name added or removed without a matching change to the status count; a reordered table
// still compiles.
static_assert(std::size(status_names) == WXL_STATUS_COUNT);

// Values from the table itself are returned as fixed strings that the caller never frees. Any
// value at or above the count, including a negative int32 cast to unsigned, gives "unknown_error"
// instead of reading past the array.
const char *status_name(std::uint32_t status) noexcept {
    return status < WXL_STATUS_COUNT ? status_names[status] : "unknown_error";
}

} // namespace wxl::core
