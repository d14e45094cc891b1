#pragma once
// The parameter model.
#include "QNModules/core/WorkspaceListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace QN
{
/** The one host parameter type of the system (float, choice and on/off kinds).

    Values are normalised (0..1) and kept per workspace slot; `getValue` reads the
    current slot. Every value change runs `valueChanged` synchronously on the
    changing thread and posts one coalesced change message to the listeners, which
    hear of it on the message thread.

    Threads. Hosts call in from several threads at once: the audio thread (automation,
    plain values read by the DSP), a host thread (state save and restore, text of a
    value for display), and JUCE's message thread, which on Linux is a thread of its
    own inside the plug-in. So:
    - values, the default and the current slot are atomics;
    - range, discrete flag and text functions form one `Shape` record that a change
      replaces whole: a reader on any thread sees the old or the new record, never a
      mix, and a record is freed only once no reader can hold it (no reader waits);
    - listeners hear of value changes, and of state changes made off the message
      thread, only on the message thread; the listener list is locked, so a listener
      may come or go on any thread;
    - a notice may therefore arrive after something that happened later on another
      thread (a host restoring a state on its own thread, say). Every edit takes a stamp
      of the module's change clock when it is made, and a listener compares it with a
      stamp of its own to tell an edit made before that point from one made after it;
    - the host hears of every change it did not make at once, on the changing thread
      (see notifyChange).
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

        /** Held while the listeners are called and while the parameter lets go of the
            message: a parameter destroyed on a host thread waits for a delivery in progress. */
        juce::CriticalSection deliveryLock;
        Parameter* owner;            ///< not owned; null once the parameter is gone
        std::atomic<int> kind { 0 }; ///< kind of the first change since the last delivery
        std::atomic<int> pending { 0 };
        /** Every kind made while the
            message was queued is remembered as a bit (1 << kind), and the delivery
            calls the listeners once per distinct kind, the first kind first, so no
            host report and no edited mark is lost. */
        std::atomic<int> kinds { 0 };
    };

    /** What a value means: its plain range, whether it snaps to the range's interval, and
        the text functions (empty: the default number text and reading). Published whole. */
    struct Shape
    {
        juce::NormalisableRange<float> range { 0.0f, 1.0f };
        bool discrete = false;
        std::function<juce::String (float)> valueToText;
        std::function<float (const juce::String&)> textToValue;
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
    /** Stores `desired` (already constrained) only while the current value still is
        `expected`, in one atomic step, and reports it; false when another thread changed
        the value meanwhile (its value stays) or when nothing would change. */
    bool replaceNormalisedValue (float expected, float desired, int changeKind);
    void setPlainValue (float newPlainValue, int changeKind);
    /** Stores a new default (plain, constrained); returns it normalised. No notification. */
    float setDefaultValue (float newPlainValue);

    float constrainPlainValue (float plainValue) const;
    float constrainNormalisedValue (float normalisedValue) const;

    //============================================================================== shape
    /** A copy of the current range (any thread). */
    juce::NormalisableRange<float> getRange() const;
    /** A copy of the whole current shape (any thread). */
    Shape getShape() const;

    //============================================================================== other setters
    /** Keeps every slot's plain value (constrained to the new range), reports a changed
        current value as a restore, then a state change. Not on the audio thread. */
    void setRange (juce::NormalisableRange<float> newRange);
    /** Range, discrete flag and both text functions replaced in one step (readers on other
        threads never see a mix of old and new); values as setRange, a changed current value
        reported with `changeKind`. Not on the audio thread. */
    void setShape (Shape newShape, int changeKind = restore);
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
    void addListener (Listener* listener);      // add unless present; any thread
    /** Any thread; when a delivery to this listener is running, waits for it to end. */
    void removeListener (Listener* listener);

    /** Stamps a change of any kind but restore as this parameter's latest edit; runs
        valueChanged; reports a change of any kind but hostEdit to the host at once, on this
        thread; then posts the coalesced change message (when there are listeners). */
    void notifyChange (int changeKind);

    //============================================================================== change stamps
    /** A new stamp of the change clock: one count for the whole module, raised by every edit
        and by whoever marks a point in the order of edits (the preset manager when a restore,
        a load or a save settles a preset's edited flag). Never 0. Lock-free and wait-free
        (the audio thread takes stamps: host edits arrive there). */
    static std::uint64_t takeChangeStamp() noexcept;
    /** The stamp of this parameter's latest edit (a change of any kind but restore), taken
        after the value was stored and before its notice was posted; 0 before the first edit.
        It never goes back, so a notice, whenever it is delivered, reads a stamp at least as
        new as the edits it carries. Any thread. */
    std::uint64_t getLastEditStamp() const noexcept { return lastEditStamp.load(); }
    /** parameterStateChanged on every listener, last first: synchronously on the message
        thread, otherwise posted there (one coalesced message). */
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
    /** Locked: listeners come and go on any thread (a processor built or destroyed on a
        host thread) while the message thread delivers. */
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;
    std::function<void (Parameter*)> valueChanged;
    juce::String unitLabel;
    juce::String helpText;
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
    bool global = false;
    std::atomic<bool> disabled { false };
    juce::ReferenceCountedObjectPtr<ChangeMessage> changeMessage;

private:
    /** The state-change message: posted when a state change is made off the message thread. */
    class StateMessage : public juce::MessageManager::MessageBase
    {
    public:
        explicit StateMessage (Parameter* ownerToUse) : owner (ownerToUse) {}
        void messageCallback() override;

        juce::CriticalSection deliveryLock;
        Parameter* owner;
        std::atomic<int> pending { 0 };
    };

    /** Holds the current shape for one reader: counted in before the record is taken, so
        a writer frees a replaced record only when it sees no reader at all. Wait-free. */
    class ShapeReader
    {
    public:
        explicit ShapeReader (const Parameter& p) noexcept : owner (p)
        {
            owner.shapeReaders.fetch_add (1);
            shape = owner.shape.load();
        }
        ~ShapeReader() { owner.shapeReaders.fetch_sub (1); }
        const Shape& operator*() const noexcept { return *shape; }
        const Shape* operator->() const noexcept { return shape; }

    private:
        const Parameter& owner;
        const Shape* shape;
        JUCE_DECLARE_NON_COPYABLE (ShapeReader)
    };

    void storeCurrent (float normalised, int changeKind);
    void fillWorkspaces (float normalised) noexcept;
    int currentSlot() const noexcept;
    /** Replaces the shape (caller holds shapeWriteLock); frees replaced records when no reader is in. */
    void publishShape (std::unique_ptr<Shape> fresh);
    /** A copy of the current shape for a writer (caller holds shapeWriteLock). */
    std::unique_ptr<Shape> copyShapeForWriter() const;
    /** setRange and setShape: publishes the shape, keeps the other slots' plain values and
        returns the current slot's value under the new shape (stored by the caller). */
    float replaceShape (std::unique_ptr<Shape> fresh, const std::unique_lock<std::mutex>& writing);
    static float constrainPlain (const Shape& s, float plainValue) noexcept;
    static float constrainNormalised (const Shape& s, float normalisedValue) noexcept;

    std::atomic<const Shape*> shape { nullptr };
    mutable std::atomic<int> shapeReaders { 0 };
    std::mutex shapeWriteLock;                             ///< serialises writers (never the audio thread)
    std::vector<std::unique_ptr<const Shape>> retiredShapes; ///< replaced, maybe still read; under shapeWriteLock
    std::unique_ptr<const Shape> ownedShape;               ///< owns the current record
    std::atomic<int> numListeners { 0 };                   ///< read on any thread without the list's lock
    std::atomic<std::uint64_t> lastEditStamp { 0 };        ///< see getLastEditStamp
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free, "edits are stamped on the audio thread");
    juce::ReferenceCountedObjectPtr<StateMessage> stateMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Parameter)
};
} // namespace QN
