#pragma once
// Note values that the tempo-synchronised modulation pedals offer on their Speed knob.
#include <juce_core/juce_core.h>

#include <array>

namespace QN
{
/** Number of note values of the oscillator pedals (index 0 = slowest). */
constexpr int numSyncNotes = 16;

/** The note-value names, slow to fast ("2/1" ... "1/32"); built once, thread-safely. */
const juce::StringArray& syncNoteNames();

/** Tempo multiplier of each note value; times 0.25 it is oscillator cycles per beat.
    The thirds are single-precision values widened to double, as the stored presets
    of the pedals were tuned with them. */
extern const std::array<double, numSyncNotes> syncNoteMultipliers;

/** Text of a note-value position: the name at the truncated index, empty outside the table. */
juce::String noteValueToText (const juce::StringArray& names, float plainValue);

/** Index of the first name equal to the text (exact, case-sensitive), 0 when none is. */
float noteTextToValue (const juce::StringArray& names, const juce::String& text);

/** Nearest whole number, halves away from zero (the rounding every note index uses). */
inline int roundNoteIndex (float plainValue) noexcept
{
    return static_cast<int> (plainValue >= 0.0f ? plainValue + 0.5f : plainValue - 0.5f);
}
} // namespace QN
