/*
 * Paints one image stretched over the component, asking its borrowed ScalableImage for a copy at
 * the physical pixel size on each paint. The image's logical bounds give the component its first
 * size, or an empty one without an image.
 */
#include "QNModules/gui/BackgroundComponent.h"

#include "QNModules/gui/ImageSprite.h"

namespace QN
{
BackgroundComponent::BackgroundComponent (ScalableImage* imageToUse)
    : juce::Component ("Background Component"), image (imageToUse)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    setBounds (image != nullptr ? image->getLogicalBounds() : juce::Rectangle<int>());
    getProperties().set ("scalable", true);
}

void BackgroundComponent::paint (juce::Graphics& g)
{
    if (image == nullptr || ! image->getImage().isValid())
        return;
    const bool enabled = isEnabled();
    // The half-opaque image drawn below blends with this black, which dims a disabled face.
    if (! enabled)
        g.fillAll (juce::Colours::black);

    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (enabled ? 1.0f : 0.5f);
    if (! g.clipRegionIntersects (getLocalBounds()))
        return;
    const auto physical = getPhysicalSize (g, getWidth(), getHeight());
    if (physical.x <= 0 || physical.y <= 0)
        return;
    const auto pixels = image->getScaledImage (physical.x, physical.y);
    // For pixels of 200 by 400 in a 100 by 200 component, the transform scales by 0.5.
    g.drawImageTransformed (pixels, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                        .getTransformToFit (pixels.getBounds().toFloat(), getLocalBounds().toFloat()));
}
} // namespace QN
