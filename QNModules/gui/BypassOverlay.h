#pragma once
// Darkens the whole pedal face while its Power is off, fading in and out. It
// never takes clicks, so the footswitch under it still turns the pedal back on.
#include "QNModules/core/Parameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QN
{
class BypassOverlay : public juce::Component,
                      public Parameter::Listener
{
public:
    static constexpr int fadeMilliseconds = 150;

    /** `power` is the pedal's Power parameter (its owner outlives the overlay);
        `mask` is the pedal's outline (null: the whole area is darkened). */
    BypassOverlay (Parameter* power, juce::Image mask);
    ~BypassOverlay() override;

    void paint (juce::Graphics&) override;
    void parameterValueChanged (Parameter*, int changeKind) override;

    juce::ComponentAnimator& getAnimator() noexcept { return animator; }

private:
    juce::Image image;
    Parameter* parameter;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassOverlay)
};
} // namespace QN
