#pragma once
// The processor base of every audio processor (board and pedals).
#include "QNModules/core/Parameter.h"
#include "QNModules/core/ParameterList.h"
#include "QNModules/core/Serializable.h"
#include "QNModules/core/WorkspaceListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>

namespace QN
{
/** Sets flush-to-zero and denormals-are-zero (MXCSR mask 0x8040) for its lifetime and
    restores the saved register on destruction. */
class ScopedFlushToZero
{
public:
    ScopedFlushToZero() noexcept;
    ~ScopedFlushToZero() noexcept;

    /** The current MXCSR (0 where there is none); for tests. */
    static unsigned int getControlRegister() noexcept;
    static constexpr unsigned int flushMask = 0x8040;

private:
    unsigned int saved = 0;
    JUCE_DECLARE_NON_COPYABLE (ScopedFlushToZero)
};

/** Threads of every processor (the board, the pedals inside it and the single pedals).

    Who calls what:
    - construction, prepareToPlay, releaseResources, reset, a bus layout change
      (numChannelsChanged) and get/setStateInformation: any thread of the host, the one that
      processes included (a host may prepare right after a block on the same thread). None of
      them is ever the real-time context.
    - processBlock: the host's audio thread. It never allocates, locks or waits: it tries the
      chain's spin lock once and skips the pedals for a block when that is taken.
    - automation (a parameter's setValue): the audio thread (a VST3 wrapper applies it inside
      its process call) or any other host thread. A reaction on a thread that may be the
      audio thread only tries locks, and hands a rebuild to the message thread.
    - editors, timers and handed-over rebuilds: our message thread (on Linux a thread of the
      plug-in's own, which the host does not know).
    - parameter notices to listeners: our message thread, some time after the change, so
      after whatever the host did meanwhile on its own thread. The preset manager takes an
      edit's notice as an edit of the preset only when the edit's stamp is newer than the
      restore, load or save that last settled the preset's edited flag (Parameter's change
      stamps); a stale notice never marks a state the host has just restored.

    The one exclusion: every swap of what the audio path uses (oversamplers, amp model, tone,
    gate, reverb response, the chain's pedals and the rate, layout and resets given to them)
    and every reset and latency report happens inside an ExclusiveScope of the processor. A
    host call takes it on entry, so whatever it causes (a rate change rebuilding amp and
    oversampler, a state restore choosing a new factor) runs inside it, on the host's thread.
    Our message thread takes it for the rebuilds handed over by the audio thread, so they
    never overlap a host's prepare, release, reset or state call; a host call that finds such
    a rebuild still waiting runs it itself. The outermost scope that suspends marks the
    processor suspended (JUCE's flag under its callback lock, which the format wrappers hold
    around each block) and lifts only a suspension it made itself, so no block runs against a
    swap and no nested rebuild lifts a preparation's suspension half-way. The latency the host
    reads is written only inside the exclusion, so the host's next call orders its reads after
    the write. The audio thread never takes the exclusion. */
class BaseAudioProcessor : public juce::AudioProcessor
{
public:
    /** Holds the processor's exclusion (recursive: a host call's rebuild nests inside it) and,
        when asked to, keeps processing suspended while the outermost such scope lasts. The
        calling thread counts as outside the real-time context meanwhile. */
    class ExclusiveScope
    {
    public:
        enum Processing { keepRunning, suspended };

        ExclusiveScope (BaseAudioProcessor& processor, Processing processing);
        ~ExclusiveScope();

    private:
        BaseAudioProcessor& owner;
        std::unique_lock<std::recursive_mutex> lock;
        bool suspends;
        JUCE_DECLARE_NON_COPYABLE (ExclusiveScope)
    };

    /** The exclusion itself, for reactions that may run on the audio thread (they only try it
        there) and for the pedal chain, which takes it before its own lock. */
    std::recursive_mutex& getExclusion() noexcept { return exclusion; }

    /** True while the calling thread is inside an ExclusiveScope of any processor: a host's
        non-real-time call or a rebuild. Such a thread is never treated as the audio thread. */
    static bool isInsideExclusiveScope() noexcept;

    /** Largest sub-block that `process` is ever given by processBlock. */
    static constexpr int maxSubBlockSize = 1024;
    /** Output samples beyond +-outputLimit (or not finite) silence the block. */
    static constexpr float outputLimit = 1000.0f;

    explicit BaseAudioProcessor (const BusesProperties& ioLayouts);
    /** Single-pedal plug-ins: JUCE's channel-configuration list {2, 2}, {1, 1}, {1, 2};
        the first pair gives a stereo "Input" and a stereo "Output" bus. */
    BaseAudioProcessor();
    ~BaseAudioProcessor() override;

    //============================================================================== juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;         // double precision: framework default
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    void reset() override = 0;
    juce::AudioProcessorEditor* createEditor() override = 0;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "None"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void numChannelsChanged() override;

    //============================================================================== own virtual operations (slot order)
    /** A new rate was stored (read it with getSampleRate); rebuild rate-dependent DSP. */
    virtual void sampleRateChanged() = 0;
    /** The channel layout changed. */
    virtual void channelsChanged() {}
    /** One sub-block (at most 1024 samples when called by processBlock), in place. */
    virtual void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;
    /** The whole host block while bypassed. */
    virtual void processBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) {}
    /** Latency in samples. */
    virtual int computeLatency() { return 0; }
    /** Tail in samples. */
    virtual int getTailLengthSamples() const { return 0; }
    /** Reads the host state chunk; true when a chunk of this product was applied. */
    virtual bool readState (juce::MemoryInputStream& stream);
    /** Applies a parsed `chunk` element; true when applied. */
    virtual bool readStateXml (const juce::XmlElement& root);

    //============================================================================== building
    /** Parameter list, workspace listeners (once), then the framework (which takes ownership). */
    void addParameter (Parameter* parameter);
    void addChunkSerializable (ChunkSerializable* serializable);
    void addWorkspaceListener (WorkspaceListener* listener);
    void removeWorkspaceListener (WorkspaceListener* listener);

    //============================================================================== workspaces
    void setWorkspace (int index);
    void copyWorkspace (int from, int to);
    void swapWorkspaces (int a, int b);

    //============================================================================== latency, output guard
    /** Re-query computeLatency and report a change to the host (inside the exclusion). */
    void updateLatency();
    /** The output guard: clears the whole buffer at the first sample of an output channel
        that is not finite or lies outside +-1000. Returns true when it cleared. */
    bool sanitizeOutputBuffer (juce::AudioBuffer<float>& buffer);

    /** The chunk as XML (root `chunk`), before it is put into the binary container. */
    std::unique_ptr<juce::XmlElement> createStateXml();

    //============================================================================== members (read directly)
    ParameterList parameterList;
    juce::ListenerList<WorkspaceListener> workspaceListeners;
    int currentWorkspace = 0;
    juce::Array<ChunkSerializable*> chunkSerializables;
    double preparedSampleRate = 0.0;

protected:
    /** Runs, on the calling thread and inside the exclusion, whatever the audio thread handed
        to the message thread and the message thread has not run yet. The host calls that hold
        the exclusion (prepare, release, state) call it first, so such a rebuild never lands
        after the host's next look at the processor (its latency above all). */
    virtual void runHandedOverWork() {}

private:
    void applyLatency();

    std::recursive_mutex exclusion;
    // Both guarded by the exclusion.
    int suspendingScopes = 0;
    bool liftSuspensionAtEnd = false; // the outermost suspending scope made the suspension

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseAudioProcessor)
};
} // namespace QN
