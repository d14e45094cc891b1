// The windows JUCE draws for the plug-ins when the desktop has no file dialog of its own (no
// zenity or kdialog on the PATH, as on many a musician's desktop): the file chooser of Save
// Preset As and one made the same way to open a file, the questions they ask (replace a file,
// name a new folder), and the alert boxes of the products. Each is opened from a real
// single-pedal editor on an X desktop (Xvfb under CTest) and used with real X input: a name
// typed into the chooser, an entry of its list clicked, its buttons pressed. Its picture is
// then read for contrast: the typed name against its field, every entry of the list against
// the list, the folder box, the labels, the title and every button, each at least 4.5 : 1.
// The pictures are written into QN_DIALOG_PICTURE_DIR.
#include "QNModules/core/MessageBoxes.h"
#include "QNModules/core/UserPreferences.h"
#include "QNModules/gui/DesktopServices.h"
#include "QNModules/gui/LookAndFeels.h"
#include "pedals/QZ05/Qz05AudioProcessor.h"
#include "pedals/common/editor/PedalEditor.h"
#include "tests/support/TestSupport.h"

#include "tests/QNModules/gui/EditorOnDesktop.h"
#include "Legibility.h"
#include "InputScript.h"
#include "PresetMenuInput.h"
#include "RealInputTest.h"
#include "XInput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace QT = QN::Test;
using namespace QN::GuiTest;

namespace
{
constexpr double minimumContrast = 4.5;

//============================================================================== finding things
template <typename Type>
void collect (juce::Component& parent, std::vector<Type*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
            found.push_back (typed);
        collect (*child, found);
    }
}

template <typename Type>
std::vector<Type*> allOf (juce::Component& parent)
{
    std::vector<Type*> found;
    collect (parent, found);
    return found;
}

template <typename Type>
Type* firstOf (juce::Component& parent)
{
    auto found = allOf<Type> (parent);
    return found.empty() ? nullptr : found.front();
}

/** The topmost showing modal window of this type on the desktop, or null. */
template <typename Window>
Window* findModalWindow()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    auto* window = dynamic_cast<Window*> (modal);
    return window != nullptr && window->isShowing() ? window : nullptr;
}

juce::TextButton* buttonCalled (juce::Component& window, const juce::String& text)
{
    for (auto* button : allOf<juce::TextButton> (window))
        if (button->isShowing() && button->getButtonText() == text)
            return button;
    return nullptr;
}

juce::String lookName (juce::Component& c)
{
    auto* look = &c.getLookAndFeel();
    if (dynamic_cast<QN::ParameterPopupLookAndFeel*> (look) != nullptr)
        return "ParameterPopupLookAndFeel";
    if (dynamic_cast<QN::PluginLookAndFeel*> (look) != nullptr)
        return "PluginLookAndFeel";
    if (dynamic_cast<QN::QNLookAndFeel*> (look) != nullptr)
        return "QNLookAndFeel";
    return "JUCE's LookAndFeel_V4";
}

//============================================================================== reading a picture
/** The picture of a window on the desktop, and the contrast of each text in it. */
class Reading
{
public:
    Reading (juce::Component& windowToRead, const juce::String& pictureName)
        : window (windowToRead), name (pictureName), look (lookName (windowToRead)),
          picture (windowToRead.createComponentSnapshot (windowToRead.getLocalBounds(), true, 1.0f))
    {
        const juce::File folder (QN_DIALOG_PICTURE_DIR);
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }

    /** Text drawn inside `textArea` of `c` on the ground that fills most of `groundArea`
        (both in c's coordinates). */
    void text (const juce::String& what, juce::Component& c, juce::Rectangle<int> textArea,
               juce::Rectangle<int> groundArea, std::vector<juce::Rectangle<int>> excluded = {})
    {
        for (auto& r : excluded)
            r = window.getLocalArea (&c, r);
        const auto contrast = measureText (picture, window.getLocalArea (&c, textArea), window.getLocalArea (&c, groundArea),
                                           excluded);
        EXPECT_GE (contrast.ratio, minimumContrast)
            << name << ": " << what << " (drawn by " << look << "): contrast " << contrast.ratio << " of ink "
            << contrast.ink.toDisplayString (false) << " on " << contrast.ground.toDisplayString (false);
        ++count;
    }

    /** The text that fills a component (a label, a button), on the component's own ground. */
    void whole (const juce::String& what, juce::Component& c, int inset = 3)
    {
        const auto area = c.getLocalBounds().reduced (inset);
        text (what, c, area, area);
    }

    /** Every visible text button of the window that can be pressed (a disabled one is
        drawn faint on purpose). */
    void buttons()
    {
        for (auto* button : allOf<juce::TextButton> (window))
            if (button->isShowing() && button->isEnabled())
                whole ("button \"" + button->getButtonText() + "\"", *button);
    }

    /** The text typed into an editor, on the editor's field, the caret left out. */
    void typed (const juce::String& what, juce::TextEditor& editor)
    {
        ASSERT_GT (editor.getTotalNumChars(), 0) << name << ": " << what << " is empty";
        const auto textArea = editor.getTextBounds ({ 0, editor.getTotalNumChars() }).getBounds().expanded (1);
        std::vector<juce::Rectangle<int>> excluded;
        for (auto* caret : allOf<juce::CaretComponent> (editor))
            excluded.push_back (editor.getLocalArea (caret, caret->getLocalBounds()).expanded (1));
        text (what + " \"" + editor.getText() + "\"", editor, textArea, editor.getLocalBounds().reduced (2), excluded);
    }

    juce::Component& window;
    const juce::String name, look;
    const juce::Image picture;
    int count = 0;
};

/** Reads a file chooser: title, folder box, list entries (plain and selected), the file
    name field when it holds text, its label and every button. */
void readChooser (juce::FileChooserDialogBox& box, const juce::String& pictureName)
{
    Reading reading (box, pictureName);
    auto* content = box.getContentComponent();
    auto* browser = firstOf<juce::FileBrowserComponent> (box);
    ASSERT_NE (browser, nullptr);

    reading.text ("title", *content, { 0, 0, content->getWidth(), browser->getY() },
                  { 0, 0, content->getWidth(), browser->getY() });

    auto* folderBox = firstOf<juce::ComboBox> (*browser);
    ASSERT_NE (folderBox, nullptr);
    auto* folderText = firstOf<juce::Label> (*folderBox);
    ASSERT_NE (folderText, nullptr);
    ASSERT_TRUE (folderText->getText().isNotEmpty());
    reading.text ("folder box \"" + folderText->getText() + "\"", *folderBox,
                  folderBox->getLocalArea (folderText, folderText->getLocalBounds()), folderBox->getLocalBounds().reduced (2));

    for (auto* label : allOf<juce::Label> (*browser))
        if (label->getParentComponent() == browser && label->isShowing() && label->getText().isNotEmpty())
            reading.whole ("label \"" + label->getText() + "\"", *label, 0);

    auto* list = dynamic_cast<juce::FileListComponent*> (browser->getDisplayComponent());
    ASSERT_NE (list, nullptr);
    const auto listGround = list->getLocalBounds().reduced (2);
    auto& files = list->directoryContentsList;
    ASSERT_GT (files.getNumFiles(), 0) << pictureName << ": the list is empty";
    for (int row = 0; row < files.getNumFiles(); ++row)
    {
        // JUCE's row: the icon in the first 32 pixels, then the name; in a wide list a file's
        // size and date take the last 30 %, in a text of their own colour.
        const auto rowArea = list->getRowPosition (row, true);
        auto nameArea = rowArea.withLeft (rowArea.getX() + 32);
        const auto file = files.getFile (row);
        const bool selected = list->isRowSelected (row);
        const auto ground = selected ? rowArea : listGround;
        const juce::String entry = (selected ? "selected entry \"" : "entry \"") + file.getFileName() + "\"";
        if (rowArea.getWidth() > 450 && ! file.isDirectory())
        {
            const auto details = nameArea.removeFromRight (juce::roundToInt ((float) rowArea.getWidth() * 0.3f));
            reading.text (entry + ": size and date", *list, details, ground);
        }
        reading.text (entry, *list, nameArea, ground);
    }

    for (auto* field : allOf<juce::TextEditor> (*browser))
        if (field->isShowing() && field->getTotalNumChars() > 0 && field->getParentComponent() == browser)
            reading.typed ("file name", *field);

    reading.buttons();
    for (auto* button : allOf<juce::DrawableButton> (*browser))
        reading.whole ("go-up button", *button, 4);
}

/** Reads an alert window: its title and message, the text in its fields, its buttons. */
void readAlert (juce::AlertWindow& alert, const juce::String& pictureName)
{
    Reading reading (alert, pictureName);
    int top = alert.getHeight();
    for (auto* button : allOf<juce::TextButton> (alert))
        top = juce::jmin (top, button->getY());
    std::vector<juce::Rectangle<int>> fields;
    for (auto* field : allOf<juce::TextEditor> (alert))
    {
        top = juce::jmin (top, field->getY());
        fields.push_back (field->getBounds());
    }
    // The message starts at 30 pixels; an icon takes the left (up to 130 pixels).
    const int left = alert.getAlertType() == juce::MessageBoxIconType::NoIcon ? 4 : 130;
    const juce::Rectangle<int> message (left, 30, alert.getWidth() - left - 4, top - 32);
    reading.text ("message", alert, message, message);
    for (auto* field : allOf<juce::TextEditor> (alert))
        reading.typed ("typed text", *field);
    reading.buttons();
}

//============================================================================== the windows
juce::FileChooserDialogBox* chooser() { return findModalWindow<juce::FileChooserDialogBox>(); }
juce::AlertWindow* alert() { return findModalWindow<juce::AlertWindow>(); }

juce::FileListComponent* listOf (juce::FileChooserDialogBox& box)
{
    auto* browser = firstOf<juce::FileBrowserComponent> (box);
    return browser != nullptr ? dynamic_cast<juce::FileListComponent*> (browser->getDisplayComponent()) : nullptr;
}

juce::TextEditor* fileNameField (juce::FileChooserDialogBox& box)
{
    auto* browser = firstOf<juce::FileBrowserComponent> (box);
    return browser != nullptr ? firstOf<juce::TextEditor> (*browser) : nullptr;
}

/** The chooser is on the screen with its list of `entries` loaded and painted. */
std::function<bool()> chooserShowsEntries (int entries)
{
    return [entries] {
        auto* box = chooser();
        auto* list = box != nullptr ? listOf (*box) : nullptr;
        return list != nullptr && ! list->directoryContentsList.isStillLoading()
            && list->directoryContentsList.getNumFiles() == entries;
    };
}

/** The row of the chooser's list that shows this file name. */
juce::Component* chooserRow (const juce::String& fileName)
{
    auto* box = chooser();
    auto* list = box != nullptr ? listOf (*box) : nullptr;
    if (list == nullptr)
        return nullptr;
    auto& files = list->directoryContentsList;
    for (int row = 0; row < files.getNumFiles(); ++row)
        if (files.getFile (row).getFileName() == fileName)
            return list->getComponentForRowNumber (row);
    return nullptr;
}

std::function<bool()> fileNameIs (const juce::String& text)
{
    return [text] {
        auto* box = chooser();
        auto* field = box != nullptr ? fileNameField (*box) : nullptr;
        return field != nullptr && field->getText() == text;
    };
}

juce::TextButton* chooserButton (const juce::String& text)
{
    auto* box = chooser();
    return box != nullptr ? buttonCalled (*box, text) : nullptr;
}

juce::TextButton* alertButton (const juce::String& text)
{
    auto* box = alert();
    return box != nullptr ? buttonCalled (*box, text) : nullptr;
}

juce::TextEditor* chooserField()
{
    auto* box = chooser();
    return box != nullptr ? fileNameField (*box) : nullptr;
}

juce::TextEditor* alertField()
{
    auto* box = alert();
    return box != nullptr ? firstOf<juce::TextEditor> (*box) : nullptr;
}

bool hasFocus (juce::Component* c) { return c != nullptr && c->hasKeyboardFocus (true); }
bool nothingModal() { return juce::Component::getCurrentlyModalComponent() == nullptr; }

//============================================================================== the fixture
class DialogLegibilityTest : public QN::GuiTest::RealInputTest
{
protected:
    void SetUp() override
    {
        RealInputTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QN::setMessageBoxPresenter (nullptr);
        QN::setDesktopServices (nullptr);

        // JUCE looks for zenity and kdialog once per process, with `which`: on a PATH where
        // only `which` is, it finds neither and draws its own chooser, as on a desktop that
        // has no native one.
        oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        const auto bin = QT::scratchHome().getChildFile ("bin-without-native-choosers");
        bin.createDirectory();
        const juce::File which ("/usr/bin/which");
        which.createSymbolicLink (bin.getChildFile ("which"), true);
        ::setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);
        ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable())
            << "JUCE found a native file chooser: this test must see JUCE's own";
    }

    void TearDown() override
    {
        if (oldPath.isNotEmpty())
            ::setenv ("PATH", oldPath.toRawUTF8(), 1);
    }

    /** Presets in the user folder: two files and a folder with one, saved from the processor. */
    void writeUserPresets (Qz05AudioProcessor& processor)
    {
        auto& presets = processor.presetManager;
        extension = "." + presets.getPresetFileExtension();
        userFolder = presets.getUserPresetFolder();
        userFolder.getChildFile ("Live").createDirectory();
        ASSERT_TRUE (presets.savePresetAs (userFolder.getChildFile ("Bright" + extension)));
        ASSERT_TRUE (presets.savePresetAs (userFolder.getChildFile ("Live").getChildFile ("Crunch" + extension)));
        ASSERT_TRUE (presets.savePresetAs (userFolder.getChildFile ("Warm" + extension)));
    }

    /** Opens the preset menu and clicks Save As, while `script` drives what opens. The
        chooser's modal loop runs inside the delivery of the release, and the script in it;
        a release that the program missed is made again. */
    void clickSaveAs (PedalEditor& editor, Script& script)
    {
        auto* toolbar = openPresetMenu (editor, input);
        ASSERT_NE (toolbar, nullptr) << "the preset menu did not stay open";
        auto& saveAs = toolbar->getButton (QN::PresetToolbar::saveAs);
        ASSERT_TRUE (saveAs.isEnabled()) << "Save As is disabled: the preset is not edited";
        input.moveTo (saveAs.getScreenBounds().getCentre());
        ASSERT_TRUE (QT::pumpUntil ([&] { return saveAs.isHovered(); }));
        script.start();
        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        for (int attempt = 0; attempt < 4 && ! script.isFinished() && ! script.hasBegun(); ++attempt)
        {
            const auto lastDown = mouse.getLastMouseDownTime();
            input.pressButton (true);
            QT::pumpMessages (40);
            input.pressButton (false);
            // Made again only once the program has seen both and still shows no chooser.
            auto nudged = juce::Time::getMillisecondCounter();
            QT::pumpUntil ([&] {
                if (juce::Time::getMillisecondCounter() - nudged >= 250)
                {
                    input.nudge();
                    nudged = juce::Time::getMillisecondCounter();
                }
                return script.isFinished() || script.hasBegun() || (mouse.getLastMouseDownTime() != lastDown && ! mouse.isDragging());
            }, 30000);
            QT::pumpUntil ([&] { return script.isFinished() || script.hasBegun(); }, 4000);
        }
        EXPECT_TRUE (QT::pumpUntil ([&] { return script.isFinished(); }, 120000));
        EXPECT_EQ (script.failure, "") << "the script stopped at this step";
        EXPECT_TRUE (QT::pumpUntil (nothingModal, 5000));
    }

    juce::String oldPath, extension;
    juce::File userFolder;
};
} // namespace

TEST_F (DialogLegibilityTest, SavePresetAsChooserAndItsQuestionsAreLegible)
{
    Qz05AudioProcessor processor;
    writeUserPresets (processor);
    auto editor = QT::openEditorOnDesktop<PedalEditor> (processor);
    ASSERT_NE (editor, nullptr);
    // An edit from the host: Save As is offered.
    processor.getParameters()[1]->setValueNotifyingHost (0.8f);
    QT::pumpMessages (50);

    // The chooser draws with the desktop's look, the one the editor installs.
    juce::String look;
    {
        Script script (input);
        script.waitFor ("the chooser with its list", chooserShowsEntries (3))
            .then ("note the look", [&] { look = lookName (*chooser()); return true; })
            .pause (300)
            .click ("the file name field", chooserField, [] { return hasFocus (chooserField()); })
            .type ("Stage Lead", chooserField)
            .pause (200)
            .then ("read the chooser", [] { readChooser (*chooser(), "save-typed-name"); return true; })

            // New Folder asks for a name.
            .click ("New Folder", [] { return chooserButton ("New Folder"); }, [] { return alert() != nullptr; })
            .pause (200)
            .click ("the folder name field", alertField, [] { return hasFocus (alertField()); })
            .type ("Takes", alertField)
            .pause (200)
            .then ("read the new-folder box", [] { readAlert (*alert(), "save-new-folder"); return true; })
            .click ("its Cancel", [] { return alertButton ("Cancel"); }, [] { return chooser() != nullptr; })

            // An entry chosen from the list, then saved over: the chooser asks first.
            .click ("the entry Warm", [this] { return chooserRow ("Warm" + extension); }, fileNameIs ("Warm" + extension))
            .pause (200)
            .then ("read the chooser", [] { readChooser (*chooser(), "save-selected-entry"); return true; })
            .click ("Save", [] { return chooserButton ("Save"); }, [] { return alert() != nullptr; })
            .pause (200)
            .then ("read the overwrite question", [] { readAlert (*alert(), "save-overwrite-question"); return true; })
            .click ("its Cancel", [] { return alertButton ("Cancel"); }, [] { return chooser() != nullptr; })
            .click ("the chooser's Cancel", [] { return chooserButton ("Cancel"); }, nothingModal);
        clickSaveAs (*editor, script);
    }
    EXPECT_EQ (look, "QNLookAndFeel") << "JUCE's chooser is drawn by a look that this test does not expect";

    // A name typed without the extension, of a preset that is there: the plug-in asks.
    {
        Script script (input);
        script.waitFor ("the chooser with its list", chooserShowsEntries (3))
            .pause (300)
            .click ("the file name field", chooserField, [] { return hasFocus (chooserField()); })
            .type ("Warm", chooserField)
            .click ("Save", [] { return chooserButton ("Save"); }, [] { return alert() != nullptr; })
            .pause (200)
            .then ("read the replace question", [] { readAlert (*alert(), "save-replace-question"); return true; })
            .click ("its Cancel", [] { return alertButton ("Cancel"); }, nothingModal);
        clickSaveAs (*editor, script);
    }
    EXPECT_FALSE (userFolder.getChildFile ("Stage Lead" + extension).exists()) << "a cancelled chooser saved";
}

TEST_F (DialogLegibilityTest, OpenChooserIsLegible)
{
    Qz05AudioProcessor processor;
    writeUserPresets (processor);
    auto editor = QT::openEditorOnDesktop<PedalEditor> (processor);
    ASSERT_NE (editor, nullptr);

    Script script (input);
    script.waitFor ("the chooser with its list", chooserShowsEntries (3))
        .pause (300)
        .then ("read the chooser", [] { readChooser (*chooser(), "open-list"); return true; })
        .click ("the entry Bright", [this] { return chooserRow ("Bright" + extension); }, fileNameIs ("Bright" + extension))
        .pause (200)
        .then ("read the chooser", [] { readChooser (*chooser(), "open-selected-entry"); return true; })
        .click ("the chooser's Cancel", [] { return chooserButton ("Cancel"); }, nothingModal);
    script.start();
    // Made as the plug-ins make their choosers: the native one when the desktop has one.
    juce::FileChooser open ("Open Preset", userFolder, "*" + extension, true);
    EXPECT_FALSE (open.browseForFileToOpen());
    EXPECT_TRUE (QT::pumpUntil ([&] { return script.isFinished(); }, 30000));
    EXPECT_EQ (script.failure, "") << "the script stopped at this step";
}

TEST_F (DialogLegibilityTest, AlertBoxesAreLegible)
{
    const struct Case
    {
        const char* picture;
        std::function<void()> show;   ///< returns once the box is answered, or at once
    } cases[] = {
        { "alert-warning", [] { QN::showWarningMessage ("Preset can't be saved"); } },
        { "alert-question", [] { QN::askRefreshMissingPreset(); } },
        { "alert-message", [] {
              QN::SystemDesktopServices().showMessage (juce::MessageBoxIconType::InfoIcon, "Up-to-date",
                                                       "You currently have the latest version installed");
          } },
    };
    // With an editor of ours open (its look is the desktop's), and with none.
    for (bool editorOpen : { true, false })
    {
        std::unique_ptr<Qz05AudioProcessor> processor;
        std::unique_ptr<PedalEditor> editor;
        if (editorOpen)
        {
            processor = std::make_unique<Qz05AudioProcessor>();
            editor = QT::openEditorOnDesktop<PedalEditor> (*processor);
            ASSERT_NE (editor, nullptr);
        }
        for (const auto& c : cases)
        {
            const juce::String picture = juce::String (c.picture) + (editorOpen ? "-editor-open" : "-no-editor");
            Script script (input);
            script.waitFor ("the box", [] { return alert() != nullptr; })
                .pause (300)
                .then ("read the box", [picture] { readAlert (*alert(), picture); return true; })
                .click ("its last button", [] {
                    auto* box = alert();
                    auto buttons = box != nullptr ? allOf<juce::TextButton> (*box) : std::vector<juce::TextButton*>();
                    return buttons.empty() ? nullptr : buttons.back();
                }, [] { return alert() == nullptr; });
            script.start();
            c.show();
            EXPECT_TRUE (QT::pumpUntil ([&] { return script.isFinished(); }, 30000)) << picture;
            EXPECT_EQ (script.failure, "") << picture << ": the script stopped at this step";
        }
    }
}

TEST (Legibility, ContrastRatioMatchesTheGuidelinesFigures)
{
    // Figures from the accessibility guidelines' formula, worked out independently (Python).
    const struct
    {
        juce::uint32 a, b;
        double ratio;
    } cases[] = {
        { 0xFF000000, 0xFFFFFFFF, 21.0 },   { 0xFF767676, 0xFFFFFFFF, 4.5422 }, { 0xFF777777, 0xFFFFFFFF, 4.4781 },
        { 0xFF0000FF, 0xFFFFFFFF, 8.5925 }, { 0xFFFF0000, 0xFF000000, 5.2520 }, { 0xFFFFFFFF, 0xFF263238, 13.1599 },
        { 0xFF000000, 0xFF263238, 1.5958 }, { 0xFFFFFFFF, 0xFFFFFFFF, 1.0 },    { 0xFFFFFFFF, 0xFF808080, 3.9494 },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (contrastRatio (juce::Colour (c.a), juce::Colour (c.b)), c.ratio, 5e-4);
        EXPECT_NEAR (contrastRatio (juce::Colour (c.b), juce::Colour (c.a)), c.ratio, 5e-4);
    }

    // White text on white reads as no contrast; black on white as full contrast, stray pixel or not.
    juce::Image picture (juce::Image::ARGB, 60, 20, true);
    {
        juce::Graphics g (picture);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::white);
        g.drawText ("Hidden", 0, 0, 30, 20, juce::Justification::centred);
        g.setColour (juce::Colours::black);
        g.drawText ("Shown", 30, 0, 30, 20, juce::Justification::centred);
        g.setColour (juce::Colours::black);
        g.fillRect (2, 2, 1, 1);
    }
    EXPECT_NEAR (measureText (picture, { 0, 0, 30, 20 }, { 0, 0, 60, 20 }).ratio, 1.0, 1e-9);
    EXPECT_NEAR (measureText (picture, { 30, 0, 30, 20 }, { 0, 0, 60, 20 }).ratio, 21.0, 1e-9);
}
