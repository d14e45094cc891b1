#include "QNModules/core/Parameter.h"

#include <cmath>

namespace QN
{
namespace
{
bool differs (float a, float b) noexcept
{
    // a NaN counts as different
    return ! (a == b);
}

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
        if (value < 1000000000000LL)
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (! any)
        return -1; // not a number: never a valid index
    return negative ? -value : value;
}
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

//==============================================================================
void Parameter::ChangeMessage::messageCallback()
{
    const int first = kind.load();
    int expected = 1;
    if (! pending.compare_exchange_strong (expected, 0))
        return; // the parameter was destroyed, or nothing is pending

    int mask = kinds.exchange (0);
    if (mask == 0)
        return; // an earlier delivery already carried these changes

    auto* param = owner;
    auto deliver = [param] (int k) {
        param->listeners.call ([param, k] (Listener& l) { l.parameterValueChanged (param, k); });
    };

    if (first >= 0 && first < numChangeKinds && (mask & (1 << first)) != 0)
    {
        deliver (first);
        mask &= ~(1 << first);
    }
    for (int k = 0; k < numChangeKinds; ++k)
        if ((mask & (1 << k)) != 0)
            deliver (k);
}

//==============================================================================
Parameter::Parameter (const juce::String& parameterID, const juce::String& name)
    : juce::AudioProcessorParameterWithID (juce::ParameterID (parameterID, 1), name),
      changeMessage (new ChangeMessage (this))
{
    fillWorkspaces (0.0f);
}

void Parameter::fillWorkspaces (float normalised) noexcept
{
    for (auto& slot : workspaceValues)
        slot.store (normalised, relaxed);
}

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
    range = newRange;
    const auto clamped = juce::jlimit (range.start, range.end, defaultPlainValue);
    defaultValue.store (range.convertTo0to1 (clamped), relaxed);
    fillWorkspaces (defaultValue.load (relaxed));
}

Parameter::Parameter (const juce::String& parameterID, const juce::String& name,
                      const juce::StringArray& choices, int defaultIndex)
    : Parameter (parameterID, name)
{
    const int n = choices.size();
    range = juce::NormalisableRange<float> (0.0f, (float) juce::jmax (0, n - 1), 1.0f, 1.0f);
    discrete.store (true, relaxed);
    defaultValue.store (range.convertTo0to1 ((float) defaultIndex), relaxed);
    fillWorkspaces (defaultValue.load (relaxed));

    valueToTextFunction = [choices] (float plain) -> juce::String {
        const auto index = (long long) std::llround ((double) plain); // halves away from zero
        if (std::isfinite (plain) && index >= 0 && index < choices.size())
            return choices[(int) index];
        return {};
    };
    textToValueFunction = [choices] (const juce::String& text) -> float {
        for (int i = 0; i < choices.size(); ++i)
            if (choices[i].equalsIgnoreCase (text))
                return (float) i;
        const auto number = readLeadingInteger (text);
        if (number >= 0 && number < choices.size())
            return (float) number;
        return 0.0f;
    };
}

Parameter::Parameter (const juce::String& parameterID, const juce::String& name, bool defaultOn)
    : Parameter (parameterID, name, juce::StringArray { "Off", "On" }, defaultOn ? 1 : 0)
{
}

Parameter::~Parameter()
{
    changeMessage->pending.store (0);
    changeMessage->kinds.store (0);
    changeMessage = nullptr;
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

juce::String Parameter::getLabel() const { return {}; }

int Parameter::getNumSteps() const
{
    if (discrete.load (relaxed) && range.interval > 0.0f)
        return (int) ((juce::jmax (range.end, range.start) - range.start) / range.interval) + 1;
    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool Parameter::isDiscrete() const { return discrete.load (relaxed); }

juce::String Parameter::getText (float normalisedValue, int) const
{
    const float plain = range.snapToLegalValue (range.convertFrom0to1 (normalisedValue));
    if (valueToTextFunction)
        return valueToTextFunction (plain);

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
    if (unitLabel.isNotEmpty())
        text << " " << unitLabel;
    return text;
}

float Parameter::getValueForText (const juce::String& text) const
{
    float plain = textToValueFunction ? textToValueFunction (text) : (float) text.getDoubleValue();
    plain = constrainPlainValue (plain);
    return range.convertTo0to1 (plain);
}

bool Parameter::isOrientationInverted() const { return orientationInverted; }
bool Parameter::isAutomatable() const { return automatable; }
bool Parameter::isMetaParameter() const { return meta; }

//==============================================================================
float Parameter::getPlainValue() const { return range.convertFrom0to1 (getValue()); }

float Parameter::getDefaultPlainValue() const { return range.convertFrom0to1 (defaultValue.load (relaxed)); }

float Parameter::constrainPlainValue (float plain) const
{
    if (discrete.load (relaxed))
        return range.snapToLegalValue (plain);
    return juce::jlimit (range.start, range.end, plain);
}

float Parameter::constrainNormalisedValue (float normalised) const
{
    if (! discrete.load (relaxed))
        return juce::jlimit (0.0f, 1.0f, normalised);
    return range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (normalised)));
}

void Parameter::storeCurrent (float normalised, int changeKind)
{
    auto& slot = workspaceValues[(size_t) currentSlot()];
    if (! differs (normalised, slot.load (relaxed)))
        return;
    slot.store (normalised, relaxed);
    notifyChange (changeKind);
}

void Parameter::setNormalisedValue (float newNormalisedValue, int changeKind)
{
    if (! std::isfinite (newNormalisedValue))
        return; // a NaN or infinity from a host never reaches the slots
    storeCurrent (constrainNormalisedValue (newNormalisedValue), changeKind);
}

void Parameter::setPlainValue (float newPlainValue, int changeKind)
{
    if (! std::isfinite (newPlainValue))
        return;
    const float plain = constrainPlainValue (newPlainValue);
    storeCurrent (constrainNormalisedValue (range.convertTo0to1 (plain)), changeKind);
}

float Parameter::setDefaultValue (float newPlainValue)
{
    const float normalised = range.convertTo0to1 (constrainPlainValue (newPlainValue));
    defaultValue.store (normalised, relaxed);
    return normalised;
}

//==============================================================================
void Parameter::setRange (juce::NormalisableRange<float> newRange)
{
    if (rangesEqual (range, newRange))
        return;

    std::array<float, numWorkspaces> plains {};
    for (size_t i = 0; i < plains.size(); ++i)
        plains[i] = range.convertFrom0to1 (workspaceValues[i].load (relaxed));

    range = newRange;

    for (size_t i = 0; i < plains.size(); ++i)
    {
        const float normalised = range.convertTo0to1 (constrainPlainValue (plains[i]));
        if ((int) i != currentWorkspace.load (relaxed))
        {
            workspaceValues[i].store (normalised, relaxed);
            continue;
        }
        const float constrained = constrainNormalisedValue (normalised);
        if (differs (constrained, workspaceValues[i].load (relaxed)))
        {
            workspaceValues[i].store (constrained, relaxed);
            notifyChange (restore);
        }
    }
    notifyStateChanged();
}

void Parameter::setValueToTextFunction (std::function<juce::String (float)> function)
{
    valueToTextFunction = std::move (function);
}

void Parameter::setTextToValueFunction (std::function<float (const juce::String&)> function)
{
    textToValueFunction = std::move (function);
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
    if (discrete.load (relaxed) == shouldBeDiscrete)
        return;
    discrete.store (shouldBeDiscrete, relaxed);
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
    if (listener != nullptr)
        listeners.add (listener); // ListenerList adds only once
}

void Parameter::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void Parameter::notifyChange (int changeKind)
{
    if (valueChanged)
        valueChanged (this);

    // The host hears of a change it did not make at once, on this thread: inside its own
    // call when it restores a state or builds the processor, on the editor's thread for a
    // user's edit. A report posted to our message thread instead would reach the host
    // from a thread it does not know (the VST2 wrapper's own thread on Linux, while the
    // host is still building its controls for the plug-in).
    if (changeKind != hostEdit && getParameterIndex() >= 0)
        sendValueChangedMessageToListeners (getValue());

    if (listeners.isEmpty())
        return;

    auto* message = changeMessage.get();
    if (changeKind >= 0 && changeKind < numChangeKinds)
        message->kinds.fetch_or (1 << changeKind);

    int expected = 0;
    if (message->pending.compare_exchange_strong (expected, 1))
    {
        message->kind.store (changeKind);
        if (! message->post())
        {
            message->pending.store (0);
            message->kinds.store (0);
        }
    }
}

void Parameter::notifyStateChanged()
{
    listeners.call ([this] (Listener& l) { l.parameterStateChanged (this); });
}

void Parameter::notifyControlHighlight (bool highlighted, juce::Colour colour)
{
    listeners.call ([&] (Listener& l) { l.controlHighlightChanged (this, highlighted, colour); });
}

//==============================================================================
void Parameter::workspaceChanged (int index)
{
    if (global || index == currentWorkspace.load (relaxed) || ! isValidWorkspace (index))
        return;
    currentWorkspace.store (index, relaxed);
    notifyChange (restore);
}

void Parameter::copyWorkspace (int from, int to)
{
    if (global || from == to || ! isValidWorkspace (from) || ! isValidWorkspace (to))
        return;
    workspaceValues[(size_t) to].store (workspaceValues[(size_t) from].load (relaxed), relaxed);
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

    auto addValues = [this] (juce::XmlElement& parent, float normalised) {
        parent.createNewChildElement ("val")->addTextElement (formatNumber (range.convertFrom0to1 (normalised)));
        parent.createNewChildElement ("normval")->addTextElement (formatNumber (normalised));
    };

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
            const juce::String slotId (i);
            const juce::XmlElement* slot = nullptr;
            for (auto* child : element.getChildIterator())
                if (child->hasAttribute ("id") && child->getStringAttribute ("id") == slotId)
                {
                    slot = child;
                    break;
                }
            if (slot == nullptr)
                return;
            auto* val = slot->getChildByName ("val");
            if (val == nullptr)
                return;
            const float plain = (float) val->getAllSubText().getDoubleValue();
            if (! std::isfinite (plain))
                return; // a NaN or infinity in a state never reaches the parameter
            if (i == currentWorkspace.load (relaxed))
                setPlainValue (plain, restore);
            else
                workspaceValues[(size_t) i].store (range.convertTo0to1 (constrainPlainValue (plain)), relaxed);
        }
        return;
    }

    auto* val = element.getChildByName ("val");
    if (val == nullptr)
        return;
    const float plain = (float) val->getAllSubText().getDoubleValue();
    if (! std::isfinite (plain))
        return;
    setPlainValue (plain, restore);
}
} // namespace QN
