find_library(UDUNITS2_LIBRARY udunits2 REQUIRED)
wxl_add_bench(units LIBS ${UDUNITS2_LIBRARY})
