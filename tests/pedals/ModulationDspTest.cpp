// The DSP of the chorus/vibrato, phase-vibe, tremolo/auto-pan and delay pedals against
// numpy references, over sample rates and block sizes, plus the delay's timing, decay,
// bounded feedback and glide.
#include "pedals/QZ03/ModulatedDelay.h"
#include "pedals/QZ06/PhaseVibeStage.h"
#include "pedals/QZ07/TremoloPan.h"
#include "pedals/QZ08/DelayLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
// Length of the generated signals, 125 ms at 48 kHz. Reference rows compared with them must have
// sample numbers below this.
constexpr int numSamples = 6000;

struct Signals
{
    // Left input, right input, and two modulation curves: m stays within 0.05 to 0.95, while mp
    // may use the full 0 to 1.
    std::vector<double> x, xr, m, mp;
};

// The reference values belong to exactly these formulas, so changing a frequency or level here
// means making the table again. At 48 kHz, m covers about 0.29 of a cycle in 6000 samples: it
// climbs from 0.5 to 0.95 and just begins to fall.
Signals makeSignals (double fs)
{
    Signals s;
    for (int k = 0; k < numSamples; ++k)
    {
        s.x.push_back (std::sin (2 * pi * 440 * k / fs) + 0.3 * std::sin (2 * pi * 1234 * k / fs));
        s.xr.push_back (0.5 * std::sin (2 * pi * 330 * k / fs));
        s.m.push_back (0.5 + 0.45 * std::sin (2 * pi * 2.3 * k / fs));
        s.mp.push_back (0.5 + 0.5 * std::sin (2 * pi * 1.7 * k / fs));
    }
    return s;
}

/** (kind, case, channel) -> sample -> value, and the case's sample rate. */
struct Reference
{
    // Each value carries its sample number, so a series may list selected samples instead of every
    // one.
    std::map<std::tuple<std::string, int, int>, std::vector<std::pair<int, double>>> series;
    std::map<std::pair<std::string, int>, double> rates;
};

const Reference& reference()
{
    // Read once and shared by the tests. If the file cannot be opened the maps stay empty, and the
    // tests then fail at rates.at(), which throws, or at the lookup in expectMatches.
    static const Reference ref = [] {
        Reference r;
        // The table is made by modulation_reference.py and kept in the data folder.
        std::ifstream in (std::string (QN_PEDAL_TEST_DATA_DIR) + "/modulation_reference.csv");
        std::string line;
        // Drops the heading row.
        std::getline (in, line);
        while (std::getline (in, line))
        {
            // With commas turned into spaces, stream extraction can split the fields; the kind
            // must therefore contain no space.
            std::replace (line.begin(), line.end(), ',', ' ');
            std::istringstream s (line);
            std::string kind;
            int c = 0, ch = 0, k = 0;
            double fs = 0, v = 0;
            s >> kind >> c >> fs >> ch >> k >> v;
            r.series[{ kind, c, ch }].push_back ({ k, v });
            // Every row repeats its case's rate, so the last row written wins and rows of one case
            // must agree.
            r.rates[{ kind, c }] = fs;
        }
        return r;
    }();
    return ref;
}

// The ASSERTs leave this helper at the first bad sample but not the calling test, which goes on to
// its next comparison. y must reach past the highest sample number in the series.
void expectMatches (const std::vector<double>& y, const std::string& kind, int c, int ch, double tolerance,
                    const std::string& what)
{
    const auto it = reference().series.find ({ kind, c, ch });
    ASSERT_NE (it, reference().series.end()) << kind << " " << c;
    for (const auto& [k, v] : it->second)
        ASSERT_NEAR (y[(size_t) k], v, tolerance) << what << " sample " << k;
}

// One sample at a time, an odd size and two powers of two. 6000 is no multiple of 37, 256 or 1024,
// so those runs also end in a shorter block (6, 112 and 880 samples). Equal results show that
// state carries over block borders.
const int blockSizes[] = { 1, 37, 256, 1024 };
} // namespace

TEST (ChorusDsp, GeometryOfTheSweptDelay)
{
    // Rate, base delay, sweep and ring length. The first two match 0.1 ms and 8 ms rounded to
    // whole samples: at 44.1 kHz, 4.41 gives 4 and 352.8 gives 353. The ring is one longer than
    // the greatest delay, 4 + 353 + 1 = 358. A rate of zero gives the 44.1 kHz figures.
    const std::tuple<double, double, double, std::uint64_t> table[] = {
        { 44100.0, 4, 353, 358 }, { 48000.0, 5, 384, 390 }, { 96000.0, 10, 768, 779 }, { 0.0, 4, 353, 358 }
    };
    for (const auto& [fs, base, sweep, length] : table)
    {
        ModulatedDelayGeometry g (fs);
        EXPECT_EQ (g.baseDelay, base) << fs;
        EXPECT_EQ (g.sweep, sweep) << fs;
        EXPECT_EQ (g.ringLength, length) << fs;
    }
    // At 48 kHz the sweep runs from 5 to 389 samples, 0.10 to 8.10 ms.
    ModulatedDelayGeometry g (48000.0);
    EXPECT_EQ (g.delayFor (0.0), 5.0);
    EXPECT_EQ (g.delayFor (1.0), 389.0);
    // Linear in the modulation: 5 + 0.5 * 384 = 197.
    EXPECT_EQ (g.delayFor (0.5), 197.0);
}

TEST (ChorusDsp, VibratoAndChorusMatchTheReferenceAtEveryBlockSize)
{
    for (int c = 0; c < 6; ++c)
    {
        const double fs = reference().rates.at ({ "chorus", c });
        // Odd cases are chorus with equal dry and wet shares; even ones are vibrato, wet only.
        const bool chorus = (c % 2) == 1;
        const auto s = makeSignals (fs);
        for (const int block : blockSizes)
        {
            // One channel.
            ModulatedDelay mono (fs);
            // A glide length of 0 applies the share at once; a glide would differ from the
            // reference at the start.
            mono.setWetShare (chorus ? 0.5 : 1.0, 0);
            std::vector<double> y = s.x;
            for (int start = 0; start < numSamples; start += block)
            {
                const int n = std::min (block, numSamples - start);
                mono.process (y.data() + start, s.m.data() + start, (size_t) n);
            }
            expectMatches (y, "chorus", c, 0, 1.0e-9, "mono fs " + std::to_string (fs) + " block " + std::to_string (block));

            // Two channels: the same delay on both (the left input on both sides here).
            StereoModulatedDelay stereo (fs);
            stereo.setWetShare (chorus ? 0.5 : 1.0, 0);
            // The stereo version takes delay times in samples, not modulation, so they are worked
            // out first with its own geometry.
            std::vector<double> l = s.x, r = s.x, times (numSamples);
            for (int k = 0; k < numSamples; ++k)
                times[(size_t) k] = stereo.geometry.delayFor (s.m[(size_t) k]);
            for (int start = 0; start < numSamples; start += block)
            {
                const int n = std::min (block, numSamples - start);
                double* ch[2] = { l.data() + start, r.data() + start };
                // delay() overwrites l and r with the wet signal, so the dry part has to come from
                // the untouched s.x.
                const double* dry[2] = { s.x.data() + start, s.x.data() + start };
                stereo.delay (ch, times.data() + start, (size_t) n);
                stereo.mixInto (dry, ch, ch, (size_t) n);
            }
            expectMatches (l, "chorus", c, 0, 1.0e-9, "stereo left");
            expectMatches (r, "chorus", c, 0, 1.0e-9, "stereo right");
        }
    }
}

TEST (ChorusDsp, ModeChangeGlidesBetweenTheGainPairs)
{
    // A constant input of 1 through a constant delay reads 1 once the ring is full, so the
    // output is dry gain + wet gain: 1 for vibrato, sqrt 2 for chorus, in between while gliding.
    ModulatedDelay d (48000.0);
    std::vector<double> x (1000, 1.0), m (1000, 0.5);
    // At modulation 0.5 the delay is 197 samples, so 1000 samples fill it well before the last
    // output is read.
    d.process (x.data(), m.data(), 1000);
    EXPECT_DOUBLE_EQ (x.back(), 1.0);

    // Half wet, reached over 480 samples (10 ms at 48 kHz).
    d.setWetShare (0.5, 480);
    std::vector<double> y (480, 1.0);
    d.process (y.data(), m.data(), 480);
    // The glide moves from its first sample on, but by less than one percent, which rules out a
    // jump.
    EXPECT_GT (y[0], 1.0);
    EXPECT_LT (y[0], 1.01);
    // The 480th sample is already at the target: both gains are sqrt 0.5, and together they make
    // sqrt 2.
    EXPECT_NEAR (y[479], std::sqrt (2.0), 1.0e-12);
    // The sum may not dip or overshoot on the way.
    for (size_t i = 1; i < y.size(); ++i)
        ASSERT_GE (y[i], y[i - 1]);
}

TEST (PhaseVibeDsp, MatchesTheReferenceOnBothChannels)
{
    for (int c = 0; c < 3; ++c)
    {
        const double fs = reference().rates.at ({ "phasevibe", c });
        const auto s = makeSignals (fs);
        for (const int block : blockSizes)
        {
            PhaseVibeStage mono (fs);
            StereoPhaseVibeStage stereo (fs);
            std::vector<double> y = s.x, l = s.x, r = s.xr;
            for (int start = 0; start < numSamples; start += block)
            {
                // Mono and stereo run side by side on the same blocks and the same modulation.
                const auto n = (size_t) std::min (block, numSamples - start);
                mono.process (y.data() + start, s.mp.data() + start, n);
                double* ch[2] = { l.data() + start, r.data() + start };
                stereo.process (ch, s.mp.data() + start, n);
            }
            expectMatches (y, "phasevibe", c, 0, 1.0e-9, "mono block " + std::to_string (block));
            expectMatches (l, "phasevibe", c, 0, 1.0e-9, "left block " + std::to_string (block));
            // The right side has its own coefficients as well as its own input, hence a separate
            // series; mono shares the left one.
            expectMatches (r, "phasevibe", c, 1, 1.0e-9, "right block " + std::to_string (block));
        }
    }
}

TEST (PhaseVibeDsp, CoefficientRangeAndSteadyStateGains)
{
    StereoPhaseVibeStage s (48000.0);
    // The coefficient falls as modulation rises, and the two sides differ slightly at both ends.
    // The tolerance is half a unit in the fifth decimal of the expected values.
    EXPECT_NEAR (s.left.coefficientFor (0.0), 0.98700, 5.0e-6);
    EXPECT_NEAR (s.left.coefficientFor (1.0), 0.80613, 5.0e-6);
    EXPECT_NEAR (s.right.coefficientFor (0.0), 0.98501, 5.0e-6);
    EXPECT_NEAR (s.right.coefficientFor (1.0), 0.80778, 5.0e-6);

    // DC: each section gives -1 and the fed-back sample is the last one, so the chain gives
    // -x / 1.392 and the stage 0.749 (1 - 1 / 1.392). Nyquist: each section gives +1, but the
    // one-sample delay of the feedback turns its sign, so again x / 1.392: 0.749 (1 + 1 / 1.392).
    for (const double depth : { 0.0, 0.6 })
    {
        PhaseVibeStage dc (48000.0), nyquist (48000.0);
        // One second at constant depth, long enough for the start-up transient to fall below the
        // tolerance. Both depths expect the same gains, since the section gains at these two
        // frequencies do not depend on the coefficient.
        std::vector<double> x (48000, 1.0), y (48000), m (48000, depth);
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = (i % 2) == 0 ? 1.0 : -1.0;
        dc.process (x.data(), m.data(), x.size());
        nyquist.process (y.data(), m.data(), y.size());
        // About 0.211.
        EXPECT_NEAR (x.back(), 0.7490054920860318 * (1.0 - 1.0 / 1.392), 1.0e-9);
        // About 1.287. The output alternates in sign, so only its size is compared.
        EXPECT_NEAR (std::abs (y.back()), 0.7490054920860318 * (1.0 + 1.0 / 1.392), 1.0e-9);
    }
}

TEST (TremoloDsp, GainAndSumPreservingPanMatchTheReference)
{
    const double fs = 48000.0;
    const auto s = makeSignals (fs);
    std::vector<double> g = s.m;
    // Converts the copy in place; tremolo and pan below then share the same gains.
    TremoloPan::gainFromModulation (g.data(), g.size());

    std::vector<double> l = s.x, r = s.xr;
    TremoloPan::applyTremolo (l.data(), r.data(), g.data(), l.size());
    expectMatches (l, "tremolo", 0, 0, 1.0e-10, "tremolo left");
    expectMatches (r, "tremolo", 0, 1, 1.0e-10, "tremolo right");

    // The tremolo worked in place, so the pan needs fresh inputs.
    l = s.x;
    r = s.xr;
    TremoloPan::applyAutoPan (l.data(), r.data(), g.data(), l.size());
    expectMatches (l, "autopan", 0, 0, 1.0e-10, "pan left");
    expectMatches (r, "autopan", 0, 1, 1.0e-10, "pan right");
    // Panning moves signal between the sides without changing left plus right, so a mono sum of
    // the output shows no level change.
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_NEAR (l[i] + r[i], s.x[i] + s.xr[i], 1.0e-12);

    // Extremes at full depth: g = 2 sends everything right, g = 0 everything left.
    double a = 0.3, b = 0.5;
    const double two = 2.0, zero = 0.0;
    // The sample sum 0.3 + 0.5 = 0.8 ends up on one side.
    TremoloPan::applyAutoPan (&a, &b, &two, 1);
    EXPECT_DOUBLE_EQ (a, 0.0);
    EXPECT_DOUBLE_EQ (b, 0.8);
    a = 0.3;
    b = 0.5;
    TremoloPan::applyAutoPan (&a, &b, &zero, 1);
    EXPECT_DOUBLE_EQ (a, 0.8);
    EXPECT_DOUBLE_EQ (b, 0.0);
}

//==============================================================================
namespace
{
// Works on its own copy of the input and returns it processed. The line keeps its state between
// calls, so a second call continues where the first stopped.
std::vector<double> runDelay (DelayLine& line, std::vector<double> x, int block)
{
    for (size_t start = 0; start < x.size(); start += (size_t) block)
        line.process (x.data() + start, std::min ((size_t) block, x.size() - start));
    return x;
}

// Call this after setting the targets, since the ramps head for whatever is set at that time. 11
// ms leaves a margin over the ramps: 528 samples at 48 kHz.
void settle (DelayLine& line)
{
    // Let the 10 ms speed and feedback ramps from a fresh line reach their targets on silence.
    std::vector<double> silence ((size_t) (line.getSampleRate() * 0.011), 0.0);
    runDelay (line, silence, 512);
    // Restarts the line after the ramps, so the measured input begins from a cleared state at
    // steady speed and feedback.
    line.reset();
}
} // namespace

TEST (DelayDsp, EchoMatchesTheReference)
{
    // Sample rate, set time in seconds and feedback; the position in the list is the case number
    // in the reference table.
    const std::tuple<double, double, double> cases[] = { { 48000.0, 0.2, 0.25 }, { 44100.0, 0.05, 0.0 }, { 96000.0, 0.1, 0.64 } };
    for (int c = 0; c < 3; ++c)
    {
        const auto [fs, t, fb] = cases[c];
        for (const int block : blockSizes)
        {
            DelayLine line (fs);
            line.setSpeedTarget (DelayLine::speedForTime (t));
            line.setFeedbackTarget (fb);
            settle (line);
            // 2.6 echo periods, enough for the first two echoes. In case 0 a period is 48000 * 0.2
            // * 1.125 = 10800 samples, and the run is 28080 long.
            std::vector<double> x ((size_t) (fs * t * 1.125 * 2.6), 0.0);
            x[0] = 1.0;
            for (int k = 1; k < 200; ++k)
                x[(size_t) k] = 0.25 * std::sin (2 * pi * 700 * k / fs);
            const auto y = runDelay (line, x, block);
            expectMatches (y, "delay", c, 0, 1.0e-9, "delay case " + std::to_string (c) + " block " + std::to_string (block));
        }
    }
}

TEST (DelayDsp, EchoArrivesAfterOnePointOneTwoFiveTimesTheSetTime)
{
    // Onset of the first echo of an impulse: the first sample above a tenth of the peak.
    for (const double fs : { 44100.0, 48000.0, 96000.0 })
        for (const double t : { 0.045, 0.375, 0.69975, 1.5 })
        {
            DelayLine line (fs);
            line.setSpeedTarget (DelayLine::speedForTime (t));
            settle (line);
            // The expected arrival plus 20 ms, so the peak of the first echo lies inside the run.
            std::vector<double> x ((size_t) (fs * t * 1.125 + fs * 0.02), 0.0);
            x[0] = 1.0;
            const auto y = runDelay (line, x, 480);
            const double peak = *std::max_element (y.begin(), y.end());
            ASSERT_GT (peak, 0.0);
            const auto onset = std::find_if (y.begin(), y.end(), [peak] (double v) { return v > 0.1 * peak; }) - y.begin();
            // For 0.375 s at 48 kHz this is 20250 samples, against 18000 for the set time itself.
            const double expected = 1.125 * t * fs;
            // The ring spreads one input over `speed` slots and the low-passes take a few samples
            // to rise; both are tiny next to the 12.5 % by which the echo trails the set time.
            EXPECT_NEAR ((double) onset, expected, DelayLine::speedForTime (t) + 0.0002 * fs) << fs << " " << t;
        }
}

TEST (DelayDsp, RepeatsDecayWithFeedbackAndStopWithout)
{
    const double fs = 48000.0, t = 0.1;
    // Distance between echoes, about 5400 samples; five of them leave room for the four measured
    // windows.
    const auto period = (size_t) (1.125 * t * fs);
    for (const double fb : { 0.0, 0.25, 0.64 })
    {
        DelayLine line (fs);
        line.setSpeedTarget (DelayLine::speedForTime (t));
        line.setFeedbackTarget (fb);
        settle (line);
        std::vector<double> x (period * 5, 0.0);
        for (int k = 0; k < 64; ++k)
            x[(size_t) k] = std::sin (2 * pi * 300 * k / fs);
        const auto y = runDelay (line, x, 256);
        double energy[4] {};
        // Each window is one period wide and centred on an echo: the first covers samples 2700 to
        // 8100. Centring keeps an echo whole even though the filters smear it.
        for (int r = 0; r < 4; ++r)
            for (size_t k = period * (size_t) (r + 1) - period / 2; k < period * (size_t) (r + 1) + period / 2; ++k)
                energy[r] += y[k] * y[k];
        // The comparisons below need a real first echo to measure against.
        EXPECT_GT (energy[0], 1.0e-3);
        for (int r = 1; r < 4; ++r)
        {
            if (fb == 0.0)
                EXPECT_LT (energy[r], 1.0e-12 * energy[0]) << "repeat " << r;
            else
                EXPECT_LT (energy[r], energy[r - 1] * fb * fb * 1.3) << fb << " repeat " << r;
        }
    }
}

TEST (DelayDsp, FullRepeatStaysBoundedAndRecoversWhenLowered)
{
    const double fs = 48000.0;
    DelayLine line (fs);
    line.setSpeedTarget (DelayLine::speedForTime (0.045));
    line.setFeedbackTarget (1.0);
    std::vector<double> x ((size_t) fs * 20, 0.0);
    // A 0.1 s burst starts the loop; the remaining input is silence, so what is heard later comes
    // from feedback.
    for (size_t k = 0; k < 4800; ++k)
        x[k] = std::sin (2 * pi * 1330 * (double) k / fs);
    const auto y = runDelay (line, x, 1024);
    double peak = 0.0;
    for (const double v : y)
    {
        ASSERT_TRUE (std::isfinite (v));
        peak = std::max (peak, std::abs (v));
    }
    // The loop gain exceeds one, so it is the limiter in the feedback path that holds the level
    // down.
    EXPECT_LT (peak, 4.0);
    // Still self-oscillating at the end (the loop gain near 1.3 kHz is above one).
    double tail = 0.0;
    for (size_t k = y.size() - 4800; k < y.size(); ++k)
        tail = std::max (tail, std::abs (y[k]));
    EXPECT_GT (tail, 0.1);

    // Repeat lowered: the loop dies away.
    line.setFeedbackTarget (0.25);
    // Two seconds hold about 39 passes of the 50.6 ms loop, ample for a feedback of 0.25 to fade
    // below the limit.
    std::vector<double> silence ((size_t) fs * 2, 0.0);
    const auto z = runDelay (line, silence, 1024);
    double end = 0.0;
    for (size_t k = z.size() - 4800; k < z.size(); ++k)
        end = std::max (end, std::abs (z[k]));
    EXPECT_LT (end, 1.0e-6);
}

TEST (DelayDsp, TimeChangeGlidesWithoutClicks)
{
    // A steady sine in the ring while Time turns from 700 ms to 45 ms: the echo bends in
    // pitch, and its sample-to-sample step stays within what a sine of the shifted
    // frequency can make.
    const double fs = 48000.0, f = 220.0;
    DelayLine line (fs);
    line.setSpeedTarget (DelayLine::speedForTime (0.7));
    settle (line);
    // Two seconds of sine against an echo time of about 0.79 s, so the ring is full of steady
    // signal when the time changes.
    std::vector<double> x ((size_t) fs * 2);
    for (size_t k = 0; k < x.size(); ++k)
        x[k] = 0.5 * std::sin (2 * pi * f * (double) k / fs);
    auto y = runDelay (line, x, 512);
    line.setSpeedTarget (DelayLine::speedForTime (0.045));
    std::vector<double> more ((size_t) fs / 10);
    // The phase continues from the end of x; restarting at zero could put a step into the input
    // itself.
    for (size_t k = 0; k < more.size(); ++k)
        more[k] = 0.5 * std::sin (2 * pi * f * (double) (k + x.size()) / fs);
    const auto z = runDelay (line, more, 512);

    // Material recorded at the slow speed is read at the fast one, so this ratio is the greatest
    // pitch shift.
    const double maximumSpeed = DelayLine::speedForTime (0.045) / DelayLine::speedForTime (0.7);
    // A sine of amplitude A and frequency F changes by at most 2 pi F A / fs per sample. The
    // unshifted input gives about 0.0144, which the other factors then raise.
    const double bound = 2 * pi * f * maximumSpeed / fs * 0.5 * 1.7 * 1.2; // amplitude through the input filter's peak
    double largest = 0.0;
    for (size_t k = 1; k < z.size(); ++k)
        largest = std::max (largest, std::abs (z[k] - z[k - 1]));
    EXPECT_LT (largest, bound);
    // A silent output would also stay under the bound, so some movement is required.
    EXPECT_GT (largest, 0.0);
}

TEST (DelayDsp, GuardsAgainstZeroRateAndInsaneSpeeds)
{
    DelayLine zero (0.0);
    EXPECT_EQ (zero.getSampleRate(), 44100.0);
    // 1.5 s at the fallback rate of 44.1 kHz.
    EXPECT_EQ (zero.getLength(), 66150u);

    for (const double speed : { 0.0, -3.0, std::nan (""), 1.0e12, std::numeric_limits<double>::infinity() })
    {
        DelayLine line (48000.0);
        line.setSpeedTarget (speed);
        // Feedback is not a number in every run, so a single bad sample let into the ring would
        // show up in the output.
        line.setFeedbackTarget (std::nan (""));
        std::vector<double> x (9600, 0.5);
        const auto y = runDelay (line, x, 1024);
        for (const double v : y)
            ASSERT_TRUE (std::isfinite (v)) << speed;
        // The position has to stay inside the ring whatever speed was asked for. Both comparisons
        // also fail if it is not a number.
        EXPECT_GE (line.getPosition(), 0.0);
        EXPECT_LT (line.getPosition(), (double) line.getLength());
    }
}

TEST (DelayDsp, LimiterIsTransparentBelowTheKnee)
{
    // Exact equality, with 1.0 itself still passed unchanged.
    for (const double v : { 0.0, 0.3, -0.99, 1.0 })
        EXPECT_EQ (DelayLine::limitFeedback (v), v);
    EXPECT_GT (DelayLine::limitFeedback (1.5), 1.0);
    // Even a huge input stays at the ceiling; the small allowance is for rounding.
    EXPECT_LT (DelayLine::limitFeedback (1.0e6), DelayLine::feedbackCeiling + 1.0e-12);
    // The curve is odd, so positive and negative peaks are limited alike.
    EXPECT_EQ (DelayLine::limitFeedback (-3.0), -DelayLine::limitFeedback (3.0));
}
