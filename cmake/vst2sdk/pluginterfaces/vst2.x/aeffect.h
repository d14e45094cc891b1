// VST2 host interface for JUCE's VST2 wrapper and hosting code, taken from
// Debian's free fst headers. fst declares the speaker arrangement with a
// flexible array, while JUCE sizes it as a fixed array of 8 speakers; we
// rename fst's declaration away and provide a layout-compatible fixed one so
// that JUCE's hosting code never writes past the end of an allocation.
// fst's pin properties also lack the format's 48 reserved bytes after the short
// label, into which JUCE's wrapper writes the label's terminating zero (9 bytes
// into 8): a host that sizes the record from fst's declaration (JUCE's hosting
// code) would have its stack overwritten, so the record gets its full size too.
#pragma once
#define VstSpeakerArrangement VstSpeakerArrangement_fstFlexible
#define VstPinProperties VstPinProperties_fstShort
#include <pluginterfaces/fst/aeffect.h>
#undef VstSpeakerArrangement
#undef VstPinProperties

#ifndef QN_VST_SPEAKER_ARRANGEMENT_DEFINED
#define QN_VST_SPEAKER_ARRANGEMENT_DEFINED
typedef struct VstSpeakerArrangement_
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;

typedef struct VstPinProperties_
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
} VstPinProperties;
#endif
