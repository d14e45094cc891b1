// The preset managers of the single-pedal plug-ins on scratch folders: older ".pst" files
// are listed, checked, imported and (from the user folder) converted; files that are not
// a valid preset of the pedal are refused with nothing changed and nothing written.
#include "single/SingleShellFixture.h"

#include <cstring>

using namespace SingleTest;

namespace
{
// Creates missing parent folders first, so callers can name nested paths such as Sub/Crunch.pst,
// and returns the file so that a call can sit inside an expectation. An empty block leaves no file
// at all, because JUCE's replaceWithData deletes the target when given zero bytes.
juce::File write (const juce::File& file, const juce::MemoryBlock& data)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}

// Holds one overdrive pedal with its preset manager. The manager lives inside the pedal, so the
// raw pointer is valid only until TearDown resets the pedal.
class PresetTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        pedal = std::make_unique<Qz02AudioProcessor>();
        manager = &pedal->presetManager;
        // The manager reached through the processor's accessor has to be the very object the tests
        // drive directly.
        ASSERT_EQ (pedal->getPresetManager(), manager);
        // The scan finishes asynchronously and needs the message loop pumped; without this wait a
        // test's own rescan could overlap the first one.
        ASSERT_TRUE (QN::Test::pumpUntil ([this] { return ! manager->isScanning(); }));
        user = manager->getUserPresetFolder();
        factory = manager->getFactoryPresetFolder();
    }

    void TearDown() override
    {
        // The pedal goes before the base fixture is torn down, the reverse of the order in SetUp.
        pedal.reset();
        ShellTest::TearDown();
    }

    // Files written by a test enter presetFiles only through a scan, so call this before looking
    // up an index. The last pump delivers messages still queued when the scan ends.
    void rescan()
    {
        manager->rescanPresets();
        ASSERT_TRUE (QN::Test::pumpUntil ([this] { return ! manager->isScanning(); }));
        QN::Test::pumpMessages (20);
    }

    // Reads the value in the parameter's own units, for example 7.0 for a Level stored as 0.7, not
    // the host's 0 to 1 value. The name must exist, as the lookup result is dereferenced
    // unchecked.
    float plain (const char* name) { return pedal->parameterList.findParameterByName (name)->getPlainValue(); }

    /** The overdrive's preset: Power 0.2 (ignored), Level 0.7, Tone 0.5, Gain 0.9. */
    static juce::MemoryBlock overdrivePreset (const char* tag = "20ZQ", int length = 56)
    {
        return legacyBytes (tag, { 0.2f, 0.7f, 0.5f, 0.9f }, length);
    }

    std::unique_ptr<Qz02AudioProcessor> pedal;
    SinglePedalPresetManager* manager = nullptr;
    juce::File user, factory;
};

TEST_F (PresetTest, ChecksLengthTagExtensionAndConvertedSibling)
{
    struct Case { const char* name; juce::MemoryBlock data; bool valid; };
    // Each refused case breaks one condition and keeps the others: 55 and 57 bytes sit one byte
    // either side of the required 56, "Cut tag" differs only in its fourth byte, and the last has
    // the right tag with the fuzz's 52 bytes. Two tags are accepted for the same pedal.
    const Case cases[] {
        { "Good.pst", overdrivePreset(), true },
        { "Second tag.pst", overdrivePreset ("20YQ"), true },
        { "Short.pst", overdrivePreset ("20ZQ", 55), false },
        { "Long.pst", overdrivePreset ("20ZQ", 57), false },
        { "Other pedal.pst", overdrivePreset ("10ZQ"), false },
        { "Cut tag.pst", overdrivePreset ("20Z\0"), false },
        { "Capitals.PST", overdrivePreset(), false },
        { "Fuzz length.pst", legacyBytes ("20ZQ", { 0.2f, 0.7f, 0.5f }, 52), false },
    };
    // The files stay on disk, valid or not, and form the input of the scan further down.
    for (const auto& c : cases)
        EXPECT_EQ (manager->isValidPresetFile (write (user.getChildFile (c.name), c.data)), c.valid) << c.name;

    // A converted preset beside it hides the ".pst"; a folder of that name does not.
    auto hidden = write (user.getChildFile ("Hidden.pst"), overdrivePreset());
    ASSERT_TRUE (manager->savePresetFile (user.getChildFile ("Hidden.preset")));
    EXPECT_FALSE (manager->isValidPresetFile (hidden));
    auto besideFolder = write (user.getChildFile ("Folder.pst"), overdrivePreset());
    user.getChildFile ("Folder.preset").createDirectory();
    EXPECT_TRUE (manager->isValidPresetFile (besideFolder));
    EXPECT_FALSE (manager->isValidPresetFile (user.getChildFile ("Missing.pst")));

    // Exactly the valid ones are listed by a scan.
    rescan();
    juce::StringArray listed;
    // Capital extensions pass this filter on purpose, so a wrongly listed Capitals.PST would show
    // up in the comparison.
    for (const auto& f : manager->presetFiles)
        if (f.hasFileExtension ("pst") || f.getFileName().endsWith (".PST"))
            listed.add (f.getFileName());
    // Sorting makes the result independent of the order in which the scan finds files.
    listed.sort (false);
    EXPECT_EQ (listed.joinIntoString ("|"), "Folder.pst|Good.pst|Second tag.pst");
}

TEST_F (PresetTest, UserPstIsImportedConvertedAndThenHidden)
{
    auto legacy = write (user.getChildFile ("Sub").getChildFile ("Crunch.pst"), overdrivePreset());
    rescan();
    const int index = manager->presetFiles.indexOf (legacy);
    // indexOf gives -1 for a file that is not listed, and slot 0 is refused as well. The file lies
    // in a subfolder, so the scan has to descend to find it.
    ASSERT_GT (index, 0);
    // The record stores 0.2 for Power, so a value of exactly 1 after the load shows that the
    // stored one was skipped.
    setPlain (*pedal, "ctl0", 1.0f);

    ASSERT_TRUE (manager->loadPreset (index));
    EXPECT_NEAR (plain ("Level"), 7.0f, 1e-4f);
    EXPECT_NEAR (plain ("Tone"), 5.0f, 1e-4f);
    EXPECT_NEAR (plain ("Gain"), 9.0f, 1e-4f);
    EXPECT_EQ (plain ("Power"), 1.0f) << "a preset does not carry Power";
    // Change notices from the import may still be queued; they must arrive before the edited flag
    // is read, or a late one would go unseen.
    QN::Test::pumpMessages (20);
    EXPECT_FALSE (manager->presetEdited[0].load()) << "an import is a restore";

    const auto converted = legacy.withFileExtension (".preset");
    ASSERT_TRUE (converted.existsAsFile());
    EXPECT_TRUE (manager->isValidPresetFile (converted));
    // The entry is replaced in place, without a rescan, so the index taken before the load still
    // holds.
    EXPECT_EQ (manager->presetFiles[index], converted) << "the converted preset takes the list entry";
    EXPECT_EQ (manager->getCurrentPresetFile(), converted);
    EXPECT_FALSE (manager->isValidPresetFile (legacy));

    // The converted file holds the imported values.
    setPlain (*pedal, "Level", 1.0f);
    // Level was moved to 1 just before, so reading 7 again can only come from the converted file.
    ASSERT_TRUE (manager->loadPresetFile (converted));
    EXPECT_NEAR (plain ("Level"), 7.0f, 1e-4f);

    rescan();
    EXPECT_EQ (manager->presetFiles.indexOf (legacy), -1);
    EXPECT_GT (manager->presetFiles.indexOf (converted), 0);
}

TEST_F (PresetTest, FactoryPstIsImportedButNeverConverted)
{
    // Uses the second accepted tag, so both tags are covered by a real import.
    auto legacy = write (factory.getChildFile ("Factory.pst"), overdrivePreset ("20YQ"));
    rescan();
    const int index = manager->presetFiles.indexOf (legacy);
    ASSERT_GT (index, 0);
    ASSERT_TRUE (manager->loadPreset (index));
    EXPECT_NEAR (plain ("Gain"), 9.0f, 1e-4f);
    EXPECT_FALSE (legacy.withFileExtension (".preset").exists());
    EXPECT_EQ (manager->presetFiles[index], legacy);
}

// A file that changed after the scan is refused: nothing applied, nothing written, and the
// list keeps its entry.
TEST_F (PresetTest, BrokenPstIsRefusedWithNothingWritten)
{
    struct Case { const char* name; juce::MemoryBlock data; };
    // With values starting at byte 36, 44 bytes would still hold Power and Level, so a reader that
    // applied values as it went would change Level before running out. "80ZQ" is the delay's tag
    // in a record of the overdrive's length.
    const Case cases[] {
        { "Truncated.pst", overdrivePreset ("20ZQ", 44) },
        { "Empty.pst", juce::MemoryBlock() },
        { "Wrong tag.pst", overdrivePreset ("80ZQ") },
        { "Too long.pst", overdrivePreset ("20ZQ", 64) },
    };
    const float level = plain ("Level");
    for (const auto& c : cases)
    {
        auto file = write (user.getChildFile (c.name), c.data);
        EXPECT_FALSE (manager->loadPresetFile (file)) << c.name;
        EXPECT_FALSE (file.withFileExtension (".preset").exists()) << c.name;
    }
    // A folder named like a preset cannot be read as one.
    auto folder = user.getChildFile ("Folder.pst");
    folder.createDirectory();
    EXPECT_FALSE (manager->loadPresetFile (folder));
    EXPECT_FALSE (manager->loadPresetFile (user.getChildFile ("Gone.pst")));
    EXPECT_EQ (plain ("Level"), level);

    // Capital letters: not an older preset, so the family's loader refuses the bytes.
    auto capitals = write (user.getChildFile ("Capitals.PST"), overdrivePreset());
    EXPECT_FALSE (manager->loadPresetFile (capitals));
    EXPECT_EQ (plain ("Level"), level);
}

TEST_F (PresetTest, EveryPedalReadsItsOwnRecord)
{
    struct Case
    {
        std::function<std::unique_ptr<PedalProcessor>()> create;
        const char* tag;
        int length;
        std::vector<float> values; // after Power
        std::vector<std::pair<const char*, float>> expected;
    };
    // Stored values do not follow the order of the expectations: in "70YQ" the second, 0.5, is
    // Speed 5 and the third, 0.9, is Depth 9. With Sync on, Speed is no longer ten times a stored
    // value, as "30ZQ" shows with 9. The 1.5 in "40ZQ" is limited to the top of Threshold, 10.
    const Case cases[] {
        { [] { return std::make_unique<Qz01AudioProcessor>(); }, "10YQ", 52, { 0.3f, 0.8f },
          { { "Volume", 3.0f }, { "Fuzz", 8.0f } } },
        { [] { return std::make_unique<Qz03AudioProcessor> (false); }, "30ZQ", 56, { 0.2f, 0.6f, 0.4f, 1.0f },
          { { "Mode", 0.0f }, { "Depth", 4.0f }, { "Sync", 1.0f }, { "Speed", 9.0f } } },
        { [] { return std::make_unique<Qz04AudioProcessor>(); }, "40ZQ", 48, { 0.1f, 1.5f },
          { { "Output", 1.0f }, { "Threshold", 10.0f } } },
        { [] { return std::make_unique<Qz05AudioProcessor>(); }, "50ZQ", 48, { 0.25f, 1.0f },
          { { "Lo Contour", 2.5f }, { "Process", 10.0f } } },
        { [] { return std::make_unique<Qz06AudioProcessor> (false); }, "60ZQ", 52, { 0.2f, 0.3f, 0.7f },
          { { "Intensity", 3.0f }, { "Sync", 1.0f }, { "Speed", 3.0f } } },
        { [] { return std::make_unique<Qz07AudioProcessor> (false); }, "70YQ", 56, { 0.7f, 0.5f, 0.9f, 0.0f },
          { { "Mode", 1.0f }, { "Depth", 9.0f }, { "Sync", 0.0f }, { "Speed", 5.0f } } },
        { [] { return std::make_unique<Qz08AudioProcessor> (false); }, "80ZQ", 64, { 0.2f, 0.5f, 0.5f, 1.0f, 0.3f, 0.6f },
          { { "Mode", 0.0f }, { "Repeat", 10.0f }, { "Mix", 3.0f }, { "Sync", 1.0f }, { "Time 1", 7.0f }, { "Time 2", 7.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tag);
        auto p = c.create();
        // Power is stored as off, so the check that it stays on fails if the loader applies it.
        std::vector<float> record { 0.0f };
        record.insert (record.end(), c.values.begin(), c.values.end());
        // Zero filling defines the bytes no value covers: "10YQ" has three floats in bytes 36 to
        // 47, leaving the last four of its 52 at zero, while the three of "40ZQ" end exactly at
        // 48.
        juce::MemoryBlock data ((size_t) c.length, true);
        std::memcpy (data.getData(), c.tag, 4);
        for (size_t k = 0; k < record.size(); ++k)
            std::memcpy (static_cast<char*> (data.getData()) + 36 + 4 * k, &record[k], 4);
        auto file = write (roots.getRoot().getChildFile ("drop").getChildFile (juce::String (c.tag) + ".pst"), data);

        // The accessor's result is cast to the single-pedal manager, and a null result stops the
        // test before it is used.
        auto* presets = dynamic_cast<SinglePedalPresetManager*> (p->getPresetManager());
        ASSERT_NE (presets, nullptr);
        EXPECT_TRUE (presets->isValidPresetFile (file));
        ASSERT_TRUE (presets->loadPresetFile (file));
        for (const auto& [name, value] : c.expected)
            EXPECT_NEAR (p->parameterList.findParameterByName (name)->getPlainValue(), value, 1e-4f) << name;
        EXPECT_EQ (p->parameterList.getParameter (0)->getValue(), 1.0f) << "Power stays on";
        EXPECT_FALSE (file.withFileExtension (".preset").exists()) << "outside the user folder: no conversion";
    }
}
} // namespace
