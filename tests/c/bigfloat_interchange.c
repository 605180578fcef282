/* Calls the big-float interchange functions (IEEE binary and fixed point) through wexlan.h
   from strict C99. */
#include <stdio.h>
#include <string.h>

#include "check.h"
#include "wexlan.h"


/* Converts a caller-buffer big float to and from the IEEE binary formats, a custom small format
   and signed fixed point of several widths. The expected bit patterns are compared word by word.
   From-conversions are checked through the exponent or through a round trip to double or float.
   The last checks show that wxl_float_str_fits_fix rounds before it tests the range. */
int main(void) {
    uint64_t buf[4];
    wxl_float f;
    uint16_t h = 0;
    uint32_t s = 0, w4[4], w8[8], one128[4] = {0, 0, 0, 0x3FFF0000u};
    uint64_t d    = 0;
    double x      = 0;
    float y       = 0;
    uint32_t e4m3 = 0;

    wxl_float_init_buf(&f, 200, buf, 4);
    CHECK(wxl_float_from_double(&f, 1.0));
    wxl_float_to_bin16(&f, &h);
    wxl_float_to_bin32(&f, &s);
    wxl_float_to_bin64(&f, &d);
    wxl_float_to_bin128(&f, w4);
    wxl_float_to_bin256(&f, w8);
    /* These are the standard patterns of 1.0 in binary16, binary32 and binary64. */
    CHECK(h == 0x3C00 && s == 0x3F800000u && d == UINT64_C(0x3FF0000000000000));
    /* Multiword patterns store the least significant word first, so sign and exponent sit in w4[3]
       and w8[7]. */
    CHECK(memcmp(w4, one128, sizeof w4) == 0 && w8[7] == 0x3FFFF000u);
    /* The format has 4 exponent bits, 3 fraction bits and bias 7. For 1.0 the biased exponent is
       7, which shifts past 3 fraction bits to 0x38. */
    wxl_float_to_ieee_bin(&f, 4, 3, 7, &e4m3, 1);
    CHECK(e4m3 == 0x38);

    /* 0x0001 is the smallest binary16 subnormal, 2^-24 = 0.5 * 2^-23, so exponents here count from
       a significand in [0.5, 1). */
    CHECK(wxl_float_from_bin16(&f, 0x0001) && f.exponent == -23);
    CHECK(wxl_float_from_bin32(&f, 0xC0000000u) && wxl_float_to_double(&f, &x) && x == -2.0);
    CHECK(wxl_float_from_bin64(&f, UINT64_C(0x7FF0000000000000)) && wxl_float_is_inf(&f));
    CHECK(wxl_float_from_bin128(&f, one128) && wxl_float_to_float(&f, &y) && y == 1.0f);
    CHECK(wxl_float_from_bin256(&f, w8) && f.exponent == 1);
    CHECK(wxl_float_from_ieee_bin(&f, 4, 3, 7, &e4m3, 1) && f.exponent == 1);
    /* In the same way, 0.5 = 0.5 * 2^0 has exponent 0. */
    CHECK(wxl_float_from_float(&f, 0.5f) && f.exponent == 0);

    CHECK(wxl_float_from_double(&f, 1.5));
    /* 1.5 with 8 fraction bits is 1.5 * 256 = 384. */
    CHECK(wxl_float_to_fix16(&f, 8) == 384 && wxl_float_to_fix32(&f, 8) == 384);
    /* 1.5 * 2^62 = 6917529027641081856 still fits int64. */
    CHECK(wxl_float_to_fix64(&f, 62) == INT64_C(6917529027641081856));
    /* 1.5 * 2^63 exceeds INT64_MAX, so the result saturates and the range check reports no fit. */
    CHECK(wxl_float_to_fix64(&f, 63) == INT64_MAX && !wxl_float_fix_in_range(&f, 64, 63));
    wxl_float_to_fix128(&f, 1, w4);
    wxl_float_to_fix256(&f, 1, w8);
    /* With one fraction bit 1.5 becomes 3, and every higher word stays zero. */
    CHECK(w4[0] == 3 && w8[0] == 3 && w8[7] == 0);
    /* -32768 / 2^8 = -128. */
    CHECK(wxl_float_from_fix16(&f, -32768, 8) && wxl_float_to_double(&f, &x) && x == -128.0);
    CHECK(wxl_float_from_fix32(&f, 3, 1) && wxl_float_to_double(&f, &x) && x == 1.5);
    CHECK(wxl_float_from_fix64(&f, -1, 0) && wxl_float_to_double(&f, &x) && x == -1.0);
    CHECK(wxl_float_from_fix128(&f, w4, 1) && wxl_float_to_double(&f, &x) && x == 1.5);
    /* w8 still holds 3, and read with two fraction bits that is 3 / 4 = 0.75. */
    CHECK(wxl_float_from_fix256(&f, w8, 2) && wxl_float_to_double(&f, &x) && x == 0.75);

    /* With 16 bits and 8 fraction bits the largest value is 32767 / 256. 127.998 * 256 = 32767.49
       rounds to 32767 and fits, while 127.999 gives 32767.74, rounds to 32768 and overflows. */
    CHECK(wxl_float_str_fits_fix("127.998", 10, 16, 8));
    CHECK(!wxl_float_str_fits_fix("127.999", 10, 16, 8));
    /* NaN text and NULL both report true. */
    CHECK(wxl_float_str_fits_fix("nan", 10, 16, 8) && wxl_float_str_fits_fix(NULL, 10, 16, 8));

    if (failures == 0) printf("bigfloat interchange from C99: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
