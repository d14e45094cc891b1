// Hostile host chunks and board presets: the documents that crash or stall JUCE's XML
// parser, and chunk framings that do not fit their data, go through the board's real
// entry points (setStateInformation, the preset scanner's validity test, the preset
// loader) and change nothing: parameters, chain and current preset stay as they were.
#include "tests/board/processor/BoardTestSupport.h"
#include "tests/support/HostileDocuments.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace QN::Test
{
namespace
{
class BoardHostileStateTest : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        board = makeBoard (48000.0, 512);
        ASSERT_TRUE (pumpUntil ([this] { return ! board->presetManager.isScanning(); }));
        for (int type : { 8, 3, 1 })
            ASSERT_TRUE (board->pedalChain.addPedal (PedalChain::createPedal (type)));
        setPlain (*board, "tone", 7.5f);
        board->pedalChain.pedals[1]->parameterList.getParameter (1)->setNormalisedValue (0.25f, Parameter::userEdit);
        pumpMessages (20);
        before = stateOf (*board);
    }

    static juce::MemoryBlock stateOf (QzrvAudioProcessor& p)
    {
        juce::MemoryBlock m;
        p.getStateInformation (m);
        return m;
    }

    static std::string chunkTextOf (const juce::MemoryBlock& m)
    {
        const auto n = juce::ByteOrder::littleEndianInt (static_cast<const char*> (m.getData()) + 4);
        return std::string (static_cast<const char*> (m.getData()) + 8, n);
    }

    static std::string identity() { return "plugid=\"" + getProductIdString().toStdString() + "\""; }

    std::unique_ptr<QzrvAudioProcessor> board;
    juce::MemoryBlock before;
};
} // namespace

TEST_F (BoardHostileStateTest, HostileChunksChangeNothing)
{
    std::vector<std::pair<std::string, juce::MemoryBlock>> chunks;
    for (auto& doc : hostileDocuments ("chunk", identity()))
        chunks.push_back ({ doc.name, frameChunk (doc.bytes) });
    for (auto& framing : hostileFramings (chunkTextOf (before)))
        chunks.push_back (framing);

    for (const auto& [what, data] : chunks)
    {
        board->setStateInformation (data.getData(), (int) data.getSize());
        pumpMessages (5);
        EXPECT_EQ (stateOf (*board), before) << what;
    }

    // The same entry point does apply a readable chunk: an empty chain, then the one before.
    const auto empty = frameChunk ("<chunk " + identity() + "><pedalChain/></chunk>");
    board->setStateInformation (empty.getData(), (int) empty.getSize());
    EXPECT_TRUE (board->pedalChain.pedals.isEmpty());
    board->setStateInformation (before.getData(), (int) before.getSize());
    EXPECT_EQ (stateOf (*board), before);
}

TEST_F (BoardHostileStateTest, HostilePresetFilesAreNotLoadedAndDoNotStopTheScan)
{
    auto& presets = board->presetManager;
    const auto folder = presets.getUserPresetFolder().getChildFile ("hostile");
    ASSERT_TRUE (folder.createDirectory());
    auto docs = hostileDocuments ("preset", identity());
    docs.erase (std::remove_if (docs.begin(), docs.end(), [] (auto& d) { return d.chunkOnly; }), docs.end());
    for (size_t i = 0; i < docs.size(); ++i)
        ASSERT_TRUE (folder.getChildFile ("Hostile " + juce::String ((int) i) + ".preset")
                         .replaceWithData (docs[i].bytes.data(), docs[i].bytes.size()));

    // The scanner reads the head of every file on its own thread.
    presets.rescanPresets();
    ASSERT_TRUE (pumpUntil ([&] { return ! presets.isScanning(); }, 20000));
    pumpMessages (20);

    const auto reportFile = folder.getChildFile ("Hostile 0.preset");
    EXPECT_FALSE (presets.isValidPresetFile (reportFile)) << docs[0].name;
    EXPECT_FALSE (presets.presetFiles.contains (reportFile));

    for (size_t i = 0; i < docs.size(); ++i)
    {
        EXPECT_FALSE (presets.loadPresetFile (folder.getChildFile ("Hostile " + juce::String ((int) i) + ".preset")))
            << docs[i].name;
        pumpMessages (5);
        EXPECT_EQ (stateOf (*board), before) << docs[i].name;
    }
}
} // namespace QN::Test
