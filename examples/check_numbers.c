/* check_numbers: checks a few integers written in several bases against several widths, the
   way the reader checks an annotated value such as <uint:8> 255 or <sint:128,_16> -ff, and
   prints the status that a mismatch would raise. */
#include <stdio.h>

#include "wexlan.h"

struct sample {
    const char *text; /* the digits as they stand in a document */
    uint32_t base;    /* the annotation's base */
    uint32_t width;   /* the annotation's width in bits */
};

/* The status the reader would report for this value under <uint:W,_B> or <sint:W,_B>. */
static wxl_status check(const struct sample *s, bool is_signed) {
    if (!wxl_validate_number_in_base(s->text, s->base)) return WXL_STATUS_DIGIT_NOT_IN_BASE;
    bool fits = is_signed ? wxl_validate_sint_range(s->text, s->width, s->base)
                          : wxl_validate_uint_range(s->text, s->width, s->base);
    return fits ? WXL_STATUS_NONE : WXL_STATUS_VALUE_OUT_OF_RANGE;
}

int main(void) {
    static const struct sample samples[] = {
        {"255",                                      10, 8  },
        {"256",                                      10, 8  },
        {"-128",                                     10, 8  },
        {"-80",                                      16, 8  },
        {"ff",                                       16, 8  },
        {"12g",                                      16, 32 },
        {"11111111111111111111111111111111",         2,  32 },
        {"ZZZZZ",                                    62, 32 },
        {"340282366920938463463374607431768211455",  10, 128},
        {"340282366920938463463374607431768211456",  10, 128},
        {"-170141183460469231731687303715884105728", 10, 128},
        {"/////",                                    64, 30 },
        {"s8W-!",                                    85, 32 },
    };
    printf("wexlan library %s, format %d.%d\n\n", wxlr_version_string(), WXL_VERSION_MAJOR,
           WXL_VERSION_MINOR);
    printf("%-42s %4s %5s  %-20s %-20s\n", "value", "base", "width", "as uint", "as sint");
    for (size_t i = 0; i < sizeof samples / sizeof samples[0]; ++i) {
        const struct sample *s = &samples[i];
        printf("%-42s %4u %5u  %-20s %-20s\n", s->text, (unsigned)s->base, (unsigned)s->width,
               wxl_error_to_string((int32_t)check(s, false)),
               wxl_error_to_string((int32_t)check(s, true)));
    }
    return 0;
}
