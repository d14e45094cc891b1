#pragma once
// The Speed knob of the oscillator pedals (chorus/vibrato, phase-vibe, tremolo/auto-pan):
// one note-value swap and one rate law, shared so the three pedals cannot drift apart.
#include "QNModules/core/Parameter.h"
#include "dsp/Lfo.h"
#include "pedals/common/tempo/TempoSyncSwap.h"

/** The Sync swap of a Speed knob: note names, "1/4" (index 3) when synchronised, 3.5 free. */
const TempoSyncSwap& oscillatorSpeedSwap();

/** Sets the oscillator's rate from the Speed knob: a note value of `bpm` while
    synchronised, the free-rate law of the knob's position otherwise. */
void applyOscillatorSpeed (QN::Lfo& lfo, bool synchronised, double bpm, const QN::Parameter& speed);
