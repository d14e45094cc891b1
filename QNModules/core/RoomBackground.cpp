#include "QNModules/core/RoomBackground.h"

namespace QN::RoomBackground
{
void paint (juce::Graphics& g, juce::Rectangle<int> window, juce::Rectangle<int> frame, juce::Range<int> faceRows,
            const std::vector<juce::Range<int>>& barBands)
{
    juce::RectangleList<int> room (window);
    room.subtract (frame);
    if (room.isEmpty())
        return;

    juce::RectangleList<int> surface (juce::Rectangle<int> (frame.getRight(), faceRows.getStart(),
                                                            window.getRight() - frame.getRight(), faceRows.getLength()));
    for (auto band : barBands)
        surface.subtract ({ window.getX(), band.getStart(), window.getWidth(), band.getLength() });
    surface.clipTo (window);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (room);
    g.setColour (juce::Colours::black);
    g.fillRect (window);
    g.setColour (juce::Colour (surfaceArgb));
    g.fillRectList (surface);
}
} // namespace QN::RoomBackground
