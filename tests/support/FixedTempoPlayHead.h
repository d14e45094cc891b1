#pragma once
// A host's play head that reports one tempo on a running transport, for tests that give a
// processor the host's tempo.
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace QN::Test
{
struct FixedTempoPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm.load());
        info.setIsPlaying (true);
        return info;
    }

    std::atomic<double> bpm { 120.0 }; // may be changed while blocks run
};
} // namespace QN::Test
