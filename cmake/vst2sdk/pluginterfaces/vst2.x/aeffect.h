// VST2 host interface for JUCE's VST2 wrapper and hosting code, taken from
// Debian's free fst headers. Two of fst's declarations are shorter than what
// JUCE (and every VST2 host) takes them to be, so we rename them away and
// provide layout-compatible full-size ones, so that neither JUCE's hosting code
// nor a plug-in writes past the end of what the other side allocated:
// - the speaker arrangement: fst has a flexible array, JUCE a fixed array of 8;
// - the pin properties: fst stops after the short label, while the format keeps
//   48 reserved bytes there, into which a plug-in writing a full-length short
//   label puts its terminating zero (JUCE's wrapper does).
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
#endif

#ifndef QN_VST_PIN_PROPERTIES_DEFINED
#define QN_VST_PIN_PROPERTIES_DEFINED
typedef struct VstPinProperties_
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
} VstPinProperties;
#endif
