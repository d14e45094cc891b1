#include "QNModules/gui/WheelGesture.h"

namespace QN::WheelGesture
{
namespace
{
/** The last event that was taken. Message thread only, like every mouse event. */
struct LastTaken
{
    juce::Component::SafePointer<juce::Component> taker;
    juce::Time time;
    juce::Point<float> screenPosition;
};

LastTaken& lastTaken()
{
    static LastTaken last;
    return last;
}
} // namespace

void take (juce::Component& taker, const juce::MouseEvent& e)
{
    auto& last = lastTaken();
    last.taker = &taker;
    last.time = e.eventTime;
    last.screenPosition = e.getScreenPosition().toFloat();
}

juce::Component* ownerOf (const juce::MouseEvent& e)
{
    const auto& last = lastTaken();
    if (last.taker == nullptr)
        return nullptr;
    // Event times come from the window system, so a loaded machine that handles the events
    // late does not split a gesture.
    const auto gap = (e.eventTime - last.time).inMilliseconds();
    if (gap < 0 || gap > gapMilliseconds)
        return nullptr;
    if (e.getScreenPosition().toFloat().getDistanceFrom (last.screenPosition) > pointerTolerance)
        return nullptr;
    return last.taker.getComponent();
}

bool belongsToAnAncestorOf (const juce::Component& component, const juce::MouseEvent& e)
{
    auto* owner = ownerOf (e);
    return owner != nullptr && owner->isParentOf (&component);
}
} // namespace QN::WheelGesture
