/*
 * Holds the note-value names and their tempo multipliers as parallel tables, and converts between
 * a position in a name list and its text.
 */
#include "dsp/SyncNotes.h"

namespace QN
{
const juce::StringArray& syncNoteNames()
{
    // A function-local static: built on first use under the compiler's one-time guard.
    static const juce::StringArray names { "2/1",  "1/1D", "2/1T", "1/1",  "1/2D", "1/2",
                                           "1/4D", "1/2T", "1/4",  "1/8D", "1/4T", "1/8",
                                           "1/16D", "1/8T", "1/16", "1/32" };
    return names;
}

// Same order as syncNoteNames, so both must change together. Index 8 is "1/4" with 4.0: times
// 0.25, one cycle per beat.
const std::array<double, numSyncNotes> syncNoteMultipliers {
    0.5, (double) (2.0f / 3.0f), 0.75, 1.0, (double) (4.0f / 3.0f), 2.0,
    (double) (8.0f / 3.0f), 3.0, 4.0, (double) (16.0f / 3.0f), 6.0, 8.0,
    (double) (32.0f / 3.0f), 12.0, 16.0, 32.0
};

juce::String noteValueToText (const juce::StringArray& names, float plainValue)
{
    // Written as a negated range test so that NaN is rejected too. Values between -1 and 0 pass
    // and truncate to index 0.
    if (! (plainValue > -1.0f && plainValue < (float) names.size()))
        return {};
    const int index = static_cast<int> (plainValue); // truncation toward zero
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}

float noteTextToValue (const juce::StringArray& names, const juce::String& text)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == text)
            return (float) i;
    return 0.0f;
}
} // namespace QN
