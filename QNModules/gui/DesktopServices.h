#pragma once
// What the editor chrome asks of the desktop: open a link or a file, show a
// file in the file browser, ask the task questions, pick a file to save. All
// of it goes through one replaceable object so that tests (and hosts without a
// display) can see what would have happened instead of starting programs.
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace QN
{
class DesktopServices
{
public:
    virtual ~DesktopServices() = default;

    /** Opens an https address in the default browser; anything else is refused (false). */
    virtual bool openUrl (const juce::URL& url) = 0;
    /** Opens a document with the system's default application; false when refused. */
    virtual bool openDocument (const juce::File& file) = 0;
    /** Shows a file (selected) or a folder in the system's file browser. */
    virtual void revealFile (const juce::File& file) = 0;

    /** Modal question box with two buttons; true when the first one was chosen. */
    virtual bool askOkCancel (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                              const juce::String& okText, const juce::String& cancelText) = 0;
    /** Modal message box with the platform's own acknowledgement. */
    virtual void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message) = 0;

    /** Modal save chooser; empty when cancelled. */
    virtual std::optional<juce::File> chooseFileToSave (const juce::String& title, const juce::File& start,
                                                        const juce::String& patterns, bool warnAboutOverwriting) = 0;
};

/** The services in use (the system's unless replaced). */
DesktopServices& getDesktopServices();
/** Replaces the services (not owned; null restores the system's). Message thread. */
void setDesktopServices (DesktopServices* services);

/** True for an address that may go to the browser: https with a host. */
bool isSafeWebAddress (const juce::URL& url);
/** True for a document that may be handed to the default application: an existing
    regular file (not a folder, not an executable) whose name ends in ".pdf". */
bool isSafeManualFile (const juce::File& file);

/** The system's services: links and documents go to xdg-open as one argument of
    its own (no shell ever sees the path), never run as a program. The opener is left
    to the system once started, so no ended child lingers in the host. */
class SystemDesktopServices : public DesktopServices
{
public:
    bool openUrl (const juce::URL& url) override;
    bool openDocument (const juce::File& file) override;
    void revealFile (const juce::File& file) override;
    bool askOkCancel (juce::MessageBoxIconType, const juce::String&, const juce::String&, const juce::String&,
                      const juce::String&) override;
    void showMessage (juce::MessageBoxIconType, const juce::String&, const juce::String&) override;
    std::optional<juce::File> chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, bool) override;

    /** Starts the opener with the target as its single argument and returns once it has
        started (it is not waited for); false when it cannot start. */
    static bool launchOpener (const juce::String& target);
};
} // namespace QN
