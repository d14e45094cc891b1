#pragma once
// Help tooltips seen as a user sees them: the controls of an editor that explain themselves,
// where the pointer goes for each, and a watch on the one tooltip window of the process that
// tells which tip it shows, for which component. For the tests that move the real pointer
// over an editor (Xvfb).
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace QN::GuiTest
{
/** A control that explains itself: where the pointer goes, and the text its tip must show. */
struct HelpControl
{
    juce::Component* component;
    juce::Point<int> target;   // in the coordinates of the component searched
    juce::String text;
    juce::String name;
};

/** Where the pointer goes for a control, in `root`'s coordinates: the middle of the area of
    the control that takes clicks (a parameter widget's popup area, else the whole control). */
juce::Point<int> targetPointOf (juce::Component& control, const juce::Component& root);

/** Every control inside `root` that takes clicks and has a help text, in stacking order:
    parameter widgets with their parameter's help text (whatever tooltip they carry), and
    other tooltip clients with their tooltip. Lamps that take no clicks are not controls. */
std::vector<HelpControl> controlsWithHelp (juce::Component& root);

/** Watches the shared tooltip window while it lives. */
class TooltipWatch
{
public:
    TooltipWatch();
    ~TooltipWatch();

    /** Waits until the tooltip window shows `text` for `component`. */
    bool waitForTip (const juce::Component& component, const juce::String& text, int timeoutMilliseconds = 3000);
    /** What the window showed last, for messages. */
    juce::String describeLast() const;

private:
    struct Spy;
    std::unique_ptr<Spy> spy;
};
} // namespace QN::GuiTest
