# The fuzz targets, shared by the libFuzzer build (fuzz/CMakeLists.txt) and by the corpus
# replay tests of the ordinary suite (tests/robust/CMakeLists.txt). Target <name> is built
# from fuzz/fuzz_<name>.cpp and replays fuzz/corpus/<name>/.
set(WXL_FUZZ_TARGETS reader roundtrip dom stream units scalar bigint bigfloat time)

# Extra libraries of a target (GMP is the reference for big integers).
find_library(WXL_FUZZ_GMP gmp REQUIRED)
set(WXL_FUZZ_LIBS_bigint ${WXL_FUZZ_GMP})

# wxl_fuzz_executable(<target> <name> <driver sources...>) builds one target of fuzz/ with
# the given driver: replay_main.cpp for the plain program, nothing for libFuzzer.
function(wxl_fuzz_executable target name)
    add_executable(${target} ${PROJECT_SOURCE_DIR}/fuzz/fuzz_${name}.cpp ${ARGN})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src
                                                 ${PROJECT_SOURCE_DIR}/fuzz
                                                 ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(${target} PRIVATE ${WXL_WARNINGS})
    target_link_libraries(${target} PRIVATE vuvoriz_static ${WXL_FUZZ_LIBS_${name}})
endfunction()
