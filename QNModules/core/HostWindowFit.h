#pragma once
// Fits an editor to the window that a VST2 host embeds it in, when that window is larger.
//
// A VST2 host gives the plug-in a window of its own to embed the editor in, sizes it from
// the editor's rectangle and may then make it larger than that: Ardour keeps it at least as
// wide as its toolbar. JUCE's wrapper keeps the editor's window at the editor's size at the
// host window's origin, so the rest of the host's window is left to the host, unpainted.
// This looks at the host's window now and then and gives the editor that window's size; the
// editor's frame stays at its top-left corner and it paints its background over the rest
// (BasePluginEditor::getFrameBounds). The wrapper tells the host each size the editor takes.
//
// A host may answer a size by making its window larger again: Ardour makes its socket 6
// pixels taller than any size a plug-in asks for, so following it on every look would grow
// the window without end. So the editor follows the host's window only up to the size the
// host gave it while the editor was at its frame's size; a new frame size (the scale
// preference) starts over, and a host window smaller again takes the editor back down.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace QN
{
class HostWindowFit : private juce::Timer
{
public:
    /** `frameSize` gives the size the editor asks for; `editor` outlives this. */
    HostWindowFit (juce::Component& editor, std::function<juce::Rectangle<int>()> frameSize);
    ~HostWindowFit() override;

    /** Looks at the host's window now and then while the editor is shown. */
    void setWatching (bool shouldWatch);

    /** One look: gives the editor the host window's size where that is larger than the
        frame, up to the size the host chose on its own. */
    void update();

    static constexpr int intervalMilliseconds = 100;

private:
    void timerCallback() override { update(); }

    juce::Component& editor;
    std::function<juce::Rectangle<int>()> frameSize;
    juce::Rectangle<int> followedFrame;
    juce::Point<int> hostsOwnSize;   ///< the host window's size while the editor was at its frame's

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostWindowFit)
};
} // namespace QN
