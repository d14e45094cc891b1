# Reads a built plug-in module's dynamic symbol table and fails when the module
# shows the dynamic loader anything beyond its format's entry points, or any
# GNU-unique symbol: a host that loads two of our plug-ins binds such symbols
# to whichever module came first, and the second one then runs on the first
# one's objects.
#
#   cmake -DNM=<nm> -DFORMAT=VST3|VST -DBINARY=<module> -P CheckPluginExports.cmake
cmake_minimum_required(VERSION 3.22)

if(NOT NM OR NOT FORMAT OR NOT BINARY)
    message(FATAL_ERROR "usage: cmake -DNM=<nm> -DFORMAT=VST3|VST -DBINARY=<module> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

if(FORMAT STREQUAL "VST3")
    set(entry_points GetPluginFactory ModuleEntry ModuleExit)
elseif(FORMAT STREQUAL "VST")
    set(entry_points VSTPluginMain main)
else()
    message(FATAL_ERROR "unknown plug-in format ${FORMAT}")
endif()

execute_process(COMMAND "${NM}" -D --defined-only "${BINARY}"
    OUTPUT_VARIABLE table
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${BINARY}: ${errors}")
endif()

string(REPLACE "\n" ";" lines "${table}")
set(found "")
set(extra "")
set(unique "")
foreach(line IN LISTS lines)
    # "<address> <type> <name>"
    if(NOT line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
        continue()
    endif()
    set(type "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(type STREQUAL "u")
        list(APPEND unique "${name}")
    endif()
    if(name IN_LIST entry_points)
        list(APPEND found "${name}")
    else()
        list(APPEND extra "${name}")
    endif()
endforeach()

set(failures "")
foreach(name IN LISTS entry_points)
    if(NOT name IN_LIST found)
        string(APPEND failures "  entry point missing: ${name}\n")
    endif()
endforeach()
# Names the first twenty of a list of symbols under a heading.
function(describe symbols heading out)
    list(LENGTH symbols count)
    if(count GREATER 0)
        list(SUBLIST symbols 0 20 shown)
        list(JOIN shown "\n    " shown)
        set(${out} "${${out}}  ${count} ${heading}, e.g.\n    ${shown}\n" PARENT_SCOPE)
    endif()
endfunction()
describe("${extra}" "exported symbols beyond the ${FORMAT} entry points" failures)
describe("${unique}" "GNU-unique symbols" failures)

if(failures)
    message(FATAL_ERROR "${BINARY}:\n${failures}")
endif()
list(JOIN found ", " found)
message(STATUS "${BINARY}: exports ${found} only")
