#pragma once

#include "board/dsp/AmpCompressor.h"
#include "board/dsp/CabinetConvolver.h"
#include "board/dsp/ToneFilter.h"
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
    SpinIirFilterPair<float> driveLowPass; // A
    SpinIirFilterPair<float> postLowPass;  // B
    SpinIirFilterPair<float> inputHighPass;  // C
    SpinIirFilterPair<float> outputHighPass; // D
};

/** Guitar amplifier and speaker cabinet for one sample rate, run in two
    halves around the board's tone stage and reverb send.

    Threads: setModelNumber and prepareAmpModel run on a setting thread
    (serialised by an internal mutex), never on the audio thread. The model
    the board checks on every block, getModelNumber, is the model being
    heard: it changes to a new model only once that model's cabinet response
    is prepared and its gains and equaliser are published, and to "Off" at
    once. Leaving "Off" clears the audio state on the audio thread itself, at
    the start of the next amp block, so nothing the audio thread uses is
    touched from outside. */
class AmpModel
{
public:
    static constexpr double cabinetSampleRate = 48000.0;

    static std::unique_ptr<AmpModel> create (double sampleRate);
    explicit AmpModel (double sampleRate);

    /** Setting thread: the model to prepare next (0 to 4, clamped). */
    void setModelNumber (int model) noexcept;
    /** The model being heard (0 = neither half runs). */
    int getModelNumber() const noexcept { return activeModel.load (std::memory_order_acquire); }
    /** The model last asked for. */
    int getRequestedModelNumber() const noexcept { return requestedModel.load (std::memory_order_relaxed); }

    /** Setting thread: applies the requested model; returns once its cabinet
        response is prepared. */
    void prepareAmpModel();

    /** Audio thread: pre-gain, filters, emphasis, waveshapers, compressor. */
    void processAmp (float* const* channels, std::uint64_t n) noexcept;
    /** Audio thread: cabinet, mid gain, equaliser, compressor, output gain. */
    void processCabinet (float* const* channels, std::uint64_t n) noexcept;

    /** While processing is suspended (the board's reset). */
    void reset() noexcept;

    /** Cabinet latency while a model is heard, else 0. */
    std::uint64_t getLatency() const noexcept { return getModelNumber() > 0 ? cabinet.getLatency() : 0; }

    double getSampleRate() const noexcept { return sampleRate; }
    const CabinetConvolver& getCabinet() const noexcept { return cabinet; }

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
    std::atomic<bool> resetRequested { false };
    std::mutex preparationMutex;
};
