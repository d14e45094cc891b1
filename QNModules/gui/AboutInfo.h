#pragma once
// What the About box shows: built by the top bar, kept by the settings menu.
#include <juce_audio_processors/juce_audio_processors.h>

namespace QN
{
class BaseAudioProcessor;

struct AboutInfo
{
    juce::Image image;                        ///< the about picture
    juce::String credits;                     ///< credits text (*heading*, #note#, body)
    juce::String notice;                      ///< one-line rights notice
    BaseAudioProcessor* processor = nullptr;  ///< the instance the system report describes; outlives the dialog
};
} // namespace QN
