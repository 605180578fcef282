/* Calls the big-float record, parsing and formatting functions through wexlan.h from strict
   C99. */
#include <stdio.h>
#include <string.h>

#include "check.h"
#include "wexlan.h"


/* Exercises the big-float API: records on the heap and over a caller buffer, text parsing and
   formatting in bases 10 and 16, special values, IEEE bit patterns and buffer sizing. Each failed
   CHECK is counted, and main returns 1 if any failed. Records from wxl_float_alloc are released
   with wxl_float_free at the end. The record built by wxl_float_init_buf over local_words is not
   freed, since its owns_words is false. */
int main(void) {
    wxl_float *f = wxl_float_alloc(53);
    wxl_float *g = wxl_float_alloc(24);
    wxl_float local;
    uint64_t local_words[2];
    uint32_t pattern[2];
    char buf[128];

    CHECK(f != NULL && g != NULL);
    /* Precision 0 and one past WXL_FLOAT_MAX_PRECISION are both refused with NULL. */
    CHECK(wxl_float_alloc(0) == NULL && wxl_float_alloc(WXL_FLOAT_MAX_PRECISION + 1) == NULL);
    CHECK(wxl_float_is_zero(f) && !wxl_float_is_neg(f) && f->exponent == WXL_FLOAT_EXP_ZERO);

    CHECK(wxl_float_from_str(f, "0.1", 10));
    /* Read words[0] as a fraction of 2^53: 0x1999999999999A / 2^53 is 0.8, and 0.8 * 2^-3 gives
       0.1. */
    CHECK(wxl_float_is_regular(f) && f->exponent == -3 && f->words[0] == UINT64_C(0x1999999999999A));
    CHECK(wxl_float_to_str(f, buf, sizeof buf, 10) == 4 && strcmp(buf, "1e-1") == 0);
    /* Base 16 prints the same significand with a binary exponent, since 1.999999999999a * 2^-4 is
       0.1. */
    CHECK(wxl_float_to_str(f, buf, sizeof buf, 16) == 18 && strcmp(buf, "1.999999999999ap-4") == 0);
    CHECK(wxl_float_copy(g, f) && wxl_float_to_str(g, buf, sizeof buf, 10) == 4);
    /* A failed parse returns false and does not clear f; it stays regular. */
    CHECK(!wxl_float_from_str(f, "x", 10) && wxl_float_is_regular(f));

    wxl_float_init_buf(&local, 100, local_words, 2);
    CHECK(local.word_count == 2 && !local.owns_words && wxl_float_is_zero(&local));
    CHECK(wxl_float_from_str(&local, "-0x1.8p1", 16) && wxl_float_is_neg(&local));
    CHECK(wxl_float_to_str(&local, buf, sizeof buf, 10) == 5 && strcmp(buf, "-3e+0") == 0);

    wxl_float_set_inf(f, true);
    /* Five bytes hold the 4 characters of "ninf" plus the terminator. */
    CHECK(wxl_float_is_inf(f) && wxl_float_to_str(f, buf, 5, 10) == 4 && strcmp(buf, "ninf") == 0);
    wxl_float_set_nan(f);
    CHECK(wxl_float_is_nan(f) && wxl_float_to_str(f, buf, sizeof buf, 16) == 3);
    wxl_float_set_zero(f, true);
    /* With 4 bytes the 4-character text does not fit beside its terminator, so the call returns -1
       and does not truncate. */
    CHECK(wxl_float_to_str(f, buf, 4, 10) == -1 && wxl_float_to_str(f, buf, 5, 10) == 4);

    /* The arguments 8 exponent bits, 23 fraction bits and bias 127 describe binary32, and the sign
       of "-nan" lands in the top bit. */
    wxl_float_strtoieee_bin("-nan", 10, 8, 23, 127, pattern, 1);
    CHECK(pattern[0] == UINT32_C(0xFFC00000));
    /* A 64-bit pattern takes two 32-bit words with the low word first, so 1.0 leaves pattern[0] at
       zero. */
    wxl_float_strtoieee_bin("1", 10, 11, 52, 1023, pattern, 2);
    CHECK(pattern[0] == 0 && pattern[1] == UINT32_C(0x3FF00000));
    /* NULL input yields 0.0 rather than failing. */
    CHECK(wxl_float_strtod("-42.125") == -42.125 && wxl_float_strtod(NULL) == 0.0);
    CHECK(wxl_float_str_bufsize(53, 10) == 88 && wxl_float_str_bufsize(53, 16) == 85);

    wxl_float_free(f);
    wxl_float_free(g);
    wxl_float_free(NULL);
    if (failures == 0) printf("bigfloat: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
