/*
 * Runs an echo loop whose delay depends on how fast a fractional position travels round a fixed
 * ring. Each sample is read just ahead of the position, darkened, and written back with feedback
 * and new input over the slots passed. Setters leave targets in atomics, and process turns them
 * into ramps at the start of a block. The tone filter is guarded by a spin flag that the audio
 * thread tries once per block.
 */
#include "pedals/QZ08/DelayLine.h"

#include "dsp/FilterDesign.h"
#include "dsp/MsToSamples.h"
#include "dsp/ScratchArena.h"

#include <algorithm>
#include <cmath>

//============================================================================== ToneCascade
void DelayLine::ToneCascade::take() noexcept
{
    for (;;)
    {
        if (flag.exchange (1, std::memory_order_acquire) == 0)
            return;
        // Waits with plain loads and retries the exchange once the flag looks free, which spares
        // the cache line repeated writes.
        while (flag.load (std::memory_order_relaxed) != 0) {}
    }
}

void DelayLine::ToneCascade::setSections (const BiquadCascade& designed)
{
    std::vector<Section> fresh (designed.size());
    // Dividing each section by its b0 saves one multiplication per section; the factors removed
    // are collected in one gain. Two sections with b0 = 0.1 and a0 = 1 give 0.01. Every b0 and a0
    // must be nonzero.
    double product = 1.0;
    for (std::size_t k = 0; k < designed.size(); ++k)
    {
        const auto& c = designed[k];
        fresh[k].c1 = c.b1 / c.b0;
        fresh[k].c2 = c.b2 / c.b0;
        fresh[k].d1 = -c.a1 / c.a0;
        fresh[k].d2 = -c.a2 / c.a0;
        product *= c.b0 / c.a0;
    }
    // The flag is held just for the swap, so the audio thread rarely finds it busy. The old
    // sections are freed after release, when fresh goes out of scope, and the new ones start with
    // empty memory.
    take();
    sections.swap (fresh);
    gain = product;
    release();
}

void DelayLine::ToneCascade::clear() noexcept
{
    take();
    for (auto& s : sections)
        s.z1 = s.z2 = 0.0;
    release();
}

//============================================================================== DelayLine
DelayLine::DelayLine (double fs)
    : sampleRate (fs > 0.0 && std::isfinite (fs) ? fs : 44100.0),
      rampLength (msToSamples (10.0, sampleRate)),
      length ((std::uint64_t) std::round (sampleRate * ringSeconds)),
      ring ((std::size_t) length, 0.0)
{
    inputFilter.init ({ designLowPassSection (1800.0, 0.92, sampleRate) });
    tone.setSections ({ designLowPassSection (1800.0, 2.0, sampleRate),
                        designLowPassSection (2800.0, 0.92, sampleRate) });
}

double DelayLine::speedForTime (double seconds) noexcept
{
    // A time of 0.5 s gives speed 2.67, and 1.5 s of ring at that speed lasts about 0.56 s. A time
    // of 0 gives infinity, which setSpeedTarget cuts to maximumSpeed.
    return 2.0 / (seconds * 1.5);
}

void DelayLine::setSpeedTarget (double speed) noexcept
{
    if (! (speed >= minimumSpeed)) // also a NaN
        speed = minimumSpeed;
    speedTarget.store (std::min (speed, maximumSpeed), std::memory_order_relaxed);
}

void DelayLine::setFeedbackTarget (double feedback) noexcept
{
    // Tested first because std::clamp would let a NaN through, and a NaN would then circulate in
    // the ring.
    if (! std::isfinite (feedback))
        feedback = 0.0;
    feedbackTarget.store (std::clamp (feedback, 0.0, 1.0), std::memory_order_relaxed);
}

double DelayLine::limitFeedback (double v) noexcept
{
    const double magnitude = std::abs (v);
    if (magnitude <= feedbackKnee)
        return v;
    const double span = feedbackCeiling - feedbackKnee;
    // The curve leaves the knee with slope 1, so there is no kink. With the present constants, 1.5
    // becomes about 1.46 and 3 about 1.96.
    const double limited = feedbackKnee + span * std::tanh ((magnitude - feedbackKnee) / span);
    return v < 0.0 ? -limited : limited;
}

void DelayLine::process (double* x, std::size_t n) noexcept
{
    ScratchVector<double> feedback (n);
    ScratchVector<double> speed (n);
    feedbackRamp.setTarget (feedbackTarget.load (std::memory_order_relaxed), rampLength);
    speedRamp.setTarget (speedTarget.load (std::memory_order_relaxed), rampLength);
    feedbackRamp.fill (feedback, n);
    speedRamp.fill (speed, n);

    inputFilter.process (x, n); // unfiltered for this block while the flag is busy

    // When the setting side holds the flag, this whole block passes without the tone filter; the
    // audio thread doesn't wait.
    const bool held = tone.tryTake();
    const double len = (double) length;
    for (std::size_t i = 0; i < n; ++i)
    {
        auto j = (std::uint64_t) position;
        const double f = position - (double) j;
        // The slots just ahead of the position are the oldest in the ring. The fraction f blends
        // the two, so the delay changes smoothly at speeds that aren't whole numbers.
        const double a = ring[(std::size_t) ((j + 1) % length)];
        const double b = ring[(std::size_t) ((j + 2) % length)];
        double w = a + f * (b - a);

        if (held)
            w = tone.processSample (w);

        // Every slot the position passes takes the new value: slots j up to (not
        // including) the first whole number at or above the new position. That is at
        // least slot j, and at most one wrap, since a speed never exceeds the ring.
        const double newPosition = position + speed[i];
        // The limit covers what the loop returns, and the input is added after it, so loud input
        // enters the ring unbent.
        const double written = limitFeedback (w * feedback[i]) + x[i];
        // From position 10.25 at speed 2.5 the new position is 12.75 and end is 13, so slots 10,
        // 11 and 12 are filled. Skipped slots would keep old sound and replay it on the next
        // round.
        const auto end = (std::uint64_t) std::ceil (newPosition);
        const std::uint64_t count = end > j ? end - j : 0;
        const auto first = (std::size_t) (j % length);
        // Splits the write at the end of the ring: with length 66150, first 66149 and count 3, one
        // slot is filled at the end and two at the start.
        const auto head = (std::size_t) std::min<std::uint64_t> (count, length - first);
        std::fill_n (ring.begin() + (std::ptrdiff_t) first, head, written);
        std::fill_n (ring.begin(), (std::size_t) (count - head), written);
        position = newPosition >= len ? newPosition - len : newPosition;
        x[i] = w;
    }
    if (held)
        tone.release();
}

void DelayLine::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0);
    inputFilter.reset();
    tone.clear();
    position = 0.0;
}
