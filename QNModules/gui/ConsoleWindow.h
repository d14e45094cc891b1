#pragma once
// The library's log window: a top-level window that is also the framework's
// logger, showing each message as a coloured line. Messages may come from
// any thread; the window appends them on the message thread.
#include "QNModules/gui/LookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QN
{
class ConsoleWindow : public juce::DocumentWindow,
                      public juce::Logger
{
public:
    /** A 600 x 400 window titled `title`; when `installAsLogger` is set it
        becomes the framework's current logger. */
    explicit ConsoleWindow (const juce::String& title = "Console", bool installAsLogger = true);
    ~ConsoleWindow() override;

    void closeButtonPressed() override;
    void logMessage (const juce::String& message) override;

    /** Text colour of a message: red for "ERROR", orange for "WARNING". */
    static juce::Colour colourFor (const juce::String& message);

    juce::TextEditor& getLogView() noexcept { return logView; }

private:
    juce::TextEditor logView;
    /** The toolkit's shared light look-and-feel, which the window draws with. */
    juce::SharedResourcePointer<QNLookAndFeel> lookAndFeel;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ConsoleWindow)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConsoleWindow)
};
} // namespace QN
