#pragma once

#include <cstdint>

/** How much of the amp is heard, sample by sample, while Amp Select goes to or from "Off".

    The board runs two paths around its tone stage and reverb send: the amp path (both amp
    halves; the cabinet makes it `latency` samples late) and the plain path without them. A
    change crossfades between the two over the fade length, and so that they are heard in
    step, the plain path is delayed by the cabinet's latency whenever any of the amp is heard.
    Without the amp the plain path runs undelayed (the board then reports no cabinet latency),
    so its delay glides, over the glide length, between 0 and the latency:

      to an amp:  the plain path's delay glides up to the latency, then the amp fades in;
      to "Off":   the amp fades out, then the plain path's delay glides back to 0.

    A change that comes midway turns back from where the last one got to, at the same speeds.
    The amp path runs while any of it is heard and while an amp is selected (so it has warmed
    up, unheard, during the glide); once it has stopped, it starts again from a cleared state.

    Belongs to the audio thread; `snap` runs while processing is suspended. */
class AmpPresence
{
public:
    enum class Heard
    {
        none,   // every weight of the block is 0: the plain path alone
        partly, // a crossfade
        fully   // every weight is 1: the amp path alone
    };

    struct Plan
    {
        bool runAmp = false;  // run both amp halves in this block
        bool restart = false; // ... from a cleared state: they did not run in the block before
        Heard heard = Heard::none;
        bool steady = false;  // every weight and every delay of the block is the same
    };

    /** Lengths in samples (0 moves at once); `latency` is the cabinet's, in whole samples. */
    AmpPresence (std::uint64_t fadeSamples, std::uint64_t glideSamples, std::uint64_t latency) noexcept;

    /** Plans the next n samples towards the steady state of `selected`: writes the amp path's
        weight (0 to 1) and the plain path's delay (0 to the latency) of every sample. With
        `ampMayRun` false (a bypassed block, where the amp path does not run) the amp is not
        heard from the first sample on, and only the delay moves towards `selected`'s. */
    Plan plan (bool selected, bool ampMayRun, float* weights, float* delays, std::uint64_t n) noexcept;

    /** Jumps to the steady state of `selected`. */
    void snap (bool selected) noexcept;

    float getWeight() const noexcept { return weightAt (fadePosition); }
    float getDelay() const noexcept { return delayAt (glidePosition); }
    std::uint64_t getFadeLength() const noexcept { return fadeLength; }
    std::uint64_t getGlideLength() const noexcept { return glideLength; }

private:
    float weightAt (std::uint64_t position) const noexcept;
    float delayAt (std::uint64_t position) const noexcept;

    std::uint64_t fadeLength, glideLength, latency;
    std::uint64_t fadePosition = 0;  // 0 (amp silent) .. fadeLength (amp alone)
    std::uint64_t glidePosition = 0; // 0 (plain path undelayed) .. glideLength (delayed by the latency)
    bool running = false;            // the amp path ran in the last block
};
