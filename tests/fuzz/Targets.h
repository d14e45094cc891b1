#pragma once
// The fuzz targets: one per reader of outside bytes, each fed through the entry point
// that a host, the file system or the network reaches, and beside each the writer of its
// seed corpus (small valid inputs made by our own code). Each program links the group of
// its target (the board's and a single pedal's processors cannot share one program).
#include "tests/fuzz/FuzzSupport.h"

namespace QN::Fuzz
{
// BoardTargets.cpp
QN_FUZZ_TARGET (boardChunk);  ///< the board's setStateInformation (chain included), then a block of audio
QN_FUZZ_SEEDS (boardChunk);
QN_FUZZ_TARGET (presetFile);  ///< a .preset file: the scanner's validity test, then the board's loader
QN_FUZZ_SEEDS (presetFile);

// PedalTargets.cpp
QN_FUZZ_TARGET (pedalChunk);  ///< setStateInformation of each of the eight single pedals, then a block of audio
QN_FUZZ_SEEDS (pedalChunk);
QN_FUZZ_TARGET (legacyPedal); ///< the older short state and .pst files, for each of the eight pedals
QN_FUZZ_SEEDS (legacyPedal);

// CoreTargets.cpp
QN_FUZZ_TARGET (settingsFile); ///< Preferences.settings read at start-up, and the XML kept in one of its values
QN_FUZZ_SEEDS (settingsFile);

// WebTargets.cpp
QN_FUZZ_TARGET (updateAnswer); ///< the service's answer, raw and as the data document of a validly signed answer
QN_FUZZ_SEEDS (updateAnswer);
QN_FUZZ_TARGET (updateCache);  ///< a .upd cache file
QN_FUZZ_SEEDS (updateCache);
} // namespace QN::Fuzz
