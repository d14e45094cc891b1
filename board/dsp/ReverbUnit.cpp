#include "board/dsp/ReverbUnit.h"

#include "board/dsp/ImpulseLoading.h"
#include "board/dsp/MixWithRamp.h"
#include "dsp/ScratchArena.h"
#include "dsp/VectorOps.h"
#include "resources/impulses/Impulses.h"

ReverbUnit::ReverbUnit() = default;

void ReverbUnit::setActive (bool on, std::uint64_t rampSamples)
{
    switchValue.publish ({ on, rampSamples });
}

void ReverbUnit::loadBuiltInImpulse (double sampleRate)
{
    auto ir = QN::resampleImpulse (QN::Impulses::reverb, QN::Impulses::reverbLength, QN::Impulses::sampleRate, sampleRate);
    for (auto& s : ir)
        s *= QN::builtInImpulseGain;
    convolver.load_IR (ir.data(), ir.size());
}

void ReverbUnit::process (float* const* send, std::uint64_t n) noexcept
{
    // The record is only read here; giving it back at once keeps a setting
    // thread from spinning for the length of a convolution.
    const auto& record = switchValue.acquire();
    const bool on = record.on;
    const auto rampSamples = record.rampSamples;
    switchValue.release();

    // The convolver is still being silenced after the last fade-out: the send stays
    // dry, and a switch-on starts from a silent convolver once that is done.
    if (! convolver.clearSome (static_cast<std::size_t> (n) * clearBytesPerSample))
        return;

    switchRamp.setTarget (on ? 1.0f : 0.0f, rampSamples);
    if (on || switchRamp.isRunning())
    {
        ScratchBuffer<float> dry (n);
        for (int c = 0; c < 2; ++c)
            vecops::copy (send[c], dry[c], static_cast<std::size_t> (n));
        convolver.process (send, n);
        mixWithRamp (switchRamp, dry.getChannels(), send, send, n);

        // Faded out: silence the convolver for the next switch-on, a piece per block
        // (all of it at once would be megabytes in one block at high rates).
        if (! on && ! switchRamp.isRunning())
            convolver.beginClear();
    }
}

void ReverbUnit::reset() noexcept
{
    convolver.reset();
    const bool on = switchValue.acquire().on;
    switchRamp.snapTo (on ? 1.0f : 0.0f);
    switchValue.release();
}
