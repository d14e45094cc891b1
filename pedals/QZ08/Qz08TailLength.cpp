// How long the delay keeps sounding after its input stops, so that hosts do not cut
// the echoes off when they stop feeding the plug-in.
#include "pedals/QZ08/Qz08AudioProcessor.h"

#include <cmath>

namespace
{
/** Echoes are taken as gone 60 dB below their first repeat. */
constexpr double decayToSilence = 0.001;
/** Repeat at (or next to) 1 keeps echoing for ever: report this much instead. */
constexpr double longestTailSeconds = 60.0;
} // namespace

int Qz08AudioProcessor::getTailLengthSamples() const
{
    const double rate = getSampleRate();
    auto* timeOne = parameterList.findParameterByCode ("ctl2");
    auto* timeTwo = parameterList.findParameterByCode ("ctl3");
    auto* repeat = parameterList.findParameterByCode ("ctl4");
    auto* mix = parameterList.findParameterByCode ("ctl5");
    if (! (rate > 0.0) || timeOne == nullptr || timeTwo == nullptr || repeat == nullptr || mix == nullptr
        || mix->getValue() <= 0.0f)
        return 0;

    const double time = juce::jmax ((double) timeSeconds (*timeOne), (double) timeSeconds (*timeTwo));
    const double feedback = (double) repeat->getValue() * (double) repeat->getValue();

    // The first echo comes one time after the input; each repeat scales it by the feedback
    // (the lines' darkening filter only shortens this).
    double seconds = longestTailSeconds;
    if (feedback < 1.0)
    {
        const double repeats = feedback > 0.0 ? std::log (decayToSilence) / std::log (feedback) : 0.0;
        seconds = juce::jmin (longestTailSeconds, time * (1.0 + repeats));
    }
    if (! std::isfinite (seconds) || seconds < 0.0)
        seconds = longestTailSeconds;
    return (int) std::ceil (seconds * rate);
}
