#pragma once
// Note values of the delay's synchronised time knobs.
#include <juce_core/juce_core.h>

/** Fifteen note values, shortest first; within each value the order is triplet, plain,
    dotted, so the lengths are not monotonic in the index. */
struct DelayNoteValues
{
    static constexpr int count = 15;

    /** Names ("1/64" ... "1/1"), built once. */
    static const juce::StringArray& names();

    /** Length of note `index` in quarter-note beats (single-precision values); 0 outside. */
    static float beats (int index) noexcept;
};
