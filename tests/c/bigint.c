/* Calls the big-integer functions through wexlan.h from strict C99. */
#include <stdio.h>
#include <string.h>

#include "check.h"
#include "wexlan.h"


/* Drives the big-integer API over magnitude arithmetic and bit operations, signed division,
   comparison, text in several bases and conversion to and from every fixed-width type. Four heap
   records are reused across sections and freed at the end. A last record is built by hand over the
   stack array storage with owns_limbs false, and it shows that such a record fails rather than
   grow. */
int main(void) {
    wxl_int *a = wxl_int_alloc(), *b = wxl_int_alloc(), *q = wxl_int_alloc(), *r = wxl_int_alloc();
    uint32_t storage[4];
    wxl_int local;
    char buf[64];
    int64_t i64  = 0;
    uint64_t u64 = 0;
    int32_t i32  = 0;
    uint32_t u32 = 0;
    int16_t i16  = 0;
    uint16_t u16 = 0;
    int8_t i8    = 0;
    uint8_t u8   = 0;

    CHECK(a && b && q && r);
    /* A fresh record has no limbs, will own any it gets later, and is non-negative. */
    CHECK(a->capacity == 0 && a->count == 0 && a->owns_limbs && !a->negative);
    CHECK(wxl_int_is_zero(a) && wxl_int_is_zero(NULL));

    /* arithmetic on the magnitude */
    CHECK(wxl_int_add_u32(a, 0xFFFFFFFFu) && wxl_int_mul_u32(a, 0xFFFFFFFFu));
    /* (2^32 - 1)^2 = 2^64 - 2^33 + 1, whose 32-bit limbs, low first, are 1 and 0xFFFFFFFE. */
    CHECK(a->count == 2 && a->limbs[0] == 1 && a->limbs[1] == 0xFFFFFFFEu);
    /* Here a request for 9 limbs raises capacity to 16. */
    CHECK(wxl_int_reserve(a, 9) && a->capacity == 16);
    /* After multiplying by 10^19, division by 10 must leave remainder 0. */
    CHECK(wxl_int_mul_pow10(a, 19) && wxl_int_div_u32(a, 10) == 0);
    /* A left shift by 40 fills the low 40 bits with zeros, so bit 39 reads 0. */
    CHECK(wxl_int_shl(a, 40) && wxl_int_bitlen(a) > 40 && wxl_int_getbit(a, 39) == 0);
    wxl_int_shr(a, 40);
    /* Setting bit 100 of zero gives a 101-bit value. */
    CHECK(wxl_int_setbit(b, 100) && wxl_int_bitlen(b) == 101);
    /* Subtracting a value from itself through the same pointer gives zero. */
    CHECK(wxl_int_sub_inplace(b, b) && wxl_int_is_zero(b));
    CHECK(wxl_int_norm(a) == a->count);

    /* division and comparison */
    CHECK(wxl_int_from_str(a, "-7", 10) && wxl_int_from_int32(b, 2));
    CHECK(wxl_int_divrem(q, r, a, b));
    /* Division truncates toward zero: -7 / 2 gives -3, and the remainder -1 takes the dividend's
       sign. */
    CHECK(wxl_int_to_int64(q, &i64) && i64 == -3 && wxl_int_to_int32(r, &i32) && i32 == -1);
    CHECK(wxl_int_cmp(a, b) == -1 && wxl_int_cmp(b, a) == 1);
    CHECK(wxl_int_copy(b, a) && wxl_int_cmp(a, b) == 0);
    wxl_int_zero(b);
    /* Division by zero fails and leaves both quotient and remainder zero. */
    CHECK(!wxl_int_divrem(q, r, a, b) && wxl_int_is_zero(q) && wxl_int_is_zero(r));

    /* text */
    CHECK(wxl_int_from_str(a, "-ff", 16));
    CHECK(wxl_int_to_str(a, buf, sizeof buf, 10) == 4 && strcmp(buf, "-255") == 0);
    /* Base 64 is refused for output, although from_str accepts it on the next line and to_str
       accepts base 85. */
    CHECK(wxl_int_to_str(a, buf, sizeof buf, 64) == -1);
    CHECK(wxl_int_from_str(a, "/", 64) && wxl_int_to_str(a, buf, sizeof buf, 85) == 1);
    CHECK(strcmp(buf, "`") == 0);
    CHECK(wxl_int_str_bufsize(64, 10) == 24 && wxl_int_str_bufsize(128, 85) == 24);
    /* One embedded space makes the whole parse fail. */
    CHECK(!wxl_int_from_str(a, "1 2", 10));

    /* fixed widths */
    CHECK(wxl_int_from_uint64(a, 18446744073709551615u) && wxl_int_to_uint64(a, &u64));
    /* 2^64 - 1 fits uint64 but not int64. */
    CHECK(u64 == 18446744073709551615u && !wxl_int_to_int64(a, &i64));
    /* INT64_MIN is written as -9223372036854775807 - 1 because 9223372036854775808 does not fit an
       int64 literal. */
    CHECK(wxl_int_from_int64(a, -9223372036854775807 - 1) && wxl_int_to_int64(a, &i64));
    CHECK(i64 == -9223372036854775807 - 1);
    CHECK(wxl_int_from_uint32(a, 70000) && wxl_int_to_uint32(a, &u32) && u32 == 70000);
    /* 70000 is too wide for both 16-bit types. */
    CHECK(!wxl_int_to_uint16(a, &u16) && !wxl_int_to_int16(a, &i16));
    CHECK(wxl_int_from_int16(a, -300) && wxl_int_to_int16(a, &i16) && i16 == -300);
    CHECK(wxl_int_from_uint16(a, 300) && wxl_int_to_uint16(a, &u16) && u16 == 300);
    CHECK(wxl_int_from_int8(a, -128) && wxl_int_to_int8(a, &i8) && i8 == -128);
    CHECK(wxl_int_from_uint8(a, 255) && wxl_int_to_uint8(a, &u8) && u8 == 255);
    CHECK(wxl_int_from_int32(a, -1) && !wxl_int_to_uint8(a, &u8));

    /* a value over a caller buffer never grows */
    local.limbs      = storage;
    local.capacity   = 4;
    local.count      = 0;
    local.negative   = false;
    local.owns_limbs = false;
    CHECK(wxl_int_from_str(&local, "340282366920938463463374607431768211455", 10));
    /* 2^128 - 1 fills all 4 limbs. Adding 1 would need a fifth, which this non-owning record
       cannot get, so the add fails and limbs still points at storage. */
    CHECK(local.count == 4 && !wxl_int_add_u32(&local, 1) && local.limbs == storage);

    wxl_int_free(a);
    wxl_int_free(b);
    wxl_int_free(q);
    wxl_int_free(r);
    /* wxl_int_free accepts NULL. */
    wxl_int_free(NULL);
    if (failures == 0) printf("bigint from C99: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
