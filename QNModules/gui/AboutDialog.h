#pragma once
// The About box: the product's picture, name and version line, scrolling
// credits, the notice line, and a small button whose menu copies or saves the
// system report and shows the build number.
#include "QNModules/gui/AboutInfo.h"
#include "QNModules/gui/StandardDialogWindow.h"

namespace QN
{
class CreditsBox : public juce::Viewport
{
public:
    class CreditsText : public juce::Component
    {
    public:
        CreditsText (CreditsBox& owner, const juce::String& credits);
        void paint (juce::Graphics&) override;
        void resized() override;

        /** Credits markup: *heading* bold 13, #note# plain 11 grey, anything else plain 13. */
        static juce::AttributedString parseCredits (const juce::String& credits);

        juce::AttributedString text;
        juce::TextLayout layout;
        CreditsBox& box;
    };

    explicit CreditsBox (const juce::String& credits);
    ~CreditsBox() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    CreditsText& getText() noexcept { return creditsText; }

private:
    CreditsText creditsText;
};

class AboutContent : public juce::Component,
                     public juce::Button::Listener
{
public:
    explicit AboutContent (const AboutInfo& info);
    ~AboutContent() override;

    void buttonClicked (juce::Button*) override;

    /** The report menu's items (built anew on each opening). */
    juce::PopupMenu createReportMenu();

    static void copySystemReport (juce::Component::SafePointer<AboutContent> content);
    static void saveSystemReport (juce::Component::SafePointer<AboutContent> content);
    /** Writes the report to a file: CR LF line ends, UTF-8 without a byte-order mark.
        False (nothing written) for a folder, an empty path or a file that cannot be written. */
    static bool writeReportFile (const juce::File& file, const juce::String& report);
    /** Where the save chooser starts: "SystemReport.txt" on the desktop, or in the home
        folder when there is no desktop folder (never a bare name, which would land in
        whatever folder the host happens to run in). */
    static juce::File getReportStartFile();

    /** "Version v1.5.0 | <format> | x86-64" */
    static juce::String makeVersionLine (const juce::AudioProcessor& processor);

    juce::ImageComponent picture;
    juce::Label title, version;
    CreditsBox credits;
    juce::Label notice;
    juce::ImageButton reportButton;
    juce::AudioProcessor* processor;
};

class AboutDialog : public StandardDialogWindow
{
public:
    AboutDialog (const AboutInfo& info, juce::Component* parent);
};

/** Opens the dialog modally (deleted when dismissed); the caller does not own it. */
AboutDialog* openAboutDialog (const AboutInfo& info, juce::Component* parent);
} // namespace QN
