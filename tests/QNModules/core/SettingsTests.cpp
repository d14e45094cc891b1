// The family settings file: its exact bytes, reading it back, refusing foreign or
// damaged files, the delayed write, and several writers (threads of one process,
// two real processes) that must not lose each other's keys.
#include "QNModules/core/UserPreferences.h"
#include "tests/QNModules/core/RecordingMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace QN::Test {}
namespace QT = QN::Test;

namespace QN
{
namespace
{
// Maker code "Vrnq" in the high half, family code "QZRV" in the low half, in decimal
// (worked out by hand from the character codes, not by the code under test).
constexpr const char* familyIdText = "6229162667582050902";

// The load result is ignored, so a missing file comes back as an empty string and fails the
// comparison that follows. Nothing is parsed, and the line ends stay as they are on disk.
juce::String readBytes (const juce::File& f)
{
    juce::MemoryBlock mb;
    f.loadFileAsData (mb);
    return mb.toString();
}

// Shows how often a preferences object announced a change and whether each call arrived on the
// message thread.
struct CountingListener : public UserPreferences::Listener
{
    void preferencesChanged() override
    {
        ++calls;
        // One call on another thread turns the flag false for good, because later calls can't set
        // it back to true.
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }
    int calls = 0;
    // Starts true so that the running "and" can work. It is therefore still true when no call
    // came, and means something only together with the call count.
    bool onMessageThread = true;
};

class SettingsFileTest : public ::testing::Test
{
protected:
    // Must stay declared before settingsFile: members are initialised in this order, and
    // getSettingsFile() has to run when the folders are already redirected.
    QT::ScopedFolderRoots roots;
    juce::File settingsFile = getSettingsFile();
};
} // namespace

TEST_F (SettingsFileTest, PathIsTheFamilyFileUnderTheRedirectedDocuments)
{
    EXPECT_EQ (settingsFile, roots.getRoots().userDocuments.getChildFile ("Vorn Sound/Gorvane/Preferences.settings"));
    EXPECT_EQ (getSettingsLockName(), "qn-settings-Vrnq-QZRV");
}

// Compares the whole file, so a change in the header, indentation, number format, key order or
// line ends fails here.
TEST_F (SettingsFileTest, WritesTheExactBytes)
{
    {
        UserPreferences prefs;
        prefs.setValue ("scale", 100);
        prefs.setValue ("vuCalibration", -18.25);
        prefs.setValue ("showHelpTooltips", false);
        ASSERT_TRUE (prefs.save());
        EXPECT_FALSE (prefs.isDirty());
    }

    // The keys appear in the order they were set, not sorted. An int is written plainly, a double
    // with ten decimals (-18.25 becomes -18.2500000000) and a bool as 0 or 1.
    const juce::String expected = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n")
                                + "<settings version=\"1.0\" bundid=\"" + familyIdText + "\" plugver=\"66816\">\r\n"
                                + "  <scale val=\"100\"/>\r\n"
                                + "  <vuCalibration val=\"-18.2500000000\"/>\r\n"
                                + "  <showHelpTooltips val=\"0\"/>\r\n"
                                + "</settings>\r\n";
    EXPECT_EQ (readBytes (settingsFile), expected);
}

TEST_F (SettingsFileTest, RoundTripKeepsValuesAndKeyCaseAndMissingKeysReadAsDefaults)
{
    {
        UserPreferences prefs;
        prefs.setValue ("Scale", 150);
        prefs.setValue ("updateChannel", 3);
        prefs.setValue ("knobRotaryDrag", true);
        ASSERT_TRUE (prefs.save());
    }

    // A new object, so the values below can only come from the file.
    UserPreferences prefs;
    EXPECT_EQ (prefs.getIntValue ("scale", 100), 150);
    EXPECT_EQ (prefs.getIntValue ("UPDATECHANNEL", 1), 3);
    EXPECT_TRUE (prefs.getBoolValue ("knobRotaryDrag", false));
    // This key was never set, so the default passed in the call is returned. Such reads add no
    // pending change, as the isDirty() check below confirms.
    EXPECT_EQ (prefs.getIntValue ("vuCalibration", -18), -18);
    EXPECT_TRUE (prefs.getBoolValue ("showHelpTooltips", true));
    EXPECT_FALSE (prefs.isDirty());

    // Setting the key in another letter case keeps the case of the first setting.
    prefs.setValue ("SCALE", 175);
    ASSERT_TRUE (prefs.save());
    // This object never set "Scale" itself. It learned that spelling from the file, so the case of
    // a key outlives the object that first wrote it.
    EXPECT_TRUE (readBytes (settingsFile).contains ("<Scale val=\"175\"/>"));
}

TEST_F (SettingsFileTest, DamagedOrForeignFilesAreRefusedAndLaterReplaced)
{
    const juce::String head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    struct Case { const char* name; juce::String content; };
    // Where a case holds a complete scale it is 200, while the test asks with default 100, so a
    // value leaking from a refused file shows. The other family's id is only 85 lower than ours:
    // ids of this size compared as doubles, which are 1024 apart here, would look equal. The id
    // followed by "x" catches a parser that stops at the first non-digit.
    const Case cases[] = {
        { "empty", "" },
        { "not xml", "scale=200\n" },
        { "truncated", head + "<settings version=\"1.0\" bundid=\"" + familyIdText + "\" plugver=\"66816\">\r\n  <scale val=\"2" },
        { "other family", head + "<settings version=\"1.0\" bundid=\"6229162667582050817\"><scale val=\"200\"/></settings>" },
        { "bundid not a number", head + "<settings bundid=\"" + familyIdText + "x\"><scale val=\"200\"/></settings>" },
        { "bundid missing", head + "<settings><scale val=\"200\"/></settings>" },
        { "other root", head + "<preset bundid=\"" + familyIdText + "\"><scale val=\"200\"/></preset>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // replaceWithText() does not create parent folders, and in the first round nothing has
        // been saved yet.
        settingsFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile.replaceWithText (c.content));

        UserPreferences prefs;
        EXPECT_EQ (prefs.getIntValue ("scale", 100), 100);
        EXPECT_FALSE (prefs.containsKey ("scale"));

        prefs.setValue ("meterSpeed", 1);
        ASSERT_TRUE (prefs.save());

        // Reading the key through a second object proves that the refused content was replaced by
        // a file that is accepted again; otherwise the default 0 would come back.
        UserPreferences again;
        EXPECT_EQ (again.getIntValue ("meterSpeed", 0), 1);
    }
}

TEST_F (SettingsFileTest, OddValuesDoNotDisturbTheOtherKeys)
{
    settingsFile.getParentDirectory().createDirectory();
    // The family id is right, so the file is accepted in spite of its unfamiliar version and
    // plugver.
    ASSERT_TRUE (settingsFile.replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")
                                               + "<settings version=\"9.9\" bundid=\"" + familyIdText + "\" plugver=\"1\">"
                                               + "<scale val=\"nan\"/><vuCalibration val=\"-1e300\"/>"
                                               + "<windowX val=\"99999999999999999999\"/><noval/>"
                                               + "<meterSpeed val=\"2\"/></settings>"));
    UserPreferences prefs;
    EXPECT_EQ (prefs.getIntValue ("meterSpeed", 0), 2);
    // An element without a val attribute still counts as a present key with empty text, so the
    // default "x" is not used.
    EXPECT_EQ (prefs.getValue ("noval", "x"), "");
    // Only the presence of these keys is checked. Which number such a text is read as is left open
    // here.
    EXPECT_TRUE (prefs.containsKey ("scale"));
    EXPECT_TRUE (prefs.containsKey ("windowX"));
}

TEST_F (SettingsFileTest, KeysThatAreNotElementNamesAreNotWritten)
{
    {
        UserPreferences prefs;
        prefs.setValue ("scale", 125);
        // A space or a leading digit is not allowed in an XML element name. Written out, either
        // key would make the file unreadable and take scale down with it, so save() leaves them
        // out and still succeeds.
        prefs.setValue ("not a name", 1);
        prefs.setValue ("1st", 1);
        ASSERT_TRUE (prefs.save());
    }

    UserPreferences prefs;
    EXPECT_EQ (prefs.getIntValue ("scale", 100), 125);
    EXPECT_FALSE (prefs.containsKey ("not a name"));
}

TEST_F (SettingsFileTest, SameTextIsNoChangeAndChangesAreAnnouncedOnTheMessageThread)
{
    UserPreferences prefs;
    CountingListener listener;
    prefs.addListener (&listener);

    prefs.setValue ("scale", 100);
    EXPECT_TRUE (prefs.isDirty());
    ASSERT_TRUE (prefs.save());
    QT::pumpMessages (20);
    EXPECT_EQ (listener.calls, 1);

    // The int 100 was stored as the text "100", so this is no change. The default on the next line
    // finds the key already set, in another letter case, and leaves it alone.
    prefs.setValue ("scale", "100");
    prefs.setDefaultValue ("SCALE", 200);
    EXPECT_FALSE (prefs.isDirty());

    std::thread other ([&] { prefs.setValue ("meterSpeed", 2); });
    other.join();
    EXPECT_TRUE (prefs.isDirty());
    // join() only waits for the setter. The announcement has to cross to the message thread, so
    // messages must be pumped before counting.
    QT::pumpMessages (20);
    EXPECT_EQ (listener.calls, 2);
    EXPECT_TRUE (listener.onMessageThread);

    // The listener is declared after prefs and so destroyed before it; without this call prefs
    // would keep a dangling pointer.
    prefs.removeListener (&listener);
}

TEST_F (SettingsFileTest, WrittenThreeSecondsAfterTheLastOfSeveralChanges)
{
    UserPreferences prefs;

    juce::uint32 lastChange = 0;
    for (int i = 0; i < 10; ++i)
    {
        lastChange = juce::Time::getMillisecondCounter(); // before the change: its timer starts later
        prefs.setValue ("scale", 100 + i);
        QT::pumpMessages (100);
    }

    // Each change starts the 3 s over and the timer never fires early, so the series is
    // saved no sooner than 3 s after its last change, however slowly the machine got there
    // (a timer kept from the first change would save about 0.9 s sooner).
    ASSERT_TRUE (QT::pumpUntil ([&] { return ! prefs.isDirty(); }));
    // Unsigned subtraction stays right even if the millisecond counter wraps round between the two
    // readings.
    const auto savedAfter = juce::Time::getMillisecondCounter() - lastChange;
    EXPECT_GE (savedAfter, 3000u) << "ms after the last change";
    EXPECT_TRUE (readBytes (settingsFile).contains ("<scale val=\"109\"/>"));
}

TEST_F (SettingsFileTest, SaveFailsWhenThePathIsAFolderAndKeepsTheChange)
{
    // A folder at the file's own path makes writing impossible.
    settingsFile.createDirectory();
    UserPreferences prefs;
    prefs.setValue ("scale", 150);
    EXPECT_FALSE (prefs.save());
    EXPECT_TRUE (prefs.isDirty());
    settingsFile.deleteRecursively();
    // Nothing is set again here: the change kept by the failed save is what gets written.
    EXPECT_TRUE (prefs.save());
}

TEST_F (SettingsFileTest, SharedObjectLivesFromFirstToLastHolderAndWritesOnRelease)
{
    // Held through unique_ptr so that each holder can be released at a chosen moment.
    auto first = std::make_unique<juce::SharedResourcePointer<UserPreferences>>();
    auto second = std::make_unique<juce::SharedResourcePointer<UserPreferences>>();
    UserPreferences* object = &first->get();
    EXPECT_EQ (object, &second->get());

    (*first)->setValue ("scale", 200);
    first.reset();
    EXPECT_EQ (&second->get(), object);
    // With one holder left the object lives on, and its change still waits for the timer.
    EXPECT_FALSE (settingsFile.exists());

    // The last release writes at once, without waiting for the timer.
    second.reset();
    EXPECT_TRUE (readBytes (settingsFile).contains ("<scale val=\"200\"/>"));

    juce::SharedResourcePointer<UserPreferences> fresh;
    EXPECT_EQ (fresh->getIntValue ("scale", 100), 200);
}

// Two products in one process (or in two hosts): each writes its whole set, but newer
// keys of the other are merged in first, so neither undoes the other's change.
TEST_F (SettingsFileTest, TwoWritersKeepEachOthersNewerKeys)
{
    // Both are created before the file exists, so neither starts out knowing the other's keys.
    UserPreferences a, b;
    a.setValue ("scale", 150);
    b.setValue ("meterSpeed", 2);
    ASSERT_TRUE (a.save());
    ASSERT_TRUE (b.save());

    UserPreferences reader;
    EXPECT_EQ (reader.getIntValue ("scale", 100), 150);
    EXPECT_EQ (reader.getIntValue ("meterSpeed", 0), 2);
    EXPECT_EQ (b.getIntValue ("scale", 100), 150); // b took a's newer value

    // A key both changed: the later writer's own change wins.
    a.setValue ("updateChannel", 2);
    b.setValue ("updateChannel", 3);
    ASSERT_TRUE (a.save());
    ASSERT_TRUE (b.save());
    // Here a has no change of its own pending, but writeToFile() writes its set anyway. Its older
    // 2 must not replace the 3 that b saved since.
    ASSERT_TRUE (a.save() && a.writeToFile());
    UserPreferences last;
    EXPECT_EQ (last.getIntValue ("updateChannel", 1), 3);
}

TEST_F (SettingsFileTest, ReloadPicksUpWhatAnotherProductWroteAndKeepsOwnPendingChanges)
{
    UserPreferences mine;
    mine.setValue ("scale", 150);

    {
        UserPreferences other;
        other.setValue ("meterSpeed", 2);
        other.setValue ("scale", 125); // reload writes our own pending change first, so ours stays
        ASSERT_TRUE (other.save());
    }

    // At this point the file holds scale 125 and the pending change is 150. Reload writes 150
    // first and then has meterSpeed 2 from the file as well.
    mine.reload();
    EXPECT_FALSE (mine.isDirty());
    EXPECT_EQ (mine.getIntValue ("meterSpeed", 0), 2);
    EXPECT_EQ (mine.getIntValue ("scale", 100), 150);
}

TEST_F (SettingsFileTest, WritersOnManyThreadsLoseNothing)
{
    constexpr int numWriters = 4, keysPerWriter = 15;
    std::vector<std::unique_ptr<UserPreferences>> writers;

    for (int w = 0; w < numWriters; ++w)
        writers.push_back (std::make_unique<UserPreferences>());

    std::vector<std::thread> threads;

    // The thread index is captured by copy because the loop goes on changing it while the threads
    // run. Each thread uses only its own writer, so the file is all they share.
    for (int w = 0; w < numWriters; ++w)
        threads.emplace_back ([&, w] {
            for (int k = 0; k < keysPerWriter; ++k)
            {
                writers[(size_t) w]->setValue ("w" + juce::String (w) + "k" + juce::String (k), k);
                // Saving after every key makes the 60 writes interleave. The result is not checked
                // here, since a lost key shows in the reader below.
                writers[(size_t) w]->save();
            }
        });

    for (auto& t : threads)
        t.join();

    UserPreferences reader;

    // Stored values run from 0 to 14, so the default -1 can only mean a lost key.
    for (int w = 0; w < numWriters; ++w)
        for (int k = 0; k < keysPerWriter; ++k)
            EXPECT_EQ (reader.getIntValue ("w" + juce::String (w) + "k" + juce::String (k), -1), k);
}

TEST_F (SettingsFileTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int keysPerProcess = 25;
    const juce::File writer (QN_SETTINGS_WRITER_PATH);
    ASSERT_TRUE (writer.existsAsFile());

    juce::ChildProcess p1, p2;
    // The children get this test's root folder as an argument, so that they write to the same file
    // as the reader below opens.
    const auto rootsPath = roots.getRoot().getFullPathName();
    ASSERT_TRUE (p1.start (juce::StringArray { writer.getFullPathName(), rootsPath, juce::String ("a"), juce::String (keysPerProcess) }));
    // Started before the first is waited for; otherwise the two would run one after the other and
    // never compete for the file.
    ASSERT_TRUE (p2.start (juce::StringArray { writer.getFullPathName(), rootsPath, juce::String ("b"), juce::String (keysPerProcess) }));
    ASSERT_TRUE (p1.waitForProcessToFinish (30000));
    ASSERT_TRUE (p2.waitForProcessToFinish (30000));
    EXPECT_EQ (p1.getExitCode(), 0u);
    EXPECT_EQ (p2.getExitCode(), 0u);

    UserPreferences reader;

    for (auto prefix : { "a", "b" })
        for (int k = 0; k < keysPerProcess; ++k)
            EXPECT_EQ (reader.getIntValue (juce::String (prefix) + "k" + juce::String (k), -1), k) << prefix << k;
}
} // namespace QN
