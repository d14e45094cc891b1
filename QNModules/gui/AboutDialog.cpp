/*
 * Lays out the About box at a fixed 280 by 310 and serves the report menu behind its small button.
 * The credits string is parsed into styled text once, at construction, and then laid out again on
 * each resize, which is how the scrolled component finds its height. A click on the button opens a
 * menu whose actions are static functions holding a weak pointer to the content, because both the
 * menu and the dialog can go away before an action runs. The processor pointer is borrowed, and
 * without one the version line is blank and the report actions do nothing.
 */
#include "QNModules/gui/AboutDialog.h"

#include "QNModules/core/BaseAudioProcessor.h"
#include "QNModules/core/MessageBoxes.h"
#include "QNModules/core/ProductIdentity.h"
#include "QNModules/core/SystemInfo.h"
#include "QNModules/gui/DesktopServices.h"
#include "QNModules/gui/SystemReport.h"
#include "resources/art/ArtData.h"

namespace QN
{
//============================================================================== credits
juce::AttributedString CreditsBox::CreditsText::parseCredits (const juce::String& creditsIn)
{
    // Walks the text once, taking either a marked run or a plain run at each step. For "*Code*
    // text #note#" the marker at 0 closes at 5, giving "Code" in bold; the plain run covers 6 to
    // 11, and the note runs from 12 to 17. Only the same marker closes a run, so the "#" in
    // "*Track #1*" stays as text.
    juce::AttributedString s;
    s.setJustification (juce::Justification::horizontallyCentred);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (0.0f);
    s.append ("\n ");
    const auto credits = creditsIn.trim();
    const int n = credits.length();
    int i = 0;
    while (i < n)
    {
        const auto c = credits[i];
        if (c == '#' || c == '*')
        {
            int end = credits.indexOfChar (i + 1, c);
            if (end < 0)
                end = n; // an unclosed marker runs to the end of the text
            const auto run = credits.substring (i + 1, end);
            if (c == '#')
                s.append (run, juce::Font (11.0f), juce::Colour (0xff555555));
            else
                s.append (run, juce::Font (13.0f, juce::Font::bold), juce::Colour (0xff000000));
            i = end + 1;
        }
        else
        {
            // A plain run starts on a character that is not a marker, so it is at least one
            // character long and the outer loop always moves forward.
            int end = n;
            for (int j = i; j < n; ++j)
                if (credits[j] == '#' || credits[j] == '*')
                {
                    end = j;
                    break;
                }
            s.append (credits.substring (i, end), juce::Font (13.0f), juce::Colour (0xff000000));
            i = end;
        }
    }
    s.append ("\n \n ");
    return s;
}

CreditsBox::CreditsText::CreditsText (CreditsBox& owner, const juce::String& credits)
    : text (parseCredits (credits)), box (owner)
{
}

// The component sets its own height from the laid-out text. The setBounds call comes back into
// this method once; the width is unchanged, so the second layout gives the same height and the
// recursion ends. The jmax keeps the layout width positive before the box has a size.
void CreditsBox::CreditsText::resized()
{
    const int thickness = box.getScrollBarThickness();
    layout.createLayout (text, (float) juce::jmax (1, getWidth() - thickness), 10000000.0f);
    const int h = (int) layout.getHeight();
    if (h != getHeight())
        setBounds (getX(), getY(), getWidth(), h);
}

// Starts one scroll bar's width in from the left, matching the space kept free for the bar on the
// right. With a bar 8 wide in a box of 280, the component is 272 wide and the text fills 8 to 272,
// so it is centred in the whole box.
void CreditsBox::CreditsText::paint (juce::Graphics& g)
{
    const int thickness = box.getScrollBarThickness();
    layout.draw (g, juce::Rectangle<int> (thickness, 0, juce::jmax (0, getWidth() - thickness), getHeight()).toFloat());
}

CreditsBox::CreditsBox (const juce::String& credits) : creditsText (*this, credits)
{
    setViewedComponent (&creditsText, false);
}

// The text is a member and is destroyed before the Viewport base, so it is detached here while
// both still exist.
CreditsBox::~CreditsBox() { setViewedComponent (nullptr, false); }

// The height passed on is only a starting value: when the bounds change, the text's own resized()
// replaces it with the height of the layout. Leaving out the bar's width here keeps the text clear
// of the vertical bar.
void CreditsBox::resized()
{
    juce::Viewport::resized();
    creditsText.setBounds (creditsText.getX(), creditsText.getY(), getWidth() - getScrollBarThickness(), getHeight());
}

void CreditsBox::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xffffffff)); }

void CreditsBox::paintOverChildren (juce::Graphics& g)
{
    if (getWidth() <= 0)
        return;
    g.setColour (juce::Colour (0xffc0c0c0));
    g.fillRect (0, 0, getWidth(), 1);
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

//============================================================================== content
juce::String AboutContent::makeVersionLine (const juce::AudioProcessor& p)
{
    return "Version v" + juce::String (versionString) + " | " + getWrapperTypeName (p.wrapperType) + " | "
         + SystemInfo::getArchitecture();
}

AboutContent::AboutContent (const AboutInfo& info)
    : credits (info.credits), processor (info.processor)
{
    const int W = 280, H = 310;
    setSize (W, H);

    picture.setImage (info.image, juce::RectanglePlacement::centred);
    picture.setBounds (0, 8, W, 80);
    addAndMakeVisible (picture);

    title.setText (getProductName(), juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    title.setFont (juce::Font (17.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    title.setBounds (0, 97, W, 20);
    addAndMakeVisible (title);

    version.setText (processor != nullptr ? makeVersionLine (*processor) : juce::String(), juce::dontSendNotification);
    version.setJustificationType (juce::Justification::centred);
    version.setFont (juce::Font (13.0f));
    version.setColour (juce::Label::textColourId, juce::Colour (0xff555555));
    version.setBounds (0, 115, W, 20);
    addAndMakeVisible (version);

    const auto icon = juce::ImageCache::getFromMemory (Art::report_png, Art::report_pngSize);
    reportButton.setImages (false, true, true, icon, 0.8f, {}, icon, 0.8f, {}, icon, 1.0f, {});
    // A click switches the toggle on, and ImageButton draws its "down" image for as long as it
    // stays on, so the icon keeps full opacity while the menu is open.
    reportButton.setClickingTogglesState (true);
    reportButton.setWantsKeyboardFocus (false);
    reportButton.addListener (this);
    reportButton.setBounds (W - 30, 110, 22, 22);
    addAndMakeVisible (reportButton);

    credits.setBounds (0, 140, W, 140);
    addAndMakeVisible (credits);

    notice.setText (info.notice, juce::dontSendNotification);
    notice.setJustificationType (juce::Justification::centred);
    notice.setFont (juce::Font (13.0f));
    notice.setColour (juce::Label::textColourId, juce::Colour (0xff555555));
    notice.setBounds (0, H - 30, W, 30);
    addAndMakeVisible (notice);
}

AboutContent::~AboutContent() { reportButton.removeListener (this); }

// The actions capture a SafePointer, not this, because they run after the menu closes, when the
// content may already be deleted. The build number is a disabled item, there only to be read.
juce::PopupMenu AboutContent::createReportMenu()
{
    juce::Component::SafePointer<AboutContent> safe (this);
    juce::PopupMenu menu;
    menu.addItem ("Copy System Report to Clipboard", [safe] { copySystemReport (safe); });
    menu.addItem ("Save System Report as File...", [safe] { saveSystemReport (safe); });
    menu.addSeparator();
    menu.addItem ("Build " + juce::String (buildNumber), false, false, [] {});
    return menu;
}

void AboutContent::buttonClicked (juce::Button* button)
{
    // Only the change to "on" opens a menu; a click that switches the toggle off ends here.
    if (button != &reportButton || ! reportButton.getToggleState())
        return;
    auto menu = createReportMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    juce::Component::SafePointer<AboutContent> safe (this);
    // The callback also runs when the menu is dismissed without a choice, so the button is
    // released in either case.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&reportButton), [safe] (int) {
        if (safe != nullptr)
            safe->reportButton.setToggleState (false, juce::dontSendNotification);
    });
}

void AboutContent::copySystemReport (juce::Component::SafePointer<AboutContent> content)
{
    if (content == nullptr || content->processor == nullptr)
        return;
    juce::SystemClipboard::copyTextToClipboard (buildSystemReport (*content->processor));
}

bool AboutContent::writeReportFile (const juce::File& file, const juce::String& report)
{
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return false;
    // Creating a missing file also creates its missing parent folders, and the access check below
    // then applies to a real file.
    if (! file.existsAsFile() && ! file.create().wasOk())
        return false;
    if (! file.hasWriteAccess())
        return false;
    // JUCE writes the text to a temporary file and then puts that in place of the target.
    return file.replaceWithText (report, false, false, "\r\n");
}

juce::File AboutContent::getReportStartFile()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return folder.getChildFile ("SystemReport.txt");
}

void AboutContent::saveSystemReport (juce::Component::SafePointer<AboutContent> content)
{
    if (content == nullptr || content->processor == nullptr)
        return;
    // The report is built before the chooser opens, and the content is not touched afterwards, so
    // the rest still works if the dialog goes away while the user picks a file.
    const auto report = buildSystemReport (*content->processor);
    auto chosen = getDesktopServices().chooseFileToSave ("Save System Report As...", getReportStartFile(), "*.txt", true);
    if (! chosen.has_value())
        return;
    // A report that could not be written is said so: a silent failure would read as saved.
    if (! writeReportFile (*chosen, report))
        showWarningMessageWithDetail ("System report can't be saved", chosen->getFullPathName().toStdString());
}

//============================================================================== dialog
AboutDialog::AboutDialog (const AboutInfo& info, juce::Component* parent)
    : StandardDialogWindow ("About", new AboutContent (info), parent)
{
}

AboutDialog* openAboutDialog (const AboutInfo& info, juce::Component* parent)
{
    auto* dialog = new AboutDialog (info, parent);
    launchModalDialog (dialog);
    return dialog;
}
} // namespace QN
