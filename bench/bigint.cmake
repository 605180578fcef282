find_library(GMP_LIBRARY gmp REQUIRED)
wxl_add_bench(bigint LIBS ${GMP_LIBRARY})
