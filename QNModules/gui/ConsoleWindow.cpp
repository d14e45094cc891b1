/*
 * Shows log messages in a read-only text window and can install itself as JUCE's current logger.
 * Messages from other threads are posted to the message thread and enter logMessage again there,
 * so the text view is only written to on that thread.
 */
#include "QNModules/gui/ConsoleWindow.h"

#include "QNModules/gui/ParamComponent.h"

namespace QN
{
ConsoleWindow::ConsoleWindow (const juce::String& title, bool installAsLogger)
    : juce::DocumentWindow (title, juce::Colour (0xffededed), juce::DocumentWindow::closeButton, false)
{
    setLookAndFeel (&lookAndFeel.get());
    logView.setMultiLine (true, true);
    logView.setReadOnly (true);
    logView.setScrollbarsShown (true);
    logView.setCaretVisible (false);
    logView.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    // The view needs its size first, because the window then takes its own size from it.
    logView.setSize (600, 400);
    setContentNonOwned (&logView, true);
    setResizable (true, false);
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        centreWithSize (getWidth(), getHeight());
    if (isDesktopAvailable())
        addToDesktop();
    if (installAsLogger)
        juce::Logger::setCurrentLogger (this);
}

ConsoleWindow::~ConsoleWindow()
{
    // Logging is detached first, so no new message arrives while the window is taken apart.
    juce::Logger::setCurrentLogger (nullptr);
    clearContentComponent();
    setLookAndFeel (nullptr);
}

juce::Colour ConsoleWindow::colourFor (const juce::String& message)
{
    // The match is case-sensitive, and a message holding both words is red.
    if (message.contains ("ERROR"))
        return juce::Colour (0xffff0000);
    if (message.contains ("WARNING"))
        return juce::Colour (0xffffa500);
    return juce::Colour (0xff000000);
}

void ConsoleWindow::logMessage (const juce::String& message)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // The huge position is clamped to the end of the text, and the colour applies only to text
        // inserted after it is set.
        logView.setCaretPosition (std::numeric_limits<int>::max());
        logView.setColour (juce::TextEditor::textColourId, colourFor (message));
        logView.insertTextAtCaret (message);
        logView.insertTextAtCaret ("\r\n");
        return;
    }
    // The job holds a weak reference: a message posted just before the
    // window goes is dropped instead of reaching a deleted window.
    juce::WeakReference<ConsoleWindow> self (this);
    juce::MessageManager::callAsync ([self, copy = message] {
        if (auto* window = self.get())
            window->logMessage (copy);
    });
}

void ConsoleWindow::closeButtonPressed()
{
    // The window must have been created with new, and no pointer to it may be used after this.
    delete this;
}
} // namespace QN
