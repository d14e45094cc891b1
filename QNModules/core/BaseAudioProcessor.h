#pragma once
// The processor base of every audio processor (board and pedals).
#include "QNModules/core/Parameter.h"
#include "QNModules/core/ParameterList.h"
#include "QNModules/core/Serializable.h"
#include "QNModules/core/WorkspaceListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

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

class BaseAudioProcessor : public juce::AudioProcessor,
                           public Parameter::Listener
{
public:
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
    void releaseResources() override {}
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
    /** Re-query computeLatency and report a change to the host. */
    void updateLatency();
    /** The output guard: clears the whole buffer at the first sample of an output channel
        that is not finite or lies outside +-1000. Returns true when it cleared. */
    bool sanitizeOutputBuffer (juce::AudioBuffer<float>& buffer);

    /** The chunk as XML (root `chunk`), before it is put into the binary container. */
    std::unique_ptr<juce::XmlElement> createStateXml();

    //============================================================================== Parameter::Listener
    /** Message thread. Does not tell the host: a parameter reports every change of a kind
        other than hostEdit synchronously, on the changing thread. */
    void parameterValueChanged (Parameter* parameter, int changeKind) override;

    //============================================================================== members (read directly)
    ParameterList parameterList;
    juce::ListenerList<WorkspaceListener> workspaceListeners;
    int currentWorkspace = 0;
    juce::Array<ChunkSerializable*> chunkSerializables;
    double preparedSampleRate = 0.0;

private:
    void applyLatency();
    bool zeroRateSuspended = false; // prepareToPlay(0) left processing suspended

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseAudioProcessor)
};
} // namespace QN
