/*
 * Colours two channels in place in two halves, processAmp and then processCabinet, so the caller
 * can run its own stages between them. A model change takes two steps: setModelNumber records the
 * request, and prepareAmpModel turns it into a cabinet response, gain targets and equaliser
 * sections, and publishes the model number last. The audio side calls planPresence ahead of the
 * processing, because a restart there clears the state both halves run on.
 */
#include "board/dsp/AmpModel.h"

#include "board/dsp/AmpWaveshapers.h"
#include "board/dsp/ImpulseLoading.h"
#include "dsp/FilterDesign.h"
#include "dsp/MsToSamples.h"
#include "dsp/ScratchArena.h"
#include "resources/impulses/Impulses.h"

#include <algorithm>
#include <cmath>

// Indexed by model number. Row 0 stands for no amp, and prepareAmpModel returns before reading it.
const AmpModelConstants ampModelTable[5] = {
    { 0.65f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    { 0.65f, 1.8f, 1.2f, 0.3f, -20.0f, -2.0f, -8.0f },
    { 0.75f, 2.3f, 0.72f, -2.2f, -6.0f, -5.0f, -11.0f },
    { 0.95f, 5.1f, 0.72f, 2.4f, -19.0f, -5.0f, -9.0f },
    { 0.95f, 4.0f, 0.24f, -0.2f, -8.0f, -5.0f, -12.0f },
};

namespace
{
    // The factor goes into every section, so it compounds: two sections with k = 2.5 give 6.25
    // overall.
    std::vector<BiquadCoefficients> scaled (std::vector<BiquadCoefficients> sections, double k)
    {
        for (auto& s : sections)
            s.scaleGain (k);
        return sections;
    }

    // A design that cannot exist at this rate (a peak at or above the Nyquist
    // frequency at low rates) must not silence the board: it becomes flat.
    BiquadCoefficients stableOrFlat (const BiquadCoefficients& c)
    {
        return c.isStable() ? c : BiquadCoefficients::identity();
    }
}

//==============================================================================
AmpFilters::AmpFilters (double rate)
    : sampleRate (rate),
      emphasisCoefficient (static_cast<float> (1.0 - std::exp (-10000.0 / rate))),
      emphasisGlide (msToSamples (10.0, rate))
{
    // About 8.24 per section. The second low-pass reuses the design at 8.24 * 0.063, about 0.52
    // per section, taking level back out after the second waveshaper.
    const double drive = std::pow (10.0, 0.916);
    const auto lowPass = designFilterCascade (0, 2, FilterKind::lowPass, 4000.0, 1.3517, 0.0, rate);
    driveLowPass.init (scaled (lowPass, drive));
    postLowPass.init (scaled (lowPass, drive * 0.063));
    inputHighPass.init (designFilterCascade (0, 1, FilterKind::highPass, 40.0, 1.0, 0.0, rate));
    outputHighPass.init (scaled (designFilterCascade (0, 1, FilterKind::highPass, 20.0, 1.0, 0.0, rate), 2.5));
}

void AmpFilters::reset() noexcept
{
    emphasisState[0] = emphasisState[1] = 0.0f;
    // Jumps to the latest factor, so the first block after a reset does not glide from an old one.
    emphasis.snapTo (emphasisFactor.load (std::memory_order_relaxed));
    driveLowPass.reset();
    postLowPass.reset();
    inputHighPass.reset();
    outputHighPass.reset();
}

//==============================================================================
std::unique_ptr<AmpModel> AmpModel::create (double sampleRate)
{
    return std::make_unique<AmpModel> (sampleRate);
}

AmpModel::AmpModel (double rate)
    : sampleRate (rate),
      filters (rate),
      equaliser (rate),
      firstCompressor (rate),
      secondCompressor (rate),
      presence (msToSamples (presenceFadeMs, rate), msToSamples (presenceFadeMs, rate), CabinetConvolver::blockSize)
{
    // The equaliser gets its three sections now, flat, so that no later
    // preparation (which may run while audio flows) ever resizes it.
    equaliser.setSections (std::vector<BiquadCoefficients> (3), 0);
}

float AmpModel::decibelsToGain (float dB) noexcept
{
    // -20 dB gives 0.1; -96 dB and below give exact silence.
    return dB <= -96.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
}

void AmpModel::setModelNumber (int model) noexcept
{
    // Takes effect only at the next prepareAmpModel. Clamping keeps the table index valid: 7
    // becomes 4, -1 becomes 0.
    requestedModel.store (std::clamp (model, 0, 4), std::memory_order_relaxed);
}

void AmpModel::prepareAmpModel()
{
    // One preparation at a time, so the settings of two models never mix. The request is read
    // under the lock, so a caller that had to wait picks up the newest one.
    std::lock_guard<std::mutex> lock (preparationMutex);

    const int model = requestedModel.load (std::memory_order_relaxed);
    if (model == 0)
    {
        // The amp fades out as it sounded: its settings stay those of the model
        // last heard, and the audio thread clears its state once it has stopped
        // (planPresence).
        activeModel.store (0, std::memory_order_release);
        return;
    }

    const auto& m = ampModelTable[model];
    const auto ramp = msToSamples (10.0, sampleRate);
    // Cabinet responses start at model 1, hence the index one lower.
    auto ir = QN::loadAmpImpulse (QN::Impulses::cabinet[model - 1], cabinetSampleRate, sampleRate);
    for (auto& s : ir)
        s *= QN::builtInImpulseGain;
    cabinet.prepare (ir.data(), ir.size(), ramp);

    preGain.setTarget (decibelsToGain (m.preGainDb), ramp);
    midGain.setTarget (decibelsToGain (m.midGainDb), ramp);
    outputGain.setTarget (decibelsToGain (m.outputGainDb), ramp);

    // Keep this at three sections, the count the constructor set up.
    equaliser.setSections ({ stableOrFlat (designLowShelfSection (std::min (362.0, sampleRate / 2.0), m.lowShelfDb, 0.4, sampleRate)),
                             stableOrFlat (designPeakSection (1020.0, m.lowPeakDb, 1.4, sampleRate)),
                             stableOrFlat (designPeakSection (8100.0, m.highPeakDb, 2.7, sampleRate)) },
                           ramp);

    // The emphasis multiplies the highs by 1 + factor, which is 4q²: q = 0.75 stores 1.25 and
    // lifts them 2.25 times.
    filters.emphasisFactor.store (4.0f * m.q * m.q - 1.0f, std::memory_order_relaxed);

    // Stored last with release order, so a thread that acquires this number also sees the settings
    // written above.
    activeModel.store (model, std::memory_order_release);
}

AmpPresence::Plan AmpModel::planPresence (float* weights, float* plainDelays, std::uint64_t n, bool ampMayRun) noexcept
{
    const auto plan = presence.plan (getModelNumber() != 0, ampMayRun, weights, plainDelays, n);
    if (plan.restart)
        resetState(); // unheard yet: the fade-in starts from here
    return plan;
}

void AmpModel::processAmp (float* const* channels, std::uint64_t n) noexcept
{
    preGain.process (channels, n);
    filters.inputHighPass.process (channels, n);

    const float c = filters.emphasisCoefficient;
    // The preparation only stores the factor; the glide itself is started here, on the processing
    // side.
    filters.emphasis.setTarget (filters.emphasisFactor.load (std::memory_order_relaxed), filters.emphasisGlide);
    ScratchVector<float> k (static_cast<std::size_t> (n));
    // Filled once for both channels; filling per channel would advance the glide twice per block.
    filters.emphasis.fill (k, n);
    for (int ch = 0; ch < 2; ++ch)
    {
        float* x = channels[ch];
        float lp = filters.emphasisState[ch];
        for (std::uint64_t i = 0; i < n; ++i)
        {
            // One-pole low-pass, with c about 0.19 at 48 kHz. What it leaves over is the highs,
            // added back k times.
            lp = lp + (x[i] - lp) * c;
            x[i] = x[i] + (x[i] - lp) * k[i];
        }
        filters.emphasisState[ch] = lp;

        for (std::uint64_t i = 0; i < n; ++i)
            x[i] = ampWaveshaper (x[i]);
    }

    filters.driveLowPass.process (channels, n);
    for (int ch = 0; ch < 2; ++ch)
        for (std::uint64_t i = 0; i < n; ++i)
            channels[ch][i] = ampWaveshaperStage (channels[ch][i]);

    filters.postLowPass.process (channels, n);
    filters.outputHighPass.process (channels, n);
    firstCompressor.process (channels, n);
}

void AmpModel::processCabinet (float* const* channels, std::uint64_t n) noexcept
{
    cabinet.process (channels, n);
    midGain.process (channels, n);
    equaliser.process (channels, n);
    secondCompressor.process (channels, n);
    outputGain.process (channels, n);
}

// Also settles the presence at once, with no fade. planPresence uses resetState instead, because
// its fade must carry on.
void AmpModel::reset() noexcept
{
    resetState();
    presence.snap (getModelNumber() != 0);
}

void AmpModel::resetState() noexcept
{
    firstCompressor.reset();
    secondCompressor.reset();
    filters.reset();
    equaliser.reset();
    cabinet.reset();
    preGain.snap();
    midGain.snap();
    outputGain.snap();
}
