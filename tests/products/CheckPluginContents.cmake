# Reads a built plug-in module's own symbol table (the build tree's binary still has
# it) and fails when the module carries art or impulse responses of another product:
# each product links only what it draws and plays, so a pedal's install stays small.
#
#   cmake -DNM=<nm> -DKIND=board|pedal -DCODE=<QZ01..QZ08|QZRV> -DBINARY=<module> -P CheckPluginContents.cmake
cmake_minimum_required(VERSION 3.22)

if(NOT NM OR NOT KIND OR NOT CODE OR NOT BINARY)
    message(FATAL_ERROR "usage: cmake -DNM=<nm> -DKIND=board|pedal -DCODE=<code> -DBINARY=<module> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

execute_process(COMMAND "${NM}" "${BINARY}"
    OUTPUT_VARIABLE table
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${BINARY} (stripped?): ${errors}")
endif()

string(REGEX MATCHALL "qn_art_[A-Za-z0-9]+_(png|ttf)" art "${table}")
list(REMOVE_DUPLICATES art)
string(FIND "${table}" "Impulses6reverb" reverb_at)

set(failures "")
if(KIND STREQUAL "pedal")
    # The single-pedal plug-in: its own face and the single build's controls, the
    # editor chrome and typefaces; nothing of the board or of another pedal.
    string(REPLACE "QZ" "Qz" own_face "qn_art_singleFace${CODE}_png")
    foreach(name IN LISTS art)
        if((name MATCHES "Face" AND NOT name STREQUAL own_face)
           OR (name MATCHES "^qn_art_board" AND NOT name STREQUAL "qn_art_boardLogo_png")
           OR name MATCHES "^qn_art_pedal"
           OR name STREQUAL "qn_art_singleCreamKnob_png")
            string(APPEND failures "  carries ${name}\n")
        endif()
    endforeach()
    if(NOT own_face IN_LIST art)
        string(APPEND failures "  lacks its face ${own_face}\n")
    endif()
    if(NOT reverb_at EQUAL -1)
        string(APPEND failures "  carries the board's impulse responses\n")
    endif()
else()
    # The board: its own art and the pedals' board-build faces and controls, none of
    # the single plug-ins' larger ones; and the impulse responses.
    foreach(name IN LISTS art)
        if(name MATCHES "^qn_art_single")
            string(APPEND failures "  carries ${name}\n")
        endif()
    endforeach()
    if(reverb_at EQUAL -1)
        string(APPEND failures "  lacks the impulse responses\n")
    endif()
endif()

if(failures)
    message(FATAL_ERROR "${BINARY}:\n${failures}")
endif()
list(LENGTH art count)
message(STATUS "${BINARY}: ${count} embedded images and typefaces, all its own")
