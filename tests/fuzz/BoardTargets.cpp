/*
 * Feeds arbitrary bytes to one board processor, either as a saved state chunk or as a preset file,
 * and plays a block afterwards. Both targets and both seed writers share that processor, which is
 * built on first use, so each puts it back to its fresh state before working on it. The seed
 * writers save a fresh and an edited board through the processor's own saving code, then leave it
 * fresh again.
 */
#include "tests/fuzz/Targets.h"

#include "board/QzrvAudioProcessor.h"

namespace QN::Fuzz
{
namespace
{
using Board = Prepared<QzrvAudioProcessor>;

Board& board()
{
    // Has to come before the processor is built; later calls return at once.
    setUpProcess();
    static auto* b = new Board (std::make_unique<QzrvAudioProcessor>()); // never destroyed: see FuzzSupport.cpp
    return *b;
}
} // namespace

QN_FUZZ_TARGET (boardChunk)
{
    board().restoreChunkSaveAndPlay (data, size);
    pumpMessagesSometimes();
}

QN_FUZZ_SEEDS (boardChunk)
{
    auto& b = board();
    b.restoreFresh();
    writeSeed (folder, "fresh-board", b.fresh.getData(), b.fresh.getSize());

    // Every pedal type once, knobs and master section away from their defaults.
    for (int type = 1; type <= 8; ++type)
        b.processor->pedalChain.addPedal (PedalChain::createPedal (type));
    for (auto& pedal : b.processor->pedalChain.pedals)
        for (auto* p : pedal->parameterList.parameters)
            p->setNormalisedValue (0.3f, Parameter::userEdit);
    for (auto* p : b.processor->parameterList.parameters)
        p->setNormalisedValue (0.6f, Parameter::userEdit);
    juce::MemoryBlock chain;
    b.processor->getStateInformation (chain);
    writeSeed (folder, "chain-of-eight", chain.getData(), chain.getSize());
    b.restoreFresh();
}

QN_FUZZ_TARGET (presetFile)
{
    auto& b = board();
    const auto file = writeInput ("Fuzz.preset", data, size);
    // The verdict is ignored, so a file rejected here still reaches the loader below.
    b.processor->presetManager.isValidPresetFile (file);
    b.restoreFresh();
    b.processor->presetManager.loadPresetFile (file);
    playOneBlock (*b.processor);
    pumpMessagesSometimes();
}
QN_FUZZ_SEEDS (presetFile)
{
    auto& b = board();
    b.restoreFresh();
    // Needed here because savePresetFile gets the path directly, not through writeSeed, which
    // creates the folder itself.
    folder.createDirectory();
    b.processor->presetManager.savePresetFile (folder.getChildFile ("fresh-board.preset"));
    for (int type : { 5, 2, 7 })
        b.processor->pedalChain.addPedal (PedalChain::createPedal (type));
    b.processor->pedalChain.pedals[1]->parameterList.getParameter (1)->setNormalisedValue (0.8f, Parameter::userEdit);
    b.processor->parameterList.findParameterByCode ("tone")->setPlainValue (7.5f, Parameter::userEdit);
    b.processor->presetManager.savePresetFile (folder.getChildFile ("three-pedals.preset"));
    b.restoreFresh();
}
} // namespace QN::Fuzz
