// The scanner's tables: states, actions, the transition table and the tables derived from
// it at run time. The machine reads one byte per step: trans[state][byte] names an action;
// an action either only changes the state (its target in action_target) or runs a step of
// the scanner (scanner.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace wxl::reader {

// States. Numbers that are missing have no state.
enum state : std::uint8_t {
    s_doc_start      = 0,  // document start
    s_before_first   = 1,  // before the first statement, after a mark or header comment
    s_bom            = 2,  // inside a leading byte order mark
    s_comment_first  = 3,  // comment, first byte
    s_comment        = 4,  // comment body
    s_header         = 6,  // header comment
    s_header_ef      = 7,  // header comment after EF
    s_header_efbb    = 8,  // header comment after EF BB
    s_key_start      = 10, // after "."
    s_key            = 11, // key bytes
    s_after_key      = 12, // after the key and blanks
    s_annot_open     = 13, // after "<"
    s_after_annot    = 15, // after ">"
    s_annot_sep      = 16, // annotation, after the keyword or a blank
    s_annot          = 17, // annotation bytes
    s_kw_u           = 18, // keyword letters: u
    s_kw_ui          = 19,
    s_kw_uin         = 20,
    s_kw_ut          = 21,
    s_kw_utf         = 22,
    s_kw_s           = 23,
    s_kw_si          = 24,
    s_kw_sin         = 25,
    s_kw_f           = 26,
    s_kw_fl          = 27,
    s_kw_flo         = 28,
    s_kw_floa        = 29,
    s_kw_b           = 30,
    s_kw_bo          = 31,
    s_kw_boo         = 32,
    s_kw_d           = 33,
    s_kw_da          = 34,
    s_kw_dat         = 35,
    s_kw_date        = 36,
    s_kw_datet       = 37,
    s_kw_dateti      = 38,
    s_kw_datetim     = 39,
    s_value          = 40, // after "=": a value is expected
    s_array_first    = 41, // after "[": an item or "]"
    s_array_next     = 42, // after "," in an array
    s_array_closed   = 43, // after "]"
    s_row            = 44, // after "/": "[" expected
    s_minus          = 45, // after "-"
    s_zero           = 46, // after a leading 0
    s_int            = 47, // integer digits
    s_point          = 48, // after digits and "."
    s_lead_point     = 49, // after a leading "."
    s_frac           = 50, // fraction digits
    s_num_blank      = 51, // after a number and blanks
    s_exp            = 52, // after E
    s_exp_sign       = 53, // after the exponent sign
    s_exp_digits     = 54, // exponent digits
    s_date_dash1     = 55, // date-time literal: after the first "-"
    s_date_month     = 56,
    s_date_dash2     = 57,
    s_date_day       = 58,
    s_date_t         = 59,
    s_date_hour      = 60,
    s_date_colon1    = 61,
    s_date_minute    = 62,
    s_date_colon2    = 63,
    s_date_second    = 64,
    s_date_z         = 65,
    s_date_fraction  = 66,
    s_date_zone_sign = 67,
    s_date_zone_hour = 68,
    s_date_zone_col  = 69,
    s_date_zone_min  = 70,
    s_word           = 72, // bare word bytes
    s_word_blank     = 73, // after a bare word and blanks
    s_amp            = 74, // after "&"
    s_ref_dot        = 75, // after "." in a reference
    s_ref            = 76, // reference name bytes
    s_ref_index      = 77, // after "[" in a reference
    s_ref_digits     = 78, // reference index digits
    s_ref_blank      = 79, // after a reference and blanks
    s_string         = 80, // string body
    s_escape         = 81, // after a backslash
    s_hex1           = 82, // after \x
    s_hex2           = 83, // after \x and one digit
    s_brace          = 84, // after \u
    s_codepoint      = 85, // code-point digits
    s_string_first   = 86, // string body, first byte
    s_closed_quote   = 87, // after the closing quote
    s_string_blank   = 88, // after a string and blanks
    s_octets         = 89, // octet stream: chunks are read outside the table
    s_after_octets   = 90, // after an octet stream
    s_struct_open    = 91, // after "{"
    s_struct_closed  = 92, // after "}"
    s_between        = 93, // between statements
    s_unit           = 95, // unit bytes
    s_unit_blank     = 96, // after a unit and blanks
    s_skip           = 97, // recovery: skipping
    s_skip_string    = 98, // recovery: inside a string
    s_skip_escape    = 99, // recovery: after a backslash
    s_skip_comment   = 100 // recovery: inside a comment
};
inline constexpr unsigned state_count = 101;

// Actions. 0 rejects the byte, 1 keeps the state; the others run their step.
enum action : std::uint8_t {
    a_reject            = 0,
    a_stay              = 1,
    a_comment_start     = 2,
    a_comment_byte      = 3,
    a_comment_end       = 4,
    a_bom               = 5,
    a_key_start         = 6,
    a_key_byte          = 7,
    a_key_blank         = 8,
    a_key_equals        = 9,
    a_semicolon         = 10,
    a_annot_open        = 11,
    a_annot_close       = 12,
    a_annot_byte        = 13,
    a_annot_blank       = 14,
    a_num_minus         = 15,
    a_num_digit         = 16,
    a_num_zero          = 17,
    a_num_point         = 18,
    a_num_lead_point    = 19,
    a_num_frac          = 20,
    a_num_blank         = 21,
    a_kw_letter         = 22,
    a_kw_u              = 23,
    a_kw_s              = 24,
    a_kw_f              = 25,
    a_kw_d              = 26,
    a_kw_datetime       = 27,
    a_kw_ui             = 28,
    a_kw_ut             = 29,
    a_kw_b              = 30,
    a_kw_uint           = 31,
    a_kw_sint           = 32,
    a_kw_float          = 33,
    a_kw_utf8           = 34,
    a_kw_bool           = 35,
    a_array_open        = 36,
    a_array_close       = 37,
    a_array_close_empty = 38,
    a_comma             = 39,
    a_row               = 40,
    a_num_exp           = 41,
    a_num_exp_sign      = 42,
    a_num_exp_digit     = 43,
    a_quote             = 44,
    a_close_quote       = 45,
    a_str_byte          = 46,
    a_str_escape        = 47,
    a_backslash         = 48,
    a_esc_x             = 49,
    a_esc_u             = 50,
    a_hex1              = 51,
    a_hex2              = 52,
    a_u_brace           = 53,
    a_u_digit           = 54,
    a_quote_in_array    = 55,
    a_word_start        = 56,
    a_word_byte         = 57,
    a_word_blank        = 58,
    a_ref_start         = 59,
    a_ref_dot           = 60,
    a_ref_byte          = 61,
    a_ref_index         = 62,
    a_ref_digit         = 63,
    a_ref_index_close   = 64,
    a_ref_blank         = 65,
    a_octets            = 66,
    a_struct_open       = 67,
    a_struct_close      = 68,
    a_header_start      = 69,
    a_header_byte       = 70,
    a_header_byte_ef    = 71,
    a_header_byte_efbb  = 72,
    a_header_end        = 73,
    a_null_semicolon    = 74,
    a_null_comma        = 75,
    a_null_close        = 76,
    a_skip_byte         = 77,
    a_skip_open         = 78,
    a_skip_close        = 79,
    a_skip_semicolon    = 80,
    a_skip_quote        = 81,
    a_skip_str_byte     = 82,
    a_skip_backslash    = 83,
    a_skip_escaped      = 84,
    a_skip_close_quote  = 85,
    a_skip_hash         = 86,
    a_skip_comment_byte = 87,
    a_skip_comment_end  = 88,
    a_unit_start        = 89,
    a_unit_byte         = 90,
    a_unit_blank        = 91,
    a_str_blank         = 92,
    a_date_first        = 93, // 93 to 108: date-time bytes, to states 55 to 70 in order
    a_date_last         = 108
};
inline constexpr unsigned action_count = 109;

// How the scan loop runs an action: classes it runs inline, and the rest through run_action.
enum action_class : std::uint8_t {
    ac_call   = 0, // run_action
    ac_stay   = 1, // nothing
    ac_goto   = 2, // enter the target state
    ac_append = 3, // append the byte to the token (limit slot), enter the target state
    ac_number = 4, // as ac_append; a first byte sets the value kind of a number
    ac_letter = 5  // a keyword letter: the state after it is keyword_next[state]
};

// Token limits, indexed by the limit slot of an appending action.
enum limit_slot : std::uint8_t {
    ls_identifier,
    ls_string,
    ls_number,
    ls_symbol,
    ls_reference,
    ls_count
};

struct action_info {
    std::uint8_t cls;    // action_class
    std::uint8_t limit;  // limit_slot of ac_append and ac_number
    std::uint8_t target; // state entered
};

// The static tables (scanner_table.cpp).
extern const std::array<action_info, action_count> action_infos;
extern const std::array<std::array<std::uint8_t, 256>, state_count> transitions;
extern const std::array<std::uint8_t, action_count> action_target; // 0xFF: no fixed target
extern const std::array<std::uint8_t, state_count> keyword_next;   // 0xFF: not a letter state

// How a state takes runs of bytes in bulk.
enum run_kind : std::uint8_t {
    run_none   = 0,
    run_token  = 1, // copies bytes flagged in its run table into a buffer
    run_string = 2, // the string body (and its first byte)
    run_blank  = 3  // skips blanks
};

// The lane of the scan loop that takes a state's common bytes without the table dispatch.
enum lane_kind : std::uint8_t {
    lane_none    = 0,
    lane_between = 1, // before a statement: blanks, "." and a name, blanks, "="
    lane_value   = 2, // blanks, then a string, a number or a bare word
    lane_after   = 3  // after a value: blanks, then ";", "," or "]"
};

// Tables derived from the transition table at run time.
struct derived_tables {
    // copies of the static tables, reached through the one pointer the scan loop holds
    std::uint8_t trans[state_count][256];
    action_info info[action_count];
    std::uint8_t keyword_next[state_count];
    // run tables of the token states, indexed by run_slot[state]; the states after "." of a
    // key or reference share their names' table
    std::uint8_t run[8][256];
    std::uint8_t run_slot[state_count];
    std::uint8_t run_limit[state_count]; // limit_slot of a token run state
    std::uint8_t ascii_name_start[256];  // A to Z, a to z, "_"
    std::uint8_t lane[state_count];      // lane_kind
    std::uint8_t kind[state_count];      // run_kind per state
    std::uint8_t blank[256];             // 0x09 to 0x0D and 0x20
};

// Builds the derived tables on the first call and returns them; every later call returns
// the same tables at once. Thread-safe.
const derived_tables &build_scanner_tables() noexcept;

} // namespace wxl::reader
