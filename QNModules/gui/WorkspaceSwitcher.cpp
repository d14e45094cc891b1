/*
 * Lets the user pick, copy and swap the processor's workspaces. Selection travels both ways:
 * toggling a button on makes buttonStateChanged() call setWorkspace(), while workspaceChanged()
 * brings the toggles in line with a change the processor reports. Both compare first and skip
 * calls that would change nothing.
 */
#include "QNModules/gui/WorkspaceSwitcher.h"

namespace QN
{
WorkspaceSwitcher::WorkspaceButton::WorkspaceButton (BaseAudioProcessor& p, int workspaceIndex)
    : juce::TextButton (letterFor (workspaceIndex)), processor (&p), index (workspaceIndex)
{
    setClickingTogglesState (true);
    setRadioGroupId (0x5157);
    setToggleState (processor->currentWorkspace == index, juce::dontSendNotification);
    processor->addWorkspaceListener (this);
}

WorkspaceSwitcher::WorkspaceButton::~WorkspaceButton()
{
    processor->removeWorkspaceListener (this);
}

void WorkspaceSwitcher::WorkspaceButton::workspaceChanged (int newIndex)
{
    const bool selected = newIndex == index;
    if (getToggleState() != selected)
        setToggleState (selected, juce::dontSendNotification);
}

void WorkspaceSwitcher::WorkspaceButton::buttonStateChanged()
{
    // Button also calls this for hover and press changes, and from setToggleState() even with
    // dontSendNotification, so the index test is what stops repeated switching to the current
    // workspace.
    if (getToggleState() && processor->currentWorkspace != index)
        processor->setWorkspace (index);
}

juce::PopupMenu WorkspaceSwitcher::WorkspaceButton::createMenu() const
{
    juce::PopupMenu menu;
    if (index != 0)
    {
        menu.addItem (1, "Copy to " + letterFor (0));
        menu.addItem (2, "Copy from " + letterFor (0));
        menu.addItem (3, "Swap with " + letterFor (0));
    }
    return menu;
}

void WorkspaceSwitcher::WorkspaceButton::handleMenuResult (int result)
{
    // For button B (index 1), 1 copies B to A, 2 copies A to B and 3 swaps B with A. A dismissed
    // menu gives 0, which matches no branch.
    if (result == 1)
        processor->copyWorkspace (index, 0);
    else if (result == 2)
        processor->copyWorkspace (0, index);
    else if (result >= 3 && result - 3 != index)
        processor->swapWorkspaces (index, result - 3);
}

void WorkspaceSwitcher::WorkspaceButton::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
    {
        juce::TextButton::mouseDown (e);
        return;
    }
    // The menu stays open after this call returns, and the button may be deleted before a choice
    // is made.
    juce::Component::SafePointer<WorkspaceButton> self (this);
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [self] (int result) {
        if (self != nullptr)
            self->handleMenuResult (result);
    });
}

WorkspaceSwitcher::WorkspaceSwitcher (BaseAudioProcessor& processor)
{
    for (int i = 0; i < numWorkspaces; ++i)
        addAndMakeVisible (buttons.add (new WorkspaceButton (processor, i)));
}

WorkspaceSwitcher::~WorkspaceSwitcher()
{
    // Closes open menus while the buttons they are attached to still exist.
    juce::PopupMenu::dismissAllActiveMenus();
    buttons.clear();
}

void WorkspaceSwitcher::resized()
{
    const int w = juce::jmax (0, getWidth());
    const int h = juce::jmax (0, getHeight());
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds ((int) ((float) i * (float) w), 0, w, h);
}
} // namespace QN
