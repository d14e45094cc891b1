# Symbol visibility of everything we compile, JUCE included.
#
# Each plug-in module (VST3 bundle, VST2 library) carries its own copy of JUCE,
# of our libraries and of their process-wide objects (the settings object, the
# update manager, the look-and-feels, JUCE's singletons). Hosts load several of
# our plug-ins into one process, so no module may show any of that to the
# dynamic loader: an exported or GNU-unique symbol is bound to the first module
# that defined it, and the second plug-in then runs on the first one's objects.
#
# So every target is compiled with hidden visibility (inline functions too), and
# without GNU-unique binding for the function-local statics of inline functions
# and templates (libstdc++'s headers force default visibility on what they
# declare, which would otherwise make such statics unique again). The modules are
# then linked with a version script that names only the format's entry points
# (qn_link_plugin_module). What the family shares inside one process goes through
# files and named locks, never through symbols.
#
# Code and data also go into sections of their own, so the linker drops from a
# module whatever it does not reach: JUCE code that no product calls, and the
# images and impulse responses of the other products.
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
add_compile_options(
    "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-fno-gnu-unique>"
    -ffunction-sections
    -fdata-sections)

set(QN_EXPORT_MAPS_DIR "${CMAKE_CURRENT_LIST_DIR}/exports")

# Links a plug-in module (<product>_VST3 or <product>_VST) so that its dynamic
# symbol table holds the format's entry points only (exports/<format>.map),
# with no symbol of any static library it links, and without unreached sections.
# A standalone program (format Standalone) exports nothing anyway; it only
# leaves out what it does not reach.
function(qn_link_plugin_module target format)
    target_link_options(${target} PRIVATE "LINKER:--gc-sections")
    if(format STREQUAL "Standalone")
        return()
    endif()
    set(map "${QN_EXPORT_MAPS_DIR}/${format}.map")
    target_link_options(${target} PRIVATE
        "LINKER:--version-script=${map}"
        "LINKER:--exclude-libs,ALL")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
endfunction()
