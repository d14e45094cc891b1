/*
 * Ties a device manager, a processor player and one processor together behind an object that is
 * itself the audio callback, the MIDI poll timer and the listener of the mute switch. Audio blocks
 * arrive on the device's thread, timer and Value callbacks on the message thread, and the atomic
 * muteInput carries the switch between them. Settings and processor may both be null, which the
 * save and reload methods check for.
 */
#pragma once
// The audio host of the standalone application: creates the product's processor
// as a standalone instance, feeds it from an audio device and keeps the device
// set-up, the input-mute switch and the processor state in the settings.
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>

namespace QN
{
class StandaloneWrapper : public juce::AudioIODeviceCallback,
                          public juce::Timer,
                          public juce::Value::Listener
{
public:
    using ProcessorFactory = std::function<juce::AudioProcessor*()>;
    // Channels per direction; a list of these takes precedence over the processor's main bus
    // layout.
    struct ChannelConfiguration { short numIns, numOuts; };

    /** The audio settings panel: device selector plus, where a feedback loop is
        possible, the "Mute audio input" switch. */
    class SettingsComponent : public juce::Component
    {
    public:
        SettingsComponent (StandaloneWrapper& owner, juce::AudioDeviceManager& manager, int minIns, int maxIns,
                           int minOuts, int maxOuts);
        void paint (juce::Graphics&) override;
        void resized() override;

        juce::AudioDeviceSelectorComponent selector;
        juce::Label label { {}, "Feedback Loop:" };
        juce::ToggleButton toggle { "Mute audio input" };
        // Initialised after selector, which is why the constructor reads the processor through its
        // parameter and not through this member.
        StandaloneWrapper& owner;
    };

    /** Who makes the product's processor: the product entry passes its plug-in factory. */
    static void setProcessorFactory (ProcessorFactory factory);

    // Null settings turn saving and restoring off. The preferred set-up is copied, so the caller's
    // structure need not outlive the call.
    StandaloneWrapper (juce::PropertySet* settings, bool takeOwnershipOfSettings,
                       const juce::String& preferredDefaultDeviceName = {},
                       const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetup = nullptr,
                       const juce::Array<ChannelConfiguration>& channels = {}, bool autoOpenMidiDevices = false);
    ~StandaloneWrapper() override;

    void showAudioSettings();
    // The caller owns the returned panel. It refers back to this wrapper, so the wrapper has to
    // outlive it.
    juce::Component* createSettingsComponent();

    void savePluginState();
    void reloadPluginState();
    void saveAudioDeviceState();
    void reloadAudioDeviceState (bool enableAudioInput, const juce::String& preferredDefaultDeviceName,
                                 const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetup);

    juce::Value& getMuteInputValue() noexcept { return shouldMuteInput; }
    bool getProcessorHasPotentialFeedbackLoop() const noexcept { return processorHasPotentialFeedbackLoop; }
    bool isInputMuted() const noexcept { return muteInput.load(); }
    // Null when no factory was registered or the factory returned nothing.
    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    juce::PropertySet* getSettings() const noexcept { return settings.get(); }

    // juce::AudioIODeviceCallback
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String&) override {}

    void timerCallback() override;
    void valueChanged (juce::Value&) override;

private:
    int getNumInputChannels() const;
    int getNumOutputChannels() const;

    juce::OptionalScopedPointer<juce::PropertySet> settings;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    juce::Array<ChannelConfiguration> channelConfiguration;
    std::unique_ptr<juce::AudioDeviceManager::AudioDeviceSetup> options;
    juce::Value shouldMuteInput;
    // Starts true because the first valueChanged() arrives asynchronously; until then the input
    // has to be silent already.
    std::atomic<bool> muteInput { true };
    // Stays true when no processor was built, as the constructor returns before working it out.
    bool processorHasPotentialFeedbackLoop = true;
    bool autoOpenMidiDevices = false;
    // Result of the previous poll in timerCallback().
    juce::Array<juce::MidiDeviceInfo> lastMidiDevices;
    // Silence passed to the player while muted; it has the open device's dimensions and shrinks to
    // nothing when the device stops.
    juce::AudioBuffer<float> emptyBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWrapper)
};
} // namespace QN
