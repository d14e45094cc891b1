#pragma once

#include "board/dsp/Convolver.h"
#include "dsp/LinearRamp.h"

#include <atomic>
#include <cstdint>

/** The amp model's speaker cabinet: three 16-sample-block convolvers in the
    roles current (heard), next (fading in) and spare (being prepared).

    A new response is loaded into the spare on a setting thread and then
    offered to the audio thread, which swaps it in as `next` and crossfades
    linearly from the current response over the fade length; the incoming
    convolver first takes over the current one's input history, so the new
    response sounds at once, without a gap.

    The hand-over is a small state machine on one atomic, so that a setting
    thread never writes a convolver the audio thread may be adopting, and the
    audio thread never adopts one that is still being loaded:
    idle -> loading (setting thread owns the spare) -> ready -> adopting
    (audio thread swaps the roles) -> idle. A preparation that starts while
    an offer is still ready takes it back and overwrites it, so the last
    preparation always wins. Preparations themselves must be serialised by
    the caller. */
class CabinetConvolver
{
public:
    using Convolver = QN::Convolver<2, float, 0>;
    static constexpr std::uint64_t blockSize = 16;

    CabinetConvolver();

    /** Setting thread: loads `ir` (nullptr / 0 for none) into the spare and
        offers it, to be crossfaded in over fadeSamples. Returns once the
        response is prepared. */
    void prepare (const float* ir, std::uint64_t length, std::uint64_t fadeSamples);

    /** Audio thread: convolves both channels in place. */
    void process (float* const* channels, std::uint64_t n) noexcept;

    /** Audio thread, or while processing is suspended: an offered response
        becomes current at once (or a running fade ends on its incoming
        response), and the running state is cleared. */
    void reset() noexcept;

    /** The latency of the heard convolver. */
    std::uint64_t getLatency() const noexcept { return current->blockSize(); }

    bool isFading() const noexcept { return fading; }
    const Convolver& getCurrent() const noexcept { return *current; }

private:
    enum : int { idle = 0, loading = 1, ready = 2, adopting = 3 };

    Convolver* claimSpare() noexcept;
    bool tryAdoptInto (Convolver*& role) noexcept;

    Convolver convolvers[3] { Convolver (blockSize), Convolver (blockSize), Convolver (blockSize) };
    Convolver* current = &convolvers[0];
    Convolver* next = &convolvers[1];
    Convolver* spare = &convolvers[2];
    std::atomic<int> pending { idle };
    bool fading = false;
    LinearRamp<float> fade { 1.0f };
    std::atomic<std::uint64_t> fadeLength { 0 };
};
