// The phase-vibe pedal on the frame: its table, the fixed filter at Intensity 0 and the
// narrower sweep of the right channel.
#include "TempoPedalSupport.h"
#include "support/PedalTestSupport.h"

#include "pedals/QZ06/Qz06AudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PedalTest;
using Kind = ExpectedParameter::Kind;

namespace
{
std::unique_ptr<PedalProcessor> createPhaseVibe() { return std::make_unique<Qz06AudioProcessor> (false); }

const Registration registration { { "QZ06", createPhaseVibe, {
    { "ctl0", "Power", Kind::onOff, 1.0f, "Effect bypass", true },
    { "ctl3", "Sync", Kind::onOff, 0.0f, "Sync speed to the host tempo" },
    { "ctl1", "Speed", Kind::knob, 3.5f, "Modulation speed" },
    { "ctl2", "Intensity", Kind::knob, 5.0f, "Modulation intensity" },
}, false /* the right side sweeps its own range */ } };
} // namespace

TEST (PhaseVibe, IntensityZeroIsAFixedFilterWithTheDesignedDcGain)
{
    // DC through the chain with feedback, plus the input, times 0.749: 0.2109.
    Qz06AudioProcessor pedal (false);
    setParameter (pedal, "Intensity", 0.0f);
    prepare (pedal, 48000.0, 512);
    const auto out = run (pedal, { std::vector<float> (48000, 0.5f) }, 512)[0];
    EXPECT_NEAR (out.back(), 0.5 * 0.7490054920860318 * (1.0 - 1.0 / 1.392), 1e-5);
}

TEST (PhaseVibe, RightChannelSweepsItsOwnRange)
{
    // Equal input on both sides: the two outputs differ, since the right side's coefficient
    // runs over a narrower, shifted range; with a mono output the one channel is the left.
    Qz06AudioProcessor pedal (false);
    setParameter (pedal, "Intensity", 10.0f);
    prepare (pedal, 48000.0, 512);
    const auto input = referenceSignal (48000.0);
    const auto out = run (pedal, { input[0], input[0] }, 512);
    EXPECT_GT (maxDifference (out[0], out[1]), 1e-3);

    Qz06AudioProcessor mono (false);
    setParameter (mono, "Intensity", 10.0f);
    prepare (mono, 48000.0, 512);
    const auto monoOut = run (mono, { input[0] }, 512);
    EXPECT_LT (maxDifference (monoOut[0], out[0]), 1e-6);
}
