#include "QNModules/core/RoomBackground.h"

namespace QN::RoomBackground
{
void paint (juce::Graphics& g, juce::Rectangle<int> window, juce::Rectangle<int> frame,
            const std::vector<juce::Range<int>>& barBands)
{
    juce::RectangleList<int> room (window);
    room.subtract (frame);
    if (room.isEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (room);
    g.setColour (juce::Colour (surfaceArgb));
    g.fillRect (window);
    g.setColour (juce::Colours::black);
    for (auto band : barBands)
    {
        if (band.getEnd() >= frame.getBottom())
            band = band.withEnd (juce::jmax (band.getEnd(), window.getBottom()));
        g.fillRect (window.getX(), band.getStart(), window.getWidth(), band.getLength());
    }
}
} // namespace QN::RoomBackground
