/*
 * Follows one parameter as its listener and shows or hides a dark layer over the pedal. Values
 * from 0.5 up hide it and lower ones show it, with the same threshold at construction, where no
 * fade runs.
 */
#include "QNModules/gui/BypassOverlay.h"

namespace QN
{
BypassOverlay::BypassOverlay (Parameter* power, juce::Image mask)
    : juce::Component ("Bypass Overlay"), image (std::move (mask)), parameter (power)
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    setVisible (parameter != nullptr && parameter->getPlainValue() < 0.5f);
    if (parameter != nullptr)
        parameter->addListener (this);
}

BypassOverlay::~BypassOverlay()
{
    if (parameter != nullptr)
        parameter->removeListener (this);
    animator.cancelAllAnimations (false);
}

void BypassOverlay::paint (juce::Graphics& g)
{
    if (image.isValid())
        g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
    else
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 128));
}

void BypassOverlay::parameterValueChanged (Parameter*, int)
{
    if (parameter == nullptr)
        return;
    if (parameter->getPlainValue() >= 0.5f)
    {
        // A snapshot fades out in the overlay's place; the overlay itself is gone at once.
        if (isShowing())
            animator.animateComponent (this, getBounds(), 0.0f, fadeMilliseconds, true, 1.0, 1.0);
        else
            animator.cancelAnimation (this, false);
        setVisible (false);
        return;
    }
    // A further change below 0.5, say from 0.2 to 0, must not restart the fade from transparent.
    if (isVisible() && getAlpha() == 1.0f)
        return;
    // Alpha goes to zero before the overlay becomes visible, or it would flash at full strength
    // first.
    setAlpha (0.0f);
    setVisible (true);
    animator.animateComponent (this, getBounds(), 1.0f, fadeMilliseconds, false, 1.0, 1.0);
}
} // namespace QN
