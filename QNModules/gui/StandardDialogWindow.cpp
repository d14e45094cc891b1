/*
 * Builds a fixed-size dialog window, places it over its parent and starts its modal state. The
 * constructor takes the parent's scale first, then the content, whose size decides the window's
 * size, and creates the desktop window last. Placement is a static calculation in scaled
 * coordinates, so it works without a real screen.
 */
#include "QNModules/gui/StandardDialogWindow.h"

#include "QNModules/gui/ParamComponent.h"

namespace QN
{
StandardDialogWindow::StandardDialogWindow (const juce::String& title, juce::Component* content, juce::Component* parent)
    : juce::DialogWindow (title, juce::Colour (0xffededed), true, false, 1.0f)
{
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);
    // Needed before the window is placed or gets a peer, since getDesktopScaleFactor() multiplies
    // by it. The fallback to 1 keeps placeOverParent() from dividing by zero.
    dialogScale = parent != nullptr ? juce::Component::getApproximateScaleFactorForComponent (parent) : 1.0f;
    if (dialogScale <= 0.0f)
        dialogScale = 1.0f;

    setUsingNativeTitleBar (true);
    setAlwaysOnTop (true);
    setContentOwned (content, true);
    setResizable (false, false);

    const int w = content->getWidth(), h = content->getHeight();
    // Without any display (headless runs) there is no work area to keep to.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (parent != nullptr)
    {
        const auto centre = parent->localPointToGlobal (juce::Point<int> (parent->getWidth() / 2, parent->getHeight() / 2));
        const auto* display = displays.getDisplayForRect (parent->getScreenBounds());
        const auto workArea = display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1 << 20, 1 << 20);
        setBounds (placeOverParent (centre, workArea, dialogScale, w, h));
    }
    else if (displays.getPrimaryDisplay() != nullptr)
    {
        centreWithSize (w, h);
    }
    else
    {
        setSize (w, h);
    }

    if (isDesktopAvailable())
        addToDesktop();
}

juce::Rectangle<int> StandardDialogWindow::placeOverParent (juce::Point<int> centre, juce::Rectangle<int> workArea,
                                                            float scale, int width, int height)
{
    // Worked example: centre (1000, 600), work area 1920 x 1080 at the origin, scale 2, window 400
    // x 300. The centre becomes (500, 300), the area 960 x 540 and, after the margin, (12, 12,
    // 936, 516); the window lands at (300, 150).
    const int cx = (int) ((float) centre.x / scale);
    const int cy = (int) ((float) centre.y / scale);
    auto area = juce::Rectangle<float> ((float) workArea.getX() / scale, (float) workArea.getY() / scale,
                                        (float) workArea.getWidth() / scale, (float) workArea.getHeight() / scale)
                    .getSmallestIntegerContainer();
    area = juce::Rectangle<int> (area.getX() + 12, area.getY() + 12, juce::jmax (0, area.getWidth() - 24),
                                 juce::jmax (0, area.getHeight() - 24));

    juce::Rectangle<int> r (cx - width / 2, cy - height / 2, width, height);
    // An oversized window is shrunk to the area first, so that the clamping below can keep both
    // edges inside.
    r.setSize (juce::jmin (r.getWidth(), area.getWidth()), juce::jmin (r.getHeight(), area.getHeight()));
    const int x = r.getX() < area.getX() ? area.getX() : juce::jmin (r.getX(), area.getX() + juce::jmax (0, area.getWidth() - r.getWidth()));
    const int y = r.getY() < area.getY() ? area.getY() : juce::jmin (r.getY(), area.getY() + juce::jmax (0, area.getHeight() - r.getHeight()));
    return r.withPosition (x, y);
}

float StandardDialogWindow::getDesktopScaleFactor() const
{
    return juce::Desktop::getInstance().getGlobalScaleFactor() * dialogScale;
}

void StandardDialogWindow::closeButtonPressed()
{
    // Hiding a modal component ends its modal state, so the dialog may be gone when the call below
    // runs; the lambda therefore captures nothing.
    setVisible (false);
    // A menu opened from inside the dialog must not outlive it.
    juce::MessageManager::callAsync ([] { juce::PopupMenu::dismissAllActiveMenus(); });
}

StandardDialogWindow* launchModalDialog (StandardDialogWindow* dialog)
{
    // The last argument has JUCE delete the dialog on dismissal, so it must come from new. The
    // call does not block, and the returned pointer goes stale once the dialog closes.
    dialog->enterModalState (true, nullptr, true);
    return dialog;
}
} // namespace QN
