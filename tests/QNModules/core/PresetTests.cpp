// Preset files, the scanner's trees and the preset manager: format, validity, sorted
// trees from fixture folders, load/save and the edited flag, stepping, reset to
// defaults, the `preset` element of the host chunk, and the failure paths.
#include "QNModules/core/PresetManager.h"
#include "QNModules/core/ProductIdentity.h"
#include "tests/QNModules/core/RecordingMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace QN::Test {}
namespace QT = QN::Test;

namespace QN
{
namespace
{
// Maker code "Vrnq" then product code "QZRV" (the board), worked out by hand.
constexpr const char* boardIdText = "6229162667582050902";
// "Vrnq" then "QZ05" (the enhancer pedal): a preset of another product.
constexpr const char* brillixIdText = "6229162667582042165";

// Builds the smallest text these tests use for a preset: an XML head, CRLF line ends and one root
// element without parameters. The tag and the product id are arguments, so a test can get either
// one wrong on purpose.
juce::String presetText (const juce::String& plugid, const juce::String& tag = "preset")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + tag + " version=\"1.0\" plugid=\"" + plugid
         + "\" plugver=\"66816\">\r\n</" + tag + ">\r\n";
}

// Creates the parent folders first, so a test can name a nested path such as "Amp/Lead.preset"
// directly. The default id is that of the product under test, which makes the file a valid preset.
// A failed assertion ends this helper and is recorded, but the calling test goes on.
void writePreset (const juce::File& f, const juce::String& plugid = boardIdText)
{
    f.getParentDirectory().createDirectory();
    ASSERT_TRUE (f.replaceWithText (presetText (plugid)));
}

// Writes the manager's notices down as short words in the order they arrive. Tests join the words
// with commas and compare one string, which checks the order, the number and the absence of extra
// notices at once.
struct RecordingListener : public PresetManager::Listener
{
    void presetScanStarted() override   { events.add ("scanStarted"); }
    void presetScanFinished() override  { events.add ("scanFinished"); }
    void presetListChanged() override   { events.add ("listChanged"); }
    void currentPresetChanged() override
    {
        events.add ("current");
        // Once one notice has come on another thread the flag stays false, so a test can look at
        // it a single time at the end.
        allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }
    juce::StringArray events;
    bool allOnMessageThread = true;
};

/** A parameter set like a small product's: two knobs, a switch and a global power switch. */
struct TestParameters
{
    // The list works with pointers to the members of this struct, so an object of this type has to
    // stay where it was built. Power is made global before it joins the list. The list is declared
    // last and is therefore destroyed before the parameters it points to.
    TestParameters()
    {
        power.setGlobal();
        for (auto* p : { &power, &gain, &tone, &mode })
            list.addParameter (p);
    }

    // The defaults matter to the tests: power on, gain 0 dB, tone 5, mode 0. Tests use
    // setPlainValue for these units and setValue for the host's range of 0 to 1, where gain 0 dB
    // and tone 5 both lie at 0.5.
    Parameter power { "bypa", "Power", true };
    Parameter gain { "gain", "Gain", "dB", juce::NormalisableRange<float> (-12.0f, 12.0f), 0.0f };
    Parameter tone { "tone", "Tone", "", juce::NormalisableRange<float> (0.0f, 10.0f), 5.0f };
    Parameter mode { "mode", "Mode", juce::StringArray { "A", "B", "C" }, 0 };
    ParameterList list;
};

// Fixture with redirected folders, recorded message boxes and one parameter set. Managers made
// within a test share `params`, so what one manager loads is visible through the next. The folders
// are looked up in SetUp, after `roots` has been constructed, and so lie under the temporary root.
class PresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        factory = getFactoryPresetsFolder();
        user = getUserPresetsFolder();
    }

    // Returns a manager whose first scan has ended, so a test can use list positions at once.
    // Files meant to be in the list must be written before this call, or be followed by a rescan.
    std::unique_ptr<PresetManager> makeManager (const juce::String& extension = "preset")
    {
        auto pm = std::make_unique<PresetManager> (params.list, extension);
        pm->start();
        waitForScan (*pm);
        return pm;
    }

    // Runs the message loop while it waits instead of just sleeping, because the manager reports
    // on the message thread, which is the thread the test itself runs on.
    static void waitForScan (PresetManager& pm)
    {
        ASSERT_TRUE (QT::pumpUntil ([&] { return ! pm.isScanning(); }));
    }

    static juce::StringArray names (const PresetManager& pm, const juce::File& base)
    {
        juce::StringArray result;
        for (auto& f : pm.presetFiles)
            result.add (f == juce::File() ? juce::String ("<none>") : f.getRelativePathFrom (base));
        return result;
    }

    QT::ScopedFolderRoots roots;
    QT::RecordingMessageBoxes boxes;
    TestParameters params;
    juce::File factory, user;
};
} // namespace

//============================================================================== file format
TEST_F (PresetTest, SavedFileHasTheFormatAndLeavesGlobalParametersOut)
{
    auto pm = makeManager();
    // Moves gain away from its default of 0, so the number looked for below can come from this
    // edit alone.
    params.gain.setPlainValue (6.0f, Parameter::userEdit);
    const auto file = user.getChildFile ("a.preset");
    ASSERT_TRUE (pm->savePresetFile (file));

    juce::MemoryBlock mb;
    file.loadFileAsData (mb);
    const auto text = mb.toString();

    EXPECT_TRUE (text.startsWith (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<preset version=\"1.0\" plugid=\"")
                                  + boardIdText + "\" plugver=\"66816\">\r\n  <parameters>\r\n"));
    EXPECT_TRUE (text.endsWith ("</preset>\r\n"));
    // With the CRLF pairs taken out, a line feed that is left would be one without its carriage
    // return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    // Values are written in plain units with ten decimals, 6 dB here and not the normalised 0.75.
    // OddNumbersInAPresetDoNotReachTheParameters relies on this exact notation when it replaces
    // numbers in a file.
    EXPECT_TRUE (text.contains ("6.0000000000"));
    EXPECT_TRUE (text.contains ("\"gain\""));
    EXPECT_FALSE (text.contains ("\"bypa\""));
}

TEST_F (PresetTest, ValidityFollowsNameRootAndProductIdentity)
{
    auto pm = makeManager();
    const auto folder = roots.getRoot().getChildFile ("validity");
    folder.createDirectory();

    // A row differs from a good preset in one respect, so a failure names the rule that broke. The
    // extension must match in letter case, the root tag must be the manager's, and the id must be
    // the product's whole number: one more digit (too large for 64 bits) or a trailing letter is
    // refused. The two version attributes do not decide validity.
    struct Case { const char* name; juce::String content; bool valid; };
    const Case cases[] = {
        { "ok.preset", presetText (boardIdText), true },
        { "upper.PRESET", presetText (boardIdText), false },
        { "ok.preset.bak", presetText (boardIdText), false },
        { "other.preset", presetText (brillixIdText), false },
        { "tag.preset", presetText (boardIdText, "chunk"), false },
        { "junk.preset", "this is not xml", false },
        { "empty.preset", "", false },
        { "cut.preset", "<?xml version=\"1.0\"?>\r\n<preset version=\"1.0\" plug", false },
        { "noid.preset", "<preset version=\"1.0\"/>", false },
        { "badid.preset", juce::String ("<preset plugid=\"") + boardIdText + "0\"/>", false },
        { "numid.preset", juce::String ("<preset plugid=\"") + boardIdText + "x\"/>", false },
        { "versions.preset", juce::String ("<preset version=\"7.3\" plugid=\"") + boardIdText + "\" plugver=\"1\"/>", true },
    };

    for (const auto& c : cases)
    {
        const auto f = folder.getChildFile (c.name);
        ASSERT_TRUE (f.replaceWithText (c.content));
        EXPECT_EQ (pm->isValidPresetFile (f), c.valid) << c.name;
    }

    // Things on disk that are named like presets but are not files.
    const auto dir = folder.getChildFile ("dir.preset");
    dir.createDirectory();
    EXPECT_FALSE (pm->isValidPresetFile (dir));

    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // does here. Both the check and the load have to turn it down by its kind before reading, or
    // the test would hang.
    const auto fifo = folder.getChildFile ("fifo.preset");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (pm->isValidPresetFile (fifo)); // must not block waiting for a writer
    EXPECT_FALSE (pm->loadPresetFile (fifo));
}

// Callers may pass the extension with or without dots; the manager keeps the bare word. The check
// needs no scan result, so the scan is stopped instead of waited for.
TEST_F (PresetTest, ExtensionLosesItsLeadingDots)
{
    for (auto ext : { "preset", ".preset", "..preset" })
    {
        PresetManager pm (params.list, ext);
        pm.start();
        EXPECT_EQ (pm.presetExtension, "preset") << ext;
        pm.stopScanning();
    }
}

//============================================================================== trees
TEST_F (PresetTest, ScanBuildsSortedTreesAndTheFlatList)
{
    writePreset (factory.getChildFile ("Factory 1.preset"));
    writePreset (factory.getChildFile ("Amp/Lead.preset"));
    writePreset (user.getChildFile ("10 x.preset"));
    writePreset (user.getChildFile ("9 x.preset"));
    writePreset (user.getChildFile ("B/inner.preset"));
    writePreset (user.getChildFile ("a/first.preset"));
    // From here on come the entries the scan has to treat specially. A preset of another product,
    // a hidden file and a text file are left out altogether, while an empty folder stays in the
    // tree but adds nothing to the flat list.
    writePreset (user.getChildFile ("other.preset"), brillixIdText);
    writePreset (user.getChildFile (".hidden.preset"));
    user.getChildFile ("Empty").createDirectory();
    user.getChildFile ("notes.txt").replaceWithText ("x");

    auto pm = makeManager();

    juce::StringArray userChildren;
    for (auto* n : pm->userPresets->children)
        userChildren.add (n->file.getFileName() + (n->isFolder ? "/" : ""));
    // Folders come before files. Names are compared without regard to letter case, so "a" precedes
    // "B", and digits as numbers, so 9 precedes 10; a plain character comparison would reverse
    // both pairs.
    EXPECT_EQ (userChildren.joinIntoString ("|"), "a/|B/|Empty/|9 x.preset|10 x.preset");

    // The flat list is the empty entry, then the factory tree, then the user tree, each walked in
    // tree order. That is why "Amp/Lead" stands before "Factory 1": its folder comes before the
    // files beside it. These positions are the indices that loadPreset takes.
    EXPECT_EQ (names (*pm, roots.getRoot()).joinIntoString ("|"),
               "<none>"
               "|commonAppData/Vorn Sound/Gorvane/Gorvane/Presets/Amp/Lead.preset"
               "|commonAppData/Vorn Sound/Gorvane/Gorvane/Presets/Factory 1.preset"
               "|userDocuments/Vorn Sound/Gorvane/Gorvane/Presets/a/first.preset"
               "|userDocuments/Vorn Sound/Gorvane/Gorvane/Presets/B/inner.preset"
               "|userDocuments/Vorn Sound/Gorvane/Gorvane/Presets/9 x.preset"
               "|userDocuments/Vorn Sound/Gorvane/Gorvane/Presets/10 x.preset");
}

TEST_F (PresetTest, SameNameInBothFoldersIsListedTwice)
{
    writePreset (factory.getChildFile ("Clean.preset"));
    writePreset (user.getChildFile ("Clean.preset"));
    auto pm = makeManager();
    // The empty entry plus the two files. Presets are told apart by path, so a user preset does
    // not hide a factory preset of the same name.
    EXPECT_EQ (pm->presetFiles.size(), 3);
}

TEST_F (PresetTest, MissingUserFolderIsCreatedAndAFileInItsPlaceIsReported)
{
    {
        // This manager lives in a scope of its own, so it is gone before the folder it created is
        // replaced by a file below.
        auto pm = makeManager();
        EXPECT_TRUE (user.isDirectory());
        EXPECT_TRUE (boxes.getWarnings().empty());
    }

    user.deleteRecursively();
    ASSERT_TRUE (user.replaceWithText ("in the way"));
    auto pm = makeManager();
    // Gives a warning that was posted to the message thread time to be shown before the list of
    // warnings is read.
    QT::pumpMessages (20);
    const auto warnings = boxes.getWarnings();
    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_EQ (warnings[0].message, "Can't create preset directory");
    EXPECT_EQ (warnings[0].title, "Gorvane");
    EXPECT_TRUE (warnings[0].onMessageThread);
    // The failure leaves a usable manager with just the empty entry.
    EXPECT_EQ (pm->presetFiles.size(), 1);
}

TEST_F (PresetTest, HostileFolderContentsScanWithoutTrouble)
{
    for (int i = 0; i < 1500; ++i)
        writePreset (user.getChildFile ("many/p" + juce::String (i) + ".preset"));

    // A link back to the folder itself, a dangling link, an unreadable preset, a folder
    // named like a preset.
    ASSERT_EQ (::symlink (user.getFullPathName().toRawUTF8(), user.getChildFile ("loop").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/nonexistent/x.preset", user.getChildFile ("dangling.preset").getFullPathName().toRawUTF8()), 0);
    writePreset (user.getChildFile ("locked.preset"));
    ::chmod (user.getChildFile ("locked.preset").getFullPathName().toRawUTF8(), 0);
    user.getChildFile ("folder.preset").createDirectory();

    auto pm = makeManager();
    const bool canReadLocked = ::geteuid() == 0; // root reads it anyway
    // The empty entry and the 1500 presets count. The link back, the dangling link and the folder
    // with a preset's name add nothing; following the link would list the same presets again. The
    // locked file counts just for root, whom the permission bits do not keep out.
    EXPECT_EQ (pm->presetFiles.size(), 1 + 1500 + (canReadLocked ? 1 : 0));
    // natural order inside the big folder
    EXPECT_TRUE (pm->presetFiles[1].getFullPathName().endsWith ("many/p0.preset"));
    // Preset p<i> sits at index i + 1 because of the empty entry, so p9 is at 10 and p10 at 11.
    // Sorted as plain text, p10 would come right after p1.
    EXPECT_TRUE (pm->presetFiles[10].getFullPathName().endsWith ("many/p9.preset"));
    EXPECT_TRUE (pm->presetFiles[11].getFullPathName().endsWith ("many/p10.preset"));
}

TEST_F (PresetTest, DestroyingDuringALongScanStopsTheScan)
{
    for (int i = 0; i < 4000; ++i)
        writePreset (user.getChildFile ("p" + juce::String (i) + ".preset"));

    auto pm = std::make_unique<PresetManager> (params.list, "preset");
    pm->start();
    // Waits until the scanner thread is seen running, so that the destructor meets a scan in
    // progress. The result is left unchecked: if the thread is not seen in time, the test goes on
    // and still measures the destructor.
    QT::pumpUntil ([&] { return pm->scanner.isThreadRunning(); }, 2000);
    // Taken after the files are written and the scan has started, so the bound covers the
    // destructor alone.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    pm.reset();
    // Generous bound: the scan stops at its next directory entry.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
}

//============================================================================== load, save, edited flag
TEST_F (PresetTest, LoadAppliesTheFileAndEditKindsDecideTheEditedFlag)
{
    auto pm = makeManager();
    params.gain.setPlainValue (6.0f, Parameter::userEdit);
    params.mode.setPlainValue (2.0f, Parameter::userEdit);
    // savePresetAs both writes the file and puts it into the list, so no rescan is needed: two
    // entries, the new one selected at index 1 and not edited.
    ASSERT_TRUE (pm->savePresetAs (user.getChildFile ("A.preset")));
    ASSERT_EQ (pm->presetFiles.size(), 2);
    EXPECT_EQ (pm->currentPresetIndex[0].load(), 1);
    EXPECT_FALSE (pm->presetEdited[0].load());

    RecordingListener listener;
    pm->addListener (&listener);

    // A change marks the preset by the kind of edit, not by the value. Edits by the user or the
    // host and linked updates count; a restore does not, nor does an edit of a global parameter,
    // which presets do not hold.
    struct Case { const char* what; std::function<void()> change; bool marks; };
    const Case cases[] = {
        { "widget edit", [&] { params.gain.setPlainValue (-3.0f, Parameter::userEdit); }, true },
        { "host edit", [&] { params.tone.setValue (0.9f); }, true },
        { "linked update", [&] { params.tone.setPlainValue (1.0f, Parameter::linkedUpdate); }, true },
        { "restore", [&] { params.gain.setPlainValue (-9.0f, Parameter::restore); }, false },
        { "global edit", [&] { params.power.setValue (0.0f); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Loading the current preset while it is unedited does nothing. After the "restore" row
        // gain is at -9 with the flag still clear, so a direct load of preset 1 would leave it
        // there. Going through entry 0 makes the second load a real one.
        ASSERT_TRUE (pm->loadPreset (0));
        ASSERT_TRUE (pm->loadPreset (1));
        EXPECT_FLOAT_EQ (params.gain.getPlainValue(), 6.0f);
        EXPECT_FLOAT_EQ (params.mode.getPlainValue(), 2.0f);
        EXPECT_FALSE (pm->presetEdited[0].load());
        // Drops what the two loads reported, so the check below sees the effect of the change
        // alone.
        listener.events.clear();

        c.change();
        // The edited flag follows once the notice of the edit has been delivered, so the loop must
        // run before the flag is read.
        QT::pumpMessages (20);
        EXPECT_EQ (pm->presetEdited[0].load(), c.marks);
        EXPECT_EQ (listener.events.contains ("current"), c.marks);
    }

    // Loading the current preset again: nothing happens unless it was edited.
    params.power.setValue (1.0f);
    ASSERT_TRUE (pm->loadPreset (1));
    // A restore changes gain without marking the preset, so the load that follows has nothing to
    // do, reports success and leaves gain at 0. After markEdited the same call reads the file
    // again and brings back 6.
    params.gain.setPlainValue (0.0f, Parameter::restore);
    ASSERT_TRUE (pm->loadPreset (1));
    EXPECT_FLOAT_EQ (params.gain.getPlainValue(), 0.0f);
    pm->markEdited();
    ASSERT_TRUE (pm->loadPreset (1));
    EXPECT_FLOAT_EQ (params.gain.getPlainValue(), 6.0f);
    EXPECT_FALSE (pm->presetEdited[0].load());
    EXPECT_FLOAT_EQ (params.power.getValue(), 1.0f); // a preset never carries the global power

    // The listener is declared after the manager and so is destroyed first; taken off here, it
    // leaves no dangling pointer behind.
    pm->removeListener (&listener);
}

TEST_F (PresetTest, ResetToDefaultsLeavesGlobalParametersAndClearsTheCurrentPreset)
{
    auto pm = makeManager();
    ASSERT_TRUE (pm->savePresetAs (user.getChildFile ("A.preset")));
    params.power.setValue (0.0f);
    params.gain.setPlainValue (6.0f, Parameter::userEdit);
    params.tone.setPlainValue (1.0f, Parameter::userEdit);
    params.mode.setPlainValue (1.0f, Parameter::userEdit);
    // Lets the notices of the edits arrive, so the reset starts from a preset that is marked as
    // edited.
    QT::pumpMessages (20);
    ASSERT_TRUE (pm->presetEdited[0].load());

    // Entry 0 is no file: loading it sets the parameters to their defaults. Power stays at 0
    // although its default is on, because it is global.
    ASSERT_TRUE (pm->loadPreset (0));
    EXPECT_FLOAT_EQ (params.gain.getPlainValue(), 0.0f);
    EXPECT_FLOAT_EQ (params.tone.getPlainValue(), 5.0f);
    EXPECT_FLOAT_EQ (params.mode.getPlainValue(), 0.0f);
    EXPECT_FLOAT_EQ (params.power.getValue(), 0.0f);
    EXPECT_EQ (pm->currentPresetIndex[0].load(), 0);
    EXPECT_FALSE (pm->presetEdited[0].load());
    EXPECT_EQ (pm->getCurrentPresetFile(), juce::File());
    // The flag is checked a second time after the queue has run, since a late notice of one of the
    // reset's changes could otherwise mark it again.
    QT::pumpMessages (20);
    EXPECT_FALSE (pm->presetEdited[0].load()); // the reset's own changes are restores
}

TEST_F (PresetTest, OddNumbersInAPresetDoNotReachTheParameters)
{
    auto pm = makeManager();
    params.gain.setPlainValue (3.0f, Parameter::userEdit);
    const auto file = user.getChildFile ("odd.preset");
    ASSERT_TRUE (pm->savePresetFile (file));
    auto text = file.loadFileAsString();
    // Gain was saved as 3 and becomes "nan"; tone was saved at its default 5 and becomes 1e40,
    // which is beyond the range of a float.
    text = text.replace ("3.0000000000", "nan").replace ("5.0000000000", "1e40");
    ASSERT_TRUE (file.replaceWithText (text));

    // Puts gain at a value that is neither the saved 3 nor the default 0, so the last check can
    // tell an ignored number from one replaced by either.
    params.gain.setPlainValue (1.0f, Parameter::userEdit);
    // The load as a whole still succeeds: a bad number costs that one value and not the preset.
    ASSERT_TRUE (pm->loadPresetFile (file));
    for (auto* p : params.list.parameters)
    {
        EXPECT_TRUE (std::isfinite (p->getValue())) << p->paramID;
        EXPECT_GE (p->getValue(), 0.0f);
        EXPECT_LE (p->getValue(), 1.0f);
    }
    EXPECT_FLOAT_EQ (params.gain.getPlainValue(), 1.0f);
}

TEST_F (PresetTest, FailedLoadAndSaveWarnAndKeepTheCurrentPreset)
{
    auto pm = makeManager();
    ASSERT_TRUE (pm->savePresetAs (user.getChildFile ("A.preset")));
    ASSERT_TRUE (pm->savePresetAs (user.getChildFile ("B.preset")));
    ASSERT_EQ (pm->currentPresetIndex[0].load(), 2);

    user.getChildFile ("A.preset").replaceWithText ("<preset");
    // The file exists but is cut short, so this is a failed load with a warning, not the question
    // asked for a missing file. The selection stays on B at index 2.
    EXPECT_FALSE (pm->loadPreset (1));
    EXPECT_EQ (pm->currentPresetIndex[0].load(), 2);

    // The target folder does not exist, and saving does not create it.
    EXPECT_FALSE (pm->savePresetAs (roots.getRoot().getChildFile ("no/such/folder/x.preset")));
    const auto warnings = boxes.getWarnings();
    ASSERT_EQ (warnings.size(), 2u);
    EXPECT_EQ (warnings[0].message, "Preset can't be loaded");
    EXPECT_EQ (warnings[1].message, "Preset can't be saved");
    EXPECT_EQ (warnings[1].title, "Gorvane");
}

TEST_F (PresetTest, MissingPresetAsksAndRefreshIsNotASuccessfulLoad)
{
    writePreset (user.getChildFile ("A.preset"));
    writePreset (user.getChildFile ("B.preset"));
    auto pm = makeManager();
    ASSERT_EQ (pm->presetFiles.size(), 3);
    user.getChildFile ("A.preset").deleteFile();

    // The answer is the position in the button list checked below: 0 is Refresh, 1 is Cancel.
    boxes.nextAnswer = 1; // Cancel
    EXPECT_FALSE (pm->loadPreset (1));
    boxes.nextAnswer = 0; // Refresh
    // Refresh starts a new scan and the call returns before it ends. The old index may mean
    // another file afterwards, so the call reports false and the selection stays at 0.
    EXPECT_FALSE (pm->loadPreset (1));
    EXPECT_EQ (pm->currentPresetIndex[0].load(), 0);

    const auto questions = boxes.getQuestions();
    ASSERT_EQ (questions.size(), 2u);
    EXPECT_EQ (questions[0].title, "Gorvane");
    EXPECT_EQ (questions[0].message, "Preset not found\nDo you want to refresh presets?");
    EXPECT_EQ (questions[0].buttons, juce::StringArray ({ "Refresh", "Cancel" }));

    waitForScan (*pm);
    // After the refresh the list is the empty entry and B, which has moved from index 2 to 1.
    EXPECT_EQ (pm->presetFiles.size(), 2);
    EXPECT_TRUE (pm->presetFiles[1].getFileName() == "B.preset");
}

TEST_F (PresetTest, PreviousAndNextWrapAroundAndSkipEntryZero)
{
    {
        auto empty = makeManager();
        // With entry 0 alone there is nothing to step to: the index functions answer 0 and the
        // load functions report false.
        EXPECT_EQ (empty->getNextPresetIndex (0), 0);
        EXPECT_EQ (empty->getPreviousPresetIndex (0), 0);
        EXPECT_FALSE (empty->loadNextPreset());
        EXPECT_FALSE (empty->loadPreviousPreset());
    }

    for (auto n : { "1.preset", "2.preset", "3.preset" })
        writePreset (user.getChildFile (n));
    auto pm = makeManager();
    ASSERT_EQ (pm->presetFiles.size(), 4);

    struct Step { bool next; int expected; };
    // Starts at entry 0 of a list with presets at 1 to 3. Forward gives 1, 2, 3 and wraps to 1;
    // back from there gives 3, 2, 1 and wraps to 3. Entry 0 is passed over in both directions, so
    // stepping does not reset the parameters.
    const Step steps[] = { { true, 1 }, { true, 2 }, { true, 3 }, { true, 1 }, { false, 3 }, { false, 2 }, { false, 1 }, { false, 3 } };
    for (const auto& s : steps)
    {
        ASSERT_TRUE (s.next ? pm->loadNextPreset() : pm->loadPreviousPreset());
        EXPECT_EQ (pm->currentPresetIndex[0].load(), s.expected);
    }

    ASSERT_TRUE (pm->loadPreset (0));
    // Entry 0 is a valid place to start from; the step back goes to the last preset.
    ASSERT_TRUE (pm->loadPreviousPreset());
    EXPECT_EQ (pm->currentPresetIndex[0].load(), 3);

    // A broken preset is stepped over; the question is never asked for existing files.
    user.getChildFile ("1.preset").replaceWithText ("broken");
    // The selection is at 3, so the next one is 1, which is now broken; the step goes on to 2 and
    // still counts as a success.
    ASSERT_TRUE (pm->loadNextPreset());
    EXPECT_EQ (pm->currentPresetIndex[0].load(), 2);
    EXPECT_TRUE (boxes.getQuestions().empty());
}

TEST_F (PresetTest, SaveAsPlacesTheFileInTheUserTree)
{
    writePreset (user.getChildFile ("M.preset"));
    writePreset (factory.getChildFile ("F.preset"));
    auto pm = makeManager();
    ASSERT_EQ (pm->presetFiles.size(), 3);

    // A folder the tree does not have yet: a folder node in folder order, the new file selected.
    ASSERT_TRUE (user.getChildFile ("Sub/Deep").createDirectory());
    ASSERT_TRUE (pm->savePresetAs (user.getChildFile ("Sub/Deep/new.preset")));
    ASSERT_EQ (pm->userPresets->children.size(), 2);
    EXPECT_TRUE (pm->userPresets->children[0]->isFolder);
    EXPECT_EQ (pm->userPresets->children[0]->file.getFileName(), "Sub");
    EXPECT_EQ (pm->presetFiles.size(), 4);
    // The file is looked up through the index because an insertion shifts positions: the new
    // preset takes index 2, behind the factory preset, and M moves from 2 to 3.
    EXPECT_EQ (pm->presetFiles[pm->currentPresetIndex[0].load()], user.getChildFile ("Sub/Deep/new.preset"));

    // Saving over an existing preset inserts nothing.
    ASSERT_TRUE (pm->savePresetAs (user.getChildFile ("M.preset")));
    EXPECT_EQ (pm->presetFiles.size(), 4);
    EXPECT_EQ (pm->presetFiles[pm->currentPresetIndex[0].load()], user.getChildFile ("M.preset"));

    // Letter case makes another file here.
    ASSERT_TRUE (pm->savePresetAs (user.getChildFile ("m.preset")));
    EXPECT_EQ (pm->presetFiles.size(), 5);

    // Outside the user folder: written, selection kept, list unchanged.
    const auto outside = roots.getRoot().getChildFile ("elsewhere.preset");
    const auto before = pm->currentPresetIndex[0].load();
    // The call succeeds because the file was written. As it belongs to neither tree it cannot be
    // selected, and the previous preset remains the current one.
    ASSERT_TRUE (pm->savePresetAs (outside));
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_EQ (pm->currentPresetIndex[0].load(), before);
    EXPECT_EQ (pm->presetFiles.size(), 5);

    // The factory folder is never written.
    EXPECT_FALSE (pm->savePresetAs (factory.getChildFile ("F2.preset")));
    EXPECT_FALSE (factory.getChildFile ("F2.preset").exists());
}

TEST_F (PresetTest, FactoryPresetsAreReadOnlyEvenWhileScanning)
{
    writePreset (factory.getChildFile ("F.preset"));
    writePreset (user.getChildFile ("U.preset"));
    auto pm = makeManager();
    // Entry 0 has no file that could be overwritten, so it counts as read-only too.
    EXPECT_TRUE (pm->isCurrentPresetReadOnly());

    ASSERT_TRUE (pm->loadPreset (1));
    EXPECT_TRUE (pm->isCurrentPresetReadOnly());
    // No messages are pumped between this call and the next two checks, so they run while the
    // manager is still scanning. The factory preset has to stay protected then, when the list is
    // about to be rebuilt.
    pm->rescanPresets();
    EXPECT_TRUE (pm->isCurrentPresetReadOnly());
    EXPECT_FALSE (pm->saveCurrentPreset());
    waitForScan (*pm);

    // Index 1 is the factory preset and index 2 the user's, since the factory tree comes first.
    ASSERT_TRUE (pm->loadPreset (2));
    EXPECT_FALSE (pm->isCurrentPresetReadOnly());
    pm->markEdited();
    EXPECT_TRUE (pm->saveCurrentPreset());
    EXPECT_FALSE (pm->presetEdited[0].load());
}

TEST_F (PresetTest, ScanNotificationsComeInOrderAndARescanDuringAScanIsRefused)
{
    writePreset (user.getChildFile ("U.preset"));
    auto pm = makeManager();
    RecordingListener listener;
    pm->addListener (&listener);

    pm->rescanPresets();
    // Refused, as the first scan has not finished; the single "scanStarted" in the expected text
    // shows it.
    pm->rescanPresets();
    pm->markEdited(); // kept back while scanning
    waitForScan (*pm);
    // The new list is announced before the end of the scan. The notice for markEdited follows
    // last, so listeners hear of the edit when the list is complete again.
    EXPECT_EQ (listener.events.joinIntoString (","), "scanStarted,listChanged,scanFinished,current");
    EXPECT_TRUE (pm->presetEdited[0].load());
    pm->removeListener (&listener);
}

//============================================================================== host chunk
TEST_F (PresetTest, ChunkElementRoundTrip)
{
    writePreset (user.getChildFile ("A.preset"));
    writePreset (user.getChildFile ("B.preset"));
    auto pm = makeManager();
    ASSERT_TRUE (pm->loadPreset (2));
    pm->markEdited();

    juce::XmlElement root ("chunk");
    // addChildElement takes ownership of the raw pointer, which is why the unique_ptr is released
    // here.
    root.addChildElement (pm->getChunk().release());
    const auto* element = root.getChildByName ("preset");
    ASSERT_NE (element, nullptr);
    const auto* ws = element->getChildByName ("workspace");
    ASSERT_NE (ws, nullptr);
    EXPECT_EQ (ws->getStringAttribute ("id"), "0");
    EXPECT_EQ (ws->getStringAttribute ("file"), user.getChildFile ("B.preset").getFullPathName());
    EXPECT_EQ (ws->getStringAttribute ("edited"), "1");

    // A second manager with its own parameters stands in for a new instance of the plug-in. It
    // scans the same folders, so the stored path leads to the same index 2.
    TestParameters otherParams;
    PresetManager other (otherParams.list, "preset");
    other.start();
    waitForScan (other);
    RecordingListener listener;
    other.addListener (&listener);
    other.setChunk (root);
    EXPECT_EQ (other.currentPresetIndex[0].load(), 2);
    EXPECT_TRUE (other.presetEdited[0].load());
    // setChunk was called on the message thread, so the notice has already come without pumping,
    // and once for index and edited mark together.
    EXPECT_EQ (listener.events.joinIntoString (","), "current");

    // No `preset` child: nothing changes, nobody is told.
    listener.events.clear();
    other.setChunk (juce::XmlElement ("chunk"));
    EXPECT_EQ (other.currentPresetIndex[0].load(), 2);
    EXPECT_TRUE (listener.events.isEmpty());
    other.removeListener (&listener);
}

TEST_F (PresetTest, ChunkWithAFileNotInTheListIsFoundAgainAfterTheNextScan)
{
    auto pm = makeManager();
    const auto later = user.getChildFile ("Later.preset");

    // Built by hand, because a manager's own chunk could not name a preset that has not been
    // written yet. `ws` points into `root`, which owns the element, so the test can change the
    // path later on.
    juce::XmlElement root ("chunk");
    auto* ws = root.createNewChildElement ("preset")->createNewChildElement ("workspace");
    ws->setAttribute ("id", "0");
    ws->setAttribute ("file", later.getFullPathName());
    ws->setAttribute ("edited", "1");
    pm->setChunk (root);
    // The path is unknown so far, so the index falls back to 0, but the path and the edited mark
    // are kept. The rescan below finds the file by that path and selects index 1 with the mark
    // intact.
    EXPECT_EQ (pm->currentPresetIndex[0].load(), 0);
    EXPECT_TRUE (pm->presetEdited[0].load());

    writePreset (later);
    pm->rescanPresets();
    waitForScan (*pm);
    EXPECT_EQ (pm->currentPresetIndex[0].load(), 1);
    EXPECT_TRUE (pm->presetEdited[0].load());

    // A path that is not absolute names no preset.
    ws->setAttribute ("file", "Later.preset");
    pm->setChunk (root);
    // Index 1 was selected before this chunk, so 0 shows that a relative path clears the selection
    // instead of being resolved against the user folder.
    EXPECT_EQ (pm->currentPresetIndex[0].load(), 0);
    EXPECT_EQ (pm->getCurrentPresetFile(), juce::File());
}

TEST_F (PresetTest, ChunkRestoredOffTheMessageThreadTellsTheUiOnTheMessageThread)
{
    writePreset (user.getChildFile ("A.preset"));
    auto pm = makeManager();
    ASSERT_TRUE (pm->loadPreset (1));
    juce::XmlElement root ("chunk");
    root.addChildElement (pm->getChunk().release());
    // Moves the selection away from preset 1, so that restoring the chunk changes something.
    ASSERT_TRUE (pm->loadPreset (0));

    RecordingListener listener;
    pm->addListener (&listener);
    std::thread host ([&] { pm->setChunk (root); });
    host.join();
    // The restore is complete after the join, yet nobody has been told: the notice waits for the
    // message loop, which has not run since.
    EXPECT_TRUE (listener.events.isEmpty());
    QT::pumpMessages (20);
    EXPECT_EQ (listener.events.joinIntoString (","), "current");
    EXPECT_TRUE (listener.allOnMessageThread);
    EXPECT_EQ (pm->currentPresetIndex[0].load(), 1);
    pm->removeListener (&listener);
}

//============================================================================== late notices
// The manager hears of edits on the message thread, after the host or the user made them.
// When a state restore, a preset load or a save settles the edited flag in between, a
// notice that arrives afterwards for an edit made before must leave the flag as settled;
// an edit made after it still marks the preset.
namespace
{
/** The host's edit, made on a thread of the host's own: its notice waits in the queue. */
void editOnAHostThread (Parameter& parameter)
{
    // Changes to whichever of 0.9 and 0.1 lies on the other side of the middle, so repeated calls
    // keep making real changes. Tone at its default 0.5 goes to 0.1, then to 0.9. The join makes
    // sure the edit is done on return, while its notice stays queued until the test delivers
    // messages.
    std::thread host ([&] { parameter.setValue (parameter.getValue() < 0.5f ? 0.9f : 0.1f); });
    host.join();
}
} // namespace

TEST_F (PresetTest, ANoticeDeliveredAfterARestoreLoadOrSaveMarksOnlyEditsMadeSince)
{
    auto pm = makeManager();
    for (auto [name, gain] : { std::pair { "A.preset", 6.0f }, std::pair { "B.preset", -6.0f } })
    {
        params.gain.setPlainValue (gain, Parameter::userEdit);
        // Delivers the notice of the edit before saving, so that nothing from the preparation is
        // left in the queue for the cases below.
        ASSERT_TRUE (QT::deliverPostedMessages());
        ASSERT_TRUE (pm->savePresetAs (user.getChildFile (name)));
    }
    ASSERT_EQ (pm->presetFiles.size(), 3);

    // The host's saved state: preset A, unedited, with the parameters (restored first, as
    // the processors do).
    ASSERT_TRUE (pm->loadPreset (1));
    ASSERT_TRUE (QT::deliverPostedMessages());
    ASSERT_FALSE (pm->presetEdited[0].load());
    juce::XmlElement state ("chunk");
    state.addChildElement (params.list.getChunk().release());
    state.addChildElement (pm->getChunk().release());
    ASSERT_EQ (state.getChildByName ("preset")->getChildByName ("workspace")->getStringAttribute ("edited"), "0");

    // `settle` is the action that fixes the edited flag while a notice is still waiting.
    // `presetIndex` is the selection expected afterwards: A at 1 for the restore and the load, B
    // at 2 for the save, which keeps the current preset.
    struct Case { const char* what; std::function<bool()> settle; int presetIndex; };
    const Case cases[] = {
        { "state restored on a host thread",
          [&] {
              std::thread host ([&] {
                  // Parameters first, then the manager: the preset element settles the edited flag
                  // and must do so after the parameter values have changed.
                  params.list.setChunk (state);
                  pm->setChunk (state);
              });
              host.join();
              return true;
          },
          1 },
        { "preset loaded", [&] { return pm->loadPreset (1); }, 1 },
        { "preset saved", [&] { return pm->saveCurrentPreset(); }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // From preset B, unedited, with nothing queued.
        ASSERT_TRUE (pm->loadPreset (2));
        ASSERT_TRUE (QT::deliverPostedMessages());
        ASSERT_FALSE (pm->presetEdited[0].load());

        // Made before the flag is settled, and its notice is delivered after. The manager
        // therefore cannot go by the arrival of a notice; it has to tell whether the edit came
        // before or after the settling.
        editOnAHostThread (params.tone);
        ASSERT_TRUE (c.settle());
        ASSERT_TRUE (QT::deliverPostedMessages());
        EXPECT_EQ (pm->currentPresetIndex[0].load(), c.presetIndex);
        EXPECT_FALSE (pm->presetEdited[0].load()) << "an edit made before marked the settled preset";

        // The counterpart: ignoring late notices altogether would pass the check above but fail
        // here.
        editOnAHostThread (params.tone);
        ASSERT_TRUE (QT::deliverPostedMessages());
        EXPECT_TRUE (pm->presetEdited[0].load()) << "an edit made after was lost";
    }
}

TEST_F (PresetTest, AStateTakenBeforeAnEditsNoticeArrivesCarriesTheMark)
{
    // A host that automates and saves at once, or whose message thread is idle (a headless
    // session), takes the state while the notice still waits in the queue.
    writePreset (user.getChildFile ("A.preset"));
    auto pm = makeManager();
    // Reads the mark from a fresh chunk, which is what a host would save, instead of from the
    // manager's flag; the two differ while a notice is waiting.
    const auto chunkSaysEdited = [&] {
        return pm->getChunk()->getChildByName ("workspace")->getStringAttribute ("edited").toStdString();
    };
    ASSERT_EQ (chunkSaysEdited(), "0") << "a fresh manager";

    struct Case { const char* what; std::function<bool()> settle; };
    const Case cases[] = {
        { "no preset", [&] { return pm->loadPreset (0); } },
        { "preset A", [&] { return pm->loadPreset (1); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.settle());
        ASSERT_TRUE (QT::deliverPostedMessages());
        ASSERT_EQ (chunkSaysEdited(), "0");

        editOnAHostThread (params.tone);
        EXPECT_FALSE (pm->presetEdited[0].load()) << "the notice is meant to be still queued";
        // The flag is still false on the line above, so getChunk has to take the edit into account
        // without waiting for its notice.
        EXPECT_EQ (chunkSaysEdited(), "1") << "the state lost an edit made before it";

        // Settled after the edit: the edit is part of what was loaded.
        ASSERT_TRUE (c.settle());
        EXPECT_EQ (chunkSaysEdited(), "0");
        ASSERT_TRUE (QT::deliverPostedMessages());
        EXPECT_EQ (chunkSaysEdited(), "0");

        // A global parameter is no part of a preset.
        editOnAHostThread (params.power);
        EXPECT_EQ (chunkSaysEdited(), "0");
        // Empties the queue, so the next case starts without the notice of the power edit.
        ASSERT_TRUE (QT::deliverPostedMessages());
    }
}

TEST_F (PresetTest, ALinkedUpdateMadeWhileAPresetLoadsIsPartOfTheLoad)
{
    auto pm = makeManager();
    // Tone follows gain, as a product's reaction may rewrite another parameter.
    params.gain.valueChanged = [this] (Parameter* gain) {
        // With gain at 8 this gives 5 + 8 / 4 = 7 for tone, the value that is saved in preset A. A
        // linked update marks a preset as edited at other times, as
        // LoadAppliesTheFileAndEditKindsDecideTheEditedFlag shows.
        params.tone.setPlainValue (5.0f + gain->getPlainValue() / 4.0f, Parameter::linkedUpdate);
    };
    params.gain.setPlainValue (8.0f, Parameter::userEdit);
    ASSERT_TRUE (QT::deliverPostedMessages());
    ASSERT_TRUE (pm->savePresetAs (user.getChildFile ("A.preset")));
    // Returns gain and tone to 0 and 5, so the next load has to change gain and sets off the
    // reaction while it runs.
    ASSERT_TRUE (pm->loadPreset (0));
    ASSERT_TRUE (QT::deliverPostedMessages());

    ASSERT_TRUE (pm->loadPreset (1));
    EXPECT_FLOAT_EQ (params.tone.getPlainValue(), 7.0f);
    ASSERT_TRUE (QT::deliverPostedMessages());
    // The reaction writes the same 7 that the file holds, so the value cannot show whether the
    // update was taken for an edit; the flag can.
    EXPECT_FALSE (pm->presetEdited[0].load());

    // The same reaction outside a load: this is a user's edit and marks the preset.
    params.gain.setPlainValue (0.0f, Parameter::userEdit);
    ASSERT_TRUE (QT::deliverPostedMessages());
    EXPECT_TRUE (pm->presetEdited[0].load());
    params.gain.valueChanged = nullptr;
}
} // namespace QN
