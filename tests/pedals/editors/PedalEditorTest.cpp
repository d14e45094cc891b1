// The eight pedal editors, in whichever build the program links (board faces
// or the single-pedal plug-ins with their bars): bindings, positions, the
// bypass overlay, the rate lamp and scaling.
#include "QNModules/gui/ParamSliders.h"
#include "QNModules/gui/ParamSwitches.h"
#include "pedals/QZ01/Qz01AudioProcessorEditor.h"
#include "pedals/QZ02/Qz02AudioProcessorEditor.h"
#include "pedals/QZ03/Qz03AudioProcessorEditor.h"
#include "pedals/QZ04/Qz04AudioProcessorEditor.h"
#include "pedals/QZ05/Qz05AudioProcessorEditor.h"
#include "pedals/QZ06/Qz06AudioProcessorEditor.h"
#include "pedals/QZ07/Qz07AudioProcessorEditor.h"
#include "pedals/QZ08/Qz08AudioProcessorEditor.h"
#include "tests/support/EditorRoom.h"
#include "tests/support/EditorSnapshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>

namespace
{
// A constant rather than the macro itself, so ordinary conditions can use it and both branches are
// compiled in each build. Only code that needs the bars stays behind the preprocessor.
constexpr bool singleBuild = QN_PEDAL_SINGLE_PLUGIN != 0;

enum class Widget { knob, footswitch, lamp, toggle };

struct Expected
{
    const char* parameter;   // display name the widget is bound to
    Widget widget;
    int x, y;                // top-left corner in face pixels
    bool takesClicks;
};

struct PedalCase
{
    const char* name;
    std::function<std::unique_ptr<PedalProcessor>()> make;
    // Rows must stand in the order in which the editor returns its widgets, because the test pairs
    // the two lists by index.
    std::vector<Expected> board, single;
    juce::Point<int> rateLed;   // (-1, -1): the pedal has a Power lamp instead
    bool ownOversampling;       // single build: the bottom bar holds the "ovsp" menu
    const std::vector<Expected>& controls() const { return singleBuild ? single : board; }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PedalCase. Without it a failing case would be printed as raw bytes.
void PrintTo (const PedalCase& c, std::ostream* os) { *os << c.name; }

template <typename P>
std::function<std::unique_ptr<PedalProcessor>()> maker()
{
    return [] { return std::make_unique<P>(); };
}

using W = Widget;
const std::vector<PedalCase>& pedalCases()
{
    // A local static is built at the first call, so the table is ready whenever the suite asks for
    // it. Pedals with a rate lamp list no Power lamp, because the rate lamp goes dark with Power
    // instead; the others give (-1, -1).
    static const std::vector<PedalCase> cases {
        { "Fuzz", maker<Qz01AudioProcessor>(),
          { { "Volume", W::knob, 53, 55, true }, { "Fuzz", W::knob, 155, 55, true },
            { "Power", W::footswitch, 101, 187, true }, { "Power", W::lamp, 115, 25, false } },
          { { "Volume", W::knob, 67, 52, true }, { "Fuzz", W::knob, 195, 52, true },
            { "Power", W::footswitch, 127, 217, true }, { "Power", W::lamp, 144, 15, false } },
          { -1, -1 }, true },
        { "Overdrive", maker<Qz02AudioProcessor>(),
          { { "Level", W::knob, 40, 55, true }, { "Tone", W::knob, 104, 55, true }, { "Gain", W::knob, 168, 55, true },
            { "Power", W::footswitch, 101, 185, true }, { "Power", W::lamp, 115, 21, false } },
          { { "Level", W::knob, 51, 52, true }, { "Tone", W::knob, 131, 52, true }, { "Gain", W::knob, 211, 52, true },
            { "Power", W::footswitch, 127, 215, true }, { "Power", W::lamp, 144, 10, false } },
          { -1, -1 }, true },
        { "ChorusVibrato", maker<Qz03AudioProcessor>(),
          { { "Speed", W::knob, 53, 55, true }, { "Depth", W::knob, 155, 55, true },
            { "Mode", W::footswitch, 39, 187, true }, { "Mode", W::lamp, 43, 169, false },
            { "Sync", W::toggle, 115, 64, true }, { "Power", W::footswitch, 164, 187, true } },
          { { "Speed", W::knob, 67, 52, true }, { "Depth", W::knob, 195, 52, true },
            { "Mode", W::footswitch, 49, 217, true }, { "Mode", W::lamp, 54, 194, false },
            { "Sync", W::toggle, 145, 63, true }, { "Power", W::footswitch, 206, 217, true } },
          singleBuild ? juce::Point<int> (144, 15) : juce::Point<int> (115, 25), false },
        { "OpticalCompressor", maker<Qz04AudioProcessor>(),
          { { "Output", W::knob, 53, 59, true }, { "Threshold", W::knob, 155, 59, true },
            { "Power", W::footswitch, 101, 187, true }, { "Power", W::lamp, 115, 26, false } },
          { { "Output", W::knob, 67, 57, true }, { "Threshold", W::knob, 195, 57, true },
            { "Power", W::footswitch, 127, 217, true }, { "Power", W::lamp, 144, 16, false } },
          { -1, -1 }, true },
        { "Enhancer", maker<Qz05AudioProcessor>(),
          { { "Lo Contour", W::knob, 53, 55, true }, { "Process", W::knob, 155, 55, true },
            { "Power", W::footswitch, 101, 187, true }, { "Power", W::lamp, 115, 26, false } },
          { { "Lo Contour", W::knob, 67, 52, true }, { "Process", W::knob, 195, 52, true },
            { "Power", W::footswitch, 127, 217, true }, { "Power", W::lamp, 144, 16, false } },
          { -1, -1 }, false },
        { "PhaseVibe", maker<Qz06AudioProcessor>(),
          { { "Speed", W::knob, 53, 55, true }, { "Intensity", W::knob, 155, 55, true },
            { "Sync", W::toggle, 115, 64, true }, { "Power", W::footswitch, 101, 187, true } },
          { { "Speed", W::knob, 67, 52, true }, { "Intensity", W::knob, 195, 52, true },
            { "Sync", W::toggle, 145, 63, true }, { "Power", W::footswitch, 127, 217, true } },
          singleBuild ? juce::Point<int> (144, 13) : juce::Point<int> (115, 24), false },
        { "TremoloAutoPan", maker<Qz07AudioProcessor>(),
          { { "Speed", W::knob, 53, 55, true }, { "Depth", W::knob, 155, 55, true },
            { "Mode", W::footswitch, 39, 187, true }, { "Mode", W::lamp, 43, 169, false },
            { "Sync", W::toggle, 115, 63, true }, { "Power", W::footswitch, 164, 187, true } },
          { { "Speed", W::knob, 67, 52, true }, { "Depth", W::knob, 195, 52, true },
            { "Mode", W::footswitch, 49, 217, true }, { "Mode", W::lamp, 54, 194, false },
            { "Sync", W::toggle, 145, 62, true }, { "Power", W::footswitch, 206, 217, true } },
          singleBuild ? juce::Point<int> (144, 13) : juce::Point<int> (115, 24), false },
        { "Delay", maker<Qz08AudioProcessor>(),
          { { "Time 1", W::knob, 33, 47, true }, { "Time 2", W::knob, 103, 47, true }, { "Repeat", W::knob, 174, 47, true },
            { "Mix", W::knob, 103, 120, true }, { "Mode", W::footswitch, 39, 189, true }, { "Mode", W::lamp, 43, 163, false },
            { "Sync", W::toggle, 115, 187, true }, { "Power", W::footswitch, 165, 189, true }, { "Power", W::lamp, 115, 17, false } },
          { { "Time 1", W::knob, 42, 42, true }, { "Time 2", W::knob, 130, 42, true }, { "Repeat", W::knob, 218, 42, true },
            { "Mix", W::knob, 130, 133, true }, { "Mode", W::footswitch, 49, 220, true }, { "Mode", W::lamp, 54, 187, false },
            { "Sync", W::toggle, 145, 217, true }, { "Power", W::footswitch, 207, 220, true }, { "Power", W::lamp, 144, 5, false } },
          { -1, -1 }, false },
    };
    return cases;
}

/** Widget size in face pixels for each kind in this build. */
juce::Point<int> sizeOf (Widget w)
{
    switch (w)
    {
        case Widget::knob: return singleBuild ? juce::Point<int> (54, 54) : juce::Point<int> (43, 43);
        case Widget::footswitch: return singleBuild ? juce::Point<int> (90, 100) : juce::Point<int> (72, 80);
        case Widget::toggle: return singleBuild ? juce::Point<int> (24, 35) : juce::Point<int> (19, 28);
        case Widget::lamp: break;
    }
    // Reached for lamps only, whose size the caller does not check. With no default label the
    // compiler can warn when a new kind is added.
    return {};
}

bool takesClicks (juce::Component& c)
{
    // JUCE writes two answers, one for the component and one for its children; only the first
    // matters here, as it decides whether a click lands on the widget itself.
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self;
}

Widget kindOf (juce::Component& c)
{
    if (dynamic_cast<QN::ParamKnob*> (&c) != nullptr)
        return Widget::knob;
    // Whatever is neither knob nor switch, and a switch without a sprite, counts as a lamp. The
    // null test on the pointer must come first, since the sprite is read through it.
    auto* s = dynamic_cast<QN::ParamSwitch*> (&c);
    if (s == nullptr || s->getSprite() == nullptr)
        return Widget::lamp;
    // Footswitches have three frames, toggles two; lamps take no clicks.
    if (! takesClicks (c))
        return Widget::lamp;
    // Only clickable switches get here, so the lamps' own frame count cannot confuse the choice;
    // any count other than three is taken for a toggle.
    return s->getSprite()->getFrameCount() == 3 ? Widget::footswitch : Widget::toggle;
}

float readRateLight (PedalProcessor& p)
{
    if (auto* q = dynamic_cast<Qz03AudioProcessor*> (&p))
        return q->getRateLight();
    if (auto* q = dynamic_cast<Qz06AudioProcessor*> (&p))
        return q->getRateLight();
    if (auto* q = dynamic_cast<Qz07AudioProcessor*> (&p))
        return q->getRateLight();
    // -1 means that the pedal has no rate light; the rate lamp test leaves early for those and
    // does not compare it.
    return -1.0f;
}

class PedalEditorTest : public ::testing::TestWithParam<PedalCase>
{
protected:
    void SetUp() override
    {
        // The preferences are shared by the whole process, so a scale left by an earlier test
        // would carry over. It is set before the editor is created, which makes the 100 % layout
        // the starting point of each test.
        preferences->setValue ("scale", 100);
        processor = GetParam().make();
        // createEditor hands over ownership. If the cast fails the pointer is null, the assertion
        // ends SetUp and GoogleTest skips the test body, so the tests can use editor unchecked.
        editor.reset (dynamic_cast<PedalEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
    }
    void TearDown() override
    {
        // JUCE requires an editor to be deleted before its processor, hence this order; the
        // members are declared so that their own destruction would follow it too.
        editor.reset();
        processor.reset();
        preferences->setValue ("scale", 100);
    }

    QN::Parameter* param (const char* name) { return processor->parameterList.findParameterByName (name); }
    QN::Parameter* power() { return processor->parameterList.getParameter (0); }

    juce::SharedResourcePointer<QN::UserPreferences> preferences;
    std::unique_ptr<PedalProcessor> processor;
    std::unique_ptr<PedalEditor> editor;
};

TEST_P (PedalEditorTest, EveryControlIsBoundToItsParameterAtItsPlace)
{
    const auto& expected = GetParam().controls();
    const auto widgets = editor->getParameterWidgets();
    // Fatal, since the loop below indexes both lists and a shorter one would be read past its end.
    ASSERT_EQ (widgets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        auto& c = *widgets[i]->asComponent();
        SCOPED_TRACE (juce::String (e.parameter) + " #" + juce::String ((int) i));
        EXPECT_EQ (widgets[i]->getParameter(), param (e.parameter));
        EXPECT_EQ (kindOf (c), e.widget);
        // Positions are relative to the parent, which is the viewport, so they can be compared
        // with face pixels at 100 %.
        EXPECT_EQ (c.getPosition(), juce::Point<int> (e.x, e.y));
        if (e.widget != Widget::lamp)
        {
            EXPECT_EQ (juce::Point<int> (c.getWidth(), c.getHeight()), sizeOf (e.widget));
        }
        EXPECT_EQ (takesClicks (c), e.takesClicks);
        EXPECT_TRUE (c.isVisible());
        EXPECT_EQ (c.getParentComponent(), &editor->getViewport());
        // Mode footswitches and Sync toggles show their value like the knobs
        // do; Power and the lamps show none.
        const bool popup = e.widget == Widget::knob || e.widget == Widget::toggle
                           || (e.widget == Widget::footswitch && juce::String (e.parameter) != "Power");
        EXPECT_EQ (widgets[i]->getPopup() != nullptr, popup);
    }
    // Power controls bind to the first parameter, whatever its name.
    EXPECT_EQ (param ("Power"), power());
}

TEST_P (PedalEditorTest, FaceLiesUnderTheControlsAndTheOverlayAboveThem)
{
    auto& viewport = editor->getViewport();
    const juce::Rectangle<int> face (0, 0, PedalEditor::contentWidth, PedalEditor::contentHeight);
    // JUCE paints children from index 0 upwards, so the first lies at the back and the last in
    // front. A control added after the overlay would stay bright while the pedal is off.
    EXPECT_EQ (viewport.getChildComponent (0), &editor->getBackground());
    EXPECT_EQ (viewport.getChildComponent (viewport.getNumChildComponents() - 1), &editor->getOverlay());
    EXPECT_EQ (editor->getBackground().getBounds(), face);
    EXPECT_EQ (editor->getOverlay().getBounds(), face);
    EXPECT_TRUE (editor->getBackground().isOpaque());
    EXPECT_FALSE (editor->getOverlay().isVisible());   // Power starts on
    EXPECT_FALSE (takesClicks (editor->getOverlay()));
}

TEST_P (PedalEditorTest, MovingAKnobOrClickingASwitchChangesItsParameter)
{
    for (auto* w : editor->getParameterWidgets())
    {
        auto* p = w->getParameter();
        SCOPED_TRACE (p->getName (64));
        if (auto* knob = dynamic_cast<QN::ParamKnob*> (w))
        {
            knob->setValue (0.8, juce::sendNotificationSync);
            EXPECT_NEAR (p->getValue(), p->constrainNormalisedValue (0.8f), 1.0e-6f);
            EXPECT_EQ (knob->getFrameIndex(), juce::roundToInt (knob->getValue() * 150.0));
        }
        else if (auto* button = dynamic_cast<QN::ParamSwitch*> (w);
                 button != nullptr && takesClicks (*button))
        {
            const bool before = p->getPlainValue() >= 0.5f;
            button->triggerClick();
            QN::Test::pumpUntil ([&] { return (p->getPlainValue() >= 0.5f) != before; });
            EXPECT_NE (p->getPlainValue() >= 0.5f, before);
        }
    }
}

TEST_P (PedalEditorTest, PowerOffDarkensTheFaceAfterTheFadeAndOnClearsIt)
{
    auto& overlay = editor->getOverlay();
    // The overlay follows Power through the parameter's notices ...
    power()->setNormalisedValue (0.0f, 0);
    ASSERT_TRUE (QN::Test::pumpUntil ([&] { return overlay.isVisible(); }));
    power()->setNormalisedValue (1.0f, 0);
    ASSERT_TRUE (QN::Test::pumpUntil ([&] { return ! overlay.isVisible(); }));
    // ... and its fade starts from nothing, looked at as the overlay hears of the change
    // (the fade advances by the time passed, so after any pump a loaded machine may have
    // ended it); finishing it leaves the overlay fully shown.
    power()->setNormalisedValue (0.0f, 0);
    overlay.parameterValueChanged (power(), 0);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getAlpha(), 0.0f);
    EXPECT_TRUE (overlay.getAnimator().isAnimating (&overlay));
    overlay.getAnimator().cancelAllAnimations (true);
    EXPECT_EQ (overlay.getAlpha(), 1.0f);
    QN::Test::pumpMessages (20); // the notice still queued finds the overlay fully shown: no new fade
    EXPECT_EQ (overlay.getAlpha(), 1.0f);
    if (std::getenv ("QN_EDITOR_SNAPSHOT_DIR") != nullptr)
        QN::Test::keepSnapshot (editor->createComponentSnapshot (editor->getLocalBounds()),
                                juce::String (singleBuild ? "single_" : "board_") + GetParam().name + "_off.png");

    // Every Power control shows off, the rate lamp goes dark.
    for (auto* w : editor->getParameterWidgets())
    {
        if (w->getParameter() == power())
        {
            EXPECT_FALSE (dynamic_cast<QN::ParamSwitch*> (w)->getToggleState());
        }
    }
    if (auto* led = editor->getRateLed())
    {
        editor->updateFrame (0.033);
        EXPECT_EQ (led->getFrameIndex(), 0);
    }

    // The darkened face still lets the Power footswitch take the click.
    QN::ParamSwitch* footswitch = nullptr;
    for (auto* w : editor->getParameterWidgets())
        if (w->getParameter() == power() && kindOf (*w->asComponent()) == Widget::footswitch)
            footswitch = dynamic_cast<QN::ParamSwitch*> (w);
    ASSERT_NE (footswitch, nullptr);
    const auto cap = footswitch->getPosition() + (singleBuild ? juce::Point<int> (30, 29) : juce::Point<int> (24, 23));
    EXPECT_EQ (editor->getViewport().getComponentAt (cap), footswitch);
    // ... but not below its cap.
    const auto below = footswitch->getPosition() + juce::Point<int> (footswitch->getWidth() / 2, footswitch->getHeight() - 5);
    EXPECT_NE (editor->getViewport().getComponentAt (below), footswitch);

    power()->setNormalisedValue (1.0f, 0);
    EXPECT_TRUE (QN::Test::pumpUntil ([&] { return ! overlay.isVisible(); }));
}

TEST_P (PedalEditorTest, RateLampFollowsTheOscillatorWhilePowered)
{
    auto* led = editor->getRateLed();
    // A negative x marks a pedal without a rate lamp. Its editor must then return null, and the
    // rest of the test has nothing to look at.
    if (GetParam().rateLed.x < 0)
    {
        EXPECT_EQ (led, nullptr);
        return;
    }
    ASSERT_NE (led, nullptr);
    EXPECT_EQ (led->getBounds().getTopLeft(), GetParam().rateLed);
    EXPECT_EQ (led->getBounds().getWidth(), singleBuild ? 26 : 20);
    EXPECT_FALSE (led->isOpaque());
    EXPECT_FALSE (takesClicks (*led));

    // No oscillator before the first preparation: lit fully while on.
    editor->updateFrame (0.033);
    EXPECT_EQ (led->getFrameIndex(), 10);

    // Running audio: the lamp shows the oscillator's last output, and it moves.
    processor->setPlayConfigDetails (2, 2, 48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::set<int> frames;
    // 200 blocks of 512 samples are about 2.1 s. At the default Speed of 3.5, roughly 0.63 Hz,
    // that is more than one full cycle, enough to meet dark and bright frames.
    for (int block = 0; block < 200; ++block)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
        editor->updateFrame (0.033);
        // The light is limited to 0 to 1 before it picks a frame, so the index stays within 0 and
        // 10. A light of 0.37 gives frame 3, and only a full 1 gives 10.
        EXPECT_FLOAT_EQ (led->getPosition(), juce::jlimit (0.0f, 1.0f, readRateLight (*processor)));
        EXPECT_EQ (led->getFrameIndex(), (int) std::floor (10.0f * led->getPosition()));
        frames.insert (led->getFrameIndex());
    }
    EXPECT_GT (frames.size(), 3u);   // it pulses, it does not sit at one brightness
    processor->releaseResources();
}

TEST_P (PedalEditorTest, SizesFollowTheScalePreferenceAndKeepProportions)
{
    const auto border = editor->getContentBorder();
    if (singleBuild)
        EXPECT_EQ (border, juce::BorderSize<int> (40, 4, 14, 4));
    else
        EXPECT_EQ (border, juce::BorderSize<int>());

    std::vector<juce::Rectangle<int>> unscaled;
    for (auto* w : editor->getParameterWidgets())
        unscaled.push_back (w->asComponent()->getBoundsInParent());

    for (int scale : { 100, 150, 200 })
    {
        SCOPED_TRACE (scale);
        preferences->setValue ("scale", scale);
        editor->preferencesChanged();
        const float s = (float) scale / 100.0f;
        const int w = (int) (PedalEditor::contentWidth * s), h = (int) (PedalEditor::contentHeight * s);
        EXPECT_EQ (editor->getWidth(), w + border.getLeftAndRight());
        EXPECT_EQ (editor->getHeight(), h + border.getTopAndBottom());
        EXPECT_EQ (editor->getViewportContainer().getBounds(), juce::Rectangle<int> (border.getLeft(), border.getTop(), w, h));
        // The face is laid out again at the new size (drawn sharp), the
        // controls keep their place on it.
        // (Its edges are rounded outwards, so half a pixel at 150 % is covered.)
        const int cw = (int) std::ceil (PedalEditor::contentWidth * s), ch = (int) std::ceil (PedalEditor::contentHeight * s);
        EXPECT_EQ (editor->getBackground().getBounds(), juce::Rectangle<int> (0, 0, cw, ch));
        const auto widgets = editor->getParameterWidgets();
        for (size_t i = 0; i < widgets.size(); ++i)
        {
            auto* c = widgets[i]->asComponent();
            const auto area = c->getBoundsInParent().toFloat();
            const auto expected = unscaled[i].toFloat() * s;
            EXPECT_NEAR (area.getX(), expected.getX(), 1.0f);
            EXPECT_NEAR (area.getY(), expected.getY(), 1.0f);
            EXPECT_NEAR (area.getWidth(), expected.getWidth(), 1.0f);
            EXPECT_NEAR (area.getHeight(), expected.getHeight(), 1.0f);
        }
        // The overlay is drawn through a transform and so covers the scaled face.
        EXPECT_EQ (editor->getOverlay().getBoundsInParent(), juce::Rectangle<int> (0, 0, cw, ch));
#if QN_PEDAL_SINGLE_PLUGIN
        // The bars do not scale.
        EXPECT_EQ (editor->getTopBar().getBounds(), juce::Rectangle<int> (0, 0, editor->getWidth(), 40));
        EXPECT_EQ (editor->getBottomBar().getBounds(), juce::Rectangle<int> (0, editor->getHeight() - 30, editor->getWidth(), 30));
#endif
    }
}

#if QN_PEDAL_SINGLE_PLUGIN
TEST_P (PedalEditorTest, PluginFrameHoldsTheBarsAndTheOversamplingMenu)
{
    EXPECT_EQ (editor->getWidth(), 321);
    EXPECT_EQ (editor->getHeight(), 424);
    EXPECT_EQ (editor->getTopBar().getParentComponent(), editor.get());
    EXPECT_EQ (editor->getBottomBar().getParentComponent(), editor.get());
    EXPECT_EQ (editor->getTopBar().getPowerSwitch().getSwitch().getParameter(), power());
    auto* combo = editor->getOversamplingCombo();
    if (! GetParam().ownOversampling)
    {
        EXPECT_EQ (combo, nullptr);
        return;
    }
    ASSERT_NE (combo, nullptr);
    EXPECT_EQ (combo->getParameter(), processor->parameterList.findParameterByCode ("ovsp"));
    EXPECT_EQ (combo->getParentComponent(), &editor->getBottomBar());
    EXPECT_EQ (combo->getBounds(), juce::Rectangle<int> (321 - 5 - 44, 3, 44, 24));
}
#endif

#if QN_PEDAL_SINGLE_PLUGIN
/** A host may make the editor's view another size than it asked for (JUCE's VST3 wrapper
    passes a host's onSize on as the editor's bounds): Ardour keeps it as wide as its toolbar,
    71 or 91 pixels wider, and makes it a few pixels taller; other hosts make it smaller. The
    editor keeps its picture, bars included, from the top-left corner; in the room beyond it
    the surface lies beside the face between the bars and the bars' black runs across the
    window and down below the face, with no control of its own there. A scale chosen while the view
    is larger or smaller than the frame asks for exactly the new frame, and asking again for
    a frame that did not change asks for nothing. */
TEST_P (PedalEditorTest, RoomAHostAddsShowsTheRoomAndMovesNoControl)
{
    auto& presetBox = editor->getTopBar().getPresetBox();
    const std::vector<juce::Point<int>> rooms { { 71, 16 }, { 91, 16 }, { 91, 0 }, { 0, 6 }, { -40, -30 } };
    const struct { int scale; juce::Point<int> frame; } steps[] { { 100, { 321, 424 } }, { 200, { 634, 794 } }, { 100, { 321, 424 } } };
    for (int step = 0; step < 3; ++step)
    {
        const int scale = steps[step].scale;
        SCOPED_TRACE (scale);
        // Entered from the last room of the step before: smaller than the frame, then larger.
        preferences->setValue ("scale", scale);
        editor->preferencesChanged();
        ASSERT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (steps[step].frame.x, steps[step].frame.y));
        ASSERT_TRUE (QN::Test::pumpUntil ([&] { return ! presetBox.getProgressBar().isVisible(); }));
        const auto asked = editor->getLocalBounds();
        const auto designed = editor->createComponentSnapshot (asked);
        const auto topBar = editor->getTopBar().getBounds(), bottomBar = editor->getBottomBar().getBounds();
        const QN::Test::ExpectedRoom expected { { asked.getWidth(), asked.getHeight() }, { 40, asked.getHeight() - 14 },
                                                { { 0, 40 }, { asked.getHeight() - 30, asked.getHeight() } } };
        for (size_t i = 0; i < rooms.size(); ++i)
        {
            const auto room = rooms[step % 2 == 0 ? i : rooms.size() - 1 - i];
            SCOPED_TRACE ("room " + room.toString().toStdString());
            const int w = asked.getWidth() + room.x, h = asked.getHeight() + room.y;
            editor->setSize (w, h);
            const auto shown = editor->createComponentSnapshot ({ w, h });
            QN::Test::keepSnapshot (shown, juce::String ("room_") + GetParam().name + "_" + juce::String (scale) + "_" + juce::String (w)
                                               + "x" + juce::String (h) + ".png");
            const auto difference = QN::Test::compareWithFrame (designed, shown, expected);
            EXPECT_TRUE (difference.none()) << difference;
            EXPECT_EQ (editor->getTopBar().getBounds(), topBar);
            EXPECT_EQ (editor->getBottomBar().getBounds(), bottomBar);
            editor->preferencesChanged();
            EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (w, h));
        }
    }
}
#endif

/** With QN_EDITOR_SNAPSHOT_DIR set, writes each editor as a PNG to look at. */
TEST_P (PedalEditorTest, RendersWithoutADisplay)
{
    for (int scale : { 100, 200 })
    {
        preferences->setValue ("scale", scale);
        editor->preferencesChanged();
        auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        ASSERT_TRUE (image.isValid());
        // The face is painted, not left black.
        const auto centre = image.getPixelAt (image.getWidth() / 2, image.getHeight() / 3);
        EXPECT_GT (centre.getBrightness(), 0.05f);
        QN::Test::keepSnapshot (image, juce::String (singleBuild ? "single_" : "board_") + GetParam().name + "_" + juce::String (scale) + ".png");
    }
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores and no duplicates, hence names such as ChorusVibrato without a space.
INSTANTIATE_TEST_SUITE_P (Pedals, PedalEditorTest, ::testing::ValuesIn (pedalCases()),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (PedalEditorImages, SecondEditorReusesTheDecodedFace)
{
    // Declared before the editors and so destroyed after them. Both editors are alive at once,
    // which is what sharing is tested on.
    Qz01AudioProcessor a, b;
    std::unique_ptr<juce::AudioProcessorEditor> first (a.createEditor()), second (b.createEditor());
    auto* x = dynamic_cast<PedalEditor*> (first.get());
    auto* y = dynamic_cast<PedalEditor*> (second.get());
    ASSERT_TRUE (x != nullptr && y != nullptr);
    EXPECT_NE (x, y);
    // Same pixel data: the image came from the cache, not a second decode.
    juce::Image::BitmapData dx (const_cast<juce::Image&> (x->getFaceImage().getImage()), juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dy (const_cast<juce::Image&> (y->getFaceImage().getImage()), juce::Image::BitmapData::readOnly);
    // Compares addresses, not contents: a second decode would give equal pixels at another
    // address.
    EXPECT_EQ (dx.data, dy.data);
}
} // namespace
