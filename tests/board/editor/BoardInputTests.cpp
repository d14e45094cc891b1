// The board editor on an X desktop with real pointer input (the X server's test extension):
// a pedal's remove button shows while the pointer is over the pedal, at display scales
// 100 % and 200 %, and goes once the pointer leaves; a wheel gesture keeps to what it
// started on while the chain scrolls knobs under the pointer. Embedded in a host's window
// as the plug-in wrappers embed it: every control with a help text shows it, and after a
// click on a knob or switch the keys the editor does not use reach the host.
#include "QNModules/gui/ParamSliders.h"
#include "QNModules/gui/ParamSwitches.h"
#include "QNModules/gui/PresetBox.h"
#include "QNModules/gui/TopBar.h"
#include "QNModules/gui/WheelGesture.h"
#include "board/editor/QzrvAudioProcessorEditor.h"
#include "tests/QNModules/gui/EditorOnDesktop.h"
#include "tests/QNModules/gui/FakeHostWindow.h"
#include "tests/QNModules/gui/RealInputTest.h"
#include "tests/QNModules/gui/TooltipCheck.h"
#include "tests/QNModules/gui/XInput.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace QT = QN::Test;

namespace
{
using BoardInput = QN::GuiTest::RealInputTest;

/** The processor's editor in a window of its own, showing its chain's `numPedals` faces. */
std::unique_ptr<QzrvAudioProcessorEditor> showOnDesktop (QzrvAudioProcessor& processor, int numPedals)
{
    auto editor = QT::openEditorOnDesktop<QzrvAudioProcessorEditor> (processor);
    if (editor != nullptr)
        EXPECT_TRUE (QT::pumpUntil ([&] { return editor->getPedalViewport().getRow().getViews().size() == numPedals; }, 5000));
    return editor;
}
} // namespace

TEST_F (BoardInput, RemoveButtonStaysWhileThePointerIsOverThePedal)
{
    QzrvAudioProcessor processor;
    ASSERT_TRUE (processor.pedalChain.addPedal (PedalChain::createPedal (2)));

    for (float scale : { 1.0f, 2.0f })
    {
        QN::GuiTest::ScopedDisplayScale display (scale);
        auto editor = showOnDesktop (processor, 1);
        ASSERT_NE (editor, nullptr);
        auto& row = editor->getPedalViewport().getRow();
        ASSERT_EQ (row.getViews().size(), 1);
        QT::pumpMessages (100);
        auto* view = row.getViews()[0];
        const auto toScreen = [scale] (juce::Point<int> p) { return (p.toFloat() * scale).roundToInt(); };

        // Over the upper and the lower part of the face (the X server's pixels are the
        // logical points times the display scale); the remove button shows and stays while
        // the pointer rests on the pedal.
        const auto bounds = view->getScreenBounds();
        for (const auto& spot : { juce::Point<int> (bounds.getWidth() * 3 / 4, bounds.getHeight() / 4),
                                  juce::Point<int> (bounds.getWidth() * 3 / 4, bounds.getHeight() * 3 / 4) })
        {
            input.moveTo (toScreen (bounds.getTopLeft() + spot));
            EXPECT_TRUE (QT::pumpUntil ([&] { return view->getRemoveButton().isVisible(); })) << "scale " << scale;
            QT::pumpMessages (400); // several of the view's 100 ms checks
            EXPECT_TRUE (view->getRemoveButton().isVisible())
                << "hidden with the pointer over the pedal at " << spot.toString() << ", display scale " << scale;
        }

        // Out of the editor: it goes.
        input.moveTo (toScreen (editor->getScreenBounds().getBottomRight() + juce::Point<int> (40, 40)));
        EXPECT_TRUE (QT::pumpUntil ([&] { return ! view->getRemoveButton().isVisible(); })) << "scale " << scale;
        editor.reset();
        QT::pumpMessages (50);
    }
}

namespace
{
/** Every parameter value of every pedal in the chain, in chain order. */
std::vector<float> pedalValues (PedalChain& chain)
{
    std::vector<float> values;
    for (const auto& pedal : chain.getPedalsSnapshot())
        for (int i = 0; i < pedal->parameterList.size(); ++i)
            values.push_back (pedal->parameterList.getParameter (i)->getValue());
    return values;
}
} // namespace

// Wheel-scrolling the chain moves the pedals under a resting pointer. A gesture that starts
// over the face keeps scrolling the chain when a knob slides under the pointer (it turned
// the knob before); a gesture that starts over a knob, after a pause or after the pointer
// moved onto it, turns that knob and leaves the chain where it is.
TEST_F (BoardInput, AWheelGestureKeepsToWhatItStartedOn)
{
    QzrvAudioProcessor processor;
    constexpr int numPedals = 6;
    for (int i = 0; i < numPedals; ++i)
        ASSERT_TRUE (processor.pedalChain.addPedal (PedalChain::createPedal (8)));   // delays: four knobs a face

    auto editor = showOnDesktop (processor, numPedals);
    ASSERT_NE (editor, nullptr);
    auto& viewport = editor->getPedalViewport();
    auto& row = viewport.getRow();
    ASSERT_EQ (row.getViews().size(), numPedals);
    QT::pumpMessages (200);   // the first scroll to the end after the pedals were added
    viewport.setViewPosition (0, 0);
    QT::pumpMessages (50);

    const auto underPointer = [&] (juce::Point<int> screen) {
        return editor->getComponentAt (editor->getLocalPoint (nullptr, screen));
    };
    // A point of a pedal's face (250 x 325) on the screen, where the row is now.
    const auto onFace = [&] (int pedal, juce::Point<int> facePoint) {
        return row.getViews()[pedal]->localPointToGlobal (facePoint);
    };
    constexpr int gapMs = 40;   // well inside one gesture

    // 1. Over the first face between its Time 1 and Time 2 knobs, on the knobs' row. Each
    //    notch scrolls the row 44 pixels, once (JUCE's viewport: a notch of 50/256 times 14
    //    steps of 16 pixels), so knobs of the first and second pedal pass under the pointer;
    //    the fifth notch leaves it over the second pedal's Time 1 knob.
    const auto start = onFace (0, { 90, 68 });
    input.moveTo (start);
    ASSERT_TRUE (QT::pumpUntil ([&] { return underPointer (start) != nullptr
                                             && dynamic_cast<QN::ParamKnob*> (underPointer (start)) == nullptr; }));
    QT::pumpMessages (100);
    const auto before = pedalValues (processor.pedalChain);
    constexpr int notches = 5;
    constexpr int notchPixels = 44;
    input.turnWheel (notches, true, gapMs, gapMs);
    QT::pumpUntil ([&] { return viewport.getViewPositionX() >= notches * notchPixels; }, 5000);
    QT::pumpMessages (300);
    EXPECT_EQ (viewport.getViewPositionX(), notches * notchPixels)
        << "the row scrolled " << viewport.getViewPositionX() << " pixels for " << notches << " notches";
    EXPECT_EQ (pedalValues (processor.pedalChain), before) << "a knob that slid under the pointer took the wheel";

    // 2. After a pause, the knob under the resting pointer takes a new gesture.
    auto* knob = dynamic_cast<QN::ParamKnob*> (underPointer (start));
    ASSERT_NE (knob, nullptr) << "the pointer does not rest on a knob after the scroll";
    const int scrolled = viewport.getViewPositionX();
    const float knobBefore = knob->getParameter()->getValue();
    input.turnWheel (2, true, gapMs, QN::WheelGesture::gapMilliseconds + 300);
    EXPECT_TRUE (QT::pumpUntil ([&] { return knob->getParameter()->getValue() < knobBefore; }, 5000))
        << "a gesture that starts over a knob did not turn it";
    QT::pumpMessages (300);
    EXPECT_EQ (viewport.getViewPositionX(), scrolled) << "a gesture over a knob scrolled the row";

    // 3. At the end of the row: a gesture starts over the last face (nothing left to
    //    scroll) and the pointer then moves onto a knob within the gesture's time: that is a
    //    new gesture, the knob's.
    viewport.setViewPosition (row.getWidth(), 0);
    QT::pumpMessages (50);
    const int end = viewport.getViewPositionX();
    auto* last = row.getViews()[numPedals - 1];
    auto* target = dynamic_cast<QN::ParamKnob*> (underPointer (onFace (numPedals - 1, { 124, 68 })));   // Time 2
    ASSERT_NE (target, nullptr);
    ASSERT_TRUE (last->isParentOf (target));
    const float targetBefore = target->getParameter()->getValue();
    input.moveTo (onFace (numPedals - 1, { 90, 68 }), QN::WheelGesture::gapMilliseconds + 300);
    input.turnWheel (1, true, gapMs, gapMs);
    input.moveTo (onFace (numPedals - 1, { 124, 68 }), gapMs);
    input.turnWheel (2, true, gapMs, gapMs);
    EXPECT_TRUE (QT::pumpUntil ([&] { return target->getParameter()->getValue() < targetBefore; }, 5000))
        << "the knob the pointer moved onto did not take the wheel";
    EXPECT_EQ (viewport.getViewPositionX(), end);
    editor.reset();
    QT::pumpMessages (50);
}

namespace
{
/** The board editor with three pedals, embedded in a host's window that holds the keyboard. */
struct EmbeddedBoard
{
    EmbeddedBoard()
    {
        for (int type : { 2, 3, 8 })   // three faces fit without scrolling
            EXPECT_TRUE (processor.pedalChain.addPedal (PedalChain::createPedal (type)));
        editor.reset (dynamic_cast<QzrvAudioProcessorEditor*> (processor.createEditor()));
        host = std::make_unique<QN::GuiTest::FakeHostWindow> (juce::Rectangle<int> (40, 40, editor->getWidth(), editor->getHeight()));
        EXPECT_TRUE (host->isAvailable() && host->embed (*editor));
        auto& row = editor->getPedalViewport().getRow();
        EXPECT_TRUE (QT::pumpUntil ([&] { return row.getViews().size() == 3; }, 5000));
        auto& presetBox = editor->getTopBar().getPresetBox();
        QT::pumpUntil ([&] { return ! presetBox.getProgressBar().isVisible(); });
        QT::pumpMessages (200);
        editor->getPedalViewport().setViewPosition (0, 0);
        host->takeFocus();
        EXPECT_TRUE (host->waitForFocus());
    }

    ~EmbeddedBoard()
    {
        editor.reset();
        QT::pumpMessages (50);
    }

    QzrvAudioProcessor processor;
    std::unique_ptr<QzrvAudioProcessorEditor> editor;
    std::unique_ptr<QN::GuiTest::FakeHostWindow> host;
};
} // namespace

TEST_F (BoardInput, EmbeddedEveryControlWithAHelpTextShowsIt)
{
    EmbeddedBoard board;
    ASSERT_NE (board.editor, nullptr);
    auto& editor = *board.editor;
    QN::GuiTest::TooltipWatch tips;

    // A click on the face, then the host takes the keyboard back, as when the user goes on
    // in the host (the tips used to need the keyboard focus).
    input.clickAt (board.host->toScreen (editor.getLocalPoint (&editor.getBackground(), juce::Point<int> (400, 100))));
    board.host->takeFocus();
    ASSERT_TRUE (board.host->waitForFocus());

    // The master section's six knobs, the three faces' knobs and switches, the top bar's
    // power switch and oversampling menu, the add button.
    const auto controls = QN::GuiTest::controlsWithHelp (editor);
    EXPECT_EQ ((int) controls.size(), 6 + 4 + 5 + 7 + 2 + 1);
    for (const auto& control : controls)
    {
        ASSERT_EQ (editor.getComponentAt (control.target), control.component)
            << control.name << " does not take the pointer at " << control.target.toString();
        input.moveTo (board.host->toScreen (control.target));
        EXPECT_TRUE (tips.waitForTip (*control.component, control.text))
            << control.name << " showed no tip \"" << control.text << "\": " << tips.describeLast();
    }

    // A pedal's remove button, which shows while the pointer is over the pedal.
    auto* view = editor.getPedalViewport().getRow().getViews()[0];
    input.moveTo (board.host->toScreen (editor.getLocalPoint (view, juce::Point<int> (125, 100))));
    ASSERT_TRUE (QT::pumpUntil ([&] { return view->getRemoveButton().isVisible(); }));
    auto& remove = view->getRemoveButton();
    input.moveTo (board.host->toScreen (QN::GuiTest::targetPointOf (remove, editor)));
    EXPECT_TRUE (tips.waitForTip (remove, "Remove pedal from the chain")) << tips.describeLast();
}

TEST_F (BoardInput, EmbeddedAfterAClickTheKeysTheEditorDoesNotUseReachTheHost)
{
    EmbeddedBoard board;
    ASSERT_NE (board.editor, nullptr);
    auto& editor = *board.editor;
    auto* face = editor.getPedalViewport().getRow().getViews()[1]->getEditor();
    ASSERT_NE (face, nullptr);
    QN::ParamKnob* pedalKnob = nullptr;
    QN::ParamSwitch* pedalSwitch = nullptr;
    for (const auto& control : QN::GuiTest::controlsWithHelp (*face))
    {
        if (pedalKnob == nullptr)
            pedalKnob = dynamic_cast<QN::ParamKnob*> (control.component);
        if (pedalSwitch == nullptr)
            pedalSwitch = dynamic_cast<QN::ParamSwitch*> (control.component);
    }
    ASSERT_TRUE (pedalKnob != nullptr && pedalSwitch != nullptr);
    struct Target
    {
        const char* what;
        juce::Component* component;   // what takes the click
        juce::Point<int> point;       // in the editor
    };
    auto& power = editor.getTopBar().getPowerSwitch().getSwitch();
    const auto targetOf = [&] (juce::Component& c) { return QN::GuiTest::targetPointOf (c, editor); };
    const Target targets[] = {
        { "a master knob", editor.getKnobs()[0].get(), targetOf (*editor.getKnobs()[0]) },
        { "a pedal's knob", pedalKnob, targetOf (*pedalKnob) },
        { "a pedal's switch", pedalSwitch, targetOf (*pedalSwitch) },
        { "the top bar's power switch", &power, targetOf (power) },
        { "a pedal's face", face, editor.getLocalPoint (face, juce::Point<int> (125, 300)) },
    };
    for (const auto& target : targets)
    {
        ASSERT_EQ (editor.getComponentAt (target.point), target.component) << target.what;
        input.clickAt (board.host->toScreen (target.point));
        EXPECT_TRUE (board.host->waitForFocus()) << "the editor kept the keyboard after a click on " << target.what;
        EXPECT_TRUE (board.host->receivesKey (input, "space")) << "Space did not reach the host after a click on " << target.what;
    }
}
