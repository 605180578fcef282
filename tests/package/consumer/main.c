/* A user's program built against an installed vuvoriz. */
#include <stdio.h>
#include <string.h>

#include <wexlan.h>

int main(void) {
    if (wxlr_version() != 10100 || strcmp(wxlr_version_string(), "1.1.0") != 0) return 1;
    if (!wxl_validate_uint_range("255", 8, 10) || wxl_validate_uint_range("256", 8, 10)) return 1;
    printf("linked vuvoriz %s\n", wxlr_version_string());
    return 0;
}
