/* convert_units.c - converts quantities between units: "convert_units 5 k~m/h m/s". Without
   arguments it runs a small table of conversions. */
#include <stdio.h>
#include <stdlib.h>

#include "wexlan.h"

static bool convert(double value, const char *from_text, const char *to_text) {
    bool ok_from = false, ok_to = false;
    wxl_unit from = wxl_parse_unit(from_text, &ok_from);
    wxl_unit to   = wxl_parse_unit(to_text, &ok_to);
    if (!ok_from || !ok_to) {
        printf("%s or %s is not a unit\n", from_text, to_text);
        return false;
    }
    if (!wxl_units_compatible(from, to)) {
        printf("%g %s cannot be converted to %s\n", value, from_text, to_text);
        return false;
    }
    /* Scales with their own zero point (degrees Celsius, Fahrenheit) go through SI values. */
    double f_from, f_to, o_from = 0, o_to = 0;
    bool okf = false, okt = false;
    f_from = wxl_unit_to_si_factor(NULL, &o_from, &okf, from);
    f_to   = wxl_unit_to_si_factor(NULL, &o_to, &okt, to);
    if (!okf || !okt) return false;
    double result = (value * f_from + o_from - o_to) / f_to;
    char a[WXL_UNIT_STRING_MAX], b[WXL_UNIT_STRING_MAX];
    wxl_unit_to_string(a, sizeof a, from);
    wxl_unit_to_string(b, sizeof b, to);
    printf("%g %s = %.10g %s\n", value, a, result, b);
    return true;
}

int main(int argc, char **argv) {
    if (argc == 4) return convert(strtod(argv[1], NULL), argv[2], argv[3]) ? 0 : 1;
    if (argc != 1) {
        fprintf(stderr, "usage: convert_units [VALUE FROM TO]\n");
        return 2;
    }
    bool ok = convert(5, "k~m/h", "m/s") && convert(1.65, "m", "ft") && convert(3, "k~W*h", "J") &&
              convert(100, "°C", "°F") && convert(1, "Ki~B", "B");
    /* Incompatible units are refused. */
    ok = ok && !convert(1, "m", "s");
    return ok ? 0 : 1;
}
