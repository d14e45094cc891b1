#include "QNModules/gui/HostKeyboardFocus.h"

#include "QNModules/gui/X11Embedding.h"

namespace QN
{
namespace
{
/** How often an open menu or dialog is looked at, to give the keyboard back once it closed. */
constexpr int modalPollMilliseconds = 100;
} // namespace

HostKeyboardFocus::HostKeyboardFocus()
{
    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (this);
    desktop.addFocusChangeListener (this);
}

HostKeyboardFocus::~HostKeyboardFocus()
{
    stopTimer();
    cancelPendingUpdate();
    auto& desktop = juce::Desktop::getInstance();
    desktop.removeFocusChangeListener (this);
    desktop.removeGlobalMouseListener (this);
}

bool HostKeyboardFocus::isKeyboardFreeForHost()
{
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
}

void HostKeyboardFocus::mouseDown (const juce::MouseEvent& e)
{
    // A click in one of our own popups (a menu, the value field) keeps the editor it opened from.
    if (e.eventComponent == nullptr)
        return;
    auto* topLevel = e.eventComponent->getTopLevelComponent();
    if (auto* peer = topLevel->getPeer(); peer != nullptr && X11Embedding::isInsideForeignWindow (*peer))
        embeddedEditor = topLevel;
}

void HostKeyboardFocus::mouseUp (const juce::MouseEvent&)
{
    // After everything the click does (a double-click opens a text field only after this).
    triggerAsyncUpdate();
}

void HostKeyboardFocus::globalFocusChanged (juce::Component*)
{
    // A text field that closed by a key, or a control that took the focus.
    triggerAsyncUpdate();
}

void HostKeyboardFocus::handleAsyncUpdate() { giveBackIfFree(); }

void HostKeyboardFocus::timerCallback() { giveBackIfFree(); }

void HostKeyboardFocus::giveBackIfFree()
{
    auto* editor = embeddedEditor.getComponent();
    auto* peer = editor != nullptr ? editor->getPeer() : nullptr;
    if (peer == nullptr)
    {
        stopTimer();
        return;
    }
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
    {
        // A menu or dialog of ours: it keeps the keyboard until it closes, by a key or a click.
        startTimer (modalPollMilliseconds);
        return;
    }
    stopTimer();
    if (! isKeyboardFreeForHost())
        return;
    // Only the editor's own hold on the focus is given back, or a focus that fell back to
    // nowhere when a popup of ours closed; a focus the user put elsewhere stays there.
    if (X11Embedding::isFocusOnWindowOrNowhere (*peer))
        X11Embedding::askHostToTakeFocus (*peer);
}
} // namespace QN
