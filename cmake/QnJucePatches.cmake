# Small fixes to JUCE's own source files, carried as patches against Debian's JUCE
# (see cmake/juce-patches/README.md for each patch, why we carry it and when to drop it).
#
# qn_patch_juce_source(<file> [INCLUDED_BY <compiled file>] PATCHES <patch>...)
#   <file>         a source file of JUCE's modules, relative to the modules folder, e.g.
#                  juce_audio_plugin_client/VST/juce_VST_Wrapper.cpp
#   INCLUDED_BY    the file that JUCE's targets compile and that includes <file>; JUCE's
#                  plug-in clients compile juce_audio_plugin_client_<format>.cpp, which
#                  includes the format's wrapper. Defaults to <file> itself.
#   PATCHES        unified diffs of <file> alone, in cmake/juce-patches, applied to it in the
#                  order given (whatever paths their headers name). One call per file.
#
# At configure time <file> is copied from Debian's modules into <build>/juce-patched/
# (with LF line endings: Debian's JUCE has CRLF files, the patches are plain text) and
# the patches are applied to the copy. A patch that does not apply exactly, without fuzz
# (after a JUCE upgrade, say), stops the configure with the reason. INCLUDED_BY is copied
# beside it unchanged, so that its relative #include finds the patched copy, and every
# JUCE interface target that compiles Debian's INCLUDED_BY compiles the copy instead (for
# the plug-in clients: each product's <product>_<format> target). The copies' other
# relative includes ("../utility/...") still reach Debian's files, through -iquote of
# their folders in Debian's modules.
find_program(QN_PATCH_PROGRAM patch REQUIRED)

set(QN_JUCE_PATCH_DIR "${CMAKE_CURRENT_LIST_DIR}/juce-patches")
set(QN_JUCE_PATCHED_DIR "${CMAKE_BINARY_DIR}/juce-patched")

# Copies <file> from Debian's modules to <staged> with LF line endings.
function(_qn_copy_juce_source file staged)
    file(READ "${JUCE_MODULES_DIR}/${file}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    file(WRITE "${staged}" "${text}")
endfunction()

function(qn_patch_juce_source file)
    cmake_parse_arguments(ARG "" "INCLUDED_BY" "PATCHES" ${ARGN})
    if(NOT ARG_PATCHES)
        message(FATAL_ERROR "qn_patch_juce_source(${file}): no PATCHES")
    endif()
    if(NOT ARG_INCLUDED_BY)
        set(ARG_INCLUDED_BY "${file}")
    endif()
    get_property(done GLOBAL PROPERTY QN_JUCE_PATCHED_FILES)
    if(file IN_LIST done)
        message(FATAL_ERROR "qn_patch_juce_source(${file}): list all of a file's patches in one call")
    endif()
    foreach(f IN ITEMS "${file}" "${ARG_INCLUDED_BY}")
        if(NOT EXISTS "${JUCE_MODULES_DIR}/${f}")
            message(FATAL_ERROR "qn_patch_juce_source: JUCE has no ${f} under ${JUCE_MODULES_DIR}; "
                                "drop or redo the patches of cmake/juce-patches/README.md")
        endif()
        set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${JUCE_MODULES_DIR}/${f}")
    endforeach()

    # Patch a fresh copy in a staging folder; the copy that is compiled is replaced only
    # when the result differs, so a reconfigure rebuilds nothing.
    set(staging "${QN_JUCE_PATCHED_DIR}/.staging")
    file(REMOVE_RECURSE "${staging}")
    _qn_copy_juce_source("${file}" "${staging}/${file}")
    foreach(patch IN LISTS ARG_PATCHES)
        set(patchFile "${QN_JUCE_PATCH_DIR}/${patch}")
        if(NOT EXISTS "${patchFile}")
            message(FATAL_ERROR "qn_patch_juce_source(${file}): ${patchFile} is missing")
        endif()
        set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patchFile}")
        execute_process(
            COMMAND "${QN_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch
                    --reject-file=- "${staging}/${file}" "${patchFile}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR
                "${patch} no longer applies to JUCE ${JUCE_VERSION}'s ${file}:\n${output}\n"
                "See cmake/juce-patches/README.md: drop the patch if this JUCE has the fix, "
                "or redo it against this JUCE.")
        endif()
    endforeach()
    if(NOT ARG_INCLUDED_BY STREQUAL file)
        _qn_copy_juce_source("${ARG_INCLUDED_BY}" "${staging}/${ARG_INCLUDED_BY}")
    endif()
    foreach(f IN ITEMS "${file}" "${ARG_INCLUDED_BY}")
        get_filename_component(dir "${QN_JUCE_PATCHED_DIR}/${f}" DIRECTORY)
        file(MAKE_DIRECTORY "${dir}")
        file(COPY_FILE "${staging}/${f}" "${QN_JUCE_PATCHED_DIR}/${f}" ONLY_IF_DIFFERENT)
    endforeach()
    file(REMOVE_RECURSE "${staging}")

    # Every JUCE target that compiles Debian's file compiles the copy instead.
    set(debian "${JUCE_MODULES_DIR}/${ARG_INCLUDED_BY}")
    set(copy "${QN_JUCE_PATCHED_DIR}/${ARG_INCLUDED_BY}")
    get_filename_component(debianFileDir "${JUCE_MODULES_DIR}/${file}" DIRECTORY)
    get_filename_component(debianEntryDir "${debian}" DIRECTORY)
    get_property(targets DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
    set(replaced "")
    foreach(target IN LISTS targets)
        if(NOT target MATCHES "^juce_")
            continue()
        endif()
        get_target_property(sources ${target} INTERFACE_SOURCES)
        if(NOT sources)
            continue()
        endif()
        list(FIND sources "${debian}" at)
        if(at LESS 0)
            list(FIND sources "${copy}" at)
            if(at LESS 0)
                continue()
            endif()
        endif()
        list(REMOVE_AT sources ${at})
        list(INSERT sources ${at} "${copy}")
        set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${sources}")
        get_target_property(options ${target} INTERFACE_COMPILE_OPTIONS)
        foreach(dir IN ITEMS "${debianFileDir}" "${debianEntryDir}")
            if(NOT options OR NOT "-iquote${dir}" IN_LIST options)
                set_property(TARGET ${target} APPEND PROPERTY INTERFACE_COMPILE_OPTIONS "-iquote${dir}")
                list(APPEND options "-iquote${dir}")
            endif()
        endforeach()
        list(APPEND replaced ${target})
    endforeach()
    if(NOT replaced)
        message(FATAL_ERROR "qn_patch_juce_source(${file}): no JUCE target compiles ${debian}; "
                            "JUCE's CMake has changed: see cmake/juce-patches/README.md")
    endif()
    set_property(GLOBAL APPEND PROPERTY QN_JUCE_PATCHED_FILES "${file}")
    list(JOIN ARG_PATCHES ", " patchList)
    message(STATUS "JUCE ${JUCE_VERSION}: ${file} patched (${patchList})")
endfunction()
