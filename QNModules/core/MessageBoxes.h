#pragma once
// The system's message boxes: asynchronous warnings titled with the product name
// and the one modal question of the preset manager. They go through a replaceable
// presenter so that tests (and headless runs) can observe what would be shown.
#include <juce_core/juce_core.h>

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
        pressed (0 = the first), or -1 when the box was dismissed without one. */
    virtual int askQuestion (const juce::String& title, const juce::String& message,
                             const juce::StringArray& buttons) = 0;
};

/** The presenter in use (the native one unless replaced). */
MessageBoxPresenter& getMessageBoxPresenter();

/** Replaces the presenter (not owned; null restores the native one). For tests and hosts
    without a display. */
void setMessageBoxPresenter (MessageBoxPresenter* presenter);

/** The asynchronous warning box titled with the product name. Message thread. */
void showWarningMessage (const std::string& message);

/** The same with the message, a line break and the detail as one text. */
void showWarningMessageWithDetail (const std::string& message, const std::string& detail);

/** Posts showWarningMessage to the message thread (for worker threads). */
void postWarningMessage (const juce::String& message);

/** The preset manager's modal question "Preset not found" / "Do you want to refresh presets?";
    true when the user chose "Refresh". */
bool askRefreshMissingPreset();
} // namespace QN
