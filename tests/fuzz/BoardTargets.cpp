#include "tests/fuzz/Targets.h"

#include "board/QzrvAudioProcessor.h"

namespace QN::Fuzz
{
namespace
{
/** One board for the whole run, prepared as a host does; every input starts from the
    state of a fresh board, so an input means the same whatever came before it. */
struct Board
{
    Board()
    {
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (stereo);
        processor.setRateAndBufferSizeDetails (48000.0, 64);
        processor.prepareToPlay (48000.0, 64);
        processor.getStateInformation (fresh);
    }

    void restoreFresh() { processor.setStateInformation (fresh.getData(), (int) fresh.getSize()); }

    /** One host callback: what was restored must also play. */
    void playOneBlock()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, 0.25f * (float) std::sin (0.1 * i + ch));
        juce::MidiBuffer midi;
        const juce::ScopedLock sl (processor.getCallbackLock());
        if (! processor.isSuspended())
            processor.processBlock (buffer, midi);
    }

    QzrvAudioProcessor processor;
    juce::MemoryBlock fresh;
};

Board& board()
{
    setUpProcess();
    static auto* b = new Board(); // never destroyed: see FuzzSupport.cpp
    return *b;
}
} // namespace

QN_FUZZ_TARGET (boardChunk)
{
    auto& b = board();
    b.restoreFresh();
    b.processor.setStateInformation (data, (int) size);
    juce::MemoryBlock written;
    b.processor.getStateInformation (written);
    b.playOneBlock();
    pumpMessagesSometimes();
}

QN_FUZZ_SEEDS (boardChunk)
{
    auto& b = board();
    b.restoreFresh();
    writeSeed (folder, "fresh-board", b.fresh.getData(), b.fresh.getSize());

    // Every pedal type once, knobs and master section away from their defaults.
    for (int type = 1; type <= 8; ++type)
        b.processor.pedalChain.addPedal (PedalChain::createPedal (type));
    for (auto& pedal : b.processor.pedalChain.pedals)
        for (auto* p : pedal->parameterList.parameters)
            p->setNormalisedValue (0.3f, Parameter::userEdit);
    for (auto* p : b.processor.parameterList.parameters)
        p->setNormalisedValue (0.6f, Parameter::userEdit);
    juce::MemoryBlock chain;
    b.processor.getStateInformation (chain);
    writeSeed (folder, "chain-of-eight", chain.getData(), chain.getSize());
    b.restoreFresh();
}

QN_FUZZ_TARGET (presetFile)
{
    auto& b = board();
    const auto file = writeInput ("Fuzz.preset", data, size);
    b.processor.presetManager.isValidPresetFile (file);
    b.restoreFresh();
    b.processor.presetManager.loadPresetFile (file);
    b.playOneBlock();
    pumpMessagesSometimes();
}
QN_FUZZ_SEEDS (presetFile)
{
    auto& b = board();
    b.restoreFresh();
    folder.createDirectory();
    b.processor.presetManager.savePresetFile (folder.getChildFile ("fresh-board.preset"));
    for (int type : { 5, 2, 7 })
        b.processor.pedalChain.addPedal (PedalChain::createPedal (type));
    b.processor.pedalChain.pedals[1]->parameterList.getParameter (1)->setNormalisedValue (0.8f, Parameter::userEdit);
    b.processor.parameterList.findParameterByCode ("tone")->setPlainValue (7.5f, Parameter::userEdit);
    b.processor.presetManager.savePresetFile (folder.getChildFile ("three-pedals.preset"));
    b.restoreFresh();
}
} // namespace QN::Fuzz
