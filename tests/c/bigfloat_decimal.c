/* Calls the big-float decimal interchange functions through wexlan.h from strict C99. */
#include <stdio.h>
#include <string.h>

#include "check.h"
#include "wexlan.h"


/* Converts one caller-buffer big float to and from the decimal interchange encodings and compares
   exact bit patterns. The cases cover rounding, clamping, underflow, infinity, NaN, non-canonical
   coefficients and NULL arguments. f is built over the stack array buf, so it is never freed. The
   same record is overwritten by every from_str and from_dec call. */
int main(void) {
    uint64_t buf[4];
    wxl_float f;
    uint16_t h         = 0;
    uint32_t s         = 0, w4[4], w8[8];
    uint32_t one128[4] = {1, 0, 0, 0x30400000u};
    uint32_t one256[8] = {1, 0, 0, 0, 0, 0, 0, 0x4AB0D800u};
    uint64_t d         = 0;
    double x           = 0;

    wxl_float_init_buf(&f, 200, buf, 4);
    CHECK(wxl_float_from_str(&f, "1", 10));
    wxl_float_to_dec16(&f, &h);
    wxl_float_to_dec32(&f, &s);
    wxl_float_to_dec64(&f, &d);
    wxl_float_to_dec128(&f, w4);
    wxl_float_to_dec256(&f, w8);
    CHECK(h == 0x3001 && s == 0x32800001u && d == UINT64_C(0x31C0000000000001));
    CHECK(memcmp(w4, one128, sizeof w4) == 0 && memcmp(w8, one256, sizeof w8) == 0);

    /* ties to even at 7 digits, clamping and underflow in decimal32 */
    CHECK(wxl_float_from_str(&f, "12345675", 10));
    wxl_float_to_dec32(&f, &s);
    /* 12345675 has 8 digits, which is 1234567.5 at 7 digits, and that ties to the even 1234568
       (0x12D688) with exponent 1. */
    CHECK(s == 0x3312D688u);
    CHECK(wxl_float_from_str(&f, "1e96", 10));
    wxl_float_to_dec32(&f, &s);
    /* Coefficient 1 cannot carry exponent 96, so the value is clamped to 1000000 (0x0F4240) times
       10^90. */
    CHECK(s == 0x5F8F4240u);
    CHECK(wxl_float_from_str(&f, "1e-102", 10));
    wxl_float_to_dec32(&f, &s);
    /* 1e-102 is below the smallest nonzero decimal32 and rounds to positive zero. */
    CHECK(s == 0);
    wxl_float_set_inf(&f, true);
    wxl_float_to_dec32(&f, &s);
    CHECK(s == 0xF8000000u);

    CHECK(wxl_float_from_dec16(&f, 0x3001) && wxl_float_to_double(&f, &x) && x == 1.0);
    CHECK(wxl_float_from_dec32(&f, 0x6CB8967Fu) && wxl_float_to_double(&f, &x) && x == 9999999.0);
    /* This pattern encodes coefficient 10000000, which exceeds 7 digits, and the decoder reads it
       as zero. */
    CHECK(wxl_float_from_dec32(&f, 0x6CB89680u) && wxl_float_is_zero(&f));
    /* The sign bit survives on a decoded NaN. */
    CHECK(wxl_float_from_dec32(&f, 0xFC000000u) && wxl_float_is_nan(&f) && f.sign == 1);
    CHECK(wxl_float_from_dec64(&f, UINT64_C(0x31A0000000000001)) && wxl_float_to_double(&f, &x) &&
          x == 0.1);
    CHECK(wxl_float_from_dec128(&f, one128) && f.exponent == 1);
    CHECK(wxl_float_from_dec256(&f, one256) && f.exponent == 1);

    CHECK(!wxl_float_from_dec64(NULL, 0) && !wxl_float_from_dec128(&f, NULL));
    s = 0xAAAAAAAAu;
    wxl_float_to_dec32(NULL, &s);
    /* s keeps its fill value, which shows that a NULL source writes nothing. */
    CHECK(s == 0xAAAAAAAAu);
    /* NULL output must simply return. */
    wxl_float_to_dec256(&f, NULL);

    if (failures != 0) return 1;
    puts("ok");
    return 0;
}
