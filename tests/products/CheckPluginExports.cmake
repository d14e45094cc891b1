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
list(LENGTH extra extra_count)
if(extra_count GREATER 0)
    list(SUBLIST extra 0 20 shown)
    list(JOIN shown "\n    " shown)
    string(APPEND failures "  ${extra_count} exported symbols beyond the ${FORMAT} entry points, e.g.\n    ${shown}\n")
endif()
list(LENGTH unique unique_count)
if(unique_count GREATER 0)
    list(SUBLIST unique 0 20 shown)
    list(JOIN shown "\n    " shown)
    string(APPEND failures "  ${unique_count} GNU-unique symbols, e.g.\n    ${shown}\n")
endif()

if(failures)
    message(FATAL_ERROR "${BINARY}:\n${failures}")
endif()
list(JOIN found ", " found)
message(STATUS "${BINARY}: exports ${found} only")
