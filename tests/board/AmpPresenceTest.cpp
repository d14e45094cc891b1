// The amp's presence around "Off": the plan of the amp path's weight and the plain path's
// delay, sample by sample, across block sizes and rates, and the gliding delay that follows
// it, against the sine it delays.
#include "board/dsp/AmpPresence.h"
#include "board/dsp/GlidingDelay.h"
#include "dsp/MsToSamples.h"
#include "tests/support/RateAndBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using PresenceCase = QN::Test::RateAndBlock;

/** What a run of plans wrote, sample by sample, and what each block said. */
struct Planned
{
    std::vector<float> weights, delays;
    std::vector<AmpPresence::Plan> blocks;
    std::vector<std::size_t> blockStarts;
};

class AmpPresencePlan : public testing::TestWithParam<PresenceCase>
{
protected:
    std::uint64_t length() const { return msToSamples (10.0, GetParam().rate); }

    /** Plans `samples` more in blocks of the case's size with `selected`. */
    void run (AmpPresence& p, bool selected, std::size_t samples, Planned& out, bool ampMayRun = true)
    {
        for (std::size_t done = 0; done < samples;)
        {
            const auto n = std::min (GetParam().block, samples - done);
            std::vector<float> w (n), d (n);
            out.blockStarts.push_back (out.weights.size());
            out.blocks.push_back (p.plan (selected, ampMayRun, w.data(), d.data(), n));
            out.weights.insert (out.weights.end(), w.begin(), w.end());
            out.delays.insert (out.delays.end(), d.begin(), d.end());
            done += n;
        }
    }
};

// To an amp: the plain path's delay rises by 16 / L per sample to 16, and only then does
// the amp's weight rise by 1 / L per sample to 1. To "Off" the same backwards: the weight
// falls first, then the delay. While any weight is above 0 the delay is 16: the two paths
// are heard in step.
TEST_P (AmpPresencePlan, ToAnAmpTheDelayGlidesFirstAndToOffTheFadeRunsFirst)
{
    const auto L = length();
    AmpPresence p (L, L, 16);
    p.snap (false);
    Planned to, from;
    run (p, true, 3 * L, to);
    run (p, false, 3 * L, from);

    for (std::size_t i = 0; i < 3 * L; ++i)
    {
        const double up = std::min<double> ((double) i + 1.0, (double) L);
        const double fade = std::clamp ((double) i + 1.0 - (double) L, 0.0, (double) L);
        ASSERT_NEAR (to.delays[i], 16.0 * up / (double) L, 1.0e-5) << i;
        ASSERT_NEAR (to.weights[i], fade / (double) L, 1.0e-6) << i;
        ASSERT_NEAR (from.weights[i], std::max (0.0, (double) L - (double) i - 1.0) / (double) L, 1.0e-6) << i;
        const double down = std::clamp (2.0 * (double) L - (double) i - 1.0, 0.0, (double) L);
        ASSERT_NEAR (from.delays[i], 16.0 * down / (double) L, 1.0e-5) << i;
        ASSERT_TRUE (to.weights[i] == 0.0f || to.delays[i] == 16.0f) << "out of step at " << i;
        ASSERT_TRUE (from.weights[i] == 0.0f || from.delays[i] == 16.0f) << "out of step at " << i;
    }
    // The ends are exact: a steady path passes unchanged.
    EXPECT_EQ (to.weights.back(), 1.0f);
    EXPECT_EQ (to.delays.back(), 16.0f);
    EXPECT_EQ (from.weights.back(), 0.0f);
    EXPECT_EQ (from.delays.back(), 0.0f);
}

// The amp path runs from the selection on (warming up, unheard, while the delay glides)
// and until its last weight above 0; it starts from a cleared state only when it had
// stopped. Each block says how much of it is heard.
TEST_P (AmpPresencePlan, AmpPathRunsWhileSelectedOrHeardAndRestartsOnlyAfterStopping)
{
    const auto L = length();
    AmpPresence p (L, L, 16);
    p.snap (false);
    Planned plans;
    run (p, true, 3 * L, plans);
    run (p, false, 3 * L, plans);
    run (p, true, 3 * L, plans);

    int restarts = 0;
    for (std::size_t b = 0; b < plans.blocks.size(); ++b)
    {
        const auto& plan = plans.blocks[b];
        const auto from = plans.blockStarts[b];
        const auto to = b + 1 < plans.blockStarts.size() ? plans.blockStarts[b + 1] : plans.weights.size();
        const bool selected = from < 3 * L || from >= 6 * L;
        const auto [lowest, highest] = std::minmax_element (plans.weights.begin() + (std::ptrdiff_t) from,
                                                            plans.weights.begin() + (std::ptrdiff_t) to);
        const auto heard = *highest == 0.0f ? AmpPresence::Heard::none
                                            : (*lowest == 1.0f ? AmpPresence::Heard::fully : AmpPresence::Heard::partly);
        EXPECT_EQ (plan.heard, heard) << "block " << b;
        EXPECT_EQ (plan.runAmp, selected || *highest > 0.0f) << "block " << b;
        if (plan.restart)
        {
            ++restarts;
            EXPECT_TRUE (from == 0 || from == 6 * L) << "restart at sample " << from;
        }
    }
    EXPECT_EQ (restarts, 2);
}

// A change that comes midway turns back from where the last one got to, at the same speed:
// no jump in either the delay or the weight, whenever and however often it comes.
TEST_P (AmpPresencePlan, ChangesMidwayTurnBackWithoutAJump)
{
    const auto L = length();
    AmpPresence p (L, L, 16);
    p.snap (false);
    Planned plans;
    for (const auto& [selected, samples] : { std::pair { true, L / 2 }, std::pair { false, L / 3 }, std::pair { true, L + L / 2 },
                                             std::pair { false, L / 4 }, std::pair { true, L / 5 }, std::pair { false, 3 * L } })
        run (p, selected, samples, plans);

    const float maxDelayStep = 16.0f / (float) L * 1.0001f, maxWeightStep = 1.0f / (float) L * 1.0001f;
    for (std::size_t i = 1; i < plans.weights.size(); ++i)
    {
        ASSERT_LE (std::abs (plans.delays[i] - plans.delays[i - 1]), maxDelayStep) << i;
        ASSERT_LE (std::abs (plans.weights[i] - plans.weights[i - 1]), maxWeightStep) << i;
        ASSERT_TRUE (plans.weights[i] == 0.0f || plans.delays[i] == 16.0f) << "out of step at " << i;
    }
    EXPECT_EQ (plans.weights.back(), 0.0f);
    EXPECT_EQ (plans.delays.back(), 0.0f);
}

// A bypassed block runs no amp: it is not heard from the first sample on, the delay
// still moves to the selection's (the dry signal follows the latency the host was told),
// and the first processed block fades the amp in from a cleared state.
TEST_P (AmpPresencePlan, BypassedBlocksHearNoAmpAndTheNextBlockFadesItInAgain)
{
    const auto L = length();
    AmpPresence p (L, L, 16);
    p.snap (true);
    Planned bypassed, back;
    run (p, true, 2 * L, bypassed, false);
    for (const auto& plan : bypassed.blocks)
        EXPECT_FALSE (plan.runAmp);
    EXPECT_TRUE (std::all_of (bypassed.weights.begin(), bypassed.weights.end(), [] (float w) { return w == 0.0f; }));
    EXPECT_TRUE (std::all_of (bypassed.delays.begin(), bypassed.delays.end(), [] (float d) { return d == 16.0f; }));

    run (p, true, 2 * L, back);
    EXPECT_TRUE (back.blocks.front().restart);
    for (std::size_t i = 0; i < 2 * L; ++i)
        ASSERT_NEAR (back.weights[i], std::min<double> ((double) i + 1.0, (double) L) / (double) L, 1.0e-6) << i;
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, AmpPresencePlan,
    testing::Values (PresenceCase { 44100, 1 }, PresenceCase { 44100, 441 }, PresenceCase { 48000, 64 },
                     PresenceCase { 48000, 1024 }, PresenceCase { 96000, 17 }, PresenceCase { 192000, 1000 }));

//==============================================================================
constexpr double pi = 3.14159265358979323846;

/** Runs a sine of `cyclesPerSample` through the delay in blocks of `block`, with the delay
    of every sample from `delayAt` (or of each block's first sample for the whole block); returns the largest difference from the sine itself
    read that much earlier. */
template <typename DelayAt>
double worstErrorOfDelayedSine (double cyclesPerSample, std::size_t samples, std::size_t block, DelayAt&& delayAt,
                                bool oneDelayPerBlock = false)
{
    GlidingDelay line;
    auto sine = [&] (double t) { return t < 0.0 ? 0.0 : std::sin (2.0 * pi * cyclesPerSample * t); };
    double worst = 0.0;
    for (std::size_t start = 0; start < samples; start += block)
    {
        const auto n = std::min (block, samples - start);
        std::vector<float> l (n), r (n), d (n);
        for (std::size_t i = 0; i < n; ++i)
        {
            l[i] = (float) sine ((double) (start + i));
            r[i] = -0.5f * l[i];
            d[i] = delayAt (start + i);
        }
        float* ch[] = { l.data(), r.data() };
        if (oneDelayPerBlock)
            line.process (ch, d[0], n);
        else
            line.process (ch, d.data(), n);
        for (std::size_t i = 0; i < n; ++i)
        {
            const double t = (double) (start + i) - (double) d[i];
            if (t < 4.0)
                continue; // the line's silence before the sine began
            worst = std::max ({ worst, std::abs (l[i] - sine (t)), std::abs (r[i] + 0.5 * sine (t)) });
        }
    }
    return worst;
}

// Per sample and block-wise (one delay for a block, as a steady board asks), in blocks
// shorter and longer than the line, mixed: the line carries on between the two.
TEST (GlidingDelay, WholeDelaysAreExactCopies)
{
    for (int d = 0; d <= GlidingDelay::maxDelay; ++d)
    {
        GlidingDelay line;
        std::vector<float> in (1200), l, r;
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = (float) std::sin (0.37 * (double) i) + 0.001f * (float) i;
        const std::size_t blocks[] = { 37, 5, 64, 1, 100, 31, 32, 33, 200 };
        for (std::size_t start = 0, k = 0; start < in.size(); ++k)
        {
            const auto n = std::min<std::size_t> (blocks[k % 9], in.size() - start);
            std::vector<float> a (in.begin() + (std::ptrdiff_t) start, in.begin() + (std::ptrdiff_t) (start + n)), b = a;
            std::vector<float> delays (n, (float) d);
            float* ch[] = { a.data(), b.data() };
            if (k % 2 == 0)
                line.process (ch, delays.data(), n);
            else
                line.process (ch, (float) d, n);
            l.insert (l.end(), a.begin(), a.end());
            r.insert (r.end(), b.begin(), b.end());
            start += n;
        }
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            const float expected = (int) i >= d ? in[i - (std::size_t) d] : 0.0f;
            ASSERT_EQ (l[i], expected) << "delay " << d << " sample " << i;
            ASSERT_EQ (r[i], expected) << "delay " << d << " sample " << i;
        }
    }
}

// Between whole samples the line reads the signal as it was at that earlier time (a
// sine's own value there), also while the delay glides over the cabinet's 16 samples in
// 10 ms, and below a delay of 1, where no later sample exists.
TEST (GlidingDelay, FractionalAndGlidingDelaysReadTheSineInBetween)
{
    for (double hz : { 100.0, 1000.0, 4000.0 })
    {
        const double cycles = hz / 48000.0;
        // Third-order interpolation of a sine errs by at most (2 pi f)^4 / 24 times the
        // largest |t (t - 1) (t - 2) (t - 3)|: 0.5625 between the middle two samples, 1.0
        // below a delay of 1, read between the first two.
        const double bound = std::pow (2.0 * pi * cycles, 4.0) / 24.0 * 1.0 * 1.2 + 2.0e-6;
        for (float d : { 0.25f, 0.5f, 0.9f, 1.5f, 7.25f, 15.999f, 27.5f })
        {
            EXPECT_LT (worstErrorOfDelayedSine (cycles, 2000, 64, [d] (std::size_t) { return d; }), bound) << hz << " Hz, delay " << d;
            EXPECT_LT (worstErrorOfDelayedSine (cycles, 2000, 64, [d] (std::size_t) { return d; }, true), bound) << hz << " Hz, delay " << d << " for whole blocks";
        }
        for (std::size_t block : { 1u, 100u, 1024u })
        {
            auto glide = [] (std::size_t i) {
                return (float) std::clamp ((double) i - 200.0, 0.0, 480.0) * 16.0f / 480.0f;
            };
            EXPECT_LT (worstErrorOfDelayedSine (cycles, 1200, block, glide), bound) << hz << " Hz, gliding, blocks of " << block;
        }
    }
}
} // namespace
