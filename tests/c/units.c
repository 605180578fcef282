/* Calls the units functions through wexlan.h from strict C99. */
#include <stdio.h>
#include <string.h>

#include "check.h"
#include "wexlan.h"


int main(void) {
    bool ok = false, unit_ok = false, too_long = true, has_offset = true, found = false;
    wxl_unit u, v, r;
    /* Prefix index 15 is the one the parser assigns to "k~", as the first check below expects. The
       binary prefix with index 1 serves to test where binary prefixes are allowed. */
    wxl_unit_prefix kilo = {WXL_UNIT_PREFIX_DECIMAL, 15}, kibi = {WXL_UNIT_PREFIX_BINARY, 1};
    wxl_type_annotation a;
    char text[WXL_UNIT_TEXT_MAX + 1];
    char out[WXL_UNIT_STRING_MAX];
    uint8_t text_len = 0;
    int32_t dim[WXL_UNIT_DIMENSIONS];
    double offset = 0, scale = 0, f;
    const wxl_currency *cur;

    /* Prefixes are written with a tilde, "k~g". The string parses into three factors, with the
       last exponent being -2 for s^2 in the denominator. */
    u = wxl_parse_unit("k~g*m^2/s^2", &ok);
    CHECK(ok && u.count == 3 && u.factors[0].prefix_index == 15 && u.factors[2].exponent == -2);
    CHECK(wxl_unit_valid(u));
    /* The combined prefix of the unit is 10^3: factor 1000 and decimal exponent 3. */
    CHECK(wxl_unit_prefix_factor(u) == 1000.0 && wxl_unit_prefix_exponent(u) == 3);
    /* Only the first 12 bytes are parsed, so the trailing "XYZ" is never seen. The factors come in
       a different order, and equality must still hold, so comparison does not depend on factor
       order. */
    v = wxl_parse_unit_n("s^-2*m^2*k~gXYZ", 12, &ok);
    CHECK(ok && wxl_unit_equal(u, v));
    CHECK(wxl_unit_to_string(out, sizeof out, u) > 0 &&
          strcmp(out, "k~g\xC2\xB7m\xC2\xB2/s\xC2\xB2") == 0);
    /* The ASCII form returns its length: "k~g*m^2/s^2" has 11 bytes. The default rendering checked
       above differs from it. */
    CHECK(wxl_unit_to_string_ex(out, sizeof out, WXL_UNIT_FLAG_ASCII, u) == 11);
    CHECK(strcmp(out, "k~g*m^2/s^2") == 0);
    /* With simplification, kg·m²/s² collapses to the derived unit J, one byte long. */
    CHECK(wxl_unit_to_string_ex(out, sizeof out, WXL_UNIT_FLAG_SIMPLIFY, u) == 1 &&
          strcmp(out, "J") == 0);
    /* Chained division is accepted, while "km" without the prefix tilde is refused. */
    wxl_parse_unit("m/s/s", &ok);
    CHECK(ok);
    wxl_parse_unit("km", &ok);
    CHECK(!ok);

    /* Exponents from -9 upward map to themselves, and -10 has no encoding. */
    CHECK(wxl_exponent_to_int(10) == 0 && wxl_int_to_exponent(-9) == -9);
    CHECK(wxl_int_to_exponent(-10) == WXL_UNIT_EXP_INVALID);
    CHECK(wxl_prefix_unit_valid(kilo, 2) && wxl_prefix_unit_valid(kibi, 2));
    /* Binary prefixes are accepted for some units and currencies but not for unit 4 or currency
       177, while the decimal prefix is accepted for currency 177. */
    CHECK(!wxl_prefix_unit_valid(kibi, 4) && wxl_currency_prefix_valid(4, kibi));
    CHECK(!wxl_currency_prefix_valid(177, kibi) && wxl_currency_prefix_valid(177, kilo));

    CHECK(wxl_unit_is_currency(177) && wxl_unit_is_fiat(379) && wxl_unit_is_crypto(298));
    CHECK(!wxl_unit_is_currency(133) && !wxl_unit_is_crypto(297));
    /* Currency codes are case sensitive, and an unknown code gives 0. */
    CHECK(wxl_parse_currency_str("EUR", 3) == 177 && wxl_parse_currency_str("eur", 3) == 0);
    /* found tells "minor unit 0" apart from "no such currency", because both return 0. */
    CHECK(wxl_currency_minor_unit(333, &found) == 24 && found);
    CHECK(wxl_currency_minor_unit(4, &found) == 0 && !found);
    cur = wxl_currency_info(379);
    CHECK(cur != NULL && strcmp(cur->code, "XCG") == 0 && cur->numeric == 532);
    CHECK(strcmp(cur->name, "Caribbean Guilder") == 0 && wxl_currency_info(133) == NULL);

    /* This function takes its outputs in the order has_offset, offset, ok. wxl_unit_convert_factor
       below takes ok first, then has_offset. */
    f = wxl_unit_to_si_factor(&has_offset, &offset, &ok, wxl_parse_unit("k~m", NULL));
    CHECK(ok && !has_offset && f == 1000.0 && offset == 0.0);
    /* For kg·m²/s² the check expects exponent 2 at index 0, 1 at index 1 and -2 at index 2. */
    CHECK(wxl_unit_dimension_vector(dim, u) && dim[0] == 2 && dim[1] == 1 && dim[2] == -2);
    CHECK(wxl_units_compatible(wxl_parse_unit("k~m", NULL), wxl_parse_unit("mi", NULL)));
    /* A decimal prefix on bytes scales by 1000, not 1024. */
    f = wxl_unit_convert_factor(&ok, &has_offset, wxl_parse_unit("k~B", NULL),
                                wxl_parse_unit("B", NULL));
    CHECK(ok && !has_offset && f == 1000.0);
    /* k~m·m reduces to a single factor with exponent 2. The prefix moves into scale as 1000, and
       the second output is optional. */
    r = wxl_unit_reduce(&scale, NULL, wxl_parse_unit("k~m*m", NULL));
    CHECK(r.count == 1 && r.factors[0].exponent == 2 && scale == 1000.0);

    /* The text is 15 bytes long. "_16" sets param to 16, and the unit part "m" comes back both as
       text and as a parsed unit whose id is 4. */
    a = wxl_parse_type_annotation("sint:32, _16, m", 15, &ok, &unit_ok, &too_long, &u, text,
                                  &text_len);
    CHECK(ok && unit_ok && !too_long && a.type == WXL_TYPE_SINT && a.bits == 32 && a.param == 16);
    CHECK(text_len == 1 && strcmp(text, "m") == 0 && u.count == 1 && u.factors[0].unit_id == 4);
    /* Every output after ok may be NULL. */
    a = wxl_parse_type_annotation("datetime:gps", 12, &ok, NULL, NULL, NULL, NULL, NULL);
    CHECK(ok && a.param == WXL_EPOCH_GPS);
    CHECK(strcmp(wxlr_datetime_epoch_name(a), "gps") == 0 && wxlr_datetime_epoch_mjd(a) == 44244);
    /* Epoch names are looked up case sensitively, and an unknown name gives -1. */
    CHECK(wxlr_datetime_epoch_index("beidou") == 8 && wxlr_datetime_epoch_index("GPS") == -1);

    if (failures == 0) printf("units from C99: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
