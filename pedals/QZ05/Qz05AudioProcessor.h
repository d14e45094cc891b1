#pragma once

#include "pedals/QZ05/EnhancerEngine.h"
#include "pedals/common/PedalProcessor.h"

#include <memory>

/** Enhancer pedal (type 5): Lo Contour and Process. */
class Qz05AudioProcessor : public PedalProcessor
{
public:
    Qz05AudioProcessor();
    ~Qz05AudioProcessor() override;

    /** A knob (normalised) to its linear gain: 15 v^2 dB, so 0 to +15 dB. */
    static float knobGain (float normalised) noexcept;

    /** Pedal type number (pedal chain, older state layout). */
    static constexpr int pedalType = 5;

    /** The host chunk, or else the older short state of this pedal. */
    bool readState (juce::MemoryInputStream& stream) override;

protected:
    void buildDsp (double sampleRate) override;
    void resetDsp() override;
    void processMono (double* x, std::size_t n) override;
    void processStereo (double* const* channels, std::size_t n) override;

private:
    void loContourChanged (QN::Parameter* parameter);
    void processChanged (QN::Parameter* parameter);

    std::unique_ptr<MonoEnhancerEngine> monoEngine;
    std::unique_ptr<StereoEnhancerEngine> stereoEngine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Qz05AudioProcessor)
};
