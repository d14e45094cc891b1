#pragma once

#include "board/dsp/AmpCompressor.h"
#include "board/dsp/AmpPresence.h"
#include "board/dsp/CabinetConvolver.h"
#include "board/dsp/ToneFilter.h"
#include "dsp/LinearRamp.h"
#include "dsp/SmoothedGain.h"
#include "dsp/SpinIirFilter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

/** The constants that make one amp model. Decibel values; q sets the
    emphasis factor k = 4q^2 - 1. */
struct AmpModelConstants
{
    float q;
    float lowShelfDb;   // 362 Hz, slope 0.4
    float lowPeakDb;    // 1020 Hz, 1.4 octaves
    float highPeakDb;   // 8100 Hz, 2.7 octaves
    float preGainDb;
    float midGainDb;
    float outputGainDb;
};

/** Model 0 is "Off"; 1 to 4 are "Amp #1" to "Amp #4" (cabinet table n - 1). */
extern const AmpModelConstants ampModelTable[5];

/** The fixed filters of the amplifier half. */
struct AmpFilters
{
    explicit AmpFilters (double sampleRate);
    void reset() noexcept;

    double sampleRate;
    std::atomic<float> emphasisFactor { 0.0f }; // k, set by the preparation
    float emphasisCoefficient;                   // c = 1 - exp(-10000 / fs)
    float emphasisState[2] {};
    // The audio thread's k: glides to a new model's k as the gains do, because the
    // emphasis acts before the waveshapers, where a step in k is a step in the signal.
    LinearRamp<float> emphasis { 0.0f };
    std::uint64_t emphasisGlide;                 // 10 ms
    SpinIirFilterPair<float> driveLowPass; // A
    SpinIirFilterPair<float> postLowPass;  // B
    SpinIirFilterPair<float> inputHighPass;  // C
    SpinIirFilterPair<float> outputHighPass; // D
};

/** Guitar amplifier and speaker cabinet for one sample rate, run in two
    halves around the board's tone stage and reverb send.

    Going to and from "Off" crossfades with the board's path without the amp
    (planPresence, AmpPresence): the halves run on while the amp fades out,
    with the settings of the model last heard, and after they have stopped
    they start again from a cleared state, unheard, before they fade in.

    Threads: setModelNumber and prepareAmpModel run on a setting thread
    (serialised by an internal mutex), never on the audio thread. The model
    selected, getModelNumber, which the board's presence plan follows on
    every block, changes to a new model only once that model's cabinet
    response is prepared and its gains and equaliser are published, and to
    "Off" at once. The audio state is cleared on the audio thread itself, when
    the halves start again, so nothing the audio thread uses is touched from
    outside. */
class AmpModel
{
public:
    static constexpr double cabinetSampleRate = 48000.0;

    static std::unique_ptr<AmpModel> create (double sampleRate);
    explicit AmpModel (double sampleRate);

    /** Setting thread: the model to prepare next (0 to 4, clamped). */
    void setModelNumber (int model) noexcept;
    /** The model selected and prepared (0 = "Off"). */
    int getModelNumber() const noexcept { return activeModel.load (std::memory_order_acquire); }
    /** The model last asked for. */
    int getRequestedModelNumber() const noexcept { return requestedModel.load (std::memory_order_relaxed); }

    /** Setting thread: applies the requested model; returns once its cabinet
        response is prepared. */
    void prepareAmpModel();

    /** Audio thread, once per block before the halves: how much of the amp is
        heard over the next n samples and how late the board's path without it
        runs, sample by sample (AmpPresence::plan). Run the halves only when the
        plan says so; when they start again after having stopped, their state
        has just been cleared here. ampMayRun false: a bypassed block. */
    AmpPresence::Plan planPresence (float* weights, float* plainDelays, std::uint64_t n, bool ampMayRun = true) noexcept;

    /** Audio thread: pre-gain, filters, emphasis, waveshapers, compressor. */
    void processAmp (float* const* channels, std::uint64_t n) noexcept;
    /** Audio thread: cabinet, mid gain, equaliser, compressor, output gain. */
    void processCabinet (float* const* channels, std::uint64_t n) noexcept;

    /** While processing is suspended (the board's reset): cleared state, and
        the selected model heard (or not) at once. */
    void reset() noexcept;

    /** Cabinet latency while a model is selected, else 0. */
    std::uint64_t getLatency() const noexcept { return getModelNumber() > 0 ? cabinet.getLatency() : 0; }

    double getSampleRate() const noexcept { return sampleRate; }
    const CabinetConvolver& getCabinet() const noexcept { return cabinet; }
    const AmpPresence& getPresence() const noexcept { return presence; }

    /** How long the amp takes to fade in or out, and the path without it to glide
        to or from the cabinet's latency. */
    static constexpr double presenceFadeMs = 10.0;

    /** 10^(dB / 20), 0 at -96 dB or below. */
    static float decibelsToGain (float dB) noexcept;

private:
    void resetState() noexcept;

    double sampleRate;
    std::atomic<int> requestedModel { 0 };
    std::atomic<int> activeModel { 0 };
    AmpFilters filters;
    ToneFilter equaliser;
    AmpCompressor firstCompressor, secondCompressor;
    CabinetConvolver cabinet;
    SmoothedGain preGain { 1.0f }, midGain { 1.0f }, outputGain { 1.0f };
    AmpPresence presence;
    std::mutex preparationMutex;
};
