#pragma once
// What every fuzz target needs around the reader it feeds: one set-up per process (a
// scratch home and product folders, JUCE's message thread on the calling thread, update
// checks pointed at a closed local port), and small helpers for the targets.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace QN::Fuzz
{
/** Once per process, before anything touches JUCE or the product folders. */
void setUpProcess();

/** This process's scratch folder (removed at exit). */
juce::File scratchFolder();

/** Replaces a file in the scratch folder with the input; returns the file. */
juce::File writeInput (const juce::String& name, const std::uint8_t* data, std::size_t size);

/** Writes one seed file into the folder. */
void writeSeed (const juce::File& folder, const juce::String& name, const void* data, std::size_t size);

/** Delivers pending messages now and then, so coalesced updates of one input do not wait
    for the next. Cheap to call after every input. */
void pumpMessagesSometimes();

/** Removes the scratch folder and ends the process at once, without tearing JUCE down. */
[[noreturn]] void exitProcess (int code);

/** Stereo in and out, 48 kHz, blocks of 64, as a host sets a processor up. */
void prepareAsHost (juce::AudioProcessor& processor);

/** One host callback on a sine (skipped while processing is suspended, as the format
    wrappers do): what was restored must also play. */
void playOneBlock (juce::AudioProcessor& processor);

/** A processor for the whole run, prepared as a host does. Each input starts from the
    state it had when new, so an input means the same whatever ran before it. */
template <typename Processor>
struct Prepared
{
    explicit Prepared (std::unique_ptr<Processor> p) : processor (std::move (p))
    {
        prepareAsHost (*processor);
        processor->getStateInformation (fresh);
    }

    void restoreFresh() { processor->setStateInformation (fresh.getData(), (int) fresh.getSize()); }

    /** What a host does with a stored session: the chunk restored (over the fresh state),
        the state saved again and one block played. */
    void restoreChunkSaveAndPlay (const std::uint8_t* data, std::size_t size)
    {
        restoreFresh();
        processor->setStateInformation (data, (int) size);
        juce::MemoryBlock written;
        processor->getStateInformation (written);
        playOneBlock (*processor);
    }

    std::unique_ptr<Processor> processor;
    juce::MemoryBlock fresh;
};
} // namespace QN::Fuzz

// Each target is one function with this signature, and one that writes its seeds into a
// folder (see Targets.h).
#define QN_FUZZ_TARGET(name) void name (const std::uint8_t* data, std::size_t size)
#define QN_FUZZ_SEEDS(name) void name##Seeds (const juce::File& folder)
