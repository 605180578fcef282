/* The one check of the C programs: reports a failed condition and counts it. */
#ifndef WXL_TESTS_C_CHECK_H
#define WXL_TESTS_C_CHECK_H

#include <stdio.h>

/* Gives every C test program one failure counter and the CHECK macro. CHECK prints the file, the
   line and the condition text to stderr for each false condition and counts it, so a program runs
   all its checks to the end and then decides its exit status from failures. */
static int failures = 0;
/* failures is static, so each program that includes this header keeps its own count. The do-while
   wrapper makes CHECK a single statement that is safe inside if and else, and cond is evaluated
   once. */
#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);               \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

#endif
