/*
 * Maps an input to a position from 0 to 1 and draws the matching strip frame. update() moves the
 * position, rising at once and, if fallTime is set, falling after a hold; paint() only reads it.
 */
#include "QNModules/gui/MeterComponent.h"

namespace QN
{
MeterComponent::MeterComponent (ImageSprite* spriteToUse, std::function<float (float)> mappingToUse)
    : mapping (std::move (mappingToUse)), sprite (spriteToUse)
{
    if (sprite != nullptr)
    {
        // Only a strip without transparency covers every pixel it owns; an
        // opaque component over transparent art would show garbage.
        setOpaque (! sprite->getImage().hasAlphaChannel());
        setSize (sprite->getLogicalFrameBounds().getWidth(), sprite->getLogicalFrameBounds().getHeight());
    }
    getProperties().set ("scalable", sprite != nullptr);
}

void MeterComponent::update (float value, double seconds)
{
    const float target = mapping ? mapping (value) : value;
    float p = target;
    if (fallTime != 0.0f)
    {
        if (target < position)
        {
            // With holdTime 0.1 and 0.04 s per update, three lower inputs hold (0.04, 0.08, 0.12)
            // and the fourth falls.
            if (holdElapsed > holdTime)
                p = position - (fallTime > 0.0f ? (float) seconds / fallTime : 1.0f);
            else
            {
                holdElapsed += (float) seconds;
                p = position;
            }
        }
        else
        {
            holdElapsed = 0.0f;
            p = target;
        }
    }
    // A NaN or infinite result becomes 0, so the frame index stays valid.
    position = juce::jlimit (0.0f, 1.0f, std::isfinite (p) ? p : 0.0f);
    repaint();
}

void MeterComponent::reset()
{
    position = 0.0f;
    holdElapsed = 0.0f;
}

int MeterComponent::getFrameIndex() const
{
    if (sprite == nullptr)
        return 0;
    // Truncates: with 11 frames, 0.55 gives frame 5 and 1.0 gives the last, 10.
    return (int) ((float) (sprite->getFrameCount() - 1) * position);
}

void MeterComponent::paint (juce::Graphics& g)
{
    if (sprite == nullptr)
        return;
    g.setOpacity (isEnabled() ? 1.0f : 0.5f);
    sprite->drawFrame (g, getFrameIndex(), getWidth(), getHeight());
}
} // namespace QN
