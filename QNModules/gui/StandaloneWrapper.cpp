/*
 * Runs an audio processor as a standalone application. The constructor builds the processor
 * through a factory that must be registered beforehand, restores the saved device set-up and
 * processor state, and then hands the processor to the player. Audio flows from the device into
 * this class, which swaps in silence while the input is muted, and on to the player. The mute
 * switch lives in a juce::Value and is mirrored in an atomic flag for the audio thread. A timer
 * can follow MIDI devices as they come and go.
 */
#include "QNModules/gui/StandaloneWrapper.h"
#include "QNModules/core/XmlGuard.h"

namespace QN
{
namespace
{
// A function-local static is built on first use, so registering a factory works even from another
// file's static initialiser.
StandaloneWrapper::ProcessorFactory& factory()
{
    static StandaloneWrapper::ProcessorFactory f;
    return f;
}
} // namespace

void StandaloneWrapper::setProcessorFactory (ProcessorFactory f) { factory() = std::move (f); }

StandaloneWrapper::StandaloneWrapper (juce::PropertySet* settingsToUse, bool takeOwnership,
                                      const juce::String& preferredDefaultDeviceName,
                                      const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetup,
                                      const juce::Array<ChannelConfiguration>& channels, bool autoOpenMidi)
    : settings (settingsToUse, takeOwnership), channelConfiguration (channels), autoOpenMidiDevices (autoOpenMidi)
{
    shouldMuteInput.addListener (this);
    shouldMuteInput = true;

    // The processor is built as a standalone instance: the framework reports that
    // wrapper type to it while it is constructed.
    jassert (factory() != nullptr);
    // Kept so that it can be put back when no processor gets built; after a success the process
    // stays marked as standalone.
    const auto previous = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor.reset (factory() != nullptr ? factory()() : nullptr);
    // The type stays in force for later constructions until it is cleared.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    if (processor == nullptr)
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
    // Without a processor the wrapper stays idle: no callbacks are registered and no device is
    // opened.
    if (processor == nullptr)
        return;
    processor->disableNonMainBuses();
    // Nominal values for the time before a device reports its own rate and block size.
    processor->setRateAndBufferSizeDetails (44100, 512);
    processorHasPotentialFeedbackLoop = getNumInputChannels() > 0 && getNumOutputChannels() > 0;

    if (preferredSetup != nullptr)
        options = std::make_unique<juce::AudioDeviceManager::AudioDeviceSetup> (*preferredSetup);

    // The order matters: the callbacks are in place before the device opens, and the saved state
    // is applied before setProcessor(), so no block is rendered with the default state first.
    deviceManager.addAudioCallback (this);
    deviceManager.addMidiInputDeviceCallback ({}, &player);
    reloadAudioDeviceState (getNumInputChannels() > 0, preferredDefaultDeviceName, options.get());
    reloadPluginState();
    player.setProcessor (processor.get());
    if (autoOpenMidiDevices)
        startTimer (500);
}

StandaloneWrapper::~StandaloneWrapper()
{
    // Audio may still be running here, so the player lets go of the processor before it is
    // deleted. Nothing is saved at this point: savePluginState() and saveAudioDeviceState() have
    // to be called earlier.
    stopTimer();
    player.setProcessor (nullptr);
    processor.reset();
    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (this);
    deviceManager.closeAudioDevice();
    shouldMuteInput.removeListener (this);
}

int StandaloneWrapper::getNumInputChannels() const
{
    if (processor == nullptr)
        return 0;
    // The first configuration alone sets the channel count; further ones just widen the limits in
    // createSettingsComponent().
    return channelConfiguration.isEmpty() ? processor->getMainBusNumInputChannels() : channelConfiguration[0].numIns;
}

int StandaloneWrapper::getNumOutputChannels() const
{
    if (processor == nullptr)
        return 0;
    return channelConfiguration.isEmpty() ? processor->getMainBusNumOutputChannels() : channelConfiguration[0].numOuts;
}

void StandaloneWrapper::valueChanged (juce::Value& value) { muteInput = (bool) value.getValue(); }

void StandaloneWrapper::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;
    // The state is binary, so it is stored as text. JUCE's own Base64 variant is used, which
    // standard decoders do not read.
    juce::MemoryBlock data;
    processor->getStateInformation (data);
    settings->setValue ("filterState", data.toBase64Encoding());
}

void StandaloneWrapper::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;
    juce::MemoryBlock data;
    // Text that is not Base64 decodes to nothing and leaves the default state.
    if (data.fromBase64Encoding (settings->getValue ("filterState")) && data.getSize() > 0)
        processor->setStateInformation (data.getData(), (int) data.getSize());
}

void StandaloneWrapper::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;
    // createStateXml() returns null as long as no set-up was chosen explicitly; an empty value is
    // then stored.
    auto xml = deviceManager.createStateXml();
    settings->setValue ("audioSetup", xml.get());
    settings->setValue ("shouldMuteInput", (bool) shouldMuteInput.getValue());
}

void StandaloneWrapper::reloadAudioDeviceState (bool enableAudioInput, const juce::String& preferredDefaultDeviceName,
                                                const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetup)
{
    std::unique_ptr<juce::XmlElement> savedState;
    if (settings != nullptr)
    {
        // Text from the settings file, so it goes through the guard like the file did.
        savedState = XmlGuard::parse (settings->getValue ("audioSetup"));
        // A missing entry counts as muted, which avoids feedback on a first start. The change
        // reaches muteInput through valueChanged().
        shouldMuteInput.setValue (settings->getBoolValue ("shouldMuteInput", true));
    }
    // Asking for 0 inputs leaves the device's inputs closed. The true below lets the manager fall
    // back to a default device when the saved one cannot be opened.
    const int inputs = enableAudioInput ? getNumInputChannels() : 0;
    deviceManager.initialise (inputs, getNumOutputChannels(), savedState.get(), true, preferredDefaultDeviceName,
                              preferredSetup);
}

void StandaloneWrapper::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                          float* const* outputs, int numOutputs, int numSamples,
                                                          const juce::AudioIODeviceCallbackContext& context)
{
    if (muteInput.load())
    {
        // The counts are cut to the size of the silent buffer so that the player does not read
        // past its end.
        emptyBuffer.clear();
        inputs = emptyBuffer.getArrayOfReadPointers();
        numInputs = juce::jmin (numInputs, emptyBuffer.getNumChannels());
        numSamples = juce::jmin (numSamples, emptyBuffer.getNumSamples());
    }
    player.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
}

void StandaloneWrapper::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Sized here because the audio callback should not allocate. setSize() leaves new memory
    // unset, hence the clear().
    emptyBuffer.setSize (device->getActiveInputChannels().countNumberOfSetBits(), device->getCurrentBufferSizeSamples());
    emptyBuffer.clear();
    player.audioDeviceAboutToStart (device);
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
}

void StandaloneWrapper::audioDeviceStopped()
{
    player.setMidiOutput (nullptr);
    player.audioDeviceStopped();
    emptyBuffer.setSize (0, 0);
}

void StandaloneWrapper::timerCallback()
{
    // Acts on the difference to the previous poll: going from {A, B} to {B, C} disables A, enables
    // C and leaves B as the user set it. The list starts empty, so the first poll enables every
    // device present.
    const auto devices = juce::MidiInput::getAvailableDevices();
    if (devices == lastMidiDevices)
        return;
    for (auto& old : lastMidiDevices)
        if (! devices.contains (old))
            deviceManager.setMidiInputDeviceEnabled (old.identifier, false);
    for (auto& added : devices)
        if (! lastMidiDevices.contains (added))
            deviceManager.setMidiInputDeviceEnabled (added.identifier, true);
    lastMidiDevices = devices;
}

//============================================================================== settings
StandaloneWrapper::SettingsComponent::SettingsComponent (StandaloneWrapper& o, juce::AudioDeviceManager& manager,
                                                         int minIns, int maxIns, int minOuts, int maxOuts)
    : selector (manager, minIns, maxIns, minOuts, maxOuts, o.processor != nullptr && o.processor->acceptsMidi(),
                o.processor != nullptr && o.processor->producesMidi(),
                minIns % 2 == 0 && maxIns % 2 == 0 && minOuts % 2 == 0 && maxOuts % 2 == 0, true),
      owner (o)
{
    setOpaque (true);
    addAndMakeVisible (selector);
    if (owner.getProcessorHasPotentialFeedbackLoop())
    {
        addAndMakeVisible (toggle);
        addAndMakeVisible (label);
        label.attachToComponent (&toggle, true);
        // The toggle shares the wrapper's Value, so a click reaches valueChanged() without further
        // code.
        toggle.getToggleStateValue().referTo (owner.getMuteInputValue());
    }
}

void StandaloneWrapper::SettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void StandaloneWrapper::SettingsComponent::resized()
{
    auto r = getLocalBounds();
    const int itemHeight = selector.getItemHeight();
    if (owner.getProcessorHasPotentialFeedbackLoop())
    {
        // The left 35% is room for the attached label. At width 500 and item height 24 the toggle
        // gets x 175, y 12, width 300, and the selector starts at y 48.
        const int extra = r.getWidth() * 35 / 100;
        toggle.setBounds (extra, itemHeight / 2, r.getWidth() * 60 / 100, itemHeight);
        r.removeFromTop (itemHeight * 2);
    }
    selector.setBounds (r);
}

juce::Component* StandaloneWrapper::createSettingsComponent()
{
    int minIns = 0, maxIns = 0, minOuts = 0, maxOuts = 0;
    bool first = true;
    // The first pair sets all four limits, later ones stretch them: 1 in, 2 out followed by 2 in,
    // 2 out gives inputs 1 to 2 and outputs 2 to 2. Without the flag the minimum would stick at 0.
    auto take = [&] (int ins, int outs) {
        minIns = first ? ins : juce::jmin (minIns, ins);
        maxIns = first ? ins : juce::jmax (maxIns, ins);
        minOuts = first ? outs : juce::jmin (minOuts, outs);
        maxOuts = first ? outs : juce::jmax (maxOuts, outs);
        first = false;
    };
    for (auto& c : channelConfiguration)
        take (c.numIns, c.numOuts);
    if (processor != nullptr)
    {
        // A missing bus is null and counts as 0 channels.
        const auto* in = processor->getBus (true, 0);
        const auto* out = processor->getBus (false, 0);
        take (in != nullptr ? in->getDefaultLayout().size() : 0, out != nullptr ? out->getDefaultLayout().size() : 0);
    }
    // The panel lists channels as stereo pairs when all four limits are even: 0, 2, 2, 2 gives
    // pairs, 1, 2, 2, 2 single channels.
    auto* content = new SettingsComponent (*this, deviceManager, minIns, maxIns, minOuts, maxOuts);
    content->setSize (500, 550);
    return content;
}

void StandaloneWrapper::showAudioSettings()
{
    juce::DialogWindow::LaunchOptions o;
    // Set first, because the background colour below is looked up through the content.
    o.content.setOwned (createSettingsComponent());
    const bool midi = processor != nullptr && (processor->acceptsMidi() || processor->producesMidi());
    o.dialogTitle = juce::String ("Audio") + (midi ? "/MIDI" : "") + " Settings";
    o.dialogBackgroundColour = o.content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    o.escapeKeyTriggersCloseButton = true;
    o.useNativeTitleBar = true;
    o.resizable = false;
    // Returns at once; the dialog deletes itself and the panel when it is closed.
    o.launchAsync();
}
} // namespace QN
