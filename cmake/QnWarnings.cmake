# Warnings for our own code (never applied to JUCE's sources, which warn on g++ 12).
add_library(qn_warnings INTERFACE)
target_compile_options(qn_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
