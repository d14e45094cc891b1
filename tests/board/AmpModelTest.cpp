#include "board/dsp/AmpModel.h"
#include "board/dsp/AmpWaveshapers.h"
#include "board/dsp/CabinetConvolver.h"
#include "board/dsp/NoiseGate.h"
#include "board/dsp/ReverbUnit.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/RateAndBlock.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>

#include "resources/impulses/Impulses.h"

namespace
{
using QN::Test::readFloats;
using QN::Test::referencePath;

QN::Test::Stereo ampInput (double fs)
{
    const auto data = readFloats (referencePath ("amp_input_" + std::to_string (static_cast<int> (fs)) + ".f32"));
    const auto n = data.size() / 2;
    return { std::vector<float> (data.begin(), data.begin() + static_cast<std::ptrdiff_t> (n)),
             std::vector<float> (data.begin() + static_cast<std::ptrdiff_t> (n), data.end()) };
}

template <typename Process>
QN::Test::Stereo runInBlocks (QN::Test::Stereo s, std::size_t block, Process&& process)
{
    for (std::size_t i = 0; i < s.left.size(); i += block)
    {
        const auto n = std::min (block, s.left.size() - i);
        float* ch[] = { s.left.data() + i, s.right.data() + i };
        process (ch, n);
    }
    return s;
}

void expectMatches (const QN::Test::Stereo& got, const std::vector<float>& expected, const std::string& what)
{
    const auto n = got.left.size();
    ASSERT_EQ (expected.size(), 2 * n) << what;
    float peak = 1e-6f, worst = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
    {
        peak = std::max ({ peak, std::abs (expected[i]), std::abs (expected[n + i]) });
        worst = std::max ({ worst, std::abs (got.left[i] - expected[i]), std::abs (got.right[i] - expected[n + i]) });
    }
    EXPECT_LT (worst, 1e-3f * peak) << what << " (peak " << peak << ")";
}

struct AmpCase
{
    double fs;
    int model;
    std::size_t block;
};

void PrintTo (const AmpCase& c, std::ostream* os) { *os << c.fs << " Hz, model " << c.model << ", blocks of " << c.block; }

class AmpModelReference : public testing::TestWithParam<AmpCase>
{
};

// The amplifier half (gains, filters, emphasis, both waveshapers, compressor)
// against the numpy model, from a freshly prepared and reset model.
TEST_P (AmpModelReference, AmplifierHalfMatches)
{
    const auto [fs, model, block] = GetParam();
    auto amp = AmpModel::create (fs);
    amp->setModelNumber (model);
    amp->prepareAmpModel();
    amp->reset();
    ASSERT_EQ (amp->getModelNumber(), model);

    const auto out = runInBlocks (ampInput (fs), block, [&] (float* const* ch, std::size_t n) { amp->processAmp (ch, n); });
    expectMatches (out, readFloats (referencePath ("amp_half_" + std::to_string (static_cast<int> (fs)) + "_model"
                                                   + std::to_string (model) + ".f32")),
                   "amp half");
}

INSTANTIATE_TEST_SUITE_P (
    ModelsRatesBlocks, AmpModelReference,
    testing::Values (AmpCase { 48000, 1, 64 }, AmpCase { 48000, 2, 1024 }, AmpCase { 48000, 3, 17 }, AmpCase { 48000, 4, 333 },
                     AmpCase { 44100, 1, 1024 }, AmpCase { 44100, 2, 5 }, AmpCase { 44100, 3, 256 }, AmpCase { 44100, 4, 64 }));

// The cabinet half (convolution with the built-in response, mid gain,
// equaliser, compressor, output gain) at the responses' own rate.
TEST (AmpModel, CabinetHalfMatchesTheReference)
{
    for (int model = 1; model <= 4; ++model)
    {
        auto amp = AmpModel::create (48000);
        amp->setModelNumber (model);
        amp->prepareAmpModel();
        amp->reset();
        const auto out = runInBlocks (ampInput (48000), 100, [&] (float* const* ch, std::size_t n) { amp->processCabinet (ch, n); });
        expectMatches (out, readFloats (referencePath ("cabinet_half_48000_model" + std::to_string (model) + ".f32")),
                       "cabinet half, model " + std::to_string (model));
    }
}

/** Runs the model's halves on `s` in blocks the way the board does: a presence plan per
    block, the halves only when it says so. Returns the plans' weights of the amp path. */
std::vector<float> runAsTheBoard (AmpModel& amp, QN::Test::Stereo& s, std::size_t block)
{
    std::vector<float> weights;
    runInBlocks (s, block, [&] (float* const* ch, std::size_t n) {
        std::vector<float> w (n), d (n);
        if (amp.planPresence (w.data(), d.data(), n).runAmp)
        {
            amp.processAmp (ch, n);
            amp.processCabinet (ch, n);
        }
        weights.insert (weights.end(), w.begin(), w.end());
    });
    return weights;
}

// "Off" fades the amp out without touching the audio state from the setting thread; the
// next model is heard only once it is prepared, and then from a cleared state with its own
// cabinet adopted at once.
TEST (AmpModel, NextModelAfterOffStartsCleanWithItsOwnCabinet)
{
    const double fs = 48000;
    auto amp = AmpModel::create (fs);
    amp->setModelNumber (1);
    amp->prepareAmpModel();
    amp->reset();
    EXPECT_EQ (amp->getLatency(), 16u);
    auto noise = ampInput (fs);
    runAsTheBoard (*amp, noise, 64);

    amp->setModelNumber (0);
    amp->prepareAmpModel();
    EXPECT_EQ (amp->getModelNumber(), 0);
    EXPECT_EQ (amp->getLatency(), 0u);
    auto more = ampInput (fs);
    const auto weights = runAsTheBoard (*amp, more, 64);
    EXPECT_EQ (std::count_if (weights.begin(), weights.end(), [] (float w) { return w > 0.0f; }),
               (std::ptrdiff_t) amp->getPresence().getFadeLength() - 1)
        << "faded out over 10 ms";
    EXPECT_EQ (weights.back(), 0.0f);

    amp->setModelNumber (3);
    amp->prepareAmpModel();
    EXPECT_EQ (amp->getModelNumber(), 3);
    std::vector<float> w (64), d (64);
    const auto plan = amp->planPresence (w.data(), d.data(), 64);
    EXPECT_TRUE (plan.runAmp);
    EXPECT_TRUE (plan.restart);
    const auto out = runInBlocks (ampInput (fs), 64, [&] (float* const* ch, std::size_t n) { amp->processAmp (ch, n); });
    expectMatches (out, readFloats (referencePath ("amp_half_48000_model3.f32")), "amp half after Off");
    const auto cab = runInBlocks (ampInput (fs), 64, [&] (float* const* ch, std::size_t n) { amp->processCabinet (ch, n); });
    expectMatches (cab, readFloats (referencePath ("cabinet_half_48000_model3.f32")), "cabinet half after Off");
}

using OffCase = QN::Test::RateAndBlock;
class AmpModelOff : public testing::TestWithParam<OffCase>
{
};

// While it fades out after "Off" the amp sounds exactly as it would have without the
// change (nothing of it is reset or retuned meanwhile); once it has stopped, the next
// model starts as a freshly prepared and reset one would, on the same input.
TEST_P (AmpModelOff, FadesOutAsItSoundedAndComesBackAsNew)
{
    const auto [fs, block] = GetParam();
    auto prepared = [fs = fs] (int model) {
        auto amp = AmpModel::create (fs);
        amp->setModelNumber (model);
        amp->prepareAmpModel();
        amp->reset();
        return amp;
    };
    auto switched = prepared (2), kept = prepared (2);
    const auto halves = [&] (AmpModel& amp, float* const* ch, std::size_t n) {
        amp.processAmp (ch, n);
        amp.processCabinet (ch, n);
    };
    auto input = ampInput (fs);
    auto a = input, b = input;
    runInBlocks (a, block, [&] (float* const* ch, std::size_t n) { halves (*switched, ch, n); });
    runInBlocks (b, block, [&] (float* const* ch, std::size_t n) { halves (*kept, ch, n); });

    switched->setModelNumber (0);
    switched->prepareAmpModel();
    a = input;
    b = input;
    const auto weights = runAsTheBoard (*switched, a, block);
    runInBlocks (b, block, [&] (float* const* ch, std::size_t n) { halves (*kept, ch, n); });
    const auto lastHeard = (std::size_t) (std::find (weights.begin(), weights.end(), 0.0f) - weights.begin());
    ASSERT_EQ (lastHeard + 1, switched->getPresence().getFadeLength());
    for (std::size_t i = 0; i < lastHeard; ++i)
    {
        ASSERT_EQ (a.left[i], b.left[i]) << i;
        ASSERT_EQ (a.right[i], b.right[i]) << i;
    }

    switched->setModelNumber (4);
    switched->prepareAmpModel();
    auto fresh = prepared (4);
    a = input;
    b = input;
    runAsTheBoard (*switched, a, block);
    runInBlocks (b, block, [&] (float* const* ch, std::size_t n) { halves (*fresh, ch, n); });
    for (std::size_t i = 0; i < a.left.size(); ++i)
    {
        ASSERT_EQ (a.left[i], b.left[i]) << i;
        ASSERT_EQ (a.right[i], b.right[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, AmpModelOff,
    testing::Values (OffCase { 44100, 1 }, OffCase { 44100, 441 }, OffCase { 48000, 64 }, OffCase { 48000, 1024 }));

TEST (AmpWaveshapers, StageIsFlatBeyondTheTurningPoints)
{
    for (float x : { -0.664383f, -1.0f, -50.0f })
        EXPECT_EQ (ampWaveshaperStage (x), 0.32159013f) << x;
    for (float x : { 1.0257316f, 1.5f, 80.0f })
        EXPECT_EQ (ampWaveshaperStage (x), -0.618478f) << x;
    for (float x : { -0.5f, 0.0f, 0.3f, 1.0f })
        EXPECT_EQ (ampWaveshaperStage (x), ampWaveshaper (x)) << x;
    // The unlimited curve keeps following the cubic.
    EXPECT_NEAR (ampWaveshaper (2.0f), 0.38944033f * 8 - 0.21108556f * 4 - 0.79618573f * 2, 1e-5f);
    // The limits are the curve's own values at its turning points.
    EXPECT_NEAR (ampWaveshaper (-0.664383f), 0.32159013f, 1e-6f);
    EXPECT_NEAR (ampWaveshaper (1.0257316f), -0.618478f, 1e-6f);
}

TEST (AmpCompressor, RestsAtItsMakeUpGainAndRecoversSlowly)
{
    AmpCompressor comp (48000);
    std::vector<float> l (4800, 1e-6f), r (4800, 1e-6f);
    float* ch[] = { l.data(), r.data() };
    comp.process (ch, l.size());
    EXPECT_NEAR (l.back(), 1e-6f * 1.125123f, 1e-11f);

    std::vector<float> loudL (4800), loudR (4800);
    for (std::size_t i = 0; i < loudL.size(); ++i)
        loudL[i] = loudR[i] = std::sin (2 * 3.14159265f * 1000.0f * static_cast<float> (i) / 48000.0f);
    float* loud[] = { loudL.data(), loudR.data() };
    comp.process (loud, loudL.size());
    EXPECT_LT (comp.getEnvelope(), 0.7f);

    std::fill (l.begin(), l.end(), 0.0f);
    std::fill (r.begin(), r.end(), 0.0f);
    comp.process (ch, 1000);
    EXPECT_LT (comp.getEnvelope(), 0.9f); // still well down after 1000 samples
    for (int i = 0; i < 10; ++i)
        comp.process (ch, l.size());
    EXPECT_GT (comp.getEnvelope(), 0.999f);
}

// The cabinet switch: a linear 10 ms crossfade from the old response to the
// new one, which continues from the old convolver's input history.
TEST (CabinetConvolver, SwitchIsALinearCrossfadeOverTheFadeLength)
{
    CabinetConvolver cab;
    const float one = 1.0f, three = 3.0f;
    const std::uint64_t fade = 480;
    cab.prepare (&one, 1, fade);
    cab.reset(); // adopted at once
    EXPECT_FALSE (cab.isFading());

    std::vector<float> l (64, 1.0f), r (64, 1.0f);
    float* ch[] = { l.data(), r.data() };
    cab.process (ch, l.size());

    cab.prepare (&three, 1, fade);
    std::vector<float> out;
    for (int b = 0; b < 20; ++b)
    {
        std::fill (l.begin(), l.end(), 1.0f);
        std::fill (r.begin(), r.end(), 1.0f);
        cab.process (ch, l.size());
        out.insert (out.end(), l.begin(), l.end());
    }
    EXPECT_FALSE (cab.isFading());
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        // The incoming convolver's first block still carries the result the
        // old response computed for it (1); from the next block on it is 3.
        const float incoming = i < 16 ? 1.0f : 3.0f;
        const float g = i < fade - 1 ? static_cast<float> (i + 1) / fade : 1.0f;
        ASSERT_NEAR (out[i], 1.0f + (incoming - 1.0f) * g, 1e-5f) << i;
    }
}

// Quick changes never leave an older response playing: the last preparation
// is the one heard, also while the audio thread adopts at the same time.
TEST (CabinetConvolver, LastPreparationWinsWhileAudioRuns)
{
    CabinetConvolver cab;
    std::atomic<bool> done { false };
    const float gains[] = { 1.0f, 2.0f, 3.0f, 4.0f };
    std::thread writer ([&] {
        for (int i = 0; i < 300; ++i)
            cab.prepare (&gains[i % 4], 1, 16);
        cab.prepare (&gains[3], 1, 16);
        done = true;
    });
    std::vector<float> l (32), r (32);
    float* ch[] = { l.data(), r.data() };
    while (! done)
        cab.process (ch, l.size());
    writer.join();
    for (int b = 0; b < 10; ++b)
    {
        std::fill (l.begin(), l.end(), 1.0f);
        std::fill (r.begin(), r.end(), 1.0f);
        cab.process (ch, l.size());
    }
    EXPECT_NEAR (l.back(), 4.0f, 1e-5f);
    EXPECT_NEAR (r.back(), 4.0f, 1e-5f);
}

// Model changes, "Off" included, from a setting thread while the audio thread
// runs both halves the way the board does (only while its presence plan says
// so): the output stays finite and the model last chosen is the one heard at
// the end.
TEST (AmpModel, ModelChangesWhileAudioRuns)
{
    auto amp = AmpModel::create (48000);
    std::atomic<bool> done { false };
    std::thread setter ([&] {
        std::mt19937 rng (5);
        for (int i = 0; i < 60; ++i)
        {
            amp->setModelNumber (static_cast<int> (rng() % 5));
            amp->prepareAmpModel();
        }
        amp->setModelNumber (2);
        amp->prepareAmpModel();
        done = true;
    });

    std::vector<float> l (128), r (128), weights (128), delays (128);
    float* ch[] = { l.data(), r.data() };
    bool finite = true;
    int blocksAfterDone = 0;
    for (std::uint32_t k = 0; blocksAfterDone < 50; ++k)
    {
        for (std::size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = 0.3f * std::sin (0.05f * static_cast<float> (k * l.size() + i));
        if (amp->planPresence (weights.data(), delays.data(), l.size()).runAmp)
        {
            amp->processAmp (ch, l.size());
            amp->processCabinet (ch, l.size());
        }
        for (std::size_t i = 0; i < l.size(); ++i)
            finite = finite && std::isfinite (l[i]) && std::isfinite (r[i]);
        if (done)
            ++blocksAfterDone;
    }
    setter.join();
    EXPECT_TRUE (finite);
    EXPECT_EQ (amp->getModelNumber(), 2);
    EXPECT_EQ (amp->getLatency(), 16u);
    EXPECT_FALSE (amp->getCabinet().isFading());
}

// Every unit stays finite, and the board does not fall silent, at every
// supported rate from 8 kHz to 384 kHz.
TEST (BoardUnits, StayFiniteAndAudibleAtEveryRate)
{
    for (double fs : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 })
    {
        NoiseGate gate (fs);
        gate.setThreshold (0.001f);
        gate.setAttackStep (1.0f);
        for (int model = 1; model <= 4; ++model)
        {
            auto amp = AmpModel::create (fs);
            amp->setModelNumber (model);
            amp->prepareAmpModel();
            amp->reset();
            std::mt19937 rng (static_cast<unsigned> (fs) + static_cast<unsigned> (model));
            std::normal_distribution<float> d (0.0f, 0.3f);
            float peak = 0.0f;
            bool finite = true;
            for (int block = 0; block < 40; ++block)
            {
                std::vector<float> l (512), r (512);
                for (std::size_t i = 0; i < l.size(); ++i)
                    l[i] = r[i] = d (rng);
                float* ch[] = { l.data(), r.data() };
                gate.process (ch, l.size());
                amp->processAmp (ch, l.size());
                amp->processCabinet (ch, l.size());
                for (std::size_t i = 0; i < l.size(); ++i)
                {
                    finite = finite && std::isfinite (l[i]) && std::isfinite (r[i]);
                    peak = std::max (peak, std::abs (l[i]));
                }
            }
            EXPECT_TRUE (finite) << "fs " << fs << " model " << model;
            EXPECT_GT (peak, 1e-3f) << "fs " << fs << " model " << model;
            EXPECT_LT (peak, 10.0f) << "fs " << fs << " model " << model;
        }
    }
}

TEST (BoardUnits, AudioPathsDoNotAllocate)
{
    const double fs = 48000;
    auto amp = AmpModel::create (fs);
    amp->setModelNumber (2);
    amp->prepareAmpModel();
    amp->reset();
    NoiseGate gate (fs);
    ReverbUnit reverb;
    reverb.getConvolver().load_IR (QN::Impulses::cabinet[0], QN::Impulses::cabinetLength);
    reverb.setActive (true, 480);
    ToneFilter tone (fs);
    tone.setSections ({ BiquadCoefficients { 1.0, 0.1, 0.0, 1.0, -0.2, 0.0 } }, 2400);

    std::vector<float> l (1024, 0.1f), r (1024, 0.1f);
    float* ch[] = { l.data(), r.data() };
    auto all = [&] (std::size_t n) {
        gate.process (ch, n);
        amp->processAmp (ch, n);
        tone.process (ch, n);
        reverb.process (ch, n);
        amp->processCabinet (ch, n);
    };
    all (1024); // the thread's scratch arena is made on its first use

    amp->setModelNumber (4);
    amp->prepareAmpModel(); // a switch to crossfade through
    reverb.setActive (false, 480);
    QN::Test::AllocationCounter::Scope counting;
    for (std::size_t n : { 1024u, 1u, 77u, 512u, 1024u, 1024u })
        all (n);
    EXPECT_EQ (counting.allocations(), 0u);
}
} // namespace
