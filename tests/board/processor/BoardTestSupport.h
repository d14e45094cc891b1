#pragma once
// Shared pieces of the board processor and pedal chain tests.
#include "QNModules/QNWebServices/UpdateManager.h"
#include "QNModules/QNWebServices/WebServiceConfig.h"
#include "board/QzrvAudioProcessor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace QN::Test
{
/** Board instances start an update check: it goes to a local port where nothing
    listens, and its cache files stay in the scratch folders. */
class BoardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto config = makeProductWebServiceConfig();
        juce::StreamingSocket probe;
        probe.createListener (0, "127.0.0.1");
        config.endpoint = juce::URL ("http://127.0.0.1:" + juce::String (probe.getBoundPort()) + "/licenses/");
        probe.close();
        config.publisherFolder = roots.getRoot().getChildFile ("publisher");
        config.cacheFolder = config.publisherFolder.getChildFile ("Cache");
        config.connectionTimeoutMs = 200;
        UpdateManager::setDefaultConfigForTesting (config);
    }

    void TearDown() override { UpdateManager::setDefaultConfigForTesting (std::nullopt); }

    /** A board prepared as a host does: layout, then rate and block size. */
    static std::unique_ptr<QzrvAudioProcessor> makeBoard (double rate, int block, bool monoInput = false)
    {
        auto board = std::make_unique<QzrvAudioProcessor>();
        if (! monoInput)
        {
            juce::AudioProcessor::BusesLayout stereo;
            stereo.inputBuses.add (juce::AudioChannelSet::stereo());
            stereo.outputBuses.add (juce::AudioChannelSet::stereo());
            EXPECT_TRUE (board->setBusesLayout (stereo));
        }
        board->setRateAndBufferSizeDetails (rate, block); // as a format wrapper does first
        board->prepareToPlay (rate, block);
        return board;
    }

    static void setPlain (QzrvAudioProcessor& board, const char* code, float plain)
    {
        auto* p = board.parameterList.findParameterByCode (code);
        ASSERT_NE (p, nullptr);
        p->setPlainValue (plain, Parameter::userEdit);
    }

    /** One host callback as a format wrapper makes it: under the callback lock, and
        silence while processing is suspended. */
    static void hostCallback (QzrvAudioProcessor& board, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const juce::ScopedLock sl (board.getCallbackLock());
        if (board.isSuspended())
            buffer.clear();
        else
            board.processBlock (buffer, midi);
    }

    ScopedFolderRoots roots;
};
} // namespace QN::Test
