/*
 * Exchanges the response of a running stereo convolution by swapping pointers among three
 * convolvers. A setting thread loads the spare and marks it ready; the audio thread checks that
 * mark when no fade is running, takes the convolver over and runs it beside the old one until the
 * fade ends.
 */
#include "board/dsp/CabinetConvolver.h"

#include "board/dsp/MixWithRamp.h"
#include "dsp/ScratchArena.h"
#include "dsp/VectorOps.h"

#include <utility>

CabinetConvolver::CabinetConvolver() = default;

CabinetConvolver::Convolver* CabinetConvolver::claimSpare() noexcept
{
    for (;;)
    {
        int state = pending.load (std::memory_order_acquire);
        if (state == adopting)
            continue; // the audio thread is swapping roles: a few instructions
        // Accepts loading as well as idle and ready: if a load throws, the state stays at loading,
        // and the next preparation can still claim the spare.
        if (pending.compare_exchange_weak (state, loading, std::memory_order_acq_rel))
            return spare;
    }
}

bool CabinetConvolver::tryAdoptInto (Convolver*& role) noexcept
{
    int expected = ready;
    if (! pending.compare_exchange_strong (expected, adopting, std::memory_order_acq_rel))
        return false;
    std::swap (role, spare);
    pending.store (idle, std::memory_order_release);
    return true;
}

void CabinetConvolver::prepare (const float* ir, std::uint64_t length, std::uint64_t fadeSamples)
{
    Convolver* target = claimSpare();
    // Without a response the convolver hands its input back one 16-sample block late, so the
    // latency does not change.
    if (ir == nullptr || length == 0)
        target->unloadImpulse();
    else
        target->load_IR (ir, length);
    // Must precede the release store of ready, which makes this relaxed value visible to the
    // adopting thread.
    fadeLength.store (fadeSamples, std::memory_order_relaxed);
    pending.store (ready, std::memory_order_release);
}

void CabinetConvolver::process (float* const* channels, std::uint64_t n) noexcept
{
    // An offer made during a fade waits for its end, since both other convolvers are in use.
    if (! fading && tryAdoptInto (next))
    {
        fading = true;
        fade.snapTo (0.0f);
        fade.setTarget (1.0f, fadeLength.load (std::memory_order_relaxed));
        next->copyStateFrom (*current);
    }

    if (! fading)
    {
        current->process (channels, n);
        return;
    }

    const auto count = static_cast<std::size_t> (n);
    // Both convolvers work in place, so each needs its own copy of the input.
    ScratchBuffer<float> outgoing (n);
    ScratchBuffer<float> incoming (n);
    for (int c = 0; c < 2; ++c)
    {
        vecops::copy (channels[c], outgoing[c], count);
        vecops::copy (channels[c], incoming[c], count);
    }
    current->process (outgoing.getChannels(), n);
    next->process (incoming.getChannels(), n);
    mixWithRamp (fade, outgoing.getChannels(), incoming.getChannels(), channels, n);

    if (! fade.isRunning())
    {
        std::swap (current, next);
        fading = false;
    }
}

void CabinetConvolver::reset() noexcept
{
    // A waiting offer outranks the response fading in.
    if (! tryAdoptInto (current) && fading)
        std::swap (current, next);

    fade.snap();
    fading = false;
    // The spare is left alone: it may be loading on another thread, and a
    // load clears its running state anyway.
    current->reset();
    next->reset();
}
