#pragma once
// The Sync switch of the tempo pedals: turns a time knob into a note-value selector and back.
#include "QNModules/core/Parameter.h"

/** What a time knob becomes while synchronised: a selector over `names` (index 0 ..
    size - 1, whole steps) showing and reading the note names, with `syncedDefault` as its
    default; free again, the ordinary 0 .. 10 knob with `freeDefault`. */
struct TempoSyncSwap
{
    const juce::StringArray& names;
    float syncedDefault;
    float freeDefault;

    /** Swaps `time` to the synchronised or the free form, keeping the knob's position
        (snapped to whole notes while synchronised), and runs the knob's reaction once at
        the end even when its stored value did not change, so the DSP follows the new
        meaning of the same position. Not on the audio thread.

        The position change is never an edit of its own: it carries `changeKind`, a restore
        (so a state or preset restore that switches Sync never marks the current preset
        edited) or, for a Sync edit that the host automated, the host's edit. */
    void apply (QN::Parameter& time, bool synchronised, int changeKind = QN::Parameter::restore) const;

    /** The free range of every knob of the pedals. */
    static juce::NormalisableRange<float> freeRange() { return { 0.0f, 10.0f, 0.1f, 1.0f }; }
};
