#pragma once

#include "board/dsp/Convolver.h"
#include "dsp/LinearRamp.h"
#include "dsp/RealtimeValue.h"

#include <cstdint>

/** The board's convolution reverb, a parallel send: a 64-sample-block
    convolver loaded with the built-in room response, and an on/off switch
    that crossfades the send between its dry copy and the convolved signal,
    so that the convolver runs only while the reverb is on or fading. */
class ReverbUnit
{
public:
    static constexpr std::uint64_t convolverBlockSize = 64;
    /** Convolver memory silenced per sample of a block once a fade-out has ended: about
        9 MB at 192 kHz are spread over the next blocks (64 KiB in a 32-sample block). */
    static constexpr std::size_t clearBytesPerSample = 2048;

    ReverbUnit();

    /** Setting thread: switch on or off with a crossfade of rampSamples. */
    void setActive (bool on, std::uint64_t rampSamples);

    /** Resamples the built-in response to sampleRate, applies the built-in
        gain and loads it (while processing is suspended). */
    void loadBuiltInImpulse (double sampleRate);

    /** Audio thread: turns the send (a copy of the board's signal) into
        what is scaled and added back, in place. After a fade-out the
        convolver is silenced over the following blocks; a switch-on that
        comes meanwhile starts its fade once that is done. */
    void process (float* const* send, std::uint64_t n) noexcept;

    /** Clears the convolver and snaps the switch ramp to the switch. */
    void reset() noexcept;

    QN::Convolver<2, float, 0>& getConvolver() noexcept { return convolver; }

private:
    struct Switch
    {
        bool on = false;
        std::uint64_t rampSamples = 0;
    };

    QN::Convolver<2, float, 0> convolver { convolverBlockSize };
    RealtimeValue<Switch> switchValue { Switch {} };
    LinearRamp<float> switchRamp { 0.0f };
};
