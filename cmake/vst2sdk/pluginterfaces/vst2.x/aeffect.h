// VST2 host interface for JUCE's VST2 wrapper and hosting code, taken from
// Debian's free fst headers. fst declares the speaker arrangement with a
// flexible array, while JUCE sizes it as a fixed array of 8 speakers; we
// rename fst's declaration away and provide a layout-compatible fixed one so
// that JUCE's hosting code never writes past the end of an allocation.
#pragma once
#define VstSpeakerArrangement VstSpeakerArrangement_fstFlexible
#include <pluginterfaces/fst/aeffect.h>
#undef VstSpeakerArrangement

#ifndef QN_VST_SPEAKER_ARRANGEMENT_DEFINED
#define QN_VST_SPEAKER_ARRANGEMENT_DEFINED
typedef struct VstSpeakerArrangement_
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;
#endif
