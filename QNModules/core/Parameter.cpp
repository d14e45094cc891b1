/*
 * Holds one normalised value per workspace slot and turns it into plain values, text and XML
 * through the current shape record. Edits by value pass through storeCurrent or
 * replaceNormalisedValue, which write the slot first and then call notifyChange; that stamps the
 * edit, runs the reaction, tells the host and leaves one queued message for the listeners. Readers
 * hold a shape through ShapeReader, while writers build a fresh record under shapeWriteLock and
 * publish it whole. The lock is released before reactions or listeners run, since these may call
 * back into the same setters. Workspace switches, copies and swaps work on the slots directly and
 * report themselves as restores.
 */
#include "QNModules/core/Parameter.h"
#include "QNModules/core/MessageThreadId.h"

#include <cmath>
#include <limits>

namespace QN
{
namespace
{
bool differs (float a, float b) noexcept
{
    // a NaN counts as different
    return ! (a == b);
}

// These five numbers alone decide whether setRange has anything to do; they are compared exactly,
// without a tolerance.
bool rangesEqual (const juce::NormalisableRange<float>& a, const juce::NormalisableRange<float>& b) noexcept
{
    return a.start == b.start && a.end == b.end && a.interval == b.interval && a.skew == b.skew
        && a.symmetricSkew == b.symmetricSkew;
}

/** Leading blanks, a sign, then decimal digits up to the first non-digit (0 when none). */
long long readLeadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }
    long long value = 0;
    bool any = false;
    while (juce::CharacterFunctions::isDigit (*p))
    {
        any = true;
        // Once the value has reached 10^12, further digits are skipped instead of added, so a long
        // run of digits cannot overflow. The result stays below 10^13 and is still far above the
        // index of a choice.
        if (value < 1000000000000LL)
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (! any)
        return -1; // not a number: never a valid index
    return negative ? -value : value;
}
constexpr auto relaxed = std::memory_order_relaxed;

/** The module's change clock (see Parameter::takeChangeStamp); constant-initialised, so it
    is there before any static object of the module is built. */
std::atomic<std::uint64_t> changeClock { 0 };

/** The plain value of a state's `val` element; false when it is not a finite number that
    a float can hold (converting a larger double to float is undefined). */
bool readPlainValue (const juce::XmlElement& val, float& plain)
{
    // Text without a number reads as 0 and is accepted; only values that a float cannot hold are
    // refused.
    const double value = val.getAllSubText().getDoubleValue();
    if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
        return false;
    plain = (float) value;
    return true;
}
} // namespace

//==============================================================================
void Parameter::ChangeMessage::messageCallback()
{
    // This runs on the message thread, so each delivery refreshes the ID that notifyStateChanged
    // checks to decide between calling and posting.
    MessageThreadId::noteCurrent();
    const juce::ScopedLock delivering (deliveryLock);
    if (owner == nullptr)
        return; // the parameter is gone

    // The kind is read before pending is cleared, because from then on another thread may post
    // again and overwrite it.
    const int first = kind.load();
    int expected = 1;
    if (! pending.compare_exchange_strong (expected, 0))
        return; // nothing is pending

    // The bits are taken after pending was cleared. A change that adds its bit before this line is
    // carried now, and one that comes later finds pending at 0 and posts its own message. In the
    // opposite order, a bit added between the two steps would have no message to deliver it.
    int mask = kinds.exchange (0);
    if (mask == 0)
        return; // an earlier delivery already carried these changes

    auto* param = owner;
    auto deliver = [param] (int k) {
        param->listeners.call ([param, k] (Listener& l) { l.parameterValueChanged (param, k); });
    };

    // The first kind may have gone out with the previous delivery, which can take a bit just
    // before its maker posts; the mask test keeps it from being reported twice. With first = 2 and
    // mask = 0b0110, kind 2 is delivered, the mask becomes 0b0010 and the loop below delivers kind
    // 1.
    if (first >= 0 && first < numChangeKinds && (mask & (1 << first)) != 0)
    {
        deliver (first);
        mask &= ~(1 << first);
    }
    for (int k = 0; k < numChangeKinds; ++k)
        if ((mask & (1 << k)) != 0)
            deliver (k);
}

void Parameter::StateMessage::messageCallback()
{
    MessageThreadId::noteCurrent();
    const juce::ScopedLock delivering (deliveryLock);
    // Pending is cleared before the listeners are called, so a state change made off this thread
    // during the calls posts a new message instead of being lost.
    int expected = 1;
    if (owner == nullptr || ! pending.compare_exchange_strong (expected, 0))
        return;
    auto* param = owner;
    param->listeners.call ([param] (Listener& l) { l.parameterStateChanged (param); });
}

//==============================================================================
Parameter::Parameter (const juce::String& parameterID, const juce::String& name)
    : juce::AudioProcessorParameterWithID (juce::ParameterID (parameterID, 1), name),
      changeMessage (new ChangeMessage (this)),
      stateMessage (new StateMessage (this))
{
    // The other constructors delegate to this one, so a parameter built on the message thread
    // makes its ID known before a first message arrives.
    MessageThreadId::noteIfCurrent();
    // A default record is in place from the start, so a ShapeReader finds a shape to point at. The
    // delegating constructors replace it through publishShape.
    ownedShape = std::make_unique<Shape>();
    shape.store (ownedShape.get());
    fillWorkspaces (0.0f);
}

// Writes the slots without a notice; the constructors use it before a listener can be registered.
void Parameter::fillWorkspaces (float normalised) noexcept
{
    for (auto& slot : workspaceValues)
        slot.store (normalised, relaxed);
}

// currentWorkspace is a public member, so its index is checked at each use; an invalid one falls
// back to slot 0 and the array access stays in bounds.
int Parameter::currentSlot() const noexcept
{
    const int index = currentWorkspace.load (relaxed);
    return isValidWorkspace (index) ? index : 0;
}

Parameter::Parameter (const juce::String& parameterID, const juce::String& name, const juce::String& unit,
                      juce::NormalisableRange<float> newRange, float defaultPlainValue)
    : Parameter (parameterID, name)
{
    unitLabel = unit;
    auto fresh = std::make_unique<Shape>();
    fresh->range = newRange;
    // With a range of 0 to 10 and no skew, a default of 12 is clamped to 10 and stored as 1.0 in
    // the default and in every slot.
    const auto clamped = juce::jlimit (newRange.start, newRange.end, defaultPlainValue);
    defaultValue.store (newRange.convertTo0to1 (clamped), relaxed);
    fillWorkspaces (defaultValue.load (relaxed));
    const std::lock_guard<std::mutex> writing (shapeWriteLock);
    publishShape (std::move (fresh));
}

Parameter::Parameter (const juce::String& parameterID, const juce::String& name,
                      const juce::StringArray& choices, int defaultIndex)
    : Parameter (parameterID, name)
{
    const int n = choices.size();
    auto fresh = std::make_unique<Shape>();
    // Three choices give the range 0 to 2, so default index 1 is stored as 0.5.
    fresh->range = juce::NormalisableRange<float> (0.0f, (float) juce::jmax (0, n - 1), 1.0f, 1.0f);
    fresh->discrete = true;
    defaultValue.store (fresh->range.convertTo0to1 ((float) defaultIndex), relaxed);
    fillWorkspaces (defaultValue.load (relaxed));

    // Both functions capture their own copy of the choices, so copies of the shape do not depend
    // on the caller's array.
    fresh->valueToText = [choices] (float plain) -> juce::String {
        const auto index = (long long) std::llround ((double) plain); // halves away from zero
        // Rounding a NaN or an infinity gives no meaningful index, so the index counts only when
        // the plain value is finite. Outside the list the text is empty.
        if (std::isfinite (plain) && index >= 0 && index < choices.size())
            return choices[(int) index];
        return {};
    };
    // A full match, ignoring case, wins over a number. With the choices "1x", "2x" and "4x", the
    // text "2x" gives index 1, while "2" matches none of them and is read as index 2. Text that
    // fits neither way selects the first choice.
    fresh->textToValue = [choices] (const juce::String& text) -> float {
        for (int i = 0; i < choices.size(); ++i)
            if (choices[i].equalsIgnoreCase (text))
                return (float) i;
        const auto number = readLeadingInteger (text);
        if (number >= 0 && number < choices.size())
            return (float) number;
        return 0.0f;
    };
    const std::lock_guard<std::mutex> writing (shapeWriteLock);
    publishShape (std::move (fresh));
}

Parameter::Parameter (const juce::String& parameterID, const juce::String& name, bool defaultOn)
    : Parameter (parameterID, name, juce::StringArray { "Off", "On" }, defaultOn ? 1 : 0)
{
}

Parameter::~Parameter()
{
    {
        // A delivery running on the message thread ends before the parameter goes.
        const juce::ScopedLock delivering (changeMessage->deliveryLock);
        // A message may still be waiting in the queue, which keeps it alive with a reference of
        // its own. The null owner, set under the delivery lock, makes its callback return without
        // touching this object.
        changeMessage->owner = nullptr;
        changeMessage->pending.store (0);
        changeMessage->kinds.store (0);
    }
    {
        const juce::ScopedLock delivering (stateMessage->deliveryLock);
        stateMessage->owner = nullptr;
        stateMessage->pending.store (0);
    }
    changeMessage = nullptr;
    stateMessage = nullptr;
    shape.store (nullptr);
}

//==============================================================================
float Parameter::getValue() const
{
    return workspaceValues[(size_t) currentSlot()].load (relaxed);
}

void Parameter::setValue (float newNormalisedValue)
{
    setNormalisedValue (newNormalisedValue, hostEdit);
}

float Parameter::getDefaultValue() const { return defaultValue.load (relaxed); }

juce::String Parameter::getName (int) const { return name; }

// The default text of getText already ends with the unit, so a host that shows text and label
// together does not print it twice.
juce::String Parameter::getLabel() const { return {}; }

int Parameter::getNumSteps() const
{
    const ShapeReader s (*this);
    const auto& range = s->range;
    // Three choices give (2 - 0) / 1 + 1 = 3 steps. The interval test keeps a range without steps
    // from dividing by zero; such a parameter reports the framework's default count.
    if (s->discrete && range.interval > 0.0f)
        return (int) ((juce::jmax (range.end, range.start) - range.start) / range.interval) + 1;
    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool Parameter::isDiscrete() const
{
    const ShapeReader s (*this);
    return s->discrete;
}

juce::String Parameter::getText (float normalisedValue, int) const
{
    const ShapeReader s (*this);
    const auto& range = s->range;
    // The text shows a snapped value even when the parameter is continuous and its stored value is
    // not snapped. With an interval of 0.5, a plain value of 3.3 is shown as 3.5.
    const float plain = range.snapToLegalValue (range.convertFrom0to1 (normalisedValue));
    if (s->valueToText)
        return s->valueToText (plain);

    // The number of decimals follows the interval: 1 gives none, 0.5 gives one, 0.05 gives two. A
    // range with no interval, or one below 0.001, keeps the two decimals set here.
    const float interval = range.interval;
    int decimals = 2;
    if (interval >= 1.0f)
        decimals = 0;
    else if (interval >= 0.1f)
        decimals = 1;
    else if (interval >= 0.01f)
        decimals = 2;
    else if (interval >= 0.001f)
        decimals = 3;

    juce::String text = decimals == 0 ? juce::String (plain) : juce::String (plain, decimals);
    // The unit is added only to the default number text; a valueToText function returned above and
    // has to write its own.
    if (unitLabel.isNotEmpty())
        text << " " << unitLabel;
    return text;
}

float Parameter::getValueForText (const juce::String& text) const
{
    const ShapeReader s (*this);
    // The text function runs while the reader is counted in, so another thread that replaces it
    // meanwhile cannot destroy it during the call. The default reading takes the number at the
    // start, so "3.5 dB" gives 3.5.
    float plain = s->textToValue ? s->textToValue (text) : (float) text.getDoubleValue();
    plain = constrainPlain (*s, plain);
    return s->range.convertTo0to1 (plain);
}

bool Parameter::isOrientationInverted() const { return orientationInverted; }
bool Parameter::isAutomatable() const { return automatable; }
bool Parameter::isMetaParameter() const { return meta; }

//==============================================================================
float Parameter::getPlainValue() const
{
    const ShapeReader s (*this);
    return s->range.convertFrom0to1 (getValue());
}

float Parameter::getDefaultPlainValue() const
{
    const ShapeReader s (*this);
    return s->range.convertFrom0to1 (defaultValue.load (relaxed));
}

float Parameter::constrainPlain (const Shape& s, float plain) noexcept
{
    if (s.discrete)
        return s.range.snapToLegalValue (plain);
    return juce::jlimit (s.range.start, s.range.end, plain);
}

// Steps exist only in plain values, so a discrete value goes to plain, is snapped and comes back.
// With three choices, 0.6 becomes 1.2, snaps to 1 and returns as 0.5.
float Parameter::constrainNormalised (const Shape& s, float normalised) noexcept
{
    if (! s.discrete)
        return juce::jlimit (0.0f, 1.0f, normalised);
    return s.range.convertTo0to1 (s.range.snapToLegalValue (s.range.convertFrom0to1 (normalised)));
}

float Parameter::constrainPlainValue (float plain) const
{
    const ShapeReader s (*this);
    return constrainPlain (*s, plain);
}

float Parameter::constrainNormalisedValue (float normalised) const
{
    const ShapeReader s (*this);
    return constrainNormalised (*s, normalised);
}

void Parameter::storeCurrent (float normalised, int changeKind)
{
    auto& slot = workspaceValues[(size_t) currentSlot()];
    // An unchanged value sends no notice, so a reaction that writes back the value already stored
    // does not start another round of reactions.
    if (! differs (normalised, slot.load (relaxed)))
        return;
    // The slot is written before the notice because the reaction and the host report read the
    // value through getValue. The comparison above and this store are separate steps; a caller
    // that must not overwrite another thread's edit uses replaceNormalisedValue.
    slot.store (normalised, relaxed);
    notifyChange (changeKind);
}

void Parameter::setNormalisedValue (float newNormalisedValue, int changeKind)
{
    if (! std::isfinite (newNormalisedValue))
        return; // a NaN or infinity from a host never reaches the slots
    storeCurrent (constrainNormalisedValue (newNormalisedValue), changeKind);
}

bool Parameter::replaceNormalisedValue (float expected, float desired, int changeKind)
{
    if (! std::isfinite (desired) || ! differs (desired, expected))
        return false;
    auto& slot = workspaceValues[(size_t) currentSlot()];
    // The exchange compares the float's bits, so `expected` has to be the exact number read from
    // the slot, not a recalculated one. `desired` is stored as given, without being constrained
    // here.
    if (! slot.compare_exchange_strong (expected, desired, relaxed))
        return false;
    notifyChange (changeKind);
    return true;
}

void Parameter::setPlainValue (float newPlainValue, int changeKind)
{
    if (! std::isfinite (newPlainValue))
        return;
    float normalised = 0.0f;
    {
        // The reader is let go before storeCurrent, because the reaction may change the shape, and
        // a replaced record cannot be freed while a reader is counted in.
        const ShapeReader s (*this);
        // The last constraint takes a discrete value through the same conversion as
        // setNormalisedValue, so both setters store the same number for the same step. In a range
        // of 0 to 2, a plain 1.4 snaps to 1 and is stored as 0.5.
        normalised = constrainNormalised (*s, s->range.convertTo0to1 (constrainPlain (*s, newPlainValue)));
    }
    storeCurrent (normalised, changeKind);
}

float Parameter::setDefaultValue (float newPlainValue)
{
    const ShapeReader s (*this);
    const float normalised = s->range.convertTo0to1 (constrainPlain (*s, newPlainValue));
    // The slots keep their values; a caller that wants the new default in use has to set the
    // returned value itself.
    defaultValue.store (normalised, relaxed);
    return normalised;
}

//==============================================================================
juce::NormalisableRange<float> Parameter::getRange() const
{
    const ShapeReader s (*this);
    return s->range;
}

Parameter::Shape Parameter::getShape() const
{
    const ShapeReader s (*this);
    return *s;
}

void Parameter::publishShape (std::unique_ptr<Shape> fresh)
{
    auto previous = std::move (ownedShape);
    ownedShape = std::move (fresh);
    // The new record is visible before the readers are counted below, so a reader that comes in
    // after the count can only pick up this one.
    shape.store (ownedShape.get());
    // The old record is set aside first. If a reader is counted in now, it waits here for a later
    // publish, or for the parameter's end.
    if (previous != nullptr)
        retiredShapes.push_back (std::move (previous));
    // A reader counts itself in before it takes the pointer: when none is counted in now,
    // none can still hold a record that was replaced before this point.
    if (shapeReaders.load() == 0)
        retiredShapes.clear();
}

std::unique_ptr<Parameter::Shape> Parameter::copyShapeForWriter() const
{
    // The write lock keeps other writers from replacing the record, so it can be read here without
    // being counted in as a reader.
    return std::make_unique<Shape> (*ownedShape);
}

float Parameter::replaceShape (std::unique_ptr<Shape> fresh, const std::unique_lock<std::mutex>& writing)
{
    jassert (writing.owns_lock());
    // The assertion disappears in release builds, which would leave the parameter unused.
    juce::ignoreUnused (writing);

    // Every slot keeps its plain value, constrained to the new shape.
    std::array<float, numWorkspaces> plains {};
    // The plain values have to be taken with the old range, before the new shape is published. A
    // slot at 0.5 in the range 0 to 10 means 5, and in a range of 0 to 20 the same 5 becomes 0.25.
    for (size_t i = 0; i < plains.size(); ++i)
        plains[i] = ownedShape->range.convertFrom0to1 (workspaceValues[i].load (relaxed));

    publishShape (std::move (fresh));
    const Shape& next = *ownedShape;

    const auto current = (size_t) currentSlot();
    float currentValue = workspaceValues[current].load (relaxed);
    for (size_t i = 0; i < plains.size(); ++i)
    {
        const float normalised = next.range.convertTo0to1 (constrainPlain (next, plains[i]));
        // The current slot is not written here. Its new value goes back to the caller, whose
        // storeCurrent then still sees the difference from the old one and sends the notice.
        if (i == current)
            currentValue = constrainNormalised (next, normalised);
        else
            workspaceValues[i].store (normalised, relaxed);
    }
    return currentValue;
}

void Parameter::setRange (juce::NormalisableRange<float> newRange)
{
    std::unique_lock<std::mutex> writing (shapeWriteLock);
    // An equal range ends the call with no value notice and no state notice.
    if (rangesEqual (ownedShape->range, newRange))
        return;
    auto fresh = copyShapeForWriter();
    fresh->range = newRange;
    const float value = replaceShape (std::move (fresh), writing);
    writing.unlock(); // reactions and listeners run without the writers' lock

    // The normalised value is what counts as changed: if the plain value stays 5 while the slot
    // goes from 0.5 to 0.25, a restore is still reported.
    storeCurrent (value, restore);
    notifyStateChanged();
}

void Parameter::setShape (Shape newShape, int changeKind)
{
    std::unique_lock<std::mutex> writing (shapeWriteLock);
    // Text functions cannot be compared, so there is no early return as in setRange; each call
    // publishes a new record and sends a state notice.
    const float value = replaceShape (std::make_unique<Shape> (std::move (newShape)), writing);
    writing.unlock();

    storeCurrent (value, changeKind);
    notifyStateChanged();
}

// Replaces only this function and keeps the rest of the shape. No listener is told, so a text
// already on display stays until something else refreshes it.
void Parameter::setValueToTextFunction (std::function<juce::String (float)> function)
{
    const std::lock_guard<std::mutex> writing (shapeWriteLock);
    auto fresh = copyShapeForWriter();
    fresh->valueToText = std::move (function);
    publishShape (std::move (fresh));
}

void Parameter::setTextToValueFunction (std::function<float (const juce::String&)> function)
{
    const std::lock_guard<std::mutex> writing (shapeWriteLock);
    auto fresh = copyShapeForWriter();
    fresh->textToValue = std::move (function);
    publishShape (std::move (fresh));
}

void Parameter::setHelpText (const juce::String& text)
{
    if (text == helpText)
        return;
    helpText = text;
    notifyStateChanged();
}

void Parameter::setDisabled (bool shouldBeDisabled)
{
    if (disabled.load (relaxed) == shouldBeDisabled)
        return;
    disabled.store (shouldBeDisabled, relaxed);
    notifyStateChanged();
}

void Parameter::setDiscrete (bool shouldBeDiscrete)
{
    {
        // The block ends the lock before the notice. The mutex is not recursive, so a listener
        // that called setRange from its callback would otherwise wait for itself.
        const std::lock_guard<std::mutex> writing (shapeWriteLock);
        if (ownedShape->discrete == shouldBeDiscrete)
            return;
        auto fresh = copyShapeForWriter();
        // The stored values stay as they are: a value between two steps is snapped by the next
        // set, not by this switch.
        fresh->discrete = shouldBeDiscrete;
        publishShape (std::move (fresh));
    }
    notifyStateChanged();
}

void Parameter::setAutomatable (bool shouldBeAutomatable)
{
    if (automatable == shouldBeAutomatable)
        return;
    automatable = shouldBeAutomatable;
    notifyStateChanged();
}

void Parameter::setOrientationInverted (bool shouldBeInverted)
{
    if (orientationInverted == shouldBeInverted)
        return;
    orientationInverted = shouldBeInverted;
    notifyStateChanged();
}

void Parameter::setMetaParameter()
{
    if (meta)
        return;
    meta = true;
    notifyStateChanged();
}

// One-way, like setMetaParameter. From here on, workspace switches, copies and swaps leave the
// value alone, and the XML holds a single value instead of one per slot.
void Parameter::setGlobal()
{
    if (global)
        return;
    global = true;
    notifyStateChanged();
}

//==============================================================================
void Parameter::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;
    // The lock covers both the list and its count, so two threads adding at once cannot leave an
    // outdated count behind. It is recursive, so a listener may add another one from within a
    // callback.
    const juce::ScopedLock sl (listeners.getListeners().getLock());
    listeners.add (listener); // ListenerList adds only once
    numListeners.store (listeners.size());
}

void Parameter::removeListener (Listener* listener)
{
    if (listener == nullptr)
        return;
    // The list's lock is held by a delivery while it calls the listeners, so a listener
    // removed on another thread is never called once this returns.
    const juce::ScopedLock sl (listeners.getListeners().getLock());
    listeners.remove (listener);
    numListeners.store (listeners.size());
}

std::uint64_t Parameter::takeChangeStamp() noexcept
{
    // fetch_add returns the count before the increment; the added 1 makes the first stamp 1 and
    // leaves 0 to mean that no edit was made.
    return changeClock.fetch_add (1) + 1;
}

void Parameter::notifyChange (int changeKind)
{
    // The edit is stamped before anyone hears of it: a reaction's own edits stamp after it,
    // and the notice posted below is delivered with a stamp at least this new. Two threads
    // editing at once may store their stamps in either order; the stamp only ever grows.
    if (changeKind != restore)
    {
        const auto stamp = takeChangeStamp();
        // Keeps the larger stamp. If two threads take 7 and 8 and 8 is stored first, the thread
        // with 7 reads 8 and leaves the loop without writing; a failed exchange reloads `latest`
        // and the test runs again.
        auto latest = lastEditStamp.load();
        while (latest < stamp && ! lastEditStamp.compare_exchange_weak (latest, stamp))
        {
        }
    }

    // The reaction runs before the host report and may rewrite this value, so the report below
    // reads the slot afresh and carries what the reaction left.
    if (valueChanged)
        valueChanged (this);

    // The host hears of a change it did not make at once, on this thread. When the host
    // restores a state, that is inside its own call, where its wrapper knows the change
    // for a restore; a report posted to our message thread instead would reach the host
    // later as if the user had moved the control, from a thread the host does not know,
    // and could carry a value that the host has restored over in the meantime.
    if (changeKind != hostEdit && getParameterIndex() >= 0)
        sendValueChangedMessageToListeners (getValue());

    // Only the message is skipped without listeners; stamp, reaction and host report are already
    // done. A listener added later gets no notice of this change and has to read the value itself.
    if (numListeners.load (relaxed) == 0)
        return;

    auto* message = changeMessage.get();
    // The bit is set before pending is tried: if a message is already queued, its delivery finds
    // the bit and no second post is needed. A kind outside 0 to 3 leaves no bit, so by itself it
    // reaches no listener.
    if (changeKind >= 0 && changeKind < numChangeKinds)
        message->kinds.fetch_or (1 << changeKind);

    int expected = 0;
    if (message->pending.compare_exchange_strong (expected, 1))
    {
        // Stored before the post, so the delivery finds the kind of the change that queued it.
        message->kind.store (changeKind);
        if (! message->post())
        {
            // If the post fails, no callback will clear the flag. Left at 1, it would keep later
            // changes from posting.
            message->pending.store (0);
            message->kinds.store (0);
        }
    }
}

void Parameter::notifyStateChanged()
{
    if (numListeners.load (relaxed) == 0)
        return;

    // On the message thread the listeners have heard of the change by the time the setter returns;
    // from elsewhere they hear of it later.
    if (MessageThreadId::isCurrent())
    {
        listeners.call ([this] (Listener& l) { l.parameterStateChanged (this); });
        return;
    }

    // Widgets only ever hear on the message thread; one message carries any number of
    // state changes, since the listeners read the state themselves.
    auto* message = stateMessage.get();
    int expected = 0;
    // A refused post resets the flag, so the next state change can try again.
    if (message->pending.compare_exchange_strong (expected, 1) && ! message->post())
        message->pending.store (0);
}

void Parameter::notifyControlHighlight (bool highlighted, juce::Colour colour)
{
    // Unlike the other notices, this one runs at once on whatever thread calls it, so the lambda
    // can refer to the arguments directly.
    listeners.call ([&] (Listener& l) { l.controlHighlightChanged (this, highlighted, colour); });
}

//==============================================================================
void Parameter::workspaceChanged (int index)
{
    if (global || index == currentWorkspace.load (relaxed) || ! isValidWorkspace (index))
        return;
    // Switching only moves the index; no slot is written. The restore is reported even when both
    // slots hold the same value, and being a restore it takes no edit stamp.
    currentWorkspace.store (index, relaxed);
    notifyChange (restore);
}

void Parameter::copyWorkspace (int from, int to)
{
    if (global || from == to || ! isValidWorkspace (from) || ! isValidWorkspace (to))
        return;
    workspaceValues[(size_t) to].store (workspaceValues[(size_t) from].load (relaxed), relaxed);
    // Copying into a slot that is not current changes nothing a listener or the host can read, so
    // it stays silent.
    if (to == currentWorkspace.load (relaxed))
        notifyChange (restore);
}

void Parameter::swapWorkspaces (int a, int b)
{
    if (global || a == b || ! isValidWorkspace (a) || ! isValidWorkspace (b))
        return;
    const float valueOfA = workspaceValues[(size_t) a].load (relaxed);
    workspaceValues[(size_t) a].store (workspaceValues[(size_t) b].load (relaxed), relaxed);
    workspaceValues[(size_t) b].store (valueOfA, relaxed);
    const int current = currentWorkspace.load (relaxed);
    // If slot 0 is current with 0.2 and slot 1 holds 0.8, getValue gives 0.8 after the swap. One
    // notice is sent, whichever of the two slots was the current one.
    if (a == current || b == current)
        notifyChange (restore);
}

//==============================================================================
juce::String Parameter::formatNumber (double value)
{
    return juce::String (value, 10);
}

std::unique_ptr<juce::XmlElement> Parameter::createState (bool chunkMode) const
{
    auto element = std::make_unique<juce::XmlElement> ("param");
    element->setAttribute ("id", paramID);

    const ShapeReader s (*this);
    // One reader is held for the whole element, so all slots are converted with the same range
    // even if a writer publishes another one meanwhile.
    auto addValues = [&s] (juce::XmlElement& parent, float normalised) {
        parent.createNewChildElement ("val")->addTextElement (formatNumber (s->range.convertFrom0to1 (normalised)));
        parent.createNewChildElement ("normval")->addTextElement (formatNumber (normalised));
    };

    // setState tests the same condition, so a state has to be read back with the same chunk mode
    // and global flag it was written with.
    if (chunkMode && ! global)
    {
        for (int i = 0; i < numWorkspaces; ++i)
        {
            auto* slot = element->createNewChildElement ("workspace");
            slot->setAttribute ("id", i);
            addValues (*slot, workspaceValues[(size_t) i].load (relaxed));
        }
    }
    else
    {
        addValues (*element, getValue());
    }
    return element;
}

void Parameter::setState (const juce::XmlElement& element, bool chunkMode)
{
    if (chunkMode && ! global)
    {
        for (int i = 0; i < numWorkspaces; ++i)
        {
            // IDs are compared as text, so slot 1 is found under "1" but not under "01"; the first
            // match is used.
            const juce::String slotId (i);
            const juce::XmlElement* slot = nullptr;
            for (auto* child : element.getChildIterator())
                if (child->hasAttribute ("id") && child->getStringAttribute ("id") == slotId)
                {
                    slot = child;
                    break;
                }
            // A missing slot or value ends the restore here. Slots with a lower index keep what
            // they have just received, and the later ones keep their old values.
            if (slot == nullptr)
                return;
            auto* val = slot->getChildByName ("val");
            if (val == nullptr)
                return;
            float plain = 0.0f;
            if (! readPlainValue (*val, plain))
                return; // a NaN or infinity in a state never reaches the parameter
            // Only the current slot goes through setPlainValue, with its reaction and notices; the
            // other slots are filled silently and are heard of when a workspace switch makes them
            // current.
            if (i == currentWorkspace.load (relaxed))
                setPlainValue (plain, restore);
            else
            {
                const ShapeReader s (*this);
                // The plain value is converted with today's range: a saved 5 from a range of 0 to
                // 10 becomes 0.25 if the range is now 0 to 20.
                workspaceValues[(size_t) i].store (s->range.convertTo0to1 (constrainPlain (*s, plain)), relaxed);
            }
        }
        return;
    }

    auto* val = element.getChildByName ("val");
    if (val == nullptr)
        return;
    float plain = 0.0f;
    if (! readPlainValue (*val, plain))
        return;
    // A single value goes to the current slot alone; the other slots keep theirs.
    setPlainValue (plain, restore);
}
} // namespace QN
