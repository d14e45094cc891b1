#pragma once
// The system's message boxes: asynchronous warnings titled with the product name
// and the one modal question of the preset manager. They go through a replaceable
// presenter so that tests (and headless runs) can observe what would be shown.
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace QN
{
/** Shows message boxes; the default presenter uses the framework's native boxes. */
class MessageBoxPresenter
{
public:
    virtual ~MessageBoxPresenter() = default;

    /** Warning icon, the title, the message and one "OK" button; returns at once. */
    virtual void showWarningAsync (const juce::String& title, const juce::String& message) = 0;

    /** Warning icon, modal: waits for the answer and returns the index of the button
        pressed (0 = the first); Escape answers as the last button. */
    virtual int askQuestion (const juce::String& title, const juce::String& message,
                             const juce::StringArray& buttons) = 0;
};

/** The presenter in use (the native one unless replaced). */
MessageBoxPresenter& getMessageBoxPresenter();

/** Replaces the presenter (not owned; null restores the native one). For tests and hosts
    without a display. */
void setMessageBoxPresenter (MessageBoxPresenter* presenter);

/** Shows a modal box with the options' buttons (at most three) and waits for the answer:
    the index of the button chosen, 0 for the first. Escape, or closing the box, answers as
    the last button (the one that cancels). Every modal box of the products goes through
    here, because the framework's own answer depends on the platform. Message thread. */
int showModalMessageBox (const juce::MessageBoxOptions& options);

/** The framework's answer of a modal box with this many buttons, as a button index
    (0 = the first). On Linux the framework answers through its alert window, where the
    first of two buttons gives 1 and the second (and Escape) 0, and of three buttons the
    first gives 1, the second 2 and the third (and Escape) 0; elsewhere it gives the index. */
int buttonIndexOfNativeAnswer (int numButtons, int nativeAnswer);

/** The asynchronous warning box titled with the product name. Message thread. */
void showWarningMessage (const std::string& message);

/** A failure's text: the headline, a line break and the detail. */
std::string messageWithDetail (const std::string& message, const std::string& detail);

/** The same with the message, a line break and the detail as one text. */
void showWarningMessageWithDetail (const std::string& message, const std::string& detail);

/** Posts showWarningMessage to the message thread (for worker threads). */
void postWarningMessage (const juce::String& message);

/** The preset manager's modal question "Preset not found" / "Do you want to refresh presets?";
    true when the user chose "Refresh". */
bool askRefreshMissingPreset();
} // namespace QN
