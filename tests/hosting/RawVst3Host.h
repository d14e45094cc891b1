#pragma once
// A VST3 host without JUCE's hosting classes: it drives a built module through the
// module's own factory one step at a time, as Ardour 7 does (component, controller, the
// host's component handler, the connection of the two), and reads the controller as such a
// host reads it. JUCE's VST3 host hands the controller the component's state while it
// loads a plug-in, so it never sees what a host that reads the controller at once sees.
#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace QN::Test
{
/** A loaded module (ModuleEntry, GetPluginFactory; ModuleExit and unload at the end). */
class RawVst3Module
{
public:
    explicit RawVst3Module (const juce::String& binary);
    ~RawVst3Module();

    /** Empty when the module is ready; otherwise what went wrong. */
    juce::String getError() const { return error; }

private:
    friend class RawVst3Plugin;
    void* handle = nullptr;
    void* factory = nullptr; // Steinberg::IPluginFactory
    juce::String error;
    JUCE_DECLARE_NON_COPYABLE (RawVst3Module)
};

/** One plug-in instance: its component and its controller, created and connected step by
    step. Each step returns false when the plug-in refused it. */
class RawVst3Plugin
{
public:
    /** What the host reads of one controller parameter. */
    struct Parameter
    {
        juce::uint32 id = 0;
        juce::String title;
        double defaultValue = 0.0; // ParameterInfo::defaultNormalizedValue
        double value = 0.0;        // getParamNormalized
        bool isBypass = false;
    };

    /** A call of the plug-in into the host's component handler. */
    struct HandlerCall
    {
        enum Kind { beginEdit, performEdit, endEdit, restartComponent };
        Kind kind;
        juce::uint32 id = 0;
        double value = 0.0;
        int flags = 0;
    };

    explicit RawVst3Plugin (RawVst3Module& module);
    /** Deactivates, disconnects, terminates and releases whatever was made. */
    ~RawVst3Plugin();

    /** The module's audio effect class: createInstance and initialize. */
    bool createComponent();
    /** IComponent::setState / getState with the component's own state bytes. */
    bool setComponentState (const juce::MemoryBlock& state);
    juce::MemoryBlock getComponentState();
    /** The controller the component names: createInstance, initialize, setComponentHandler. */
    bool createController();
    /** Connects component and controller to each other directly. */
    bool connect();
    /** What Ardour does after connecting: the component's state handed to the controller. */
    bool giveControllerTheComponentState();
    /** setupProcessing, then setActive (true). */
    bool activate (double sampleRate, int maxBlockSize);
    bool deactivate();

    /** Every parameter as the controller reports it now. */
    std::vector<Parameter> readParameters() const;
    /** The handler calls made since the last call of this. */
    std::vector<HandlerCall> takeHandlerCalls();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    JUCE_DECLARE_NON_COPYABLE (RawVst3Plugin)
};
} // namespace QN::Test
