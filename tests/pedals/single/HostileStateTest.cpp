// Hostile host chunks and preset files for a pedal as its own plug-in: the documents that
// crash or stall JUCE's XML parser, chunk framings that do not fit their data and blobs of
// the older short state's length go through setStateInformation (the XML reader, then the
// older-state reader) and the preset manager's validity test and loader, and change
// nothing.
#include "single/SingleShellFixture.h"
#include "tests/support/HostileDocuments.h"

#include <algorithm>
#include <cstring>

using namespace SingleTest;

namespace
{
class PedalHostileStateTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The enhancer: the product this test program stands in for.
        pedal = std::make_unique<Qz05AudioProcessor>();
        ASSERT_TRUE (QN::Test::pumpUntil ([this] { return ! pedal->presetManager.isScanning(); }));
        setPlain (*pedal, "Process", 7.0f);
        setPlain (*pedal, "Lo Contour", 2.5f);
        QN::Test::pumpMessages (20);
        before = stateOf();
    }

    void TearDown() override
    {
        pedal.reset();
        ShellTest::TearDown();
    }

    juce::MemoryBlock stateOf()
    {
        juce::MemoryBlock m;
        pedal->getStateInformation (m);
        return m;
    }

    static std::string identity() { return "plugid=\"" + QN::getProductIdString().toStdString() + "\""; }

    std::unique_ptr<Qz05AudioProcessor> pedal;
    juce::MemoryBlock before;
};

/** The enhancer's older state (48 bytes): tag, 32 unread bytes, Power, Lo Contour, Process. */
juce::MemoryBlock olderState (const char* tag, float power, float contour, float process)
{
    return legacyBytes (tag, { power, contour, process }, 48);
}
} // namespace

TEST_F (PedalHostileStateTest, HostileChunksChangeNothing)
{
    std::vector<std::pair<std::string, juce::MemoryBlock>> chunks;
    for (auto& doc : QN::Test::hostileDocuments ("chunk", identity()))
        chunks.push_back ({ doc.name, QN::Test::frameChunk (doc.bytes) });
    const auto n = juce::ByteOrder::littleEndianInt (static_cast<const char*> (before.getData()) + 4);
    for (auto& framing : QN::Test::hostileFramings (std::string (static_cast<const char*> (before.getData()) + 8, n)))
        chunks.push_back (framing);

    // The older state's length with something else inside: XML, another pedal's tag,
    // values that are not numbers, and a chunk header.
    {
        std::string xml = "<chunk " + identity() + "><a><a></a></a>";
        xml.resize (48, ' ');
        chunks.push_back ({ "48 bytes of XML", juce::MemoryBlock (xml.data(), xml.size()) });
    }
    chunks.push_back ({ "older state of another pedal", olderState ("40ZQ", 1.0f, 0.1f, 0.9f) });
    chunks.push_back ({ "older state holding NaN", olderState ("50ZQ", 1.0f, std::numeric_limits<float>::quiet_NaN(), 0.9f) });
    chunks.push_back ({ "older state holding infinity", olderState ("50ZQ", 1.0f, 0.1f, std::numeric_limits<float>::infinity()) });
    {
        auto framed = olderState ("50ZQ", 1.0f, 0.1f, 0.9f);
        std::memcpy (framed.getData(), "VC2!", 4);
        chunks.push_back ({ "older state with a chunk's magic", framed });
    }

    for (const auto& [what, data] : chunks)
    {
        pedal->setStateInformation (data.getData(), (int) data.getSize());
        QN::Test::pumpMessages (5);
        EXPECT_EQ (stateOf(), before) << what;
    }

    // The same entry point takes a readable older state.
    const auto older = olderState ("50ZQ", 1.0f, 0.1f, 0.9f);
    pedal->setStateInformation (older.getData(), (int) older.getSize());
    EXPECT_NE (stateOf(), before);
}

TEST_F (PedalHostileStateTest, HostilePresetFilesAreNotLoaded)
{
    auto& presets = pedal->presetManager;
    const auto folder = presets.getUserPresetFolder().getChildFile ("hostile");
    ASSERT_TRUE (folder.createDirectory());
    auto docs = QN::Test::hostileDocuments ("preset", identity());
    docs.erase (std::remove_if (docs.begin(), docs.end(), [] (auto& d) { return d.chunkOnly; }), docs.end());
    for (size_t i = 0; i < docs.size(); ++i)
    {
        const auto file = folder.getChildFile ("Hostile " + juce::String ((int) i) + ".preset");
        ASSERT_TRUE (file.replaceWithData (docs[i].bytes.data(), docs[i].bytes.size()));
        if (i == 0)
        {
            EXPECT_FALSE (presets.isValidPresetFile (file)) << docs[i].name;
        }
        EXPECT_FALSE (presets.loadPresetFile (file)) << docs[i].name;
        QN::Test::pumpMessages (5);
        EXPECT_EQ (stateOf(), before) << docs[i].name;
    }

    presets.rescanPresets();
    ASSERT_TRUE (QN::Test::pumpUntil ([&] { return ! presets.isScanning(); }, 20000));
}
