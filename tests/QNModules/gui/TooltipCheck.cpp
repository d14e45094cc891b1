/*
 * Collects the controls of an editor that have help by walking its component tree, and observes
 * the process's shared tooltip window through a look-and-feel installed on it. Placing a tip calls
 * that look-and-feel, which records the text and the component under the pointer. The waiting and
 * describing methods read only this record and the window's visibility, so the message loop must
 * run for either to change.
 */
#include "TooltipCheck.h"

#include "QNModules/gui/LookAndFeels.h"
#include "QNModules/gui/ParamComponent.h"
#include "tests/support/TestSupport.h"

namespace QN::GuiTest
{
namespace
{
void collect (juce::Component& c, const juce::Component& root, std::vector<HelpControl>& into)
{
    // A hidden component ends the walk for its whole subtree.
    if (! c.isShowing())
        return;
    bool takesClicks = false, childrenTakeClicks = false;
    c.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    if (takesClicks)
    {
        juce::String text;
        // The parameter decides first: a widget whose help text is empty is left out even if it
        // carries a tooltip of its own.
        if (auto* widget = dynamic_cast<ParamComponent*> (&c))
            text = widget->getParameter()->helpText;
        else if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
            text = client->getTooltip();
        if (text.isNotEmpty())
            into.push_back ({ &c, targetPointOf (c, root), text, c.getName() });
    }
    // The children of a component that takes clicks take them too; one that takes none
    // passes them on only when it says so.
    if (takesClicks || childrenTakeClicks)
        for (auto* child : c.getChildren())
            collect (*child, root, into);
}
} // namespace

juce::Point<int> targetPointOf (juce::Component& c, const juce::Component& root)
{
    auto* widget = dynamic_cast<ParamComponent*> (&c);
    // A plain 40 x 20 control at (100, 50) directly inside the root has its centre at (20, 10),
    // which becomes (120, 60).
    return root.getLocalPoint (&c, (widget != nullptr ? widget->getPopupArea() : c.getLocalBounds()).getCentre());
}

std::vector<HelpControl> controlsWithHelp (juce::Component& root)
{
    std::vector<HelpControl> controls;
    collect (root, root, controls);
    return controls;
}

/** The look-and-feel is asked to place every tip the window shows, with the pointer over the
    component it belongs to. */
struct TooltipWatch::Spy : public QNLookAndFeel
{
    juce::Rectangle<int> getTooltipBounds (const juce::String& tip, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override
    {
        lastTip = tip;
        lastComponent = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        ++shown;
        return QNLookAndFeel::getTooltipBounds (tip, screenPos, parentArea);
    }

    juce::String lastTip;
    // Becomes null when the component is deleted, so a late description never follows a dangling
    // pointer.
    juce::Component::SafePointer<juce::Component> lastComponent;
    int shown = 0;
    juce::SharedResourcePointer<ScalableTooltipWindow> window;
};

TooltipWatch::TooltipWatch() : spy (std::make_unique<Spy>())
{
    spy->window->setLookAndFeel (spy.get());
}

TooltipWatch::~TooltipWatch()
{
    // The window is shared and can outlive the spy, so it must drop its pointer before the spy is
    // destroyed.
    spy->window->setLookAndFeel (nullptr);
}

bool TooltipWatch::waitForTip (const juce::Component& component, const juce::String& text, int timeoutMilliseconds)
{
    return Test::pumpUntil ([&] {
        // The record stays after a tip hides, so visibility is checked too.
        return spy->window->isVisible() && spy->lastComponent.getComponent() == &component && spy->lastTip == text;
    }, timeoutMilliseconds);
}

juce::String TooltipWatch::describeLast() const
{
    if (spy->shown == 0)
        return "no tip was shown";
    auto* c = spy->lastComponent.getComponent();
    return "the last tip shown was \"" + spy->lastTip + "\" for " + (c != nullptr ? "\"" + c->getName() + "\"" : juce::String ("a component now gone"))
           + (spy->window->isVisible() ? ", showing" : ", hidden now");
}
} // namespace QN::GuiTest
