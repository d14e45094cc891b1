/*
 * Sets an LFO's rate from one Speed knob, read as a note index or as a free position.
 */
#include "pedals/common/tempo/OscillatorSpeed.h"

#include "dsp/SyncNotes.h"

const TempoSyncSwap& oscillatorSpeedSwap()
{
    static const TempoSyncSwap swap { QN::syncNoteNames(), 3.0f, 3.5f };
    return swap;
}

void applyOscillatorSpeed (QN::Lfo& lfo, bool synchronised, double bpm, const QN::Parameter& speed)
{
    // The synced rate takes beats per second: 120 bpm is passed as 2.
    if (synchronised)
        lfo.setSyncedRate ((float) bpm / 60.0f, QN::roundNoteIndex (speed.getPlainValue()));
    else
        lfo.setFreeRate (QN::Lfo::freeRate (speed.getValue()));
}
