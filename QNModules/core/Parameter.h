#pragma once
// The parameter model.
#include "QNModules/core/WorkspaceListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace QN
{
/** The one host parameter type of the system (float, choice and on/off kinds).

    Values are normalised (0..1) and kept per workspace slot; `getValue` reads the
    current slot. Every value change runs `valueChanged` synchronously on the
    changing thread and posts one coalesced change message to the listeners, which
    hear of it on the message thread.
*/
class Parameter : public juce::AudioProcessorParameterWithID,
                  public WorkspaceListener
{
public:
    /** Who made a value change (passed as a plain int). */
    enum ChangeKind
    {
        hostEdit = 0,     ///< the host, through setValue: not reported back to the host
        userEdit = 1,     ///< a widget, for a user gesture
        restore = 2,      ///< workspace switch, state chunk, preset load, reset, legacy import, range change, start value
        linkedUpdate = 3  ///< another parameter's reaction rewrote this value
    };
    static constexpr int numChangeKinds = 4;

    /** Receivers of a parameter's changes: widgets and the parameter list. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void controlHighlightChanged (Parameter* parameter, bool highlighted, juce::Colour colour) {}
        virtual void parameterStateChanged (Parameter* parameter) {}
        /** Message thread only. Read the value from the parameter itself. */
        virtual void parameterValueChanged (Parameter* parameter, int changeKind) = 0;
    };

    /** The parameter's one coalesced change message. */
    class ChangeMessage : public juce::MessageManager::MessageBase
    {
    public:
        explicit ChangeMessage (Parameter* ownerToUse) : owner (ownerToUse) {}
        ~ChangeMessage() override = default;
        void messageCallback() override;

        Parameter* owner;            ///< not owned
        std::atomic<int> kind { 0 }; ///< kind of the first change since the last delivery
        std::atomic<int> pending { 0 };
        /** Every kind made while the
            message was queued is remembered as a bit (1 << kind), and the delivery
            calls the listeners once per distinct kind, the first kind first, so no
            host report and no edited mark is lost. */
        std::atomic<int> kinds { 0 };
    };

    //==============================================================================
    /** Base: ID (at least four characters) and name; range 0..1, default 0. */
    Parameter (const juce::String& parameterID, const juce::String& name);

    /** Float: the default plain value is clamped to the range (not snapped). */
    Parameter (const juce::String& parameterID, const juce::String& name, const juce::String& unitLabel,
               juce::NormalisableRange<float> range, float defaultPlainValue);

    /** Choice: range 0 .. n - 1, interval 1, discrete; texts are the choices. */
    Parameter (const juce::String& parameterID, const juce::String& name,
               const juce::StringArray& choices, int defaultIndex);

    /** On/off: the choices "Off" and "On". */
    Parameter (const juce::String& parameterID, const juce::String& name, bool defaultOn);

    ~Parameter() override;

    //============================================================================== juce::AudioProcessorParameter
    float getValue() const override;
    void setValue (float newNormalisedValue) override;   // the host's edit (hostEdit)
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isOrientationInverted() const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;

    //============================================================================== WorkspaceListener
    void workspaceChanged (int index) override;
    void copyWorkspace (int from, int to) override;
    void swapWorkspaces (int a, int b) override;

    //============================================================================== values
    /** The current slot's value converted to the plain range. */
    float getPlainValue() const;
    /** The stored default converted to the plain range. */
    float getDefaultPlainValue() const;

    void setNormalisedValue (float newNormalisedValue, int changeKind);
    void setPlainValue (float newPlainValue, int changeKind);
    /** Stores a new default (plain, constrained); returns it normalised. No notification. */
    float setDefaultValue (float newPlainValue);

    float constrainPlainValue (float plainValue) const;
    float constrainNormalisedValue (float normalisedValue) const;

    //============================================================================== other setters
    void setRange (juce::NormalisableRange<float> newRange);
    void setValueToTextFunction (std::function<juce::String (float)> function);
    void setTextToValueFunction (std::function<float (const juce::String&)> function);
    void setHelpText (const juce::String& text);
    void setDisabled (bool shouldBeDisabled);
    void setDiscrete (bool shouldBeDiscrete);
    void setAutomatable (bool shouldBeAutomatable);
    void setOrientationInverted (bool shouldBeInverted);
    void setMetaParameter();
    void setGlobal();

    //============================================================================== listeners
    void addListener (Listener* listener);      // add unless present
    void removeListener (Listener* listener);

    /** Runs valueChanged, tells the host of a change of any kind but hostEdit (on this
        thread), then posts the coalesced change message (when there are listeners). */
    void notifyChange (int changeKind);
    /** parameterStateChanged on every listener, last first, synchronously. */
    void notifyStateChanged();
    /** controlHighlightChanged on every listener, last first (the editor's control-surface highlight). */
    void notifyControlHighlight (bool highlighted, juce::Colour colour);

    //============================================================================== XML
    /** A new `param` element (chunk mode: non-global values per workspace slot). */
    std::unique_ptr<juce::XmlElement> createState (bool chunkMode) const;
    /** Restores from a `param` element; the plain value `val` decides, `normval` is never read. */
    void setState (const juce::XmlElement& element, bool chunkMode);

    /** Fixed notation with exactly 10 digits after the point (state, presets, settings). */
    static juce::String formatNumber (double value);

    //============================================================================== members (read directly)
    juce::ListenerList<Listener> listeners;
    std::function<juce::String (float)> valueToTextFunction;
    std::function<float (const juce::String&)> textToValueFunction;
    std::function<void (Parameter*)> valueChanged;
    juce::String unitLabel;
    juce::String helpText;
    juce::NormalisableRange<float> range { 0.0f, 1.0f };
    // The values are set on one thread (host automation, the message thread, a rate
    // change rerunning the reactions) and read on others (audio, host, message), so each
    // is atomic: a reader always gets a whole value. Relaxed order is enough, no other
    // memory is published through them.
    std::array<std::atomic<float>, numWorkspaces> workspaceValues {};
    std::atomic<float> defaultValue { 0.0f };
    std::atomic<int> currentWorkspace { 0 };
    bool orientationInverted = false;
    bool automatable = true;
    bool meta = false;
    std::atomic<bool> discrete { false }; // the Sync switch of the tempo pedals flips it
    bool global = false;
    std::atomic<bool> disabled { false };
    juce::ReferenceCountedObjectPtr<ChangeMessage> changeMessage;

private:
    void storeCurrent (float normalised, int changeKind);
    void fillWorkspaces (float normalised) noexcept;
    int currentSlot() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Parameter)
};
} // namespace QN
