// Parameter widgets driven like a user would: drags, wheel, Alt-clicks, typed
// values, switch clicks, menu choices; and what the host sees of them.
#include "GuiTestSupport.h"
#include "QNModules/gui/MeterComponent.h"
#include "QNModules/gui/ParamSliders.h"
#include "QNModules/gui/ParamSwitches.h"
#include "QNModules/gui/SpinnerBox.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace QN;
using namespace QN::GuiTest;

namespace
{
struct WidgetFixture : ::testing::Test
{
    TestProcessor processor;
    HostRecorder host { processor };
    ImageSprite knobStrip { numberedStrip (129, 129, 151), 3, 151, false };
    ImageSprite footStrip { numberedStrip (216, 240, 3), 3, 3, false, { 3, 2, 42, 42 } };

    void pump() { QN::Test::pumpMessages (30); }

    /** A vertical drag on a knob from its centre by dy pixels (negative = up). */
    void drag (ParamKnob& knob, float dy, int mods = 0)
    {
        const juce::Point<float> start (21.0f, 21.0f);
        knob.mouseDown (mouseEvent (knob, start, leftButton (mods), start));
        knob.mouseDrag (mouseEvent (knob, start.translated (0.0f, dy), leftButton (mods), start, true));
        knob.mouseUp (mouseEvent (knob, start.translated (0.0f, dy), juce::ModifierKeys (mods), start, true));
    }
};
} // namespace

TEST_F (WidgetFixture, KnobSizesItselfFromItsStripAndIsScalable)
{
    ParamKnob knob (processor.gain, &knobStrip);
    EXPECT_EQ (knob.getWidth(), 43);
    EXPECT_EQ (knob.getHeight(), 43);
    EXPECT_TRUE ((bool) knob.getProperties()["scalable"]);
    EXPECT_NE (knob.getPopup(), nullptr) << "knobs always have a value popup";
    EXPECT_EQ (knob.getTooltip(), "Input gain");

    ParamKnob plain (processor.gain, nullptr);
    EXPECT_FALSE ((bool) plain.getProperties()["scalable"]);
}

TEST_F (WidgetFixture, KnobFrameFollowsTheValue)
{
    ParamKnob knob (processor.gain, &knobStrip);
    struct Case { float plain; int frame; };
    for (auto c : { Case { 0.0f, 0 }, Case { 10.0f, 150 }, Case { 5.0f, 75 }, Case { 3.33f, 49 } })
    {
        processor.gain->setPlainValue (c.plain, Parameter::restore);
        pump();
        EXPECT_EQ (knob.getFrameIndex(), c.frame) << c.plain;
        const auto image = render (knob);
        EXPECT_EQ (image.getPixelAt (21, 21).getRed(), c.frame) << "the drawn pixels are that frame";
    }

    // A stepped knob shows only step frames, even between steps.
    ParamKnob stepped (processor.steps, &knobStrip);
    stepped.setValue (0.45, juce::dontSendNotification);
    EXPECT_EQ (stepped.getFrameIndex(), 50);   // 0.45 snaps to 1/3
}

TEST_F (WidgetFixture, DragMovesTheParameterWithOneGesture)
{
    ParamKnob knob (processor.gain, &knobStrip);
    processor.gain->setPlainValue (0.0f, Parameter::restore);
    pump();
    host.begins.clear();
    host.ends.clear();

    drag (knob, -250.0f);   // the full range takes 250 pixels
    EXPECT_NEAR (processor.gain->getPlainValue(), 10.0f, 1.0e-4f);
    EXPECT_EQ (host.begins, std::vector<int> { processor.gain->getParameterIndex() });
    EXPECT_EQ (host.ends, std::vector<int> { processor.gain->getParameterIndex() });

    // With Shift held at the press the same move covers a quarter.
    processor.gain->setPlainValue (0.0f, Parameter::restore);
    pump();
    drag (knob, -250.0f, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (processor.gain->getPlainValue(), 2.5f, 1.0e-3f);
}

TEST_F (WidgetFixture, WheelSteps)
{
    ParamKnob stepped (processor.steps, &knobStrip);
    ParamKnob continuous (processor.gain, &knobStrip);
    processor.gain->setPlainValue (0.0f, Parameter::restore);
    pump();
    host.begins.clear();

    // One notch moves a 4-step parameter exactly one step.
    stepped.mouseWheelMove (mouseEvent (stepped, { 21, 21 }, {}, {}, false, 2000), wheel (0.1f));
    EXPECT_FLOAT_EQ (processor.steps->getPlainValue(), 1.0f);
    stepped.mouseWheelMove (mouseEvent (stepped, { 21, 21 }, {}, {}, false, 2001), wheel (0.1f));
    EXPECT_FLOAT_EQ (processor.steps->getPlainValue(), 2.0f);

    // Continuous: four times JUCE's default, JUCE's default with Shift.
    continuous.mouseWheelMove (mouseEvent (continuous, { 21, 21 }, {}, {}, false, 3000), wheel (0.1f));
    EXPECT_NEAR (processor.gain->getValue(), 0.06f, 1.0e-5f);
    continuous.mouseWheelMove (mouseEvent (continuous, { 21, 21 }, juce::ModifierKeys::shiftModifier, {}, false, 3001), wheel (0.1f));
    EXPECT_NEAR (processor.gain->getValue(), 0.075f, 1.0e-5f);

    // A horizontal swipe changes nothing.
    continuous.mouseWheelMove (mouseEvent (continuous, { 21, 21 }, {}, {}, false, 3002), wheel (0.0f, true, 0.5f));
    EXPECT_NEAR (processor.gain->getValue(), 0.075f, 1.0e-5f);

    EXPECT_EQ (host.begins.size(), 4u) << "each wheel step is a gesture of its own";
}

TEST_F (WidgetFixture, AltClickResetsAndTheDragThatFollowsIsIgnored)
{
    ParamKnob knob (processor.gain, &knobStrip);
    processor.gain->setPlainValue (9.0f, Parameter::restore);
    pump();
    host.begins.clear();

    drag (knob, -100.0f, juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (processor.gain->getPlainValue(), 5.0f) << "default, and the drag did not move it";
    EXPECT_TRUE (host.begins.empty()) << "an Alt-click is not handed on and opens no gesture";

    // Alt+Shift is a normal (fine) press, not a reset.
    processor.gain->setPlainValue (0.0f, Parameter::restore);
    pump();
    drag (knob, -100.0f, juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (processor.gain->getPlainValue(), 1.0f, 1.0e-3f);

    // A disabled knob resets nothing and ignores drags.
    processor.gain->setPlainValue (9.0f, Parameter::restore);
    processor.gain->setDisabled (true);
    pump();
    EXPECT_FALSE (knob.isEnabled());
    drag (knob, -100.0f, juce::ModifierKeys::altModifier);
    drag (knob, -100.0f);
    EXPECT_FLOAT_EQ (processor.gain->getPlainValue(), 9.0f);
}

TEST_F (WidgetFixture, TypedValueGoesThroughTheParameter)
{
    // The text field's life is driven through the label's own hooks: a real
    // text field grabs the keyboard focus, which needs a window on screen.
    ParamKnob knob (processor.gain, &knobStrip);
    auto* popup = knob.getPopup();
    ASSERT_NE (popup, nullptr);
    std::unique_ptr<juce::TextEditor> field (popup->createEditorComponent());
    popup->editorShown (field.get());
    EXPECT_EQ (host.begins.size(), 1u) << "typing is one gesture";

    // The input filter refuses letters and a sixth character.
    field->insertTextAtCaret ("12a3456");
    EXPECT_EQ (field->getText(), "12345");

    popup->editorAboutToBeHidden (field.get());
    EXPECT_EQ (host.ends.size(), 1u);
    popup->setText ("-5", juce::dontSendNotification);   // what Return commits
    popup->textWasEdited();
    pump();
    EXPECT_FLOAT_EQ (processor.gain->getPlainValue(), 0.0f) << "clamped to the range's start";
    EXPECT_EQ (popup->getText(), processor.gain->getText (0.0f, 100)) << "shows the parameter's text";
    EXPECT_TRUE (popup->isTimerRunning());

    popup->setText ("7.5", juce::dontSendNotification);
    popup->textWasEdited();
    EXPECT_FLOAT_EQ (processor.gain->getPlainValue(), 7.5f);
}

TEST_F (WidgetFixture, PopupShowsForEditsButNotForRestores)
{
    ParamKnob knob (processor.gain, &knobStrip);
    auto* popup = knob.getPopup();
    processor.gain->setPlainValue (3.0f, Parameter::restore);
    pump();
    EXPECT_FALSE (popup->isVisible());
    EXPECT_FALSE (popup->isTimerRunning());

    processor.gain->setPlainValue (4.0f, Parameter::hostEdit);
    pump();
    EXPECT_TRUE (popup->isTimerRunning());
    EXPECT_TRUE (popup->isVisible());
    EXPECT_EQ (popup->getText(), processor.gain->getText (processor.gain->getValue(), 100));
}

TEST_F (WidgetFixture, DeletedWidgetsHearNothingMore)
{
    const int gainListeners = processor.gain->listeners.size();
    const int modeListeners = processor.mode->listeners.size();
    auto knob = std::make_unique<ParamKnob> (processor.gain, &knobStrip);
    auto sw = std::make_unique<ParamSwitch> (processor.mode, &footStrip);
    sw->createPopup();
    processor.gain->setPlainValue (1.0f, Parameter::hostEdit);
    knob.reset();
    sw.reset();
    // The change message queued above and new ones find no listener left.
    processor.gain->setPlainValue (2.0f, Parameter::hostEdit);
    processor.mode->setPlainValue (1.0f, Parameter::hostEdit);
    pump();
    EXPECT_EQ (processor.gain->listeners.size(), gainListeners) << "knob and popup unregistered";
    EXPECT_EQ (processor.mode->listeners.size(), modeListeners) << "switch and popup unregistered";
}

TEST_F (WidgetFixture, SwitchTogglesAndAltClickShowsTheDefault)
{
    ParamSwitch sw (processor.mode, &footStrip);
    sw.setVisible (true);   // JUCE buttons only press while visible
    EXPECT_EQ (sw.getWidth(), 72);
    EXPECT_EQ (sw.getHeight(), 80);

    auto click = [&] (int mods) {
        const juce::Point<float> p (20.0f, 20.0f);
        juce::Component& c = sw;   // the button's mouse handlers are protected
        c.mouseDown (mouseEvent (sw, p, leftButton (mods), p));
        c.mouseUp (mouseEvent (sw, p, juce::ModifierKeys (mods), p));
    };
    // While held, a 3-frame footswitch shows its pressed frame.
    {
        juce::Component& c = sw;
        const juce::Point<float> p (20.0f, 20.0f);
        EXPECT_EQ (render (sw).getPixelAt (20, 20).getRed(), 0);
        c.mouseDown (mouseEvent (sw, p, leftButton(), p));
        EXPECT_EQ (render (sw).getPixelAt (20, 20).getRed(), 1);
        c.mouseUp (mouseEvent (sw, p, {}, p));
    }
    EXPECT_FLOAT_EQ (processor.mode->getPlainValue(), 1.0f);
    EXPECT_TRUE (sw.getToggleState());
    EXPECT_EQ (render (sw).getPixelAt (20, 20).getRed(), 2);
    click (0);
    EXPECT_FLOAT_EQ (processor.mode->getPlainValue(), 0.0f);

    // Alt-click on an "on" switch whose default is off shows off at once.
    processor.mode->setPlainValue (1.0f, Parameter::restore);
    pump();
    EXPECT_TRUE (sw.getToggleState());
    click (juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (processor.mode->getPlainValue(), 0.0f);
    EXPECT_FALSE (sw.getToggleState());

    // Only the footswitch's metal button takes clicks.
    EXPECT_TRUE (sw.hitTest (20, 20));
    EXPECT_FALSE (sw.hitTest (30, 70));
    EXPECT_FALSE (sw.hitTest (60, 10));

    // A switch on a parameter with more values writes only its ends.
    ParamSwitch multi (processor.choice, nullptr);
    multi.setToggleState (true, juce::dontSendNotification);
    multi.clicked ({});
    EXPECT_FLOAT_EQ (processor.choice->getPlainValue(), 4.0f);
}

TEST (ParamSwitchFrames, FrameTable)
{
    struct Case { int count; bool on, down; int frame; };
    for (auto c : { Case { 2, false, false, 0 }, Case { 2, true, true, 1 },
                    Case { 3, false, false, 0 }, Case { 3, true, false, 2 }, Case { 3, true, true, 1 }, Case { 3, false, true, 1 },
                    Case { 4, false, false, 0 }, Case { 4, false, true, 1 }, Case { 4, true, false, 2 }, Case { 4, true, true, 3 },
                    Case { 11, false, false, 0 }, Case { 11, true, false, 10 } })
        EXPECT_EQ (ParamSwitch::frameFor (c.count, c.on, c.down), c.frame) << c.count << c.on << c.down;
}

TEST_F (WidgetFixture, PowerSwitchUsesTheEmbeddedStrip)
{
    PowerSwitch power (processor.power);
    EXPECT_EQ (power.getWidth(), 24);
    EXPECT_EQ (power.getHeight(), 24);
    EXPECT_EQ (power.getSwitch().getBounds(), juce::Rectangle<int> (0, 0, 24, 24));
    EXPECT_TRUE (power.getSwitch().getToggleState());
}

TEST_F (WidgetFixture, MenuMapsIdsToValues)
{
    ParamMenu menu (processor.choice);
    ASSERT_EQ (menu.getNumItems(), 5);
    EXPECT_EQ (menu.getItemId (0), 1);
    EXPECT_EQ (menu.getItemText (2), "Two");
    EXPECT_FALSE ((bool) menu.getProperties()["scalable"]);
    pump();
    EXPECT_EQ (menu.getSelectedId(), 1);

    menu.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.choice->getPlainValue(), 2.0f);

    // A restore re-selects without writing back.
    host.changes.clear();
    processor.choice->setPlainValue (4.0f, Parameter::restore);
    pump();
    EXPECT_EQ (menu.getSelectedId(), 5);
    const auto reports = host.changes.size();
    pump();
    EXPECT_EQ (host.changes.size(), reports);

    // Nothing selected is not a choice: the minimum is not written.
    menu.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.choice->getPlainValue(), 4.0f);

    // A newer restore (a host thread restoring state) that lands after the menu showed
    // an older one keeps its value: the menu never writes back what it was shown.
    processor.choice->setPlainValue (3.0f, Parameter::restore);
    menu.parameterValueChanged (processor.choice, Parameter::restore);
    processor.choice->setPlainValue (1.0f, Parameter::restore);
    pump();
    EXPECT_FLOAT_EQ (processor.choice->getPlainValue(), 1.0f);
    EXPECT_EQ (menu.getSelectedId(), 2);
}

TEST_F (WidgetFixture, RadioStripPicksByPositionAndCancelsDrags)
{
    ImageSprite strip (numberedStrip (300, 30, 4), 3, 4, false);   // 100 x 10 logical
    ParamRadio radio (processor.steps, &strip, 4, true);
    ASSERT_EQ (radio.getWidth(), 100);
    const juce::Point<float> at (60.0f, 5.0f);
    radio.mouseDown (mouseEvent (radio, at, leftButton(), at));
    radio.mouseUp (mouseEvent (radio, at, {}, at));
    EXPECT_EQ (radio.getCurrentIndex(), 2);
    EXPECT_FLOAT_EQ (processor.steps->getPlainValue(), 2.0f);

    const juce::Point<float> first (5.0f, 5.0f);
    radio.mouseDown (mouseEvent (radio, first, leftButton(), first));
    EXPECT_FLOAT_EQ (processor.steps->getPlainValue(), 0.0f);
    radio.mouseUp (mouseEvent (radio, { 90.0f, 5.0f }, {}, first, true));
    EXPECT_FLOAT_EQ (processor.steps->getPlainValue(), 2.0f) << "dragging away restores the previous index";
    EXPECT_EQ (host.begins.size(), host.ends.size());

    // An empty strip has no positions to divide by.
    ParamRadio empty (processor.steps, &strip, 0, true);
    empty.mouseDown (mouseEvent (empty, at, leftButton(), at));
    empty.mouseUp (mouseEvent (empty, at, {}, at));
    EXPECT_FLOAT_EQ (processor.steps->getPlainValue(), 2.0f);
}

TEST (MeterComponent, Ballistics)
{
    ImageSprite strip (numberedStrip (60, 60, 21), 3, 21, false);
    MeterComponent meter (&strip, [] (float v) { return v; });
    EXPECT_FALSE (meter.isOpaque()) << "transparent art is never drawn opaque";
    EXPECT_EQ (meter.getWidth(), 20);

    meter.fallTime = 1.0f;
    meter.update (1.0f, 0.033);
    EXPECT_FLOAT_EQ (meter.getPosition(), 1.0f);
    meter.update (0.0f, 0.033);
    EXPECT_FLOAT_EQ (meter.getPosition(), 1.0f) << "holds one frame";
    meter.update (0.0f, 0.033);
    EXPECT_NEAR (meter.getPosition(), 0.967f, 1.0e-5f);
    meter.update (0.0f, 0.033);
    EXPECT_NEAR (meter.getPosition(), 0.934f, 1.0e-5f);

    meter.fallTime = 0.0f;
    meter.update (0.5f, 0.033);
    EXPECT_FLOAT_EQ (meter.getPosition(), 0.5f);
    meter.update (3.0f, 0.033);
    EXPECT_FLOAT_EQ (meter.getPosition(), 1.0f);
    EXPECT_EQ (meter.getFrameIndex(), 20);
    meter.update (0.999f, 0.033);
    EXPECT_EQ (meter.getFrameIndex(), 19);
    meter.update (std::numeric_limits<float>::quiet_NaN(), 0.033);
    EXPECT_FLOAT_EQ (meter.getPosition(), 0.0f);

    meter.update (0.55f, 0.033);
    EXPECT_EQ (render (meter).getPixelAt (10, 10).getRed(), 11) << "the meter displays frame 11";

    // An RGB strip covers every pixel, so that meter may be opaque.
    ImageSprite rgb (juce::Image (juce::Image::RGB, 30, 60, true), 3, 2, false);
    MeterComponent solid (&rgb, [] (float v) { return v; });
    EXPECT_TRUE (solid.isOpaque());
}

TEST (SpinnerBox, RangeStepAndButtons)
{
    SpinnerBox box;
    int calls = 0;
    box.onValueChange = [&] { ++calls; };
    box.setRange (-24.0, 0.0, 1.0);
    EXPECT_EQ (box.getAllowedCharacters(), "0123456789-");
    EXPECT_EQ (box.getMaxLength(), 3);
    EXPECT_EQ (box.getDecimals(), 0);

    box.setValue (5.0);
    EXPECT_EQ (box.getTextField().getText(), "0");
    box.setValue (-30.0);
    EXPECT_EQ (box.getTextField().getText(), "-24");
    EXPECT_FALSE (box.getMinusButton().isEnabled());
    EXPECT_TRUE (box.getPlusButton().isEnabled());

    const int before = calls;
    box.setValue (-24.0);
    EXPECT_EQ (calls, before) << "the same value does not call back";

    box.setRange (0.0, 1.0, 0.01);
    EXPECT_EQ (box.getDecimals(), 2);
    EXPECT_EQ (box.getAllowedCharacters(), "0123456789.");

    // A step of 0 takes the value as it is instead of dividing by zero.
    box.setRange (0.0, 10.0, 0.0);
    box.setValue (3.3);
    EXPECT_DOUBLE_EQ (box.getValue(), 3.3);
}
