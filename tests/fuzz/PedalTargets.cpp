/*
 * Feeds the same bytes to eight pedal processors in turn, as a state chunk and in one target also
 * as a preset file, and plays a block on each. The processors are built together on first use and
 * kept for the run, so work on each one begins by restoring its fresh state. Seeds for the current
 * format come from the processors themselves, while those for the older format are assembled from
 * the layout table.
 */
#include "tests/fuzz/Targets.h"

#include "pedals/QZ01/Qz01AudioProcessor.h"
#include "pedals/QZ02/Qz02AudioProcessor.h"
#include "pedals/QZ03/Qz03AudioProcessor.h"
#include "pedals/QZ04/Qz04AudioProcessor.h"
#include "pedals/QZ05/Qz05AudioProcessor.h"
#include "pedals/QZ06/Qz06AudioProcessor.h"
#include "pedals/QZ07/Qz07AudioProcessor.h"
#include "pedals/QZ08/Qz08AudioProcessor.h"
#include "pedals/common/legacy/LegacyPedalState.h"

#include <cstring>
#include <memory>
#include <vector>

namespace QN::Fuzz
{
namespace
{
/** The eight pedals as their own plug-ins. */
using Pedal = Prepared<PedalProcessor>;

std::vector<Pedal>& pedals()
{
    setUpProcess();
    static auto* all = [] {
        // Growing the vector moves its entries, but each processor sits behind a unique_ptr and
        // keeps its address.
        auto* v = new std::vector<Pedal>(); // never destroyed: see FuzzSupport.cpp
        v->emplace_back (std::make_unique<Qz01AudioProcessor>());
        v->emplace_back (std::make_unique<Qz02AudioProcessor>());
        v->emplace_back (std::make_unique<Qz03AudioProcessor> (false));
        v->emplace_back (std::make_unique<Qz04AudioProcessor>());
        v->emplace_back (std::make_unique<Qz05AudioProcessor>());
        v->emplace_back (std::make_unique<Qz06AudioProcessor> (false));
        v->emplace_back (std::make_unique<Qz07AudioProcessor> (false));
        v->emplace_back (std::make_unique<Qz08AudioProcessor> (false));
        return v;
    }();
    return *all;
}
} // namespace

QN_FUZZ_TARGET (pedalChunk)
{
    for (auto& pedal : pedals())
        pedal.restoreChunkSaveAndPlay (data, size);
    pumpMessagesSometimes();
}

QN_FUZZ_SEEDS (pedalChunk)
{
    int type = 0;
    for (auto& pedal : pedals())
    {
        // Numbers follow the order of pedals(), so reordering that list renames the seeds: the
        // first entry gives pedal-1, the last pedal-8.
        ++type;
        pedal.restoreFresh();
        for (auto* p : pedal.processor->parameterList.parameters)
            p->setNormalisedValue (0.7f, Parameter::userEdit);
        juce::MemoryBlock state;
        pedal.processor->getStateInformation (state);
        writeSeed (folder, "pedal-" + juce::String (type), state.getData(), state.getSize());
        pedal.restoreFresh();
    }
}

QN_FUZZ_TARGET (legacyPedal)
{
    // Outside the user preset folder, so a load converts nothing.
    const auto file = writeInput ("Fuzz.pst", data, size);
    for (auto& pedal : pedals())
    {
        pedal.restoreFresh();
        pedal.processor->setStateInformation (data, (int) size);
        // Without a preset manager only the state chunk is tried before the block is played.
        if (auto* presets = pedal.processor->getPresetManager())
        {
            presets->isValidPresetFile (file);
            presets->loadPresetFile (file);
        }
        playOneBlock (*pedal.processor);
    }
    pumpMessagesSometimes();
}
QN_FUZZ_SEEDS (legacyPedal)
{
    // The older format is only read, never written: each pedal's layout from the table
    // the reader uses, tag first, knobs at 0.25, switches on.
    for (int type = 1; type <= 8; ++type)
    {
        const auto* layout = LegacyPedalLayout::forType (type);
        // Zero-filled, so bytes that neither the tag nor a value covers stay 0.
        juce::MemoryBlock bytes ((size_t) layout->length, true);
        auto* b = static_cast<char*> (bytes.getData());
        std::memcpy (b, layout->tags[0], 4);
        for (size_t k = 0; k < layout->values.size(); ++k)
        {
            const float v = layout->values[k].isSwitch ? 1.0f : 0.25f;
            juce::uint32 bits;
            std::memcpy (&bits, &v, 4);
            // Stored little-endian on any machine: 0.25 is 0x3E800000 and becomes 00 00 80 3E.
            bits = juce::ByteOrder::swapIfBigEndian (bits);
            // Values are packed four bytes apart, so k = 2 starts 8 bytes past valuesOffset.
            std::memcpy (b + LegacyPedalLayout::valuesOffset + 4 * k, &bits, 4);
        }
        writeSeed (folder, "pedal-" + juce::String (type) + ".pst", bytes.getData(), bytes.getSize());
    }
}
} // namespace QN::Fuzz
