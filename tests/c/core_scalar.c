/* Calls the core and lexical-scalar functions through wexlan.h from strict C99. */
#include <stdio.h>
#include <string.h>

#include "check.h"
#include "wexlan.h"


/* Checks the core utilities: status names, library and spec versions, memory and descriptor
   sources and sinks, digit and special-name lexing, and validators for numbers, ranges,
   identifiers, symbols, references and UTF-8. The inner block tests typed integer and double
   parsing and formatting, where a wxl_type_annotation carries the type, the bit width and a third
   field that the integer cases use as the base. */
int main(void) {
    uint16_t major = 0, minor = 0;
    wxlr_source src;
    wxlr_sink sink;
    uint8_t in[4] = {1, 2, 3, 4}, out[8], buf[8];
    uint32_t got  = 0;

    CHECK(strcmp(wxl_error_to_string(WXL_STATUS_RECOVERED), "recovered") == 0);
    /* A status code with no name maps to "unknown_error". */
    CHECK(strcmp(wxl_error_to_string(47), "unknown_error") == 0);
    /* 10100 is 1 * 10000 + 1 * 100 + 0, which matches "1.1.0". */
    CHECK(wxlr_version() == 10100);
    CHECK(strcmp(wxlr_version_string(), "1.1.0") == 0);
    wxlr_spec_version(&major, &minor);
    CHECK(major == 1 && minor == 1);

    wxlr_source_from_mem(&src, in, sizeof in);
    CHECK(src.read(&src, buf, 3, &got) && got == 3);
    /* The second read returns only the one byte left, 4. */
    CHECK(src.read(&src, buf, 3, &got) && got == 1 && buf[0] == 4);
    /* At end of input the read still succeeds but reports 0 bytes. */
    CHECK(src.read(&src, buf, 3, &got) && got == 0);
    wxlr_source_from_fd(&src, 0);
    /* Binding a descriptor only sets the callback and the fd; nothing is read. */
    CHECK(src.read != NULL && src.fd == 0);

    /* A memory sink of 4 bytes takes exactly 4. One more byte is refused, and the written count
       stays 4. */
    wxlr_sink_to_mem(&sink, out, 4);
    CHECK(sink.direct == 1 && wxlr_sink_bytes_written(&sink) == 0);
    CHECK(sink.write(&sink, in, 4) && !sink.write(&sink, in, 1));
    CHECK(wxlr_sink_bytes_written(&sink) == 4 && sink.flush(&sink));
    wxlr_sink_to_fd(&sink, 1);
    CHECK(sink.direct == 0 && sink.fd == 1);

    /* Base 36 folds case, so 'Z' is 35, while base 62 keeps the cases apart and makes 'Z' 61. */
    CHECK(wxl_char_to_digit('Z', 36) == 35 && wxl_char_to_digit('Z', 62) == 61);
    /* Special names are case-sensitive. */
    CHECK(wxl_is_special_number_string("ninf") && !wxl_is_special_number_string("Inf"));
    CHECK(wxl_validate_digits_for_base("-ff", 16) && !wxl_validate_digits_for_base("g", 16));
    /* The p exponent is accepted in base 16 and rejected in base 10. */
    CHECK(wxl_validate_number_in_base("1p4", 16) && !wxl_validate_number_in_base("1p4", 10));
    CHECK(wxl_validate_uint_range("255", 8, 10) && !wxl_validate_uint_range("256", 8, 10));
    CHECK(wxl_validate_sint_range("-128", 8, 10) && !wxl_validate_sint_range("128", 8, 10));
    /* The 128-bit upper bound, 2^128 - 1, is accepted. */
    CHECK(wxl_validate_uint_range("340282366920938463463374607431768211455", 128, 10));
    CHECK(wxl_validate_identifier("key") && !wxl_validate_identifier("1a"));
    CHECK(wxl_validate_symbol("on") && !wxl_validate_symbol(""));
    CHECK(wxl_validate_reference(".a[0].b") && !wxl_validate_reference(".a."));
    /* A leading plus sign is rejected. */
    CHECK(wxl_validate_number("-2.5e-3") && !wxl_validate_number("+1"));
    /* A three-byte UTF-8 sequence passes, and the two-byte overlong form of NUL is rejected. */
    CHECK(wxl_validate_string("\xE2\x82\xAC", 3) && !wxl_validate_string("\xC0\x80", 2));
    CHECK(wxl_get_escape_repl_table()['n'] == 0x0A);

    {
        char text[96];
        int64_t i64           = 0;
        uint64_t u64          = 0;
        double d              = 0;
        wxl_type_annotation t = {WXL_TYPE_SINT, 8, 16};
        CHECK(wxl_format_uint64(text, sizeof text, 255, 16, 4) == 4 && strcmp(text, "00ff") == 0);
        CHECK(wxl_format_int64(text, sizeof text, -42, 10, 0) == 3 && strcmp(text, "-42") == 0);
        /* 8 bits in base 16 need 2 digits. */
        CHECK(wxl_min_digits_for_type(t) == 2);
        /* The base comes from the annotation, so "-7f" reads as -127. */
        CHECK(wxl_parse_int64("-7f", t, &i64) && i64 == -127);
        CHECK(wxl_parse_uint64("ff", t, &u64) && u64 == 255);
        /* An exponent marks text as a double, and plain digits do not. */
        CHECK(wxl_looks_like_double("1e5") && !wxl_looks_like_double("15"));
        t.type  = WXL_TYPE_FLOAT;
        t.bits  = 64;
        t.param = 0;
        CHECK(wxl_parse_double("2.5", t, &d) && d == 2.5);
        CHECK(wxl_parse_double_in_base("0x1p-1", 16, &d) && d == 0.5);
        /* 0.1 formats as the shortest form "1e-1". */
        CHECK(wxl_format_double(text, sizeof text, t, 0.1) == 4 && strcmp(text, "1e-1") == 0);
    }

    if (failures == 0) printf("core and scalar from C99: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
