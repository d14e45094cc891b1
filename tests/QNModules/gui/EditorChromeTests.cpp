// Editor chrome: bar layout, settings menu rows and actions, the update mark,
// preset box menus and toolbar actions, preferences write-through, About texts,
// the system report, the task thread and the standalone window. Desktop actions
// (browser, file chooser, message boxes) go through recording fakes.
#include "GuiTestSupport.h"
#include "QNModules/core/PresetManager.h"
#include "QNModules/core/ProductIdentity.h"
#include "QNModules/core/UserPreferences.h"
#include "QNModules/gui/AboutDialog.h"
#include "QNModules/gui/DesktopServices.h"
#include "QNModules/gui/PreferencesDialog.h"
#include "QNModules/gui/PresetToolbar.h"
#include "QNModules/gui/StandaloneWindow.h"
#include "QNModules/gui/SystemReport.h"
#include "QNModules/gui/TaskThread.h"
#include "QNModules/gui/TopBar.h"
#include "tests/QNModules/core/RecordingMessageBoxes.h"
#include "tests/support/TestSupport.h"
#include "resources/art/ArtData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace QT = QN::Test;

namespace QN
{
namespace
{
// Installs itself as the process's desktop service for as long as it lives and turns each call
// into one line of text, its parts joined by "|". A test can then compare a whole call, or the
// order of several, with a single string comparison, and no real browser, chooser or box opens.
struct FakeDesktop : DesktopServices
{
    FakeDesktop() { setDesktopServices (this); }
    // Resets the service to null and not to an earlier one, so two fakes must not overlap in
    // lifetime: the first to go would unhook the other.
    ~FakeDesktop() override { setDesktopServices (nullptr); }

    bool openUrl (const juce::URL& url) override
    {
        // Passing true keeps the query part of the address, which the link tests look at, such as
        // "act=support".
        urls.add (url.toString (true));
        // The address is noted before it is judged, so a refused one shows up in the list too. The
        // result follows the real rule, so callers see the refusal they would get from the system.
        return isSafeWebAddress (url);
    }
    bool openDocument (const juce::File& f) override { documents.add (f.getFullPathName()); return true; }
    void revealFile (const juce::File& f) override { revealed.add (f.getFullPathName()); }
    bool askOkCancel (juce::MessageBoxIconType, const juce::String& title, const juce::String& message,
                      const juce::String& ok, const juce::String& cancel) override
    {
        questions.add (title + "|" + message + "|" + ok + "|" + cancel);
        return answer;
    }
    void showMessage (juce::MessageBoxIconType, const juce::String& title, const juce::String& message) override
    {
        messages.add (title + "|" + message);
    }
    std::optional<juce::File> chooseFileToSave (const juce::String& title, const juce::File& start,
                                                const juce::String& patterns, bool warn) override
    {
        choosers.add (title + "|" + start.getFullPathName() + "|" + patterns + "|" + (warn ? "warn" : "nowarn"));
        return chooserAnswer;
    }

    juce::StringArray urls, documents, revealed, questions, messages, choosers;
    // The reply to each question. True presses the OK button by default; a test sets it to false
    // to decline.
    bool answer = true;
    // The reply of the file chooser. It stays empty, as for a cancelled chooser, until a test sets
    // a file.
    std::optional<juce::File> chooserAnswer;
};

// Lists the rows of the top level only: a submenu adds its own title but not its contents. Section
// headings count as rows, and an item without text gives an empty entry, which is why some
// expected strings begin with ";".
juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().isSeparator ? juce::String ("---") : it.getItem().text);
    return texts;
}

// Searches submenus as well and returns the first item with this text, or null. The pointer leads
// into the menu itself, so it is good only while that menu lives and isn't rebuilt; callers keep
// the menu in a local variable for this reason.
juce::PopupMenu::Item* findItem (juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

// Sets the process-wide wrapper type and puts the earlier value back on leaving the scope, so a
// test that changes it can't affect the next one.
struct ScopedWrapperType
{
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType t) : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = t;
    }
    ~ScopedWrapperType() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous; }
    juce::AudioProcessor::WrapperType previous;
};

/** A test processor that reports the given format, as a format wrapper would make it. */
std::unique_ptr<GuiTest::TestProcessor> makeProcessorOfType (juce::AudioProcessor::WrapperType type)
{
    // The base class constructor of the processor reads this setting, so it has to be made before
    // the object. It is put back to undefined right after, or each later processor made on this
    // thread would report the same format.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<GuiTest::TestProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

// Shared fixture. Members are destroyed in reverse order, so the processor, the preferences and
// the fakes go while the folder roots are still in place. Keep the roots first when adding
// members.
class ChromeTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Runs before the members are destroyed, so messages still queued by the test are
        // delivered while the objects they refer to exist.
        QT::pumpMessages (20);
        preferences->removeValue ("scale");
    }

    // Returns a manager whose first scan is over. Preset files must be written before the call to
    // be found by that scan; tests that add files later make a new manager.
    std::unique_ptr<PresetManager> makeManager()
    {
        auto pm = std::make_unique<PresetManager> (processor.parameterList, "preset");
        pm->start();
        auto* raw = pm.get();
        // EXPECT and not ASSERT, because ASSERT leaves with a plain return and this function has a
        // value to return.
        EXPECT_TRUE (QT::pumpUntil ([raw] { return ! raw->isScanning(); }));
        // One more short run of the message loop after the scan, for notifications posted at its
        // end.
        QT::pumpMessages (10);
        return pm;
    }

    // Writes the smallest preset the tests need: a root element with this product's id and no
    // parameter values. Parent folders are created too, so a path such as "Drive.v2/Hot.preset"
    // works at once.
    static void writePreset (const juce::File& f)
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<preset version=\"1.0\" plugid=\""
                           + getProductIdString() + "\" plugver=\"66816\">\r\n</preset>\r\n");
    }

    QT::ScopedFolderRoots roots;
    QT::RecordingMessageBoxes boxes;
    FakeDesktop desktop;
    // All holders of this pointer share one object. Keeping one here makes the values set by a
    // test the same ones that the menus and pages read, and keeps them alive between those
    // objects.
    juce::SharedResourcePointer<UserPreferences> preferences;
    GuiTest::TestProcessor processor;
};
} // namespace

//============================================================================== bars
TEST_F (ChromeTest, BarsPlaceTheirChildren)
{
    auto pm = makeManager();
    TopBar bar (processor.power, pm.get(), &processor, {}, "*Credits*");
    bar.setBounds (0, 0, 400, 40);
    // A 24 pixel button in a bar 40 high leaves (40 - 24) / 2 = 8 above and below; the same 8 is
    // used at the side.
    EXPECT_EQ (bar.getMenuButton().getBounds(), juce::Rectangle<int> (8, 8, 24, 24));
    EXPECT_EQ (bar.getPowerSwitch().getRight(), 400 - 8);
    EXPECT_EQ (bar.getPresetBox().getBounds().getCentreX(), 200);

    // Components start out invisible. The checks below show that addChild() makes its child
    // visible, while addLeftChild() places it and leaves its visibility alone.
    juce::Component a, b, hidden;
    a.setSize (30, 20);
    b.setSize (40, 24);
    hidden.setSize (10, 10);
    bar.addChild (&a);
    bar.addChild (&b);
    bar.addLeftChild (&hidden);
    // Children fill up from the power switch to the left in the order added, 10 apart: first a,
    // then b to the left of a. Each is centred in the height, so a, 20 high, sits at (40 - 20) / 2
    // = 10.
    EXPECT_EQ (a.getRight(), bar.getPowerSwitch().getX() - 10);
    EXPECT_EQ (b.getRight(), a.getX() - 10);
    EXPECT_EQ (a.getY(), 10);
    EXPECT_TRUE (a.isVisible());
    EXPECT_FALSE (hidden.isVisible());
    EXPECT_EQ (hidden.getX(), bar.getMenuButton().getRight() + 10);

    // The preset box follows the middle of the bar when the width changes: 600 / 2 = 300.
    bar.setBounds (0, 0, 600, 40);
    EXPECT_EQ (bar.getPresetBox().getBounds().getCentreX(), 300);

    BottomBar bottom;
    bottom.setBounds (0, 0, 313, 30);
    juce::Component menu;
    menu.setSize (44, 24);
    bottom.addChild (&menu);
    // The child's right edge ends 5 from the bar's: 313 - 44 - 5 = 264. Its top is (30 - 24) / 2 =
    // 3.
    EXPECT_EQ (menu.getPosition(), juce::Point<int> (313 - 49, 3));
}

//============================================================================== settings menu
TEST_F (ChromeTest, SettingsMenuRowsInAHostAndInTheStandaloneApplication)
{
    MenuButton button (AboutInfo { {}, {}, {}, &processor });
    EXPECT_EQ (button.getName(), "Settings");
    EXPECT_EQ (button.getWidth(), 24);
    auto menu = button.createMenu();
    EXPECT_EQ (menuTexts (menu).joinIntoString (";"),
               "Open User Manual;Online Support;---;Preferences...;Scale;---;Check for Updates;About");

    auto app = makeProcessorOfType (juce::AudioProcessor::wrapperType_Standalone);
    MenuButton appButton (AboutInfo { {}, {}, {}, app.get() });
    // Separators count as rows, so index 3 is the fourth text, the place where the menu in a host
    // has "Preferences...".
    EXPECT_EQ (menuTexts (appButton.createMenu())[3], "Audio Settings...");
}

TEST_F (ChromeTest, ScaleItemsTickTheStoredScaleAndWriteIt)
{
    MenuButton button (AboutInfo { {}, {}, {}, &processor });
    // 110 is a stored value with no row of its own. It must tick nothing, and the nearest step
    // must not be ticked in its place.
    for (const auto& [stored, ticked] : std::vector<std::pair<int, juce::String>> { { 100, "100%" }, { 175, "175%" }, { 110, "" } })
    {
        preferences->setValue ("scale", stored);
        auto menu = button.createMenu();
        // The scale rows sit in a submenu, so the iterator has to search recursively. Collecting
        // all ticked rows also catches a second tick, which a look at the expected row alone would
        // miss.
        juce::StringArray tickedItems;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().isTicked)
                tickedItems.add (it.getItem().text);
        EXPECT_EQ (tickedItems.joinIntoString (","), ticked) << stored;
    }
    auto menu = button.createMenu();
    // Actions are called directly on the item, so no menu has to be shown and no click simulated.
    findItem (menu, "150%")->action();
    EXPECT_EQ (preferences->getIntValue ("scale"), 150);
}

TEST_F (ChromeTest, ManualAndSupportLinks)
{
    MenuButton button (AboutInfo { {}, {}, {}, &processor });
    auto menu = button.createMenu();
    findItem (menu, "Online Support")->action();
    findItem (menu, "Open User Manual")->action(); // no manual file: the link
    ASSERT_EQ (desktop.urls.size(), 2);
    EXPECT_TRUE (desktop.urls[0].contains ("act=support"));
    EXPECT_TRUE (desktop.urls[1].contains ("act=manual"));

    // A folder or a file that is not a PDF document is never handed to an application.
    const auto manual = getManualFile();
    // Three things are put at the manual's path in turn: a folder, a shell script and a file
    // beginning with the PDF signature. The name is the same each time, so the choice has to come
    // from what is there and not from the extension.
    manual.createDirectory();
    findItem (menu, "Open User Manual")->action();
    manual.deleteRecursively();
    manual.getParentDirectory().createDirectory();
    manual.replaceWithText ("#!/bin/sh\n");
    findItem (menu, "Open User Manual")->action();
    // Counts over both earlier attempts, so neither the folder nor the script reached
    // openDocument().
    EXPECT_EQ (desktop.documents.size(), 0);
    manual.replaceWithText ("%PDF-1.4\n");
    findItem (menu, "Open User Manual")->action();
    EXPECT_EQ (desktop.documents, juce::StringArray { manual.getFullPathName() });
}

TEST_F (ChromeTest, UpdateMarkFollowsTheUpdateManager)
{
    // This is the same shared object that the button listens to, so a result stored here reaches
    // the button without any network check.
    juce::SharedResourcePointer<UpdateManager> manager;
    MenuButton button (AboutInfo { {}, {}, {}, &processor });
    button.setSize (24, 24);
    EXPECT_FALSE (button.isUpdateAvailable());

    UpdateInfo info;
    info.avail = true;
    info.url = juce::URL ("https://example.org/download");
    manager->storeResult (info);
    // The button learns of the result through the message loop, hence the wait. Only after it do
    // the picture and the menu reflect the update.
    ASSERT_TRUE (QT::pumpUntil ([&] { return button.isUpdateAvailable(); }));
    auto image = GuiTest::render (button);
    // Pixel (5, 5) lies inside the dot. 0xF5 is the red part of 0xFFF5A623, the colour that the
    // menu row is checked for below.
    EXPECT_EQ (image.getPixelAt (5, 5).getRed(), 0xF5);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0xFF);
    button.setEnabled (false); // a disabled button dims its dot
    // 0x80 is 128 of 255, so the dot is drawn at about half strength.
    EXPECT_EQ (GuiTest::render (button).getPixelAt (5, 5).getAlpha(), 0x80);
    button.setEnabled (true);

    auto menu = button.createMenu();
    auto* item = findItem (menu, "Update Available");
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->colour, juce::Colour (0xFFF5A623));
    item->action(); // a known update opens its page, no check
    EXPECT_EQ (desktop.urls, juce::StringArray { "https://example.org/download" });
    // No task object means that no check was started by the click.
    EXPECT_EQ (button.getTask(), nullptr);

    // An empty result takes the update back, and the mark must go with it.
    manager->storeResult (std::nullopt);
    ASSERT_TRUE (QT::pumpUntil ([&] { return ! button.isUpdateAvailable(); }));
    // The new menu is stored in the variable first because findItem() takes a reference that can
    // be changed and so can't bind to a temporary. From here on the earlier item pointer is no
    // longer valid.
    EXPECT_NE (findItem (menu = button.createMenu(), "Check for Updates"), nullptr);
}

//============================================================================== update task
TEST_F (ChromeTest, CheckTaskRunsOnItsThreadAndReportsAFailure)
{
    WebServiceConfig config;
    // Loopback address with a port on which nothing normally listens: the connection is refused
    // quickly and the test needs no outside network. The timeout below bounds the wait if it
    // isn't.
    config.endpoint = juce::URL ("http://127.0.0.1:9/licenses/");
    config.publisherFolder = roots.getRoot().getChildFile ("pub");
    config.cacheFolder = config.publisherFolder.getChildFile ("Cache");
    config.version = "1.5.0";
    config.build = "100001439";
    config.formatCode = "VST3";
    config.connectionTimeoutMs = 2000;
    // This setting is static and outlives the test, so it is made before the task exists and taken
    // back once the task is gone.
    UpdateManager::setDefaultConfigForTesting (config);
    {
        CheckUpdateTask task ("Checking for updates...", nullptr, UpdateChannel::release);
        EXPECT_EQ (task.getThreadName(), "TaskThread");
        EXPECT_EQ (task.getWindow().getHeight(), 88);
        // The window is as wide as its text, rounded up to whole pixels, plus a fixed 52. The text
        // is measured with the label's own font, so the check holds whatever font the machine
        // provides.
        EXPECT_EQ (task.getWindow().getWidth(),
                   (int) std::ceil (task.getWindow().getLabel().getFont().getStringWidthFloat ("Checking for updates...")) + 52);
        // Blocks until the work is over, so the state can be checked right after it. An empty
        // result here stands for the failed check, as opposed to a result that says there is no
        // update.
        task.launch();
        EXPECT_FALSE (task.isThreadRunning());
        EXPECT_FALSE (task.getResult().has_value());
    }
    UpdateManager::setDefaultConfigForTesting (std::nullopt);
    // Told in a modal box (launch() returns once it is closed), titled with the product.
    EXPECT_TRUE (boxes.getWarnings().empty());
    ASSERT_EQ (desktop.messages.size(), 1);
    EXPECT_TRUE (desktop.messages[0].startsWith (getProductName() + "|Failed to check for updates\nCouldn't connect to server"))
        << desktop.messages[0];
}

TEST_F (ChromeTest, CheckTaskOutcomes)
{
    juce::SharedResourcePointer<UpdateManager> manager;
    CheckUpdateTask task ("Checking for updates...", nullptr, UpdateChannel::release);
    manager->storeResult (std::nullopt);
    // finished() is called without launch(), so no thread runs: it only reads what the manager
    // holds and tells the user. That lets both outcomes be tested one after the other with one
    // task.
    task.finished();
    EXPECT_EQ (desktop.messages, juce::StringArray { "Up-to-date|You currently have the latest version installed" });

    UpdateInfo info;
    info.avail = true;
    info.url = juce::URL ("https://example.org/new");
    manager->storeResult (info);
    // The fake's reply is still true, so the question counts as accepted and the address is
    // opened.
    task.finished();
    EXPECT_EQ (desktop.questions,
               juce::StringArray { "Update available|An update is available, do you want to download it now?|Download|Cancel" });
    EXPECT_EQ (desktop.urls, juce::StringArray { "https://example.org/new" });
    manager->storeResult (std::nullopt);
}

// The time is passed in as a number, so the test doesn't depend on the clock. The step is the time
// divided by 50, rounded down: 49 gives step 0, 50 gives step 1, and 800 gives step 16, where the
// picture is back at the start.
TEST_F (ChromeTest, SpinnerTurnsOneStepEvery50Milliseconds)
{
    Spinner spinner;
    spinner.setSize (28, 28);
    auto draw = [&] (juce::uint32 ms) {
        juce::Image image (juce::Image::ARGB, 28, 28, true);
        juce::Graphics g (image);
        spinner.paintAt (g, ms);
        return image;
    };
    // Compares pixel by pixel because the == of juce::Image only tells whether two images share
    // the same pixel data, which two separate drawings never do.
    auto same = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    const auto start = draw (0);
    EXPECT_TRUE (same (start, draw (49)));
    EXPECT_FALSE (same (start, draw (50)));
    EXPECT_TRUE (same (start, draw (800)));
}

TEST_F (ChromeTest, OnlyHttpsAddressesAndRealPdfDocumentsAreOpened)
{
    // Besides other schemes, plain http is refused, and so is an https address without a host.
    for (const auto& [address, safe] : std::vector<std::pair<const char*, bool>> {
             { "https://example.org/dl?x=1", true }, { "http://example.org/", false },
             { "file:///usr/bin/xterm", false }, { "javascript:alert(1)", false }, { "https://", false } })
        EXPECT_EQ (isSafeWebAddress (juce::URL (address)), safe) << address;
}

/** Children of this process that have ended but were never reaped, or are openers. */
int leftoverChildren()
{
    // Walks /proc and reads each process's stat line, which has the form "pid (name) state parent
    // ...". For "4242 (xdg-open) Z 4100 ..." the part after the bracket splits into "Z" and
    // "4100", the state and the parent's id.
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // The name can itself contain blanks and brackets, so the fields are counted from the last
        // closing bracket and not from the start of the line.
        const auto close = stat.lastIndexOfChar (')');
        // Folders in /proc that are not processes have no such line, and a process may end between
        // the listing and the read. Both give an empty text and are skipped.
        if (close < 0)
            continue;
        const auto fields = juce::StringArray::fromTokens (stat.substring (close + 1).trim(), " ", {});
        // Only direct children of the test process are of interest; zombies of other programs
        // don't count.
        if (fields.size() < 2 || fields[1].getIntValue() != (int) ::getpid())
            continue;
        // "Z" marks a child that has ended but has not been waited for. A live opener counts too,
        // so zero means that all openers have both ended and been collected.
        if (fields[0] == "Z" || stat.contains ("(xdg-open)"))
            ++count;
    }
    return count;
}

TEST_F (ChromeTest, OpenerGetsTheTargetAsOneArgumentAndLeavesNoChildBehind)
{
    // A stand-in opener first on PATH that notes its arguments.
    const auto bin = QT::scratchHome().getChildFile ("opener bin");
    const auto log = QT::scratchHome().getChildFile ("opener.log");
    bin.createDirectory();
    log.deleteFile();
    const auto opener = bin.getChildFile ("xdg-open");
    // The script logs the number of arguments and the first one, so a line starting with "1|"
    // proves that the target arrived in one piece. The last parameter asks for plain line feeds:
    // the default writes carriage returns as well, which would become part of the interpreter's
    // name in the first line.
    opener.replaceWithText ("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"$QN_OPENER_LOG\"\n", false, false, "\n");
    ASSERT_TRUE (opener.setExecutePermission (true));
    // Copied into a string at once, because the text returned by getenv() may not survive the
    // setenv() calls below. It is needed again to restore the path.
    const juce::String oldPath (std::getenv ("PATH"));
    ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    ::setenv ("QN_OPENER_LOG", log.getFullPathName().toRawUTF8(), 1);

    // Blanks, quotes, a semicolon and "$(x)" would be split or expanded if the path went through a
    // shell command line. They must reach the opener unchanged.
    const auto presets = QT::scratchHome().getChildFile ("My \"odd\" presets; $(x)");
    presets.createDirectory();
    presets.getChildFile ("A.preset").replaceWithText ("x");
    const auto manual = presets.getChildFile ("manual.pdf");
    manual.replaceWithText ("%PDF-1.4\n");

    SystemDesktopServices services;
    EXPECT_TRUE (services.openUrl (juce::URL ("https://example.org/dl?a=1&b=2")));
    services.revealFile (presets.getChildFile ("A.preset"));
    EXPECT_TRUE (services.openDocument (manual));
    // For the revealed preset the folder that holds it is expected, not the file.
    const juce::StringArray expected { "1|https://example.org/dl?a=1&b=2", "1|" + presets.getFullPathName(),
                                       "1|" + manual.getFullPathName() };
    // The openers run on their own, so their lines may come late and in any order. The test waits
    // for three lines and then compares both lists sorted.
    EXPECT_TRUE (QT::pumpUntil ([&] { return juce::StringArray::fromLines (log.loadFileAsString().trim()).size() >= 3; }, 5000));
    auto lines = juce::StringArray::fromLines (log.loadFileAsString().trim());
    lines.sort (false);
    auto sortedExpected = expected;
    sortedExpected.sort (false);
    EXPECT_EQ (lines, sortedExpected);

    // Every opener has ended by now (they wrote their line); none is left as a zombie.
    EXPECT_TRUE (QT::pumpUntil ([] { return leftoverChildren() == 0; })) << leftoverChildren() << " left";

    // No opener on PATH: said so instead of pretending it opened.
    ::setenv ("PATH", bin.getChildFile ("none").getFullPathName().toRawUTF8(), 1);
    // The path now names a folder that doesn't exist, so no program of that name can be found and
    // the call has to return false.
    EXPECT_FALSE (services.openUrl (juce::URL ("https://example.org/")));
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
    EXPECT_EQ (leftoverChildren(), 0);
}

TEST_F (ChromeTest, ClosingTheEditorDeletesItsDialogsAndLeavesARunningCheckSafe)
{
    auto button = std::make_unique<MenuButton> (AboutInfo { {}, {}, {}, &processor });
    button->openPreferences();
    button->openAbout();
    // Safe pointers turn null when their component is deleted, so the dialogs can still be asked
    // about after the button has gone.
    juce::Component::SafePointer<juce::Component> preferencesDialog (button->getPreferencesDialog());
    juce::Component::SafePointer<juce::Component> aboutDialog (button->getAboutDialog());
    ASSERT_NE (preferencesDialog, nullptr);
    ASSERT_NE (aboutDialog, nullptr);
    button.reset();
    EXPECT_EQ (preferencesDialog, nullptr);
    EXPECT_EQ (aboutDialog, nullptr);

    // The editor goes while its check still runs: the task finishes and goes by itself.
    WebServiceConfig config;
    config.endpoint = juce::URL ("http://127.0.0.1:9/licenses/");
    config.publisherFolder = roots.getRoot().getChildFile ("pub");
    config.cacheFolder = config.publisherFolder.getChildFile ("Cache");
    config.connectionTimeoutMs = 2000;
    UpdateManager::setDefaultConfigForTesting (config);
    auto* raw = new MenuButton (AboutInfo { {}, {}, {}, &processor });
    juce::Component::SafePointer<MenuButton> safe (raw);
    // The deletion is only queued here and runs when launchUpdateCheck() works through messages
    // while it waits. The button is then deleted in the middle of its own method, which is the
    // case under test. This is why it is held by a raw pointer: a smart pointer would delete it a
    // second time.
    juce::MessageManager::callAsync ([raw] { delete raw; });
    raw->launchUpdateCheck();
    EXPECT_EQ (safe, nullptr); // gone while the check ran
    UpdateManager::setDefaultConfigForTesting (std::nullopt);
    // The outcome is still reported once although the button that started the check no longer
    // exists.
    ASSERT_EQ (desktop.messages.size(), 1);
    EXPECT_TRUE (desktop.messages[0].startsWith (getProductName() + "|Failed to check for updates"));
}

//============================================================================== preset box and toolbar
TEST_F (ChromeTest, PresetMenuListsFactoryAndUserTrees)
{
    {
        auto pm = makeManager();
        PresetBox box (pm.get());
        // The empty first row is the one for no preset. Without any preset the user section is
        // still shown, with "Empty" as its only row.
        EXPECT_EQ (menuTexts (*box.getComboBox().getRootMenu()).joinIntoString (";"), ";---;User Presets;Empty");
    }
    // Written before the next manager is made, so that its first scan sees them. The folder
    // "Drive.v2" appears in the menu as "Drive", ahead of the preset beside it.
    writePreset (getFactoryPresetsFolder().getChildFile ("Clean.preset"));
    writePreset (getFactoryPresetsFolder().getChildFile ("Drive.v2/Hot.preset"));
    {
        auto pm = makeManager();
        PresetBox box (pm.get());
        // Once there are factory presets, an empty user section is left out altogether.
        EXPECT_EQ (menuTexts (*box.getComboBox().getRootMenu()).joinIntoString (";"), ";---;Factory Presets;Drive;Clean");
    }
    writePreset (getUserPresetsFolder().getChildFile ("Mine.preset"));
    // A folder without presets gets no row, as the expected menu below shows.
    getUserPresetsFolder().getChildFile ("EmptyFolder").createDirectory();
    auto pm = makeManager();
    PresetBox box (pm.get());
    EXPECT_EQ (menuTexts (*box.getComboBox().getRootMenu()).joinIntoString (";"),
               ";---;Factory Presets;Drive;Clean;User Presets;Mine");
    EXPECT_NE (findItem (*box.getComboBox().getRootMenu(), "Hot"), nullptr);
    // Ids number the presets in menu order through all folders: Hot is 1, Clean 2 and Mine 3. 0
    // stands for no preset.
    EXPECT_EQ (findItem (*box.getComboBox().getRootMenu(), "Mine")->itemID, 3);

    // Arrows step with wrap-around; the edited mark dims the name.
    box.getNextButton().triggerClick();
    // triggerClick() only posts the click, so the index changes once messages have run. From 0 the
    // next button leads to 1, and from 1 the previous button leads round to 3, passing over 0.
    QT::pumpMessages (20);
    EXPECT_EQ (pm->currentPresetIndex[0].load(), 1);
    box.getPrevButton().triggerClick();
    QT::pumpMessages (20);
    EXPECT_EQ (pm->currentPresetIndex[0].load(), 3);
    EXPECT_EQ (box.getComboBox().getText(), "Mine");
    // The change has to be marked as a user's edit to count as one. The dimmed name then shows at
    // alpha 0x80, about half.
    processor.gain->setPlainValue (7.0f, Parameter::userEdit);
    QT::pumpMessages (20);
    EXPECT_EQ (box.getComboBox().findColour (juce::ComboBox::textColourId).getAlpha(), 0x80);

    // The wheel over the box never steps through presets.
    auto& combo = box.getComboBox();
    combo.mouseWheelMove (GuiTest::mouseEvent (combo, { 10.0f, 10.0f }), GuiTest::wheel (-1.0f));
    EXPECT_EQ (combo.getSelectedId(), 3);

    // A scan shows the progress bar and disables the box until it is over.
    pm->rescanPresets();
    // Checked without running any messages, so the bar has to appear and the box has to be
    // disabled within rescanPresets() itself.
    EXPECT_TRUE (box.getProgressBar().isVisible());
    EXPECT_FALSE (box.getComboBox().isEnabled());
    ASSERT_TRUE (QT::pumpUntil ([&] { return box.getComboBox().isEnabled(); }));
    EXPECT_FALSE (box.getProgressBar().isVisible());

    // Ticks are set on a copy, which includes its submenus, so the menu owned by the box stays as
    // it is. The folder row must be ticked along with the preset, so that the way to it can be
    // seen from the top level.
    juce::PopupMenu copy (*box.getComboBox().getRootMenu());
    PresetComboBox::updateTicks (copy, 1); // "Hot" inside the folder "Drive.v2"
    EXPECT_TRUE (findItem (copy, "Drive")->isTicked);
    EXPECT_TRUE (findItem (copy, "Hot")->isTicked);
    EXPECT_FALSE (findItem (copy, "Mine")->isTicked);
}

TEST_F (ChromeTest, ToolbarStatesAndActions)
{
    writePreset (getFactoryPresetsFolder().getChildFile ("Factory.preset"));
    writePreset (getUserPresetsFolder().getChildFile ("User.preset"));
    auto pm = makeManager();
    juce::ComboBox combo;
    PresetToolbar toolbar (pm.get(), &combo);
    // One digit per button in index order, 1 for enabled. Comparing one string shows at a glance
    // which button differs.
    auto states = [&] {
        juce::String s;
        for (int i = 0; i < PresetToolbar::numButtons; ++i)
            s << (toolbar.getButton (i).isEnabled() ? "1" : "0");
        return s;
    };
    EXPECT_EQ (states(), "00110"); // no preset, no edits
    // Calls the handler directly, so it runs although the button is disabled and has to cope with
    // having no preset.
    toolbar.buttonClicked (&toolbar.getButton (PresetToolbar::save)); // nothing to save to
    EXPECT_TRUE (boxes.getWarnings().empty());
    pm->loadPreset (1);            // the factory preset, edited
    processor.gain->setPlainValue (3.0f, Parameter::userEdit);
    QT::pumpMessages (20);
    // Compared with the state without a preset, the loaded preset turns on the last digit and the
    // edit turns on the second. In the next state the edit is gone, and the second digit with it.
    EXPECT_EQ (states(), "01111");
    pm->loadPreset (2);            // the user preset, unedited
    QT::pumpMessages (20);
    EXPECT_EQ (states(), "00111");

    toolbar.setSize (260, 36);
    // Steps of 56 spread five buttons over the full width: the last starts at 4 * 56 = 224, and 36
    // more pixels reach 260.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (toolbar.getButton (i).getX(), i * 56);

    // Save As: the chooser, then the name with the extension added; replacing asks first.
    desktop.chooserAnswer = getUserPresetsFolder().getChildFile ("User");
    // The chosen name "User" has no extension, so a chooser can't know that "User.preset" exists.
    // The question has to come after the extension is added; here it is declined.
    desktop.answer = false;
    toolbar.buttonClicked (&toolbar.getButton (PresetToolbar::saveAs));
    EXPECT_EQ (desktop.choosers[0], "Save Preset As...|" + getUserPresetsFolder().getFullPathName() + "|*.preset|warn");
    EXPECT_EQ (desktop.questions.size(), 1);
    desktop.chooserAnswer = getUserPresetsFolder().getChildFile ("New");
    toolbar.buttonClicked (&toolbar.getButton (PresetToolbar::saveAs));
    EXPECT_TRUE (getUserPresetsFolder().getChildFile ("New.preset").existsAsFile());

    // Saving under a new name makes that file the current preset, so it is the one revealed.
    toolbar.buttonClicked (&toolbar.getButton (PresetToolbar::reveal));
    EXPECT_EQ (desktop.revealed[desktop.revealed.size() - 1], getUserPresetsFolder().getChildFile ("New.preset").getFullPathName());
    pm->loadPreset (1);
    toolbar.buttonClicked (&toolbar.getButton (PresetToolbar::reveal));
    // For a factory preset the user folder is shown instead of the file's own place.
    EXPECT_EQ (desktop.revealed[desktop.revealed.size() - 1], getUserPresetsFolder().getFullPathName());

    toolbar.buttonClicked (&toolbar.getButton (PresetToolbar::reset));
    EXPECT_EQ (pm->currentPresetIndex[0].load(), 0);
}

//============================================================================== preferences
TEST_F (ChromeTest, PreferencesWriteThroughAndReload)
{
    // Some controls and pages exist only if their key is stored, so the test starts from a known
    // state without these two.
    preferences->removeValue ("vuCalibration");
    preferences->removeValue ("meterSpeed");
    {
        PreferencesContent panel;
        auto* general = dynamic_cast<PreferencesGeneralContent*> (panel.createComponentForPage ("General"));
        ASSERT_NE (general, nullptr);
        // The page is handed over to the caller, so it is put into an owner at once; the typed
        // pointer is used only to reach its controls.
        std::unique_ptr<juce::Component> owner (general);
        // Ids in a combo box start at 1 because 0 means nothing selected. The stored number is the
        // id less one: 2 is stored as 1.
        general->valuePosition->setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (preferences->getIntValue ("valueTooltipPosition"), 1);
        general->helpTooltips->triggerClick();
        QT::pumpMessages (20);
        // The default passed is true, so a false result proves that the click really stored a
        // value.
        EXPECT_FALSE (preferences->getBoolValue ("showHelpTooltips", true));

        preferences->setValue ("knobRotaryDrag", true); // changed elsewhere: the page follows
        QT::pumpMessages (20);
        EXPECT_TRUE (general->rotaryDrag->getToggleState());
        preferences->setValue ("showHelpTooltips", true);
    }
    {
        std::unique_ptr<PreferencesUpdatesContent> updates (new PreferencesUpdatesContent());
        updates->channel->setSelectedId (3, juce::sendNotificationSync);
        EXPECT_EQ (preferences->getIntValue ("updateChannel"), 2);
        // Holding Alt adds one more channel to the list, which is then chosen as id 4 and stored
        // as 3.
        updates->channel->addPrivateBetaIfAsked (juce::ModifierKeys (juce::ModifierKeys::altModifier));
        updates->channel->setSelectedId (4, juce::sendNotificationSync);
        EXPECT_EQ (preferences->getIntValue ("updateChannel"), 3);
        preferences->setValue ("updateChannel", 1);
    }
    preferences->setValue ("meterSpeed", 0);
    std::unique_ptr<PreferencesMetersContent> meters (new PreferencesMetersContent());
    // The key for this control was removed above, so the control isn't created and its pointer
    // stays null. Code that uses such controls has to check for that.
    EXPECT_EQ (meters->vuCalibration, nullptr);
    ASSERT_NE (meters->meterSpeed, nullptr);
    meters->meterSpeed->setSelectedId (1, juce::sendNotificationSync);
    // This list is shifted by two and not by one: its first entry, id 1, is stored as -1, since
    // the range reaches below zero.
    EXPECT_EQ (preferences->getIntValue ("meterSpeed"), -1);
    preferences->removeValue ("meterSpeed");
}

TEST_F (ChromeTest, PreferencePagesFollowTheStoredKeys)
{
    // Builds a new panel on each call, so the keys stored at that moment decide the pages. Each
    // page has one button in the panel, and the names of those buttons give the list.
    auto pages = [] {
        PreferencesContent panel;
        juce::StringArray names;
        for (auto* child : panel.getChildren())
            if (dynamic_cast<juce::DrawableButton*> (child) != nullptr)
                names.add (child->getName());
        return names.joinIntoString (",");
    };
    preferences->removeValue ("vuCalibration");
    preferences->removeValue ("meterSpeed");
    EXPECT_EQ (pages(), "General,Updates");
    // The mere presence of the key brings the page in, even with the value 0.
    preferences->setValue ("meterSpeed", 0);
    EXPECT_EQ (pages(), "General,Metering,Updates");
    preferences->removeValue ("meterSpeed");
}

//============================================================================== About and system report
TEST_F (ChromeTest, AboutTexts)
{
    auto vst3 = makeProcessorOfType (juce::AudioProcessor::wrapperType_VST3);
    AboutContent content (AboutInfo { {}, "*Head* body #note#", "notice", vst3.get() });
    EXPECT_EQ (content.title.getText(), getProductName());
    // Joins the version, the processor's format and the machine type, so the expected text holds
    // for a 64-bit x86 build.
    EXPECT_EQ (content.version.getText(), "Version v1.5.0 | VST3 | x86-64");
    EXPECT_EQ (content.notice.getText(), "notice");
    EXPECT_EQ (menuTexts (content.createReportMenu()).joinIntoString (";"),
               "Copy System Report to Clipboard;Save System Report as File...;---;Build 100001439");
    // The "*" and "#" marks only choose a style and don't appear in the text. The line breaks
    // around the parts belong to the result.
    const auto text = CreditsBox::CreditsText::parseCredits ("*Head* body #note#");
    EXPECT_EQ (text.getText(), "\n Head body note\n \n ");
}

TEST_F (ChromeTest, SystemReportFormatAndFile)
{
    // Labels are put in capitals and padded to 20 characters: "MANUFACTURER" has 12 and gets 8
    // blanks. An empty value is printed as "?", and further values repeat the blank column without
    // the label.
    EXPECT_EQ (formatReportLine ("Manufacturer", "x"), "MANUFACTURER        : x\r\n");
    EXPECT_EQ (formatReportLine ("I/O", {}), "I/O                 : ?\r\n");
    EXPECT_EQ (formatReportSection ("Plug-in"), "\r\n" + juce::String::repeatedString ("=", 42) + "\r\nPLUG-IN\r\n"
                                                  + juce::String::repeatedString ("=", 42) + "\r\n");
    EXPECT_EQ (formatReportLines ("GPU", { "a", "b" }), "GPU                 : a\r\n                    : b\r\n");
    // Firmware often reports a placeholder that only repeats the field's name. Letter case is
    // ignored in the match, and the result is an empty text.
    EXPECT_EQ (SystemInfo::removeFirmwareDefaults ("SYSTEM MANUFACTURER", "System manufacturer"), "");

    const auto standalone = buildSystemReport (*makeProcessorOfType (juce::AudioProcessor::wrapperType_Standalone));
    const auto report = buildSystemReport (*makeProcessorOfType (juce::AudioProcessor::wrapperType_VST3));
    // A section heading begins with an empty line, but the report as a whole must begin directly
    // with the rule.
    EXPECT_TRUE (report.startsWith (juce::String::repeatedString ("=", 42)));
    EXPECT_TRUE (report.contains ("NAME                : " + getProductName() + " (" + getProductCode() + ")\r\n"));
    // The processor was never prepared for playing, so the rate is still 0.
    EXPECT_TRUE (report.contains ("SAMPLE RATE         : 0 Hz\r\n"));
    EXPECT_TRUE (report.contains ("\r\nHOST\r\n"));
    EXPECT_FALSE (standalone.contains ("\r\nHOST\r\n"));

    const auto file = roots.getRoot().getChildFile ("SystemReport.txt");
    ASSERT_TRUE (AboutContent::writeReportFile (file, report));
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto written = bytes.toString();
    EXPECT_NE ((juce::uint8) bytes[0], 0xEF); // no byte-order mark
    // With all proper pairs taken out, any line feed left over would be one written without its
    // carriage return.
    EXPECT_FALSE (written.replace ("\r\n", "").containsChar ('\n'));
    // The target is an existing folder, so writing fails and the function has to report it.
    EXPECT_FALSE (AboutContent::writeReportFile (roots.getRoot(), report));

    // The save chooser starts on the desktop; without a desktop folder in the home folder,
    // never in whatever folder the host runs in.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto desktopFolder = home.getChildFile ("Desktop");
    desktopFolder.deleteRecursively();
    AboutContent content (AboutInfo { {}, {}, {}, &processor });
    // The order matters: the first pass runs without a desktop folder and expects the home folder,
    // and the folder is created at the end of that pass for the second one.
    for (const auto& expectedFolder : { home, desktopFolder })
    {
        desktop.choosers.clear();
        AboutContent::saveSystemReport (&content); // the chooser is cancelled
        EXPECT_EQ (desktop.choosers, juce::StringArray { "Save System Report As...|"
                                                         + expectedFolder.getChildFile ("SystemReport.txt").getFullPathName()
                                                         + "|*.txt|warn" });
        desktopFolder.createDirectory();
    }
    desktopFolder.deleteRecursively();
}

//============================================================================== standalone
TEST_F (ChromeTest, StandaloneWindowPositionAndMuteNotice)
{
    // The wrapper gets its processor from this static factory, so it must be set before the window
    // is made. It is cleared again at the end of the test.
    StandaloneWrapper::setProcessorFactory ([] { return new GuiTest::TestProcessor(); });
    // Passes in the current value, so nothing changes here; the point is that whatever the window
    // sets is undone when the test ends.
    ScopedWrapperType keep (juce::PluginHostType::jucePlugInClientCurrentWrapperType);
    // Outlives both windows: the first one leaves its state in it and the second one starts from
    // it.
    juce::PropertySet settings;
    {
        StandaloneWindow window ("Test", juce::Colours::black, &settings, false);
        ASSERT_NE (window.getWrapper()->getProcessor(), nullptr);
        EXPECT_EQ (window.getWrapper()->getProcessor()->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
        // The title comes from the product and its version; the "Test" given to the constructor
        // isn't used for it.
        EXPECT_EQ (window.getName(), getProductName() + " (v1.5.0)");
        auto* content = window.getMainContent();
        ASSERT_NE (content, nullptr);
        EXPECT_TRUE (content->isNoticeShown());
        const int withNotice = content->getHeight();
        window.getWrapper()->getMuteInputValue() = false;
        QT::pumpMessages (20); // value listeners are told asynchronously
        EXPECT_FALSE (window.getWrapper()->isInputMuted());
        EXPECT_FALSE (content->isNoticeShown());
        // With the notice gone the content is shorter by the 30 pixels of its strip.
        EXPECT_EQ (content->getHeight(), withNotice - 30);
        window.setTopLeftPosition (123, 45);
    }
    EXPECT_EQ (settings.getIntValue ("windowX"), 123);
    EXPECT_EQ (settings.getIntValue ("windowY"), 45);
    EXPECT_FALSE (settings.getBoolValue ("shouldMuteInput", true));
    // Text that can't be decoded as a saved state must not keep the window from opening.
    settings.setValue ("filterState", "not base64 !!");
    // The device setup is XML text from the settings file: a document whose entity expands
    // without end is refused (the default setup is used) instead of ending the process.
    settings.setValue ("audioSetup", "<?xml version=\"1.0\"?><!DOCTYPE DEVICESETUP [<!ENTITY a \"&xa;\">]>"
                                     "<DEVICESETUP deviceType=\"&a;\"/>");
    {
        StandaloneWindow window ("Test", juce::Colours::black, &settings, false);
        // The position was stored by the first window, so this also shows that the two damaged
        // entries don't stop the others from being used.
        EXPECT_EQ (window.getPosition(), juce::Point<int> (123, 45));
    }
    StandaloneWrapper::setProcessorFactory ({});
}

//============================================================================== pictures
/** Writes the chrome's pieces at 100 % and 200 % into $QN_CHROME_SNAPSHOT (when set), for a look. */
TEST_F (ChromeTest, Gallery)
{
    const auto* dir = std::getenv ("QN_CHROME_SNAPSHOT");
    auto pm = makeManager();
    // Both looks are declared before the pieces, because components must not outlive the look they
    // use.
    PluginLookAndFeel dark;
    QNLookAndFeel light; // the editors install it as the default look
    juce::LookAndFeel::setDefaultLookAndFeel (&light);
    std::vector<std::pair<juce::String, std::unique_ptr<juce::Component>>> pieces;
    pieces.emplace_back ("preferences", std::make_unique<PreferencesContent>());
    const auto logo = juce::ImageCache::getFromMemory (Art::boardLogo_png, Art::boardLogo_pngSize);
    pieces.emplace_back ("about", std::make_unique<AboutContent> (
                                      AboutInfo { logo, "*Design*\nVorn Sound team\n#Made with JUCE#", TopBar::makeNoticeLine(), &processor }));
    auto toolbar = std::make_unique<PresetToolbar> (pm.get(), nullptr);
    toolbar->setLookAndFeel (&dark);
    toolbar->setSize (220, 36);
    pieces.emplace_back ("toolbar", std::move (toolbar));
    auto window = std::make_unique<TaskWindow> ("Checking for updates...", nullptr);
    pieces.emplace_back ("task", std::move (window));
    for (auto& [name, piece] : pieces)
        for (float scale : { 1.0f, 2.0f })
        {
            auto image = piece->createComponentSnapshot (piece->getLocalBounds(), true, scale);
            // Checked whether or not pictures are written, so the test is useful without the
            // variable being set.
            EXPECT_EQ (image.getWidth(), juce::roundToInt ((float) piece->getWidth() * scale)) << name;
            if (dir != nullptr)
            {
                juce::FileOutputStream out (juce::File (juce::String (dir)).getChildFile (name + "-" + juce::String ((int) (scale * 100)) + ".png"));
                // The stream opens an existing file at its end. Going back to the start and
                // cutting the file there replaces the old picture; otherwise the new data would be
                // added after it.
                out.setPosition (0);
                out.truncate();
                juce::PNGImageFormat().writeImageToStream (image, out);
            }
        }
    // Index 2 is the toolbar, the one piece with a look of its own, so this number has to change
    // if pieces are added before it. The pieces go next, and the default look, which is a local
    // variable, is withdrawn last.
    pieces[2].second->setLookAndFeel (nullptr);
    pieces.clear();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
TEST_F (ChromeTest, TopBarSnapshot)
{
    auto pm = makeManager();
    juce::Component editor;
    editor.setSize (400, 100);
    TopBar top (processor.power, pm.get(), &processor, {}, {});
    BottomBar bottom;
    editor.addAndMakeVisible (top);
    editor.addAndMakeVisible (bottom);
    top.setBounds (0, 0, 400, 40);
    bottom.setBounds (0, 70, 400, 30);
    // The editor is never put on the screen; it is painted into this image together with its
    // children, so the bars are drawn as they appear inside a parent.
    juce::Image image (juce::Image::ARGB, 400, 100, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff202226));
        editor.paintEntireComponent (g, true);
    }
    if (auto* dir = std::getenv ("QN_CHROME_SNAPSHOT"))
    {
        juce::FileOutputStream out (juce::File (juce::String (dir)).getChildFile ("topbar.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    // The menu button covers 8 to 32 both ways, so (20, 20) is its centre. The background alone
    // has a brightness of 0x26 / 255, about 0.15, so a value above 0.5 can't come from it.
    EXPECT_GT (image.getPixelAt (20, 20).getBrightness(), 0.5f); // the menu button's white bars
}
} // namespace QN
