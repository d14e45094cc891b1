# QN_FUZZ=ON: a build of only the fuzz targets of tests/fuzz and what they link, with
# clang's libFuzzer (scripts/fuzz.sh makes it in its own build folder). Everything, JUCE
# included, is compiled with AddressSanitizer and the fuzzer's coverage, so a read past
# the end inside JUCE's parser is caught where it happens; our own code also gets
# UndefinedBehaviorSanitizer, every finding fatal (JUCE's own undefined behaviour, which
# we cannot change, is left out).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QN_FUZZ needs clang's libFuzzer: configure with "
                        "-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14")
endif()

set(QN_BUILD_TESTS OFF CACHE BOOL "Build the test programs" FORCE)
set(QN_BUILD_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)
set(QN_BUILD_PLUGINS OFF CACHE BOOL "Build the nine plug-ins" FORCE)

add_compile_options(-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer)
add_link_options(-fsanitize=address)

# Called once the compiled JUCE library is defined: what follows is our own code.
macro(qn_fuzz_instrument_own_code)
    add_compile_options(-fsanitize=undefined -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=undefined)
endmacro()
