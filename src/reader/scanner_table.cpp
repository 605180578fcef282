// The transition table of the scanner, derived at compile time from the rules below.
//
// Columns of a rule: state, the bytes it applies to, the action. Rules of a state are read
// top to bottom and a later rule overrides an earlier one for the bytes both name; every
// byte that no rule names is rejected (a_reject, "unexpected_input_byte").
#include "reader/scanner_tables.hpp"

#include <cstddef>

namespace wxl::reader {

namespace {

// A set of byte values.
struct bytes {
    // The 256 bits live in four 64-bit words: byte b sits in word b >> 6 at bit b & 63, so 0xC3
    // (195) is word 3, bit 3. The brace initializer starts every set empty.
    std::uint64_t w[4]{};
    // b must be below 256, because 256 or more would index past w[3], which stops compilation when
    // it happens in a constant expression. For example, has(0x41) tests word 1, bit 1.
    constexpr bool has(unsigned b) const { return ((w[b >> 6] >> (b & 63)) & 1u) != 0; }
};
// Returns the union of two sets. a is taken by value, so the word-wise OR changes only the local
// copy that is returned.
constexpr bytes operator|(bytes a, bytes b) {
    for (int i = 0; i < 4; ++i) a.w[i] |= b.w[i];
    return a;
}
// Both ends are included: range('0', '9') sets ten bits, and lo above hi gives an empty set. The
// counter is an unsigned int, not a byte type, so with hi = 0xFF the loop ends when b reaches 256
// instead of wrapping back to 0.
constexpr bytes range(unsigned lo, unsigned hi) {
    bytes s;
    // The shift is done on a 64-bit one, since an int 1 cannot be shifted by up to 63 places.
    for (unsigned b = lo; b <= hi; ++b) s.w[b >> 6] |= std::uint64_t{1} << (b & 63);
    return s;
}
// A single byte is built as a one-element range; the rules use it for every punctuation byte and
// for NUL.
constexpr bytes one(unsigned b) {
    return range(b, b);
}

// Byte classes of the grammar.
constexpr bytes any      = range(0x00, 0xFF);
// Blank covers tab, line feed, vertical tab, form feed, carriage return and space. Because it
// holds the line ends, a state that takes blank treats a new line as just more blank.
constexpr bytes blank    = range(0x09, 0x0D) | one(0x20);
// LF and CR each end a comment or header line. The table does not tell them apart, nor a CR LF
// pair from two single ends.
constexpr bytes line_end = one(0x0A) | one(0x0D);
// Comment text is tab, VT, FF, printable ASCII and every byte from 0x80 up. LF and CR are left out
// so the line_end rule catches them. The comment and header states have no other rules, so any
// other control byte and DEL (0x7F) fall to a_reject there.
constexpr bytes comment_byte =
    one(0x09) | range(0x0B, 0x0C) | range(0x20, 0x7E) | range(0x80, 0xFF);
// Used wherever a number continues. It differs from digit19 only in holding '0'.
constexpr bytes digit      = range('0', '9');
// It leaves out '0', so a leading zero goes to a_num_zero and its own state s_zero rather than
// s_int.
constexpr bytes digit19    = range('1', '9');
// This is A to Z, '_' (0x5F) and a to z. The other bytes between 'Z' and 'a' are not letters.
constexpr bytes letter     = range('A', 'Z') | one('_') | range('a', 'z');
// A name may start with a letter or a byte in 0xC3..0xF4. That is the UTF-8 lead-byte range
// without 0xC2, so continuation bytes 0x80..0xBF and 0xC2 cannot start a key, word or reference
// name.
constexpr bytes name_start = letter | range(0xC3, 0xF4);
// After the first byte, digits, '+' and '-' are allowed as well. So is every high byte except
// 0xC2, that is 0x80..0xC1 and 0xC3..0xFF. The static_assert on s_key checks this gap.
constexpr bytes name_byte =
    letter | digit | one('+') | one('-') | range(0x80, 0xC1) | range(0xC3, 0xFF);
// String content is 0x09..0x0D plus all printable ASCII except '"' (0x22) and '\\' (0x5C), which
// the string states send to a_close_quote and a_backslash, plus every high byte. NUL, the other
// control bytes and DEL are rejected inside a string.
constexpr bytes string_byte = range(0x09, 0x0D) | range(0x20, 0x21) | range(0x23, 0x5B) |
                              range(0x5D, 0x7E) | range(0x80, 0xFF);
// The ranges '$'..'%' and '('..':' also take in ')', '*', '+', ',', '-', '.', '/' and the digits.
// The set adds letters, '^', '_', '~', continuation bytes 0x80..0xBF and lead bytes 0xC2..0xF4.
// '>' is absent because it closes the annotation. Blank is absent so that in s_annot a blank goes
// to a_annot_blank.
constexpr bytes annot_byte = range('$', '%') | range('(', ':') | range('A', 'Z') | range('^', '_') |
                             range('a', 'z') | one('~') | range(0x80, 0xBF) | range(0xC2, 0xF4);
// This is the first byte of a unit after a number or string and a blank: '$', '%', '(', a letter
// or a lead byte 0xC2..0xF4. Digits and signs are not in it, so after "12 " a digit is rejected by
// s_num_blank.
constexpr bytes unit_start = range('$', '%') | one('(') | letter | range(0xC2, 0xF4);
// It matches annot_byte except around ',' (0x2C): '('..'+' and '-'..':' skip the comma, so a comma
// in a unit is rejected, while ';' and blank end the unit. The static_assert on ',' checks this
// split.
constexpr bytes unit_byte  = range('$', '%') | range('(', '+') | range('-', ':') | range('A', 'Z') |
                            range('^', '_') | range('a', 'z') | one('~') | range(0x80, 0xBF) |
                            range(0xC2, 0xF4);
// Both cases mark an exponent. s_exp then takes at most one sign and needs a digit before the
// number can end.
constexpr bytes exp_mark = one('E') | one('e');
// Besides the exponent sign, it also starts a time-zone offset after the seconds or the fraction
// of a date.
constexpr bytes sign     = one('+') | one('-');

// One entry of the rules table. state picks a row of transitions, on holds the bytes the entry
// covers, and act is the action code written for them. Several rules may name the same state, and
// make_transitions applies them in array order. In s_escape, for example, any is followed by 'x'
// and 'u', so those two bytes get a_esc_x and a_esc_u and every other byte gets a_str_escape.
struct rule {
    // State and action codes are single bytes. Each state used here must be below state_count,
    // since it indexes a transitions row.
    std::uint8_t state;
    bytes on;
    std::uint8_t act;
};

// clang-format off
constexpr rule rules[] = {
    // state             bytes                      action
    {s_doc_start,        blank,                     a_stay             },
    {s_doc_start,        one(0xEF),                 a_bom              },
    {s_doc_start,        one('.'),                  a_key_start        },
    {s_doc_start,        one('#'),                  a_header_start     },
    {s_before_first,     blank,                     a_stay             },
    {s_before_first,     one('.'),                  a_key_start        },
    {s_before_first,     one('#'),                  a_header_start     },
    {s_bom,              any,                       a_bom              },
    {s_comment_first,    comment_byte,              a_comment_byte     },
    {s_comment_first,    line_end,                  a_comment_end      },
    {s_comment,          comment_byte,              a_comment_byte     },
    {s_comment,          line_end,                  a_comment_end      },
    {s_header,           comment_byte,              a_header_byte      },
    {s_header,           line_end,                  a_header_end       },
    {s_header_ef,        comment_byte,              a_header_byte_ef   },
    {s_header_ef,        line_end,                  a_header_end       },
    {s_header_efbb,      comment_byte,              a_header_byte_efbb },
    {s_header_efbb,      line_end,                  a_header_end       },
    {s_key_start,        name_start,                a_key_byte         },
    {s_key_start,        blank,                     a_key_blank        },
    {s_key_start,        one('='),                  a_key_equals       },
    {s_key,              name_byte,                 a_key_byte         },
    {s_key,              blank,                     a_key_blank        },
    {s_key,              one('='),                  a_key_equals       },
    {s_after_key,        blank,                     a_stay             },
    {s_after_key,        one('#'),                  a_comment_start    },
    {s_after_key,        one('='),                  a_key_equals       },
    {s_annot_open,       blank,                     a_stay             },
    {s_annot_open,       one('#'),                  a_comment_start    },
    {s_annot_open,       one('u'),                  a_kw_u             },
    {s_annot_open,       one('s'),                  a_kw_s             },
    {s_annot_open,       one('f'),                  a_kw_f             },
    {s_annot_open,       one('d'),                  a_kw_d             },
    {s_annot_open,       one('b'),                  a_kw_b             },
    {s_after_annot,      blank,                     a_stay             },
    {s_after_annot,      one('#'),                  a_comment_start    },
    {s_after_annot,      one('-'),                  a_num_minus        },
    {s_after_annot,      digit19,                   a_num_digit        },
    {s_after_annot,      one('0'),                  a_num_zero         },
    {s_after_annot,      one('.'),                  a_num_lead_point   },
    {s_after_annot,      one('['),                  a_array_open       },
    {s_after_annot,      one('"'),                  a_quote            },
    {s_after_annot,      name_start,                a_word_start       },
    {s_after_annot,      one('&'),                  a_ref_start        },
    {s_after_annot,      one(0x00),                 a_octets           },
    {s_after_annot,      one('{'),                  a_struct_open      },
    {s_after_annot,      one(';'),                  a_null_semicolon   },
    {s_after_annot,      one(','),                  a_null_comma       },
    {s_after_annot,      one(']'),                  a_null_close       },
    {s_annot_sep,        blank,                     a_stay             },
    {s_annot_sep,        one('#'),                  a_comment_start    },
    {s_annot_sep,        annot_byte,                a_annot_byte       },
    {s_annot_sep,        one('>'),                  a_annot_close      },
    {s_annot,            annot_byte,                a_annot_byte       },
    {s_annot,            one('>'),                  a_annot_close      },
    {s_annot,            blank,                     a_annot_blank      },
    {s_kw_u,             one('i'),                  a_kw_ui            },
    {s_kw_u,             one('t'),                  a_kw_ut            },
    {s_kw_ui,            one('n'),                  a_kw_letter        },
    {s_kw_uin,           one('t'),                  a_kw_uint          },
    {s_kw_ut,            one('f'),                  a_kw_letter        },
    {s_kw_utf,           one('8'),                  a_kw_utf8          },
    {s_kw_s,             one('i'),                  a_kw_letter        },
    {s_kw_si,            one('n'),                  a_kw_letter        },
    {s_kw_sin,           one('t'),                  a_kw_sint          },
    {s_kw_f,             one('l'),                  a_kw_letter        },
    {s_kw_fl,            one('o'),                  a_kw_letter        },
    {s_kw_flo,           one('a'),                  a_kw_letter        },
    {s_kw_floa,          one('t'),                  a_kw_float         },
    {s_kw_b,             one('o'),                  a_kw_letter        },
    {s_kw_bo,            one('o'),                  a_kw_letter        },
    {s_kw_boo,           one('l'),                  a_kw_bool          },
    {s_kw_d,             one('a'),                  a_kw_letter        },
    {s_kw_da,            one('t'),                  a_kw_letter        },
    {s_kw_dat,           one('e'),                  a_kw_letter        },
    {s_kw_date,          one('t'),                  a_kw_letter        },
    {s_kw_datet,         one('i'),                  a_kw_letter        },
    {s_kw_dateti,        one('m'),                  a_kw_letter        },
    {s_kw_datetim,       one('e'),                  a_kw_datetime      },
    {s_value,            blank,                     a_stay             },
    {s_value,            one('#'),                  a_comment_start    },
    {s_value,            one(';'),                  a_semicolon        },
    {s_value,            one('<'),                  a_annot_open       },
    {s_value,            one('-'),                  a_num_minus        },
    {s_value,            digit19,                   a_num_digit        },
    {s_value,            one('0'),                  a_num_zero         },
    {s_value,            one('.'),                  a_num_lead_point   },
    {s_value,            one('['),                  a_array_open       },
    {s_value,            one('"'),                  a_quote            },
    {s_value,            name_start,                a_word_start       },
    {s_value,            one('&'),                  a_ref_start        },
    {s_value,            one(0x00),                 a_octets           },
    {s_value,            one('{'),                  a_struct_open      },
    {s_array_first,      blank,                     a_stay             },
    {s_array_first,      one('#'),                  a_comment_start    },
    {s_array_first,      one('<'),                  a_annot_open       },
    {s_array_first,      one('-'),                  a_num_minus        },
    {s_array_first,      digit19,                   a_num_digit        },
    {s_array_first,      one('0'),                  a_num_zero         },
    {s_array_first,      one('.'),                  a_num_lead_point   },
    {s_array_first,      one('['),                  a_array_open       },
    {s_array_first,      one(']'),                  a_array_close_empty},
    {s_array_first,      one(','),                  a_comma            },
    {s_array_first,      one('"'),                  a_quote_in_array   },
    {s_array_first,      name_start,                a_word_start       },
    {s_array_first,      one('&'),                  a_ref_start        },
    {s_array_first,      one(0x00),                 a_octets           },
    {s_array_first,      one('{'),                  a_struct_open      },
    {s_array_next,       blank,                     a_stay             },
    {s_array_next,       one('#'),                  a_comment_start    },
    {s_array_next,       one('<'),                  a_annot_open       },
    {s_array_next,       one('-'),                  a_num_minus        },
    {s_array_next,       digit19,                   a_num_digit        },
    {s_array_next,       one('0'),                  a_num_zero         },
    {s_array_next,       one('.'),                  a_num_lead_point   },
    {s_array_next,       one('['),                  a_array_open       },
    {s_array_next,       one(']'),                  a_array_close      },
    {s_array_next,       one(','),                  a_comma            },
    {s_array_next,       one('"'),                  a_quote_in_array   },
    {s_array_next,       name_start,                a_word_start       },
    {s_array_next,       one('&'),                  a_ref_start        },
    {s_array_next,       one(0x00),                 a_octets           },
    {s_array_next,       one('{'),                  a_struct_open      },
    {s_array_closed,     blank,                     a_stay             },
    {s_array_closed,     one('#'),                  a_comment_start    },
    {s_array_closed,     one(';'),                  a_semicolon        },
    {s_array_closed,     one(']'),                  a_array_close      },
    {s_array_closed,     one(','),                  a_comma            },
    {s_array_closed,     one('/'),                  a_row              },
    {s_row,              blank,                     a_stay             },
    {s_row,              one('#'),                  a_comment_start    },
    {s_row,              one('['),                  a_array_open       },
    {s_minus,            digit19,                   a_num_digit        },
    {s_minus,            one('0'),                  a_num_zero         },
    {s_minus,            one('.'),                  a_num_lead_point   },
    {s_zero,             one(';'),                  a_semicolon        },
    {s_zero,             digit,                     a_num_digit        },
    {s_zero,             one('.'),                  a_num_point        },
    {s_zero,             blank,                     a_num_blank        },
    {s_zero,             one(']'),                  a_array_close      },
    {s_zero,             one(','),                  a_comma            },
    {s_zero,             exp_mark,                  a_num_exp          },
    {s_zero,             one('-'),                  a_date_first       },
    {s_int,              one(';'),                  a_semicolon        },
    {s_int,              digit,                     a_num_digit        },
    {s_int,              one('.'),                  a_num_point        },
    {s_int,              blank,                     a_num_blank        },
    {s_int,              one(']'),                  a_array_close      },
    {s_int,              one(','),                  a_comma            },
    {s_int,              exp_mark,                  a_num_exp          },
    {s_int,              one('-'),                  a_date_first       },
    {s_point,            one(';'),                  a_semicolon        },
    {s_point,            digit,                     a_num_frac         },
    {s_point,            blank,                     a_num_blank        },
    {s_point,            one(']'),                  a_array_close      },
    {s_point,            one(','),                  a_comma            },
    {s_point,            exp_mark,                  a_num_exp          },
    {s_lead_point,       digit,                     a_num_frac         },
    {s_frac,             one(';'),                  a_semicolon        },
    {s_frac,             digit,                     a_num_frac         },
    {s_frac,             blank,                     a_num_blank        },
    {s_frac,             one(']'),                  a_array_close      },
    {s_frac,             one(','),                  a_comma            },
    {s_frac,             exp_mark,                  a_num_exp          },
    {s_num_blank,        blank,                     a_stay             },
    {s_num_blank,        one('#'),                  a_comment_start    },
    {s_num_blank,        one(';'),                  a_semicolon        },
    {s_num_blank,        one(']'),                  a_array_close      },
    {s_num_blank,        one(','),                  a_comma            },
    {s_num_blank,        unit_start,                a_unit_start       },
    {s_exp,              sign,                      a_num_exp_sign     },
    {s_exp,              digit,                     a_num_exp_digit    },
    {s_exp_sign,         digit,                     a_num_exp_digit    },
    {s_exp_digits,       one(';'),                  a_semicolon        },
    {s_exp_digits,       blank,                     a_num_blank        },
    {s_exp_digits,       one(']'),                  a_array_close      },
    {s_exp_digits,       one(','),                  a_comma            },
    {s_exp_digits,       digit,                     a_num_exp_digit    },
    {s_date_dash1,       digit,                     a_date_first + 1   },
    {s_date_month,       digit,                     a_date_first + 1   },
    {s_date_month,       one('-'),                  a_date_first + 2   },
    {s_date_dash2,       digit,                     a_date_first + 3   },
    {s_date_day,         one(';'),                  a_semicolon        },
    {s_date_day,         blank,                     a_num_blank        },
    {s_date_day,         one(']'),                  a_array_close      },
    {s_date_day,         one(','),                  a_comma            },
    {s_date_day,         digit,                     a_date_first + 3   },
    {s_date_day,         one('T'),                  a_date_first + 4   },
    {s_date_t,           digit,                     a_date_first + 5   },
    {s_date_hour,        digit,                     a_date_first + 5   },
    {s_date_hour,        one(':'),                  a_date_first + 6   },
    {s_date_colon1,      digit,                     a_date_first + 7   },
    {s_date_minute,      digit,                     a_date_first + 7   },
    {s_date_minute,      one(':'),                  a_date_first + 8   },
    {s_date_colon2,      digit,                     a_date_first + 9   },
    {s_date_second,      one(';'),                  a_semicolon        },
    {s_date_second,      blank,                     a_num_blank        },
    {s_date_second,      one(']'),                  a_array_close      },
    {s_date_second,      one(','),                  a_comma            },
    {s_date_second,      digit,                     a_date_first + 9   },
    {s_date_second,      one('Z'),                  a_date_first + 10  },
    {s_date_second,      one('.'),                  a_date_first + 11  },
    {s_date_second,      sign,                      a_date_first + 12  },
    {s_date_z,           one(';'),                  a_semicolon        },
    {s_date_z,           blank,                     a_num_blank        },
    {s_date_z,           one(']'),                  a_array_close      },
    {s_date_z,           one(','),                  a_comma            },
    {s_date_fraction,    one(';'),                  a_semicolon        },
    {s_date_fraction,    blank,                     a_num_blank        },
    {s_date_fraction,    one(']'),                  a_array_close      },
    {s_date_fraction,    one(','),                  a_comma            },
    {s_date_fraction,    one('Z'),                  a_date_first + 10  },
    {s_date_fraction,    digit,                     a_date_first + 11  },
    {s_date_fraction,    sign,                      a_date_first + 12  },
    {s_date_zone_sign,   digit,                     a_date_first + 13  },
    {s_date_zone_hour,   digit,                     a_date_first + 13  },
    {s_date_zone_hour,   one(':'),                  a_date_first + 14  },
    {s_date_zone_col,    digit,                     a_date_last        },
    {s_date_zone_min,    one(';'),                  a_semicolon        },
    {s_date_zone_min,    blank,                     a_num_blank        },
    {s_date_zone_min,    one(']'),                  a_array_close      },
    {s_date_zone_min,    one(','),                  a_comma            },
    {s_date_zone_min,    digit,                     a_date_last        },
    {s_word,             one(';'),                  a_semicolon        },
    {s_word,             one(']'),                  a_array_close      },
    {s_word,             one(','),                  a_comma            },
    {s_word,             name_byte,                 a_word_byte        },
    {s_word,             blank,                     a_word_blank       },
    {s_word_blank,       blank,                     a_stay             },
    {s_word_blank,       one('#'),                  a_comment_start    },
    {s_word_blank,       one(';'),                  a_semicolon        },
    {s_word_blank,       one(']'),                  a_array_close      },
    {s_word_blank,       one(','),                  a_comma            },
    {s_amp,              one('.'),                  a_ref_dot          },
    {s_ref_dot,          name_start,                a_ref_byte         },
    {s_ref,              one(';'),                  a_semicolon        },
    {s_ref,              one(']'),                  a_array_close      },
    {s_ref,              one(','),                  a_comma            },
    {s_ref,              one('.'),                  a_ref_dot          },
    {s_ref,              name_byte,                 a_ref_byte         },
    {s_ref,              one('['),                  a_ref_index        },
    {s_ref,              blank,                     a_ref_blank        },
    {s_ref_index,        digit,                     a_ref_digit        },
    {s_ref_digits,       digit,                     a_ref_digit        },
    {s_ref_digits,       one(']'),                  a_ref_index_close  },
    {s_ref_blank,        blank,                     a_stay             },
    {s_ref_blank,        one('#'),                  a_comment_start    },
    {s_ref_blank,        one(';'),                  a_semicolon        },
    {s_ref_blank,        one(']'),                  a_array_close      },
    {s_ref_blank,        one(','),                  a_comma            },
    {s_string,           string_byte,               a_str_byte         },
    {s_string,           one('"'),                  a_close_quote      },
    {s_string,           one('\\'),                 a_backslash        },
    {s_escape,           any,                       a_str_escape       },
    {s_escape,           one('x'),                  a_esc_x            },
    {s_escape,           one('u'),                  a_esc_u            },
    {s_hex1,             any,                       a_hex1             },
    {s_hex2,             any,                       a_hex2             },
    {s_brace,            any,                       a_u_brace          },
    {s_codepoint,        any,                       a_u_digit          },
    {s_string_first,     string_byte,               a_str_byte         },
    {s_string_first,     one('"'),                  a_close_quote      },
    {s_string_first,     one('\\'),                 a_backslash        },
    {s_closed_quote,     one('#'),                  a_comment_start    },
    {s_closed_quote,     one(';'),                  a_semicolon        },
    {s_closed_quote,     one(']'),                  a_array_close      },
    {s_closed_quote,     one(','),                  a_comma            },
    {s_closed_quote,     one('"'),                  a_quote            },
    {s_closed_quote,     blank,                     a_str_blank        },
    {s_string_blank,     blank,                     a_stay             },
    {s_string_blank,     one('#'),                  a_comment_start    },
    {s_string_blank,     one(';'),                  a_semicolon        },
    {s_string_blank,     one(']'),                  a_array_close      },
    {s_string_blank,     one(','),                  a_comma            },
    {s_string_blank,     one('"'),                  a_quote            },
    {s_string_blank,     unit_start,                a_unit_start       },
    {s_after_octets,     blank,                     a_stay             },
    {s_after_octets,     one('#'),                  a_comment_start    },
    {s_after_octets,     one(';'),                  a_semicolon        },
    {s_after_octets,     one(']'),                  a_array_close      },
    {s_after_octets,     one(','),                  a_comma            },
    {s_struct_open,      blank,                     a_stay             },
    {s_struct_open,      one('#'),                  a_comment_start    },
    {s_struct_open,      one('.'),                  a_key_start        },
    {s_struct_open,      one('}'),                  a_struct_close     },
    {s_struct_closed,    blank,                     a_stay             },
    {s_struct_closed,    one('#'),                  a_comment_start    },
    {s_struct_closed,    one(';'),                  a_semicolon        },
    {s_struct_closed,    one(']'),                  a_array_close      },
    {s_struct_closed,    one(','),                  a_comma            },
    {s_between,          blank,                     a_stay             },
    {s_between,          one('#'),                  a_comment_start    },
    {s_between,          one('.'),                  a_key_start        },
    {s_between,          one('}'),                  a_struct_close     },
    {s_unit,             one('#'),                  a_comment_start    },
    {s_unit,             one(';'),                  a_semicolon        },
    {s_unit,             unit_byte,                 a_unit_byte        },
    {s_unit,             blank,                     a_unit_blank       },
    {s_unit_blank,       blank,                     a_stay             },
    {s_unit_blank,       one('#'),                  a_comment_start    },
    {s_unit_blank,       one(';'),                  a_semicolon        },
    {s_skip,             any,                       a_skip_byte        },
    {s_skip,             one('[') | one('{'),       a_skip_open        },
    {s_skip,             one(']') | one('}'),       a_skip_close       },
    {s_skip,             one(';'),                  a_skip_semicolon   },
    {s_skip,             one('"'),                  a_skip_quote       },
    {s_skip,             one('#'),                  a_skip_hash        },
    {s_skip_string,      any,                       a_skip_str_byte    },
    {s_skip_string,      one('\\'),                 a_skip_backslash   },
    {s_skip_string,      one('"'),                  a_skip_close_quote },
    {s_skip_escape,      any,                       a_skip_escaped     },
    {s_skip_comment,     any,                       a_skip_comment_byte},
    {s_skip_comment,     line_end,                  a_skip_comment_end },
};

// Targets of the actions that enter one fixed state; 0xFF for the others.
constexpr std::uint8_t no_target = 0xFF;
// Pairs an action with the one state it always enters. keyword_steps reuses this shape, with a
// state in act and the state after its next letter in target.
struct target_rule {
    std::uint8_t act;
    // A state stored here must differ from no_target (0xFF), or make_targets and the inline check
    // could not tell it from "no fixed state".
    std::uint8_t target;
};
// Each action listed enters the same state whichever state it fired in, and make_targets turns
// this list into action_target, indexed by action. Actions left out, such as a_bom, a_kw_letter,
// a_u_digit or a_skip_semicolon, keep no_target. The date actions are not listed because
// make_targets fills them by offset. Some actions share a target: a_array_close and
// a_array_close_empty both enter s_array_closed, and a_quote and a_quote_in_array both enter
// s_string_first.
constexpr target_rule targets[] = {
    // action              state
    {a_comment_start,     s_comment_first },
    {a_comment_byte,      s_comment       },
    {a_key_start,         s_key_start     },
    {a_key_byte,          s_key           },
    {a_key_blank,         s_after_key     },
    {a_key_equals,        s_value         },
    {a_semicolon,         s_between       },
    {a_annot_open,        s_annot_open    },
    {a_annot_close,       s_after_annot   },
    {a_annot_byte,        s_annot         },
    {a_annot_blank,       s_annot_sep     },
    {a_num_minus,         s_minus         },
    {a_num_digit,         s_int           },
    {a_num_zero,          s_zero          },
    {a_num_point,         s_point         },
    {a_num_lead_point,    s_lead_point    },
    {a_num_frac,          s_frac          },
    {a_num_blank,         s_num_blank     },
    {a_kw_u,              s_kw_u          },
    {a_kw_s,              s_kw_s          },
    {a_kw_f,              s_kw_f          },
    {a_kw_d,              s_kw_d          },
    {a_kw_datetime,       s_annot_sep     },
    {a_kw_ui,             s_kw_ui         },
    {a_kw_ut,             s_kw_ut         },
    {a_kw_b,              s_kw_b          },
    {a_kw_uint,           s_annot_sep     },
    {a_kw_sint,           s_annot_sep     },
    {a_kw_float,          s_annot_sep     },
    {a_kw_utf8,           s_annot_sep     },
    {a_kw_bool,           s_annot_sep     },
    {a_array_open,        s_array_first   },
    {a_array_close,       s_array_closed  },
    {a_array_close_empty, s_array_closed  },
    {a_comma,             s_array_next    },
    {a_row,               s_row           },
    {a_num_exp,           s_exp           },
    {a_num_exp_sign,      s_exp_sign      },
    {a_num_exp_digit,     s_exp_digits    },
    {a_quote,             s_string_first  },
    {a_close_quote,       s_closed_quote  },
    {a_str_byte,          s_string        },
    {a_str_escape,        s_string        },
    {a_backslash,         s_escape        },
    {a_esc_x,             s_hex1          },
    {a_esc_u,             s_brace         },
    {a_hex1,              s_hex2          },
    {a_hex2,              s_string        },
    {a_u_brace,           s_codepoint     },
    {a_quote_in_array,    s_string_first  },
    {a_word_start,        s_word          },
    {a_word_byte,         s_word          },
    {a_word_blank,        s_word_blank    },
    {a_ref_start,         s_amp           },
    {a_ref_dot,           s_ref_dot       },
    {a_ref_byte,          s_ref           },
    {a_ref_index,         s_ref_index     },
    {a_ref_digit,         s_ref_digits    },
    {a_ref_index_close,   s_ref           },
    {a_ref_blank,         s_ref_blank     },
    {a_octets,            s_octets        },
    {a_struct_open,       s_struct_open   },
    {a_struct_close,      s_struct_closed },
    {a_header_start,      s_header        },
    {a_header_end,        s_before_first  },
    {a_skip_byte,         s_skip          },
    {a_skip_open,         s_skip          },
    {a_skip_close,        s_skip          },
    {a_skip_quote,        s_skip_string   },
    {a_skip_str_byte,     s_skip_string   },
    {a_skip_backslash,    s_skip_escape   },
    {a_skip_escaped,      s_skip_string   },
    {a_skip_close_quote,  s_skip          },
    {a_skip_hash,         s_skip_comment  },
    {a_skip_comment_byte, s_skip_comment  },
    {a_unit_start,        s_unit          },
    {a_unit_byte,         s_unit          },
    {a_unit_blank,        s_unit_blank    },
    {a_str_blank,         s_string_blank  },
};

// Keyword letters of an annotation: the state after the letter.
constexpr target_rule keyword_steps[] = {
    // state          next
    {s_kw_ui,        s_kw_uin    },
    {s_kw_ut,        s_kw_utf    },
    {s_kw_s,         s_kw_si     },
    {s_kw_si,        s_kw_sin    },
    {s_kw_f,         s_kw_fl     },
    {s_kw_fl,        s_kw_flo    },
    {s_kw_flo,       s_kw_floa   },
    {s_kw_b,         s_kw_bo     },
    {s_kw_bo,        s_kw_boo    },
    {s_kw_d,         s_kw_da     },
    {s_kw_da,        s_kw_dat    },
    {s_kw_dat,       s_kw_date   },
    {s_kw_date,      s_kw_datet  },
    {s_kw_datet,     s_kw_dateti },
    {s_kw_dateti,    s_kw_datetim},
};
// clang-format on

// Actions the scan loop runs inline: their class and, for appends, the limit they obey.
struct class_rule {
    std::uint8_t act;
    // One of the ac_ classes. An action absent from classes defaults to ac_call in
    // make_action_infos.
    std::uint8_t cls;
    // The ls_ limit is set only on ac_append and ac_number rows, naming the token kind it belongs
    // to: identifier, string, number, symbol or reference. ac_stay and ac_goto rows carry 0.
    std::uint8_t limit;
};
// The rows group by class. a_stay alone is ac_stay. The ac_goto rows are blanks after tokens,
// comment text, the quote and backslash steps, keyword first letters and every skip action but
// open, close and semicolon. The ac_append rows are the bytes that extend a key, string, number,
// word or reference, each tagged with its token's limit. The ac_number rows are the bytes that
// start a number or put its point in place. a_key_byte fires for the first key byte in s_key_start
// as well, so that byte counts under ls_identifier too.
constexpr class_rule classes[] = {
  // action              class       limit
    {a_stay,              ac_stay,   0            },
    {a_comment_byte,      ac_goto,   0            },
    {a_key_blank,         ac_goto,   0            },
    {a_annot_blank,       ac_goto,   0            },
    {a_num_blank,         ac_goto,   0            },
    {a_kw_u,              ac_goto,   0            },
    {a_kw_s,              ac_goto,   0            },
    {a_kw_f,              ac_goto,   0            },
    {a_kw_d,              ac_goto,   0            },
    {a_kw_ui,             ac_goto,   0            },
    {a_kw_ut,             ac_goto,   0            },
    {a_kw_b,              ac_goto,   0            },
    {a_close_quote,       ac_goto,   0            },
    {a_backslash,         ac_goto,   0            },
    {a_word_blank,        ac_goto,   0            },
    {a_ref_blank,         ac_goto,   0            },
    {a_skip_byte,         ac_goto,   0            },
    {a_skip_quote,        ac_goto,   0            },
    {a_skip_str_byte,     ac_goto,   0            },
    {a_skip_backslash,    ac_goto,   0            },
    {a_skip_escaped,      ac_goto,   0            },
    {a_skip_close_quote,  ac_goto,   0            },
    {a_skip_hash,         ac_goto,   0            },
    {a_skip_comment_byte, ac_goto,   0            },
    {a_unit_blank,        ac_goto,   0            },
    {a_str_blank,         ac_goto,   0            },
    {a_key_byte,          ac_append, ls_identifier},
    {a_str_byte,          ac_append, ls_string    },
    {a_num_frac,          ac_append, ls_number    },
    {a_num_exp,           ac_append, ls_number    },
    {a_num_exp_sign,      ac_append, ls_number    },
    {a_num_exp_digit,     ac_append, ls_number    },
    {a_word_byte,         ac_append, ls_symbol    },
    {a_ref_dot,           ac_append, ls_reference },
    {a_ref_byte,          ac_append, ls_reference },
    {a_ref_digit,         ac_append, ls_reference },
    {a_ref_index_close,   ac_append, ls_reference },
    {a_num_minus,         ac_number, ls_number    },
    {a_num_digit,         ac_number, ls_number    },
    {a_num_zero,          ac_number, ls_number    },
    {a_num_point,         ac_number, ls_number    },
    {a_num_lead_point,    ac_number, ls_number    },
};

// Builds the byte-indexed table, one row of 256 action codes per state. Rows start as all 0. The
// assertion that s_key at 0xC2 reads a_reject, a pair no rule names, shows that 0 is a_reject. So
// every unnamed pair rejects, and a state with no rules rejects every byte. Each rule writes its
// action into every byte of its set in array order, so a later rule overwrites an earlier one. In
// s_skip, '{' first gets a_skip_byte from any, then a_skip_open.
constexpr auto make_transitions() {
    // Value-initialized to 0 throughout. r.state must be below state_count, or the indexing fails
    // during constant evaluation.
    std::array<std::array<std::uint8_t, 256>, state_count> t{};
    for (const rule &r : rules)
        for (unsigned b = 0; b < 256; ++b)
            if (r.on.has(b)) t[r.state][b] = r.act;
    return t;
}

// Maps each action to the state it enters, with 0xFF when none is fixed. It works in three passes:
// fill with no_target, copy the targets list (a duplicated action keeps its last entry), then give
// the date actions consecutive states. Action a_date_first + k enters s_date_dash1 + k, so the '-'
// after the year digits (a_date_first) enters s_date_dash1, and a day digit (a_date_first + 3)
// enters the state three after it.
constexpr auto make_targets() {
    std::array<std::uint8_t, action_count> t{};
    for (auto &v : t) v = no_target;
    for (const target_rule &r : targets) t[r.act] = r.target;
    // The date rules only hold together if the states from s_date_dash1 on are declared in this
    // order: dash1, month, dash2, day, T, hour, colon1, minute, colon2, second, Z, fraction, zone
    // sign, zone hour, zone colon, zone minute. They must match the offsets the rules use, e.g. +1
    // keeps a month digit in s_date_month. The loop is inclusive, so a_date_last also gets its
    // state.
    for (unsigned a = a_date_first; a <= a_date_last; ++a)
        t[a] = static_cast<std::uint8_t>(s_date_dash1 + (a - a_date_first));
    return t;
}

// Builds the record the scan loop reads for each action: class, limit and target. Every action
// first gets ac_call with limit 0, then each classes row overrides its action. Last, the date
// actions are forced to ac_append with ls_number, so a date is built under the number limit.
// Because this pass runs after classes, it wins over any classes row for a date action. The target
// always comes from make_targets, so an edit to targets changes both action_target and these
// records.
constexpr auto make_action_infos() {
    // Computed again here because action_target is a const, not constexpr, object defined further
    // down, and cannot be read in this constant evaluation.
    const auto targets = make_targets();
    std::array<action_info, action_count> t{};
    for (unsigned a = 0; a < action_count; ++a) t[a] = {ac_call, 0, targets[a]};
    for (const class_rule &r : classes) t[r.act] = {r.cls, r.limit, targets[r.act]};
    for (unsigned a = a_date_first; a <= a_date_last; ++a)
        t[a] = {ac_append, ls_number, targets[a]};
    return t;
}

// Maps a keyword state to the state after its next letter, for the one action a_kw_letter that
// those letters share. In s_kw_dat an 'e' fires a_kw_letter, and keyword_next[s_kw_dat] is
// s_kw_date. States with no entry hold no_target.
constexpr auto make_keyword_next() {
    std::array<std::uint8_t, state_count> t{};
    for (auto &v : t) v = no_target;
    // Here r.act holds a state, so it indexes a state_count array, not an action one. Letters with
    // their own action, such as 'i' and 't' after 'u' or the last letter of each keyword, are not
    // in keyword_steps because their action names its target directly.
    for (const target_rule &r : keyword_steps) t[r.act] = r.target;
    return t;
}

} // namespace

// transition_rows is constexpr so the assertions below can read it at compile time. transitions is
// copied from it and holds the same values.
constexpr std::array<std::array<std::uint8_t, 256>, state_count> transition_rows =
    make_transitions();
const std::array<std::array<std::uint8_t, 256>, state_count> transitions = transition_rows;
// Calls make_targets again. The result equals the targets make_action_infos folds into
// action_infos.
const std::array<std::uint8_t, action_count> action_target               = make_targets();
const std::array<std::uint8_t, state_count> keyword_next                 = make_keyword_next();
// This is constexpr so inline_actions_have_targets can inspect it during compilation. action_infos
// below copies it unchanged.
constexpr std::array<action_info, action_count> action_info_rows         = make_action_infos();
const std::array<action_info, action_count> action_infos                 = action_info_rows;

// At document start, the first byte of a UTF-8 byte-order mark must reach a_bom. s_bom then sends
// every following byte to a_bom as well, so the table sets no limit on how many.
static_assert(transition_rows[s_doc_start][0xEF] == a_bom);
// A key may continue with 0xC3 but not 0xC2. No rule in s_key names 0xC2, so this also proves that
// a zeroed entry equals a_reject.
static_assert(transition_rows[s_key][0xC2] == a_reject &&
              transition_rows[s_key][0xC3] == a_key_byte);
// The closing quote must win in s_string, and DEL, which string_byte leaves out, must fall to
// rejection.
static_assert(transition_rows[s_string]['"'] == a_close_quote &&
              transition_rows[s_string][0x7F] == a_reject);
// A comma is rejected inside a unit but is an ordinary byte inside an annotation. Any edit to
// unit_byte or annot_byte must keep this split.
static_assert(transition_rows[s_unit][','] == a_reject &&
              transition_rows[s_annot][','] == a_annot_byte);
// This checks rule order in s_skip: '|' is matched only by any and keeps a_skip_byte, while '{' is
// overwritten by the later bracket rule. Moving the any rule below the others would turn every
// skipped byte into a_skip_byte and fail this assertion.
static_assert(transition_rows[s_skip]['|'] == a_skip_byte &&
              transition_rows[s_skip]['{'] == a_skip_open);
// A zone-minute digit stays on a_date_last, which needs the date loop in make_targets to reach
// a_date_last inclusive.
static_assert(transition_rows[s_date_zone_min]['9'] == a_date_last);
// keyword_steps must keep fifteen entries, one for each state whose rule fires a_kw_letter. A new
// keyword means editing the rules, keyword_steps and this count together.
static_assert(std::size(rules) > 0 && std::size(keyword_steps) == 15);
// Every inline action has a state to enter, or keeps the state.
constexpr bool inline_actions_have_targets() {
    // Every action whose class is neither ac_call, ac_stay nor ac_letter must have a real target.
    // For example, adding {a_bom, ac_goto, 0} to classes without listing a_bom in targets would
    // leave its target at 0xFF and make this return false.
    for (const action_info &a : action_info_rows)
        if (a.cls != ac_call && a.cls != ac_stay && a.cls != ac_letter && a.target == no_target)
            return false;
    return true;
}
// The check runs during compilation, so an edit to classes or targets that breaks it stops the
// build.
static_assert(inline_actions_have_targets());

} // namespace wxl::reader
