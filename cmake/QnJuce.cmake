# JUCE is compiled once into static libraries that every product, test and
# benchmark links, instead of once per target as JUCE's interface modules do.
#
#   qn_juce       - the modules with the settings the plug-ins ship with
#   qn_juce_host  - the same with VST2/VST3 hosting on, for tests that load
#                   the built plug-ins as a DAW does
#
# Targets never link juce::juce_* themselves; they link qn_juce (or
# qn_juce_host), which carries the include folders and definitions along.

# Hidden symbols for every target from here on, the compiled JUCE included.
include(QnVisibility)

find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

juce_set_vst2_sdk_path("${CMAKE_SOURCE_DIR}/cmake/vst2sdk")

# JUCE's own files that we compile patched (cmake/juce-patches/README.md says why and
# when each patch can go).
include(QnJucePatches)
qn_patch_juce_source(juce_audio_plugin_client/VST/juce_VST_Wrapper.cpp
    INCLUDED_BY juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp
    PATCHES vst2-editor-reparent-once.patch vst2-editor-gone-window-errors.patch)
qn_patch_juce_source(juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    INCLUDED_BY juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    PATCHES vst3-controller-starts-from-processor-values.patch)

# System libraries that the compiled modules call; listed explicitly because a
# static library does not carry its private interface dependencies' link flags
# in an order the linker accepts.
pkg_check_modules(QN_JUCE_SYSLIBS REQUIRED IMPORTED_TARGET
    libcurl alsa freetype2 fontconfig libpng libjpeg zlib)
find_package(Threads REQUIRED)

set(QN_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

function(qn_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "DEFINITIONS" ${ARGN})
    add_library(${name}_objects STATIC)
    set_target_properties(${name}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(${name}_objects PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_cryptography)
    target_compile_definitions(${name}_objects PUBLIC ${QN_JUCE_DEFINITIONS} ${ARG_DEFINITIONS})
    target_include_directories(${name}_objects PRIVATE "${CMAKE_SOURCE_DIR}/cmake/vst2sdk")
    target_compile_features(${name}_objects PUBLIC cxx_std_17)

    # Compiling against JUCE's headers with this library's settings ...
    add_library(${name}_headers INTERFACE)
    target_include_directories(${name}_headers INTERFACE
        $<TARGET_PROPERTY:${name}_objects,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name}_headers INTERFACE
        $<TARGET_PROPERTY:${name}_objects,COMPILE_DEFINITIONS>)
    target_compile_features(${name}_headers INTERFACE cxx_std_17)

    # The compiled modules carry the system libraries they call, so these
    # always follow them on a link line.
    target_link_libraries(${name}_objects PUBLIC
        PkgConfig::QN_JUCE_SYSLIBS Threads::Threads ${CMAKE_DL_LIBS} rt)

    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${name}_headers qn_juce_selected_objects)
endfunction()

# Which compiled JUCE a program gets is decided once, for the program being
# linked: the one with hosting when the program sets QN_JUCE_HOSTING, the
# plain one otherwise. Every library that compiles against JUCE's headers
# names this selector, so the compiled modules land after all of our static
# libraries on the link line, whatever order they were listed in.
add_library(qn_juce_selected_objects INTERFACE)
target_link_libraries(qn_juce_selected_objects INTERFACE
    "$<IF:$<BOOL:$<TARGET_PROPERTY:QN_JUCE_HOSTING>>,qn_juce_host_objects,qn_juce_objects>")

# Product code compiles against qn_juce_headers; plug-ins link qn_juce; tests
# that host plug-ins link qn_juce_host and set QN_JUCE_HOSTING instead (hosting adds classes but does
# not change the layout of anything the product libraries use).
qn_add_juce_library(qn_juce)
target_link_libraries(qn_juce_headers INTERFACE qn_juce_selected_objects)

if(QN_BUILD_TESTS OR QN_BUILD_BENCH)
    qn_add_juce_library(qn_juce_host
        DEFINITIONS JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_VST=1)
endif()
