# Whole-tree sanitizer builds.
#
# QN_SANITIZER = address | thread compiles and links every target of the tree with that
# sanitizer: our libraries, the plug-ins and the compiled JUCE libraries alike. Only then
# does ThreadSanitizer see JUCE's own atomics, locks and message queue (with an
# uninstrumented JUCE every hand-over through it looks like a race, and races inside it
# go unseen), and only then does AddressSanitizer check the memory that JUCE frees.
#
# Such a tree is meant for the tests labelled `asan` and `tsan` (scripts/test-sanitizers.sh
# builds the target qn_sanitizer_tests and runs `ctest -L <label>` there):
#   qn_sanitizer_test(<program>...)  registers test programs whose tests carry the labels;
#                                    qn_sanitizer_tests builds them (and what they depend on)
#   QN_SANITIZER_LABELS              the tree's label for those tests: `asan` in an address
#                                    tree, `tsan` in a thread tree, none in a normal tree
#   QN_SANITIZER_FAIL_REGEX          a report of the tree's sanitizer fails a test
# The run-time options and suppression files are compiled into the test programs
# (tests/support/SanitizerOptions.cpp), so a program run by hand behaves as under CTest;
# ASAN_OPTIONS, LSAN_OPTIONS and TSAN_OPTIONS still override them.
#
# The programs that compile their own -fsanitize sources in a normal tree (board, pedal
# frame and DSP hand-over thread tests, board address tests) are left out of a sanitized
# tree: the labelled programs run the same tests with everything instrumented, and two
# sanitizers in one program do not link.
set(QN_SANITIZER "" CACHE STRING "Sanitizer for the whole tree: empty, address or thread")
set_property(CACHE QN_SANITIZER PROPERTY STRINGS "" address thread)

set(QN_SANITIZER_LABELS "")
set(QN_SANITIZER_FAIL_REGEX "")

function(qn_sanitizer_test)
    set_property(GLOBAL APPEND PROPERTY QN_SANITIZER_TEST_TARGETS ${ARGN})
endfunction()

# qn_address_sanitizer_test(<program> <test>...): tests that only the AddressSanitizer
# stage runs (whole-family hosting and editor teardown, where memory errors are the
# question); in an address tree they get the label `asan` and the program is built by
# qn_sanitizer_tests, elsewhere they stay plain tests.
function(qn_address_sanitizer_test program)
    if(QN_SANITIZER STREQUAL "address")
        qn_sanitizer_test(${program})
        set_tests_properties(${ARGN} PROPERTIES LABELS asan)
    endif()
endfunction()

if(QN_SANITIZER STREQUAL "")
    return()
endif()

if(QN_SANITIZER STREQUAL "address")
    set(qn_flags -fsanitize=address -fno-omit-frame-pointer)
    set(QN_SANITIZER_LABELS asan)
    # The leak checker's own failure (its tracer dying) prints no "ERROR:" line.
    set(QN_SANITIZER_FAIL_REGEX "ERROR: AddressSanitizer|ERROR: LeakSanitizer|LeakSanitizer has encountered a fatal error")
elseif(QN_SANITIZER STREQUAL "thread")
    set(qn_flags -fsanitize=thread)
    set(QN_SANITIZER_LABELS tsan)
    set(QN_SANITIZER_FAIL_REGEX "WARNING: ThreadSanitizer|ThreadSanitizer: reported")
else()
    message(FATAL_ERROR "QN_SANITIZER must be empty, address or thread (not '${QN_SANITIZER}')")
endif()
add_compile_options(${qn_flags})
add_link_options(${qn_flags})

# The programs' own sanitizer builds are replaced by the tree's (see above). Normal
# variables take precedence over option() (policy CMP0077).
foreach(own QN_BOARD_THREAD_SANITIZER_TESTS QN_BOARD_ADDRESS_SANITIZER_TESTS
            QN_PEDAL_THREAD_SANITIZER_TESTS QN_DSP_THREAD_SANITIZER_TESTS
            QN_CORE_THREAD_SANITIZER_TESTS QN_WEB_THREAD_SANITIZER_TESTS)
    set(${own} OFF)
endforeach()

# The build tools that run while the tree builds (the resource generators) link the
# instrumented JUCE too; they are told not to report (QnSanitizerToolOptions.cpp).
set(QN_SANITIZER_BUILD_TOOLS qn_impulse_generator qn_artgen)

# qn_sanitizer_tests: every registered program, built once all folders have been read.
function(qn_finish_sanitized_tree)
    foreach(tool IN LISTS QN_SANITIZER_BUILD_TOOLS)
        if(TARGET ${tool})
            target_sources(${tool} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/QnSanitizerToolOptions.cpp")
        endif()
    endforeach()
    get_property(programs GLOBAL PROPERTY QN_SANITIZER_TEST_TARGETS)
    add_custom_target(qn_sanitizer_tests)
    foreach(p IN LISTS programs)
        if(TARGET ${p})
            add_dependencies(qn_sanitizer_tests ${p})
        endif()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL qn_finish_sanitized_tree)
