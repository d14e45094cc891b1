#include "board/editor/PedalView.h"

PedalView::PedalView (PedalPtr pedalToShow) : pedal (std::move (pedalToShow))
{
    if (pedal != nullptr)
    {
        if (auto* editor = pedal->createEditorIfNeeded())
        {
            addAndMakeVisible (editor);
            editor->setTopLeftPosition (0, 0);
            setSize (editor->getWidth(), editor->getHeight());
            editor->addComponentListener (this);
        }
    }
    removeButton = std::make_unique<CrossButton<true>>();
    removeButton->setBounds (0, 5, 30, 30);
    addChildComponent (*removeButton);
    addMouseListener (this, true);
}

PedalView::~PedalView()
{
    stopTimer();
    removeMouseListener (this);
    if (pedal != nullptr)
    {
        // The view owns the pedal's editor; the processor only keeps a note of it.
        if (auto* editor = pedal->getActiveEditor())
        {
            editor->removeComponentListener (this);
            // The processor has to forget the editor before the delete, or it would keep a
            // dangling pointer.
            pedal->editorBeingDeleted (editor);
            delete editor;
        }
    }
    removeButton.reset();
}

juce::AudioProcessorEditor* PedalView::getEditor() const
{
    return pedal != nullptr ? pedal->getActiveEditor() : nullptr;
}

void PedalView::mouseEnter (const juce::MouseEvent&)
{
    removeButton->setVisible (true);
    startTimer (100);
}

void PedalView::mouseExit (const juce::MouseEvent&)
{
    // Moving onto a child also counts as an exit, so the pointer's real position decides.
    timerCallback();
}

void PedalView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Forwarding a child's event as well would scroll the row once more for each notch.
    if (e.eventComponent == this)
        juce::Component::mouseWheelMove (e, wheel);
}

void PedalView::timerCallback()
{
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    // While the left button is held, the remove button and the timer stay as they are; a later
    // tick decides.
    if (mouse.getCurrentModifiers().isLeftButtonDown())
        return;
    // In logical points already (the framework divides by the desktop scale), like the
    // view's screen bounds.
    const auto p = mouse.getScreenPosition();
    if (isShowing() && getScreenBounds().contains (p.roundToInt()))
        return;
    removeButton->setVisible (false);
    stopTimer();
}

void PedalView::componentMovedOrResized (juce::Component&, bool, bool)
{
    if (auto* editor = getEditor())
        setSize (editor->getWidth(), editor->getHeight());
}
