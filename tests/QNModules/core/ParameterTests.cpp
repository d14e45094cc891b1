// The parameter model.
#include "QNModules/core/Parameter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using QN::Parameter;

namespace
{
// Checks a single Parameter: text conversion, clamping and snapping, change notices, range swaps
// and the XML state. A changed value is stored and reported at once through valueChanged, while
// listeners hear of it later through one queued message that gathers the changes made in between.
// This listener records those later calls, so tests pump messages before reading kinds or values.
// State notices, such as a new help text or range, are counted without pumping. Listeners are
// removed before they go out of scope, except where the parameter dies first.
struct RecordingListener : Parameter::Listener
{
    std::vector<int> kinds;
    std::vector<float> values;
    int stateChanges = 0;
    int highlights = 0;

    void parameterValueChanged (Parameter* p, int kind) override
    {
        kinds.push_back (kind);
        // Reads the value at delivery time, not at the time of the change, so gathered changes
        // show the latest value.
        values.push_back (p->getValue());
    }
    void parameterStateChanged (Parameter*) override { ++stateChanges; }
    void controlHighlightChanged (Parameter*, bool, juce::Colour) override { ++highlights; }
};

// The default is the range start, so a new parameter stands at normalised 0. Several tests rely on
// this when they expect a first change, or none.
std::unique_ptr<Parameter> makeFloat (float start, float end, float interval, const juce::String& unit = {})
{
    return std::make_unique<Parameter> ("flt0", "Float", unit, juce::NormalisableRange<float> (start, end, interval), start);
}

/** The listener on the parameter, which the user has set to plain 4: that notice is
    delivered and forgotten, so what the listener records next is the test's own. */
void startHeardAtFour (Parameter& p, RecordingListener& listener)
{
    p.addListener (&listener);
    p.setPlainValue (4.0f, Parameter::userEdit);
    QN::Test::pumpMessages (20);
    listener.kinds.clear();
}
} // namespace

// The number of decimals comes from the interval: 1 gives none, 0.1 one, 0.01 two and 0.001 three.
// A continuous range (interval 0) and the finer 0.0001 both get two. The unit is added after a
// space only when there is one.
TEST (Parameter, FloatTextFollowsInterval)
{
    EXPECT_EQ (makeFloat (0, 10, 0.1f)->getText (0.5f, 0), "5.0");
    EXPECT_EQ (makeFloat (0, 10, 0.1f, "dB")->getText (0.5f, 0), "5.0 dB");
    EXPECT_EQ (makeFloat (0, 10, 0.0f)->getText (0.5f, 0), "5.00");
    EXPECT_EQ (makeFloat (0, 10, 1.0f)->getText (0.5f, 0), "5");
    EXPECT_EQ (makeFloat (0, 10, 0.01f)->getText (0.5f, 0), "5.00");
    EXPECT_EQ (makeFloat (0, 10, 0.001f)->getText (0.5f, 0), "5.000");
    EXPECT_EQ (makeFloat (0, 10, 0.0001f)->getText (0.5f, 0), "5.00");
}

TEST (Parameter, TextIsSnappedEvenWhenContinuous)
{
    auto p = makeFloat (0, 10, 1.0f);
    // An interval alone doesn't make a parameter discrete: it shapes the text, while the stored
    // value stays continuous.
    EXPECT_FALSE (p->isDiscrete());
    EXPECT_EQ (p->getText (0.46f, 0), "5"); // 4.6 snaps to 5
}

TEST (Parameter, TextWithoutDigitsReadsAsRangeStart)
{
    auto p = makeFloat (2, 10, 0.0f);
    // Text without digits counts as 0, which is below the range start of 2 and is clamped to it,
    // giving normalised 0. "6" gives (6 - 2) / 8 = 0.5, and "100" is clamped to the end.
    EXPECT_FLOAT_EQ (p->getValueForText ("abc"), 0.0f);
    EXPECT_FLOAT_EQ (p->getValueForText ("6"), 0.5f);
    EXPECT_FLOAT_EQ (p->getValueForText ("100"), 1.0f);
}

TEST (Parameter, FloatConstructorClampsDefault)
{
    Parameter p ("flt0", "Float", "", juce::NormalisableRange<float> (0, 10, 1), 42.0f);
    // 42 is clamped to the range end of 10, which is normalised 1, and the current value starts
    // from the same default.
    EXPECT_FLOAT_EQ (p.getDefaultValue(), 1.0f);
    EXPECT_FLOAT_EQ (p.getValue(), 1.0f);
    Parameter q ("flt1", "Float", "", juce::NormalisableRange<float> (0, 10, 4), 3.0f); // not snapped
    // Snapping to the interval of 4 would turn 3 into 4 and give 0.4; the default stays at 3 / 10.
    EXPECT_FLOAT_EQ (q.getDefaultValue(), 0.3f);
}

TEST (Parameter, OnOffTexts)
{
    Parameter p ("ctl0", "Power", false);
    EXPECT_EQ (p.getText (0.0f, 0), "Off");
    EXPECT_EQ (p.getText (1.0f, 0), "On");
    EXPECT_FLOAT_EQ (p.getValueForText ("on"), 1.0f);
    EXPECT_FLOAT_EQ (p.getValueForText ("ON"), 1.0f);
    EXPECT_FLOAT_EQ (p.getValueForText ("1"), 1.0f);
    // Besides "on" in either case, only the number 1 switches on; other numbers and words mean
    // off. The number is read leniently, so leading spaces, a plus sign and trailing letters don't
    // matter.
    EXPECT_FLOAT_EQ (p.getValueForText ("7"), 0.0f);
    EXPECT_FLOAT_EQ (p.getValueForText ("maybe"), 0.0f);
    EXPECT_FLOAT_EQ (p.getValueForText ("  +1x"), 1.0f);
    EXPECT_FALSE (p.isBoolean());
    EXPECT_TRUE (p.isDiscrete());
    EXPECT_FLOAT_EQ (Parameter ("ctl1", "Power", true).getDefaultValue(), 1.0f);
}

TEST (Parameter, ChoiceStepsAndTexts)
{
    Parameter p ("amps", "Amp", juce::StringArray { "None", "A", "B", "C", "D" }, 2);
    EXPECT_EQ (p.getNumSteps(), 5);
    // Five choices are spread over 0 to 1 in steps of 0.25, so index 2 sits at 0.5.
    EXPECT_FLOAT_EQ (p.getDefaultValue(), 0.5f);
    EXPECT_EQ (p.getText (0.5f, 0), "B");
    EXPECT_EQ (p.getText (0.3f, 0), "A"); // plain 1.2 snaps to 1
    // Choice names match regardless of case, so "c" finds index 3, or 0.75. A number is taken as
    // an index: 4 is the last choice, and 5 is past the end and falls back to the first.
    EXPECT_FLOAT_EQ (p.getValueForText ("c"), 0.75f);
    EXPECT_FLOAT_EQ (p.getValueForText ("4"), 1.0f);
    EXPECT_FLOAT_EQ (p.getValueForText ("5"), 0.0f);
    // A continuous parameter has no real step count and reports the largest int.
    EXPECT_EQ (makeFloat (0, 1, 0)->getNumSteps(), std::numeric_limits<int>::max());
}

TEST (Parameter, DiscreteSnapsNormalisedValues)
{
    Parameter p ("amps", "Amp", juce::StringArray { "a", "b", "c" }, 0);
    // Three choices lie at 0, 0.5 and 1. The value 0.4 is plain 0.8, which snaps to index 1, and
    // 0.8 is plain 1.6, which snaps to index 2.
    p.setValue (0.4f);
    EXPECT_FLOAT_EQ (p.getValue(), 0.5f);
    p.setValue (0.8f);
    EXPECT_FLOAT_EQ (p.getValue(), 1.0f);
    auto f = makeFloat (0, 10, 1);
    f->setValue (1.5f);
    EXPECT_FLOAT_EQ (f->getValue(), 1.0f);
    f->setValue (-2.0f);
    EXPECT_FLOAT_EQ (f->getValue(), 0.0f);
    f->setPlainValue (3.3f, Parameter::userEdit); // continuous: clamped, not snapped
    EXPECT_NEAR (f->getPlainValue(), 3.3f, 1e-5f);
}

TEST (Parameter, SetDefaultValue)
{
    auto p = makeFloat (0, 10, 0);
    int calls = 0;
    p->valueChanged = [&] (Parameter*) { ++calls; };
    // The result is the normalised default after clamping: 20 becomes 10, so 1.0. The current
    // value stays at 0 and valueChanged isn't called.
    EXPECT_FLOAT_EQ (p->setDefaultValue (20.0f), 1.0f);
    EXPECT_FLOAT_EQ (p->getDefaultValue(), 1.0f);
    EXPECT_FLOAT_EQ (p->getValue(), 0.0f);
    EXPECT_EQ (calls, 0);
}

TEST (Parameter, SameValueCallsNothing)
{
    auto p = makeFloat (0, 10, 0);
    RecordingListener listener;
    p->addListener (&listener);
    int calls = 0;
    p->valueChanged = [&] (Parameter*) { ++calls; };
    // The parameter already stands at 0, so neither setter may call back or queue a message; the
    // later change to 0.5 does each once.
    p->setValue (0.0f);
    p->setNormalisedValue (0.0f, Parameter::userEdit);
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (p->changeMessage->pending.load(), 0);
    p->setValue (0.5f);
    EXPECT_EQ (calls, 1);
    QN::Test::pumpMessages (20);
    EXPECT_EQ (listener.kinds.size(), 1u);
    p->removeListener (&listener);
}

TEST (Parameter, NonFiniteValuesAreIgnored)
{
    auto p = makeFloat (0, 10, 0);
    int calls = 0;
    p->valueChanged = [&] (Parameter*) { ++calls; };
    p->setValue (std::numeric_limits<float>::quiet_NaN());
    // Infinity is dropped, not clamped; clamping would have moved the value to the range end and
    // called valueChanged.
    p->setPlainValue (std::numeric_limits<float>::infinity(), Parameter::userEdit);
    EXPECT_EQ (calls, 0);
    EXPECT_FLOAT_EQ (p->getValue(), 0.0f);
}

TEST (Parameter, CoalescedChangeMessageReportsEveryKind)
{
    auto p = makeFloat (0, 10, 0);
    RecordingListener listener;
    p->addListener (&listener);
    p->setNormalisedValue (0.1f, Parameter::hostEdit);
    p->setNormalisedValue (0.2f, Parameter::restore);
    p->setNormalisedValue (0.3f, Parameter::userEdit);
    // Three changes share one queued message, which has to remember each kind that occurred.
    EXPECT_EQ (p->changeMessage->pending.load(), 1);
    QN::Test::pumpMessages (30);
    // A single call with the first kind (0) would hide the restore; listeners get the first kind
    // first and then every other kind once, all with the latest value.
    ASSERT_EQ (listener.kinds.size(), 3u);
    EXPECT_EQ (listener.kinds[0], Parameter::hostEdit);
    // After the first kind, the order isn't that of the calls: the restore was made before the
    // user edit but is reported after it.
    EXPECT_EQ (listener.kinds[1], Parameter::userEdit);
    EXPECT_EQ (listener.kinds[2], Parameter::restore);
    for (auto v : listener.values)
        EXPECT_FLOAT_EQ (v, 0.3f);

    listener.kinds.clear();
    // Two changes of the same kind before delivery become a single call.
    p->setNormalisedValue (0.4f, Parameter::restore);
    p->setNormalisedValue (0.5f, Parameter::restore);
    QN::Test::pumpMessages (30);
    ASSERT_EQ (listener.kinds.size(), 1u);
    EXPECT_EQ (listener.kinds[0], Parameter::restore);
    p->removeListener (&listener);
}

// Without a listener nothing is queued, although the value itself is still set.
TEST (Parameter, NoListenerNoMessage)
{
    auto p = makeFloat (0, 10, 0);
    p->setValue (0.7f);
    EXPECT_EQ (p->changeMessage->pending.load(), 0);
}

TEST (Parameter, DestroyedWhileMessageQueued)
{
    // Declared outside the block so that it outlives the parameter. The message is still queued
    // when the parameter goes, and delivering it must neither touch the dead parameter nor call
    // the listener.
    RecordingListener listener;
    {
        auto p = makeFloat (0, 10, 0);
        p->addListener (&listener);
        p->setValue (0.7f);
        EXPECT_EQ (p->changeMessage->pending.load(), 1);
    }
    QN::Test::pumpMessages (30);
    EXPECT_TRUE (listener.kinds.empty());
}

TEST (Parameter, GlobalIgnoresWorkspaces)
{
    auto p = makeFloat (0, 10, 0);
    RecordingListener listener;
    p->addListener (&listener);
    p->setGlobal();
    EXPECT_EQ (listener.stateChanges, 1);
    // Setting the flag again changes nothing, so there is no second notice.
    p->setGlobal();
    EXPECT_EQ (listener.stateChanges, 1);
    int calls = 0;
    p->valueChanged = [&] (Parameter*) { ++calls; };
    // A global parameter has one value for all workspaces, so switching, copying and swapping
    // leave it alone.
    p->workspaceChanged (0);
    p->copyWorkspace (0, 0);
    p->swapWorkspaces (0, 0);
    EXPECT_EQ (calls, 0);
    p->removeListener (&listener);
}

// There is one workspace, so 0 is the only valid slot. Any operation naming another slot, below or
// above, must leave both the value and currentWorkspace as they were.
TEST (Parameter, WorkspaceOperationsStayInSlots)
{
    auto p = makeFloat (0, 10, 0);
    int calls = 0;
    p->valueChanged = [&] (Parameter*) { ++calls; };
    p->workspaceChanged (0);  // current: nothing
    p->workspaceChanged (5);  // outside the slots: ignored
    p->workspaceChanged (-1);
    p->copyWorkspace (0, 3);
    p->swapWorkspaces (0, 7);
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (p->currentWorkspace, 0);
    EXPECT_EQ (QN::numWorkspaces, 1);
}

TEST (Parameter, StateFlagsNotify)
{
    auto p = makeFloat (0, 10, 0);
    RecordingListener listener;
    p->addListener (&listener);
    p->setHelpText ("help");
    p->setHelpText ("help");
    p->setDisabled (true);
    p->setDisabled (true);
    p->setDiscrete (true);
    p->setMetaParameter();
    p->setMetaParameter();
    // Help text, disabled, discrete and meta give one notice each; repeating a call with the same
    // value adds none.
    EXPECT_EQ (listener.stateChanges, 4);
    EXPECT_TRUE (p->isMetaParameter());
    // Being disabled doesn't take away automation: the parameter was disabled above and still
    // reports itself as automatable.
    EXPECT_TRUE (p->isAutomatable());
    EXPECT_FALSE (p->isOrientationInverted());
    EXPECT_EQ (p->getLabel(), "");
    p->notifyControlHighlight (true, juce::Colours::red);
    EXPECT_EQ (listener.highlights, 1);
    p->removeListener (&listener);
}

TEST (Parameter, SetRange)
{
    auto p = makeFloat (0, 10, 0);
    RecordingListener listener;
    startHeardAtFour (*p, listener);

    p->setRange (juce::NormalisableRange<float> (0, 10, 0)); // equal: nothing
    EXPECT_EQ (listener.stateChanges, 0);

    int calls = 0;
    p->valueChanged = [&] (Parameter*) { ++calls; };
    // The plain value wins over the normalised one: 4 was 0.4 in 0 to 10 and becomes 0.2 in 0 to
    // 20. That stored change calls valueChanged and reaches listeners as a restore, not as a user
    // edit.
    p->setRange (juce::NormalisableRange<float> (0, 20, 0)); // plain 4 kept, normalised changes
    EXPECT_NEAR (p->getPlainValue(), 4.0f, 1e-5f);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (listener.stateChanges, 1);
    QN::Test::pumpMessages (20);
    ASSERT_EQ (listener.kinds.size(), 1u);
    EXPECT_EQ (listener.kinds[0], Parameter::restore);

    p->setRange (juce::NormalisableRange<float> (0, 2, 0)); // clamped into the new range
    EXPECT_FLOAT_EQ (p->getPlainValue(), 2.0f);
    EXPECT_EQ (calls, 2);

    // The plain value 2 is the end of both ranges, so the normalised value stays 1. Listeners
    // still get a state notice, their third, because the interval differs.
    p->setRange (juce::NormalisableRange<float> (0, 2, 0.5f)); // normalised stays 1: no restore
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (listener.stateChanges, 3);
    p->removeListener (&listener);
}

TEST (Parameter, SetShapeReplacesRangeSnappingAndTextsInOneStep)
{
    auto p = makeFloat (0, 10, 0.1f);
    RecordingListener listener;
    startHeardAtFour (*p, listener);

    Parameter::Shape notes;
    notes.range = { 0.0f, 7.0f, 1.0f, 1.0f };
    notes.discrete = true;
    notes.valueToText = [] (float v) { return "note " + juce::String ((int) v); };
    // Gives a plain value, "note 6" becoming 6; getValueForText then normalises it to 6 / 7, which
    // is why the check below converts it back.
    notes.textToValue = [] (const juce::String& t) { return t.getTrailingIntValue() * 1.0f; };
    p->setShape (notes);

    EXPECT_EQ (listener.stateChanges, 1) << "one notice for the whole swap";
    EXPECT_TRUE (p->isDiscrete());
    // 0 to 7 in steps of 1 makes eight positions, both ends included.
    EXPECT_EQ (p->getNumSteps(), 8);
    // Plain 4 moves from 0.4 to 4 / 7 in normalised terms, so this swap also sends a value change,
    // delivered as one restore after pumping.
    EXPECT_EQ (p->getPlainValue(), 4.0f) << "the plain value is kept";
    EXPECT_EQ (p->getText (p->getValue(), 100), "note 4");
    EXPECT_EQ (p->getRange().convertFrom0to1 (p->getValueForText ("note 6")), 6.0f);
    QN::Test::pumpMessages (20);
    ASSERT_EQ (listener.kinds.size(), 1u);
    EXPECT_EQ (listener.kinds[0], Parameter::restore);

    // Empty text functions bring back the built-in text, where an interval of 0.1 gives one
    // decimal.
    p->setShape ({ { 0.0f, 10.0f, 0.1f, 1.0f }, false, {}, {} });
    EXPECT_FALSE (p->isDiscrete());
    EXPECT_EQ (p->getText (p->getValue(), 100), "4.0");
    p->removeListener (&listener);
}

TEST (Parameter, ReplaceStoresOnlyOverTheExpectedValue)
{
    auto p = makeFloat (0, 10, 0);
    int calls = 0;
    p->valueChanged = [&] (Parameter*) { ++calls; };
    p->setNormalisedValue (0.3f, Parameter::restore);
    // Setting up the 0.3 counted as a change, so the count starts again from here.
    calls = 0;

    // The first argument is the value the caller believes is stored. It says 0.2 while 0.3 stands,
    // so nothing is written and the result is false.
    EXPECT_FALSE (p->replaceNormalisedValue (0.2f, 0.7f, Parameter::restore)) << "another value stands";
    EXPECT_EQ (p->getValue(), 0.3f);
    EXPECT_FALSE (p->replaceNormalisedValue (0.3f, 0.3f, Parameter::restore)) << "nothing to change";
    EXPECT_EQ (calls, 0);
    EXPECT_TRUE (p->replaceNormalisedValue (0.3f, 0.7f, Parameter::restore));
    EXPECT_EQ (p->getValue(), 0.7f);
    EXPECT_EQ (calls, 1);
}

TEST (Parameter, ChunkElementFormat)
{
    Parameter p ("flt0", "Float", "", juce::NormalisableRange<float> (0, 10, 0), 5.0f);
    // True asks for the chunk form, which puts the values inside a workspace element; false asks
    // for the flat preset form. Once the parameter is global, both forms are flat.
    auto chunk = p.createState (true);
    EXPECT_EQ (chunk->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()),
               "<param id=\"flt0\"><workspace id=\"0\"><val>5.0000000000</val><normval>0.5000000000</normval></workspace></param>");
    auto preset = p.createState (false);
    EXPECT_EQ (preset->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()),
               "<param id=\"flt0\"><val>5.0000000000</val><normval>0.5000000000</normval></param>");
    p.setGlobal();
    EXPECT_EQ (p.createState (true)->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()),
               "<param id=\"flt0\"><val>5.0000000000</val><normval>0.5000000000</normval></param>");
}

TEST (Parameter, SetStateReadsPlainValue)
{
    auto p = makeFloat (0, 10, 0);
    int kinds = -1;
    RecordingListener listener;
    p->addListener (&listener);

    // The two values disagree on purpose: normval 0.9 would mean plain 9, so getting 2.5 shows
    // that val is read.
    auto chunk = juce::parseXML ("<param id=\"flt0\"><workspace id=\"0\"><val>2.5</val><normval>0.9</normval></workspace></param>");
    p->setState (*chunk, true);
    EXPECT_FLOAT_EQ (p->getPlainValue(), 2.5f);
    QN::Test::pumpMessages (20);
    ASSERT_EQ (listener.kinds.size(), 1u);
    kinds = listener.kinds[0];
    EXPECT_EQ (kinds, Parameter::restore);

    // flat children in chunk mode on a non-global parameter: nothing changes
    p->setState (*juce::parseXML ("<param id=\"flt0\"><val>7</val></param>"), true);
    EXPECT_FLOAT_EQ (p->getPlainValue(), 2.5f);
    // workspace with another id: nothing
    p->setState (*juce::parseXML ("<param id=\"flt0\"><workspace id=\"1\"><val>7</val></workspace></param>"), true);
    EXPECT_FLOAT_EQ (p->getPlainValue(), 2.5f);
    // only normval: nothing
    p->setState (*juce::parseXML ("<param id=\"flt0\"><normval>1</normval></param>"), false);
    EXPECT_FLOAT_EQ (p->getPlainValue(), 2.5f);
    // preset mode reads flat val; out of range clamps
    p->setState (*juce::parseXML ("<param id=\"flt0\"><val>70</val></param>"), false);
    EXPECT_FLOAT_EQ (p->getPlainValue(), 10.0f);
    // NaN never reaches the parameter
    p->setState (*juce::parseXML ("<param id=\"flt0\"><val>nan</val></param>"), false);
    EXPECT_FLOAT_EQ (p->getPlainValue(), 10.0f);
    EXPECT_FALSE (std::isnan (p->getValue()));

    // a global parameter reads its flat val in chunk mode
    p->setGlobal();
    p->setState (*juce::parseXML ("<param id=\"flt0\"><val>1</val></param>"), true);
    EXPECT_FLOAT_EQ (p->getPlainValue(), 1.0f);
    p->removeListener (&listener);
}

TEST (Parameter, ValueChangedRunsSynchronously)
{
    auto p = makeFloat (0, 10, 0);
    float seen = -1.0f;
    p->valueChanged = [&] (Parameter* q) { seen = q->getPlainValue(); };
    p->setPlainValue (3.0f, Parameter::restore);
    // Checked without pumping messages: valueChanged runs inside the setter, and the new value is
    // already stored when it does.
    EXPECT_FLOAT_EQ (seen, 3.0f);
}

TEST (Parameter, IdVersionAndName)
{
    Parameter p ("ctl3", "A rather long parameter name", "", {}, 0.0f);
    EXPECT_EQ (p.paramID, "ctl3");
    // The length limit passed to getName is ignored and the full name comes back.
    EXPECT_EQ (p.getName (4), "A rather long parameter name");
    EXPECT_EQ (p.getVersionHint(), 1);
}
