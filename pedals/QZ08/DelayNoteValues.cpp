/*
 * Holds the names and beat lengths of the delay's note values in two tables that share one index,
 * so entries must be changed in both together.
 */
#include "pedals/QZ08/DelayNoteValues.h"

const juce::StringArray& DelayNoteValues::names()
{
    static const juce::StringArray table { "1/64", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D",
                                           "1/4T", "1/4",  "1/4D", "1/2T",  "1/2",  "1/2D", "1/1" };
    return table;
}

float DelayNoteValues::beats (int index) noexcept
{
    // Index 5, "1/8T", lasts 0.333 beats and is shorter than index 4, "1/16D", at 0.375.
    static constexpr float table[count] = { 0.0625f, 0.125f, 1.0f / 6.0f, 0.25f, 0.375f, 1.0f / 3.0f, 0.5f, 0.75f,
                                            2.0f / 3.0f, 1.0f, 1.5f, 4.0f / 3.0f, 2.0f, 3.0f, 4.0f };
    return juce::isPositiveAndBelow (index, count) ? table[index] : 0.0f;
}
