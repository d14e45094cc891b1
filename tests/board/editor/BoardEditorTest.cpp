// The board editor: master section bound to the board's parameters, meters
// that read and reset the processor's, the pedal chain strip that follows the
// chain and edits it only through the chain's operations.
#include "board/editor/QzrvAudioProcessorEditor.h"
#include "pedals/common/editor/PedalEditor.h"
#include "tests/support/EditorRoom.h"
#include "tests/support/EditorSnapshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
class BoardEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        preferences->setValue ("scale", 100);
        processor = std::make_unique<QzrvAudioProcessor>();
        editor.reset (dynamic_cast<QzrvAudioProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
        QN::Test::pumpMessages (20);
    }
    void TearDown() override
    {
        editor.reset();
        processor.reset();
        preferences->setValue ("scale", 100);
    }

    PedalChain& chain() { return processor->pedalChain; }
    PedalChainView& row() { return editor->getPedalViewport().getRow(); }
    void addPedals (std::initializer_list<int> types)
    {
        for (int t : types)
            ASSERT_TRUE (chain().addPedal (PedalChain::createPedal (t)));
        ASSERT_TRUE (QN::Test::pumpUntil ([&] { return ! row().isOutOfSync(); }));
    }
    /** A mouse event from a pedal face, as the row hears it. */
    static juce::MouseEvent faceEvent (juce::Component& face, juce::Point<float> pos, juce::Point<float> down, bool dragged)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &face, &face, juce::Time (1000), down, juce::Time (1000), 1, dragged);
    }

    juce::SharedResourcePointer<QN::UserPreferences> preferences;
    std::unique_ptr<QzrvAudioProcessor> processor;
    std::unique_ptr<QzrvAudioProcessorEditor> editor;
};

TEST_F (BoardEditorTest, MasterSectionIsBoundToTheBoardParametersInItsFrame)
{
    EXPECT_EQ (editor->getWidth(), 953);
    EXPECT_EQ (editor->getHeight(), 520);
    EXPECT_EQ (editor->getViewportContainer().getBounds(), juce::Rectangle<int> (4, 40, 945, 476));
    EXPECT_EQ (editor->getTopBar().getBounds(), juce::Rectangle<int> (0, 0, 953, 40));

    const struct { const char* code; int x, y; } knobs[] = {
        { "igai", 124, 48 }, { "gate", 234, 48 }, { "amps", 508, 48 }, { "tone", 589, 48 }, { "rvrb", 670, 48 }, { "ogai", 780, 48 },
    };
    for (size_t i = 0; i < std::size (knobs); ++i)
    {
        auto& knob = *editor->getKnobs()[i];
        EXPECT_EQ (knob.getParameter(), processor->parameterList.findParameterByCode (knobs[i].code));
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (knobs[i].x, knobs[i].y, 41, 41));
    }
    EXPECT_EQ (editor->getInputMeter (0).getBounds(), juce::Rectangle<int> (40, 39, 14, 70));
    EXPECT_EQ (editor->getOutputMeter (1).getBounds(), juce::Rectangle<int> (891, 39, 14, 70));
    EXPECT_EQ (editor->getGateLed().getBounds(), juce::Rectangle<int> (223, 98, 63, 14));
    EXPECT_EQ (editor->getPedalViewport().getBounds(), juce::Rectangle<int> (27, 127, 891, 331));
    EXPECT_EQ (editor->getOverlay().getBounds(), juce::Rectangle<int> (0, 0, 945, 476));

    // A plug-in's bar carries the oversampling menu, and no tempo (the host gives it).
    EXPECT_EQ (editor->getOversamplingCombo().getParameter(), processor->parameterList.findParameterByCode ("ovsp"));
    EXPECT_EQ (editor->getOversamplingCombo().getParentComponent(), &editor->getTopBar());
    EXPECT_EQ (editor->getBpmLabel(), nullptr);

    preferences->setValue ("scale", 125);
    editor->preferencesChanged();
    EXPECT_EQ (editor->getWidth(), 1189);
    EXPECT_EQ (editor->getHeight(), 639);
    EXPECT_EQ (editor->getTopBar().getHeight(), 40);
}

TEST_F (BoardEditorTest, MetersShowThePeakSinceTheLastTickThenResetIt)
{
    processor->inputMeters[0].push (0.5f);
    processor->outputMeters[1].push (1.0f);
    processor->gateMeter.push (0.25f);
    editor->updateFrame (0.033);
    EXPECT_FLOAT_EQ (editor->getInputMeter (0).getPosition(), VornMeterComponent::levelToPosition (0.5f));
    EXPECT_EQ (editor->getOutputMeter (1).getFrameIndex(), 15);   // 0 dB
    EXPECT_EQ (editor->getGateLed().getFrameIndex(), 1);

    // The tick asked for a fresh start: the next push holds a smaller peak.
    processor->inputMeters[0].push (0.1f);
    processor->gateMeter.push (1.0f);
    EXPECT_FLOAT_EQ (processor->inputMeters[0].getLevel(), 0.1f);
    editor->updateFrame (0.033);
    EXPECT_EQ (editor->getGateLed().getFrameIndex(), 0);   // the gate took nothing off
}

TEST (VornMeter, DecibelLawOnTheTwentyOneFrameStrip)
{
    const struct { float db; int frame; } cases[] = { { -40.0f, 0 }, { -30.0f, 0 }, { -20.0f, 3 }, { -10.0f, 8 }, { 0.0f, 15 }, { 5.0f, 18 }, { 12.0f, 18 } };
    for (const auto& c : cases)
    {
        const float pos = juce::jlimit (0.0f, 1.0f, VornMeterComponent::levelToPosition (std::pow (10.0f, c.db / 20.0f)));
        EXPECT_EQ ((int) (20.0f * pos), c.frame) << c.db << " dB";
    }
    // Silence sits at the bottom of the scale (the law gives just below 0 there).
    EXPECT_LE (VornMeterComponent::levelToPosition (0.0f), 0.0f);
    EXPECT_GT (VornMeterComponent::levelToPosition (0.0f), -0.002f);
    EXPECT_EQ (VornMeterComponent::levelToPosition (std::nanf ("")), VornMeterComponent::levelToPosition (0.0f));
}

TEST_F (BoardEditorTest, MeterFallSpeedFollowsThePreference)
{
    auto& meter = editor->getInputMeter (0);
    const struct { int speed; float fall; } cases[] = { { -1, 1.5f }, { 1, 0.5f }, { 0, 1.0f }, { 7, 1.0f } };
    for (const auto& c : cases)
    {
        processor->inputMeters[0].push (1.0f);
        editor->updateFrame (0.033);
        ASSERT_GT (meter.getPosition(), 0.5f);
        preferences->setValue ("meterSpeed", c.speed);
        meter.preferencesChanged();
        EXPECT_EQ (meter.fallTime, c.fall) << c.speed;
        // A speed the menu offers starts the meter from rest; any other value leaves it.
        if (c.speed >= -1 && c.speed <= 1)
            EXPECT_EQ (meter.getPosition(), 0.0f) << c.speed;
        else
            EXPECT_GT (meter.getPosition(), 0.5f) << c.speed;
    }
    preferences->setValue ("meterSpeed", 0);
}

TEST_F (BoardEditorTest, TempoLabelSetsTheChainTempo)
{
    // Built by the editor only in the standalone application; the label itself works anywhere.
    BpmLabel label (chain());
    label.setSize (62, 24);
    EXPECT_EQ (label.getSlider().getValue(), 120.0);
    EXPECT_EQ (label.getSlider().getBounds(), juce::Rectangle<int> (0, 0, 32, 24));
    label.getSlider().setValue (95.0, juce::sendNotificationSync);
    EXPECT_EQ (chain().getBpm(), 95.0);
    label.getSlider().setValue (999.0, juce::sendNotificationSync);
    EXPECT_EQ (chain().getBpm(), 200.0);

    // A label built again (the editor reopened) starts at the chain's tempo, and building it
    // sends nothing to the chain.
    label.getSlider().setValue (87.0, juce::sendNotificationSync);
    BpmLabel reopened (chain());
    EXPECT_EQ (reopened.getSlider().getValue(), 87.0);
    EXPECT_EQ (chain().getBpm(), 87.0);
}

TEST_F (BoardEditorTest, ChainViewRebuildsWhenTheChainChanges)
{
    EXPECT_TRUE (row().getViews().isEmpty());
    EXPECT_EQ (row().getHeight(), 0);
    addPedals ({ 1, 3, 8 });
    ASSERT_EQ (row().getViews().size(), 3);
    for (int i = 0; i < 3; ++i)
    {
        auto* view = row().getViews()[i];
        EXPECT_EQ (view->getPedal(), chain().pedals[i]);
        ASSERT_NE (view->getEditor(), nullptr);
        EXPECT_NE (dynamic_cast<PedalEditor*> (view->getEditor()), nullptr);
        EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (7 + 250 * i, 3, 250, 325));
    }
    // Three faces fit (7 + 750 + 7); a fourth widens the row past the strip.
    EXPECT_EQ (row().getWidth(), 891);
    addPedals ({ 5 });
    EXPECT_EQ (row().getWidth(), 1014);
    EXPECT_TRUE (editor->getPedalViewport().getHorizontalScrollBar().isVisible());

    // A state restore or preset swaps the list: every view is rebuilt.
    juce::Array<PedalChain::PedalPtr> other { PedalChain::createPedal (2) };
    chain().setPedals (other);
    ASSERT_TRUE (QN::Test::pumpUntil ([&] { return ! row().isOutOfSync(); }));
    ASSERT_EQ (row().getViews().size(), 1);
    EXPECT_EQ (row().getViews()[0]->getPedal(), chain().pedals[0]);
}

TEST_F (BoardEditorTest, AddAndRemoveGoThroughTheChain)
{
    auto& viewport = editor->getPedalViewport();
    viewport.addPedalOfType (0);   // a dismissed menu
    viewport.addPedalOfType (9);
    EXPECT_TRUE (chain().pedals.isEmpty());
    for (int type : { 4, 6, 7, 2 })
        viewport.addPedalOfType (type);
    ASSERT_EQ (chain().pedals.size(), 4);
    EXPECT_EQ (PedalChain::getPedalType (chain().pedals[3].get()), 2);
    ASSERT_TRUE (QN::Test::pumpUntil ([&] { return ! row().isOutOfSync() && viewport.getViewPositionX() > 0; }));
    // Scrolled to the end, where the new pedal is.
    EXPECT_EQ (viewport.getViewPositionX(), row().getWidth() - viewport.getViewWidth());
    EXPECT_FALSE (viewport.getRightShadow().isVisible());
    EXPECT_TRUE (viewport.getLeftShadow().isVisible());
    EXPECT_EQ (viewport.makeAddMenu().getNumItems(), 8);

    auto* second = row().getViews()[1];
    auto* third = row().getViews()[2];
    auto removed = second->getPedal();
    row().removePedalView (second);
    EXPECT_EQ (chain().pedals.size(), 3);
    EXPECT_FALSE (chain().pedals.contains (removed));
    EXPECT_EQ (row().getViews()[1], third);
    EXPECT_EQ (removed->getActiveEditor(), nullptr);
    // The chain's change message finds the row in step and rebuilds nothing.
    QN::Test::pumpMessages (50);
    EXPECT_EQ (row().getViews()[1], third);
}

TEST_F (BoardEditorTest, AddMenuOffersEveryPedalWithItsIconUntilTheChainIsFull)
{
    auto& viewport = editor->getPedalViewport();
    const auto itemsOf = [] (const juce::PopupMenu& menu) {
        std::vector<const juce::PopupMenu::Item*> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.push_back (&it.getItem());
        return items;
    };
    {
        const auto menu = viewport.createAddMenu();
        const auto items = itemsOf (menu);
        ASSERT_EQ (items.size(), 8u);
        const char* names[] = { "Grizzet", "Verdoon", "Warbelle", "Clampra", "Brillix", "Swirlo", "Pulsane", "Echolan" };
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ (items[(size_t) i]->text, names[i]);
            EXPECT_EQ (items[(size_t) i]->itemID, i + 1);
            EXPECT_TRUE (items[(size_t) i]->isEnabled);
            ASSERT_NE (items[(size_t) i]->image, nullptr);
            EXPECT_EQ (items[(size_t) i]->image->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 56.0f, 56.0f)) << names[i];
        }
    }

    // At the cap the pedals are still listed, but none can be chosen, and the menu says why.
    for (int i = 0; i < PedalChain::maxPedals; ++i)
        ASSERT_TRUE (chain().addPedal (PedalChain::createPedal (1 + i % 8)));
    EXPECT_TRUE (viewport.isChainFull());
    const auto menu = viewport.createAddMenu();
    const auto items = itemsOf (menu);
    ASSERT_EQ (items.size(), 9u);
    EXPECT_TRUE (items[0]->isSectionHeader);
    EXPECT_EQ (items[0]->text, "Chain full: 32 pedals");
    for (size_t i = 1; i < items.size(); ++i)
        EXPECT_FALSE (items[i]->isEnabled) << items[i]->text;
    viewport.addPedalOfType (3);
    EXPECT_EQ (chain().pedals.size(), PedalChain::maxPedals);
}

TEST_F (BoardEditorTest, DraggingAFaceReordersTheChainOnRelease)
{
    addPedals ({ 1, 2, 3 });
    auto* first = row().getViews()[0];
    auto* face = first->getEditor();
    const auto pedals = chain().pedals;

    // A press and release without moving changes nothing and edits no preset.
    auto& edited = processor->presetManager.presetEdited[0];
    edited = false;
    row().mouseDown (faceEvent (*face, { 100, 100 }, { 100, 100 }, false));
    row().mouseUp (faceEvent (*face, { 100, 100 }, { 100, 100 }, false));
    EXPECT_EQ (chain().pedals, pedals);
    EXPECT_FALSE (edited.load());

    // Dragged right past the second pedal's middle: the two swap in the row at
    // once, the chain follows on release.
    row().mouseDown (faceEvent (*face, { 100, 100 }, { 100, 100 }, false));
    row().mouseDrag (faceEvent (*face, { 250, 100 }, { 100, 100 }, true));
    EXPECT_EQ (row().getDraggedView(), first);
    EXPECT_EQ (row().getViews()[1], first);
    EXPECT_EQ (chain().pedals, pedals);
    // On past the third one's middle: it moves to the end of the row.
    row().mouseDrag (faceEvent (*face, { 550, 100 }, { 100, 100 }, true));
    EXPECT_EQ (row().getViews()[2], first);
    // Far to the right it stops 7 pixels before the end of the row.
    row().mouseDrag (faceEvent (*face, { 5000, 100 }, { 100, 100 }, true));
    EXPECT_EQ (first->getX(), row().getWidth() - 250 - 7);
    row().mouseUp (faceEvent (*face, { 5000, 100 }, { 100, 100 }, true));
    EXPECT_EQ (row().getDraggedView(), nullptr);
    ASSERT_EQ (chain().pedals.size(), 3);
    EXPECT_EQ (chain().pedals[0], pedals[1]);
    EXPECT_EQ (chain().pedals[1], pedals[2]);
    EXPECT_EQ (chain().pedals[2], pedals[0]);
    EXPECT_TRUE (edited.load());
    QN::Test::pumpMessages (50);
    EXPECT_FALSE (row().isOutOfSync());
}

// The host restores another chain on its own thread while a drag is under way; the drag
// ends before the restore's change message arrives. The restored chain stays (the old
// order is not written back over it), and the change message then rebuilds the row.
TEST_F (BoardEditorTest, DragEndingAfterAHostRestoredTheChainLeavesTheRestoredChain)
{
    addPedals ({ 1, 2, 3 });
    juce::MemoryBlock restoredState;
    {
        QzrvAudioProcessor other;
        for (int type : { 5, 6 })
            ASSERT_TRUE (other.pedalChain.addPedal (PedalChain::createPedal (type)));
        other.getStateInformation (restoredState);
    }
    auto* first = row().getViews()[0];
    auto* face = first->getEditor();

    row().mouseDown (faceEvent (*face, { 100, 100 }, { 100, 100 }, false));
    row().mouseDrag (faceEvent (*face, { 550, 100 }, { 100, 100 }, true));
    ASSERT_EQ (row().getViews()[2], first);
    std::thread host ([&] { processor->setStateInformation (restoredState.getData(), (int) restoredState.getSize()); });
    host.join();
    const auto restored = chain().getPedalsSnapshot();
    ASSERT_EQ (restored.size(), 2);

    row().mouseUp (faceEvent (*face, { 550, 100 }, { 100, 100 }, true));
    EXPECT_EQ (chain().getPedalsSnapshot(), restored);
    ASSERT_TRUE (QN::Test::pumpUntil ([&] { return ! row().isOutOfSync(); }));
    EXPECT_EQ (row().getViews().size(), 2);
}

/** A host may make the editor's view another size than it asked for (JUCE's VST3 wrapper
    passes a host's onSize on as the editor's bounds), with pedals on the board: the editor
    keeps its picture from the top-left corner and the top bar's controls above the face; in
    the room beyond it the surface lies beside the face and black runs across the window at
    the top bar's height and below the face, with no control of its own there. A scale chosen while the view is larger or
    smaller than the frame asks for exactly the new frame; nothing else asks for a size. */
TEST_F (BoardEditorTest, RoomAHostAddsShowsTheRoomAndMovesNoControl)
{
    addPedals ({ 2, 8 });
    auto& presetBox = editor->getTopBar().getPresetBox();
    const std::vector<juce::Point<int>> rooms { { 120, 6 }, { 0, 60 }, { -200, -100 } };
    const struct { int scale; juce::Point<int> frame; } steps[] { { 100, { 953, 520 } }, { 200, { 1898, 996 } }, { 100, { 953, 520 } } };
    for (int step = 0; step < 3; ++step)
    {
        const int scale = steps[step].scale;
        SCOPED_TRACE (scale);
        // Entered from the last room of the step before: smaller than the frame, then larger.
        preferences->setValue ("scale", scale);
        editor->preferencesChanged();
        ASSERT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (steps[step].frame.x, steps[step].frame.y));
        ASSERT_TRUE (QN::Test::pumpUntil ([&] { return ! presetBox.getProgressBar().isVisible(); }));
        QN::Test::pumpMessages (20);
        const auto asked = editor->getLocalBounds();
        const auto designed = editor->createComponentSnapshot (asked);
        const auto topBar = editor->getTopBar().getBounds();
        const auto menu = editor->getOversamplingCombo().getBounds();
        const QN::Test::ExpectedRoom expected { { asked.getWidth(), asked.getHeight() }, { 40, asked.getHeight() - 4 }, { { 0, 40 } } };
        for (size_t i = 0; i < rooms.size(); ++i)
        {
            const auto room = rooms[step % 2 == 0 ? i : rooms.size() - 1 - i];
            SCOPED_TRACE ("room " + room.toString().toStdString());
            const int w = asked.getWidth() + room.x, h = asked.getHeight() + room.y;
            editor->setSize (w, h);
            const auto shown = editor->createComponentSnapshot ({ w, h });
            QN::Test::keepSnapshot (shown, "room_board_" + juce::String (scale) + "_" + juce::String (w) + "x" + juce::String (h) + ".png");
            const auto difference = QN::Test::compareWithFrame (designed, shown, expected);
            EXPECT_TRUE (difference.none()) << difference;
            EXPECT_EQ (editor->getTopBar().getBounds(), topBar);
            EXPECT_EQ (editor->getOversamplingCombo().getBounds(), menu);
            editor->preferencesChanged();
            EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (w, h));
        }
    }
}

/** The scale changed while the editor is open and back: the editor shows what it showed
    before, with the board empty (where the row is no wider than the view) and with pedals. */
TEST_F (BoardEditorTest, ScaleChangedAndBackShowsTheSamePicture)
{
    auto& presetBox = editor->getTopBar().getPresetBox();
    ASSERT_TRUE (QN::Test::pumpUntil ([&] { return ! presetBox.getProgressBar().isVisible(); }));
    for (bool pedals : { false, true })
    {
        SCOPED_TRACE (pedals ? "pedals" : "empty");
        if (pedals)
            addPedals ({ 2, 8 });
        QN::Test::pumpMessages (20);
        const auto before = editor->createComponentSnapshot (editor->getLocalBounds());
        for (int scale : { 200, 100 })
        {
            preferences->setValue ("scale", scale);
            editor->preferencesChanged();
            QN::Test::pumpMessages (20);
        }
        const QN::Test::ExpectedRoom noRoom { { before.getWidth(), before.getHeight() }, {}, {} };
        const auto difference = QN::Test::compareWithFrame (before, editor->createComponentSnapshot (editor->getLocalBounds()), noRoom);
        EXPECT_TRUE (difference.none()) << difference;
    }
}

TEST_F (BoardEditorTest, RendersWithoutADisplay)
{
    addPedals ({ 3, 2, 8 });
    editor->getPedalViewport().setViewPosition (0, 0);
    auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    ASSERT_TRUE (image.isValid());
    EXPECT_GT (image.getPixelAt (200, 100).getBrightness(), 0.05f);
    QN::Test::keepSnapshot (image, "board_editor.png");
}
} // namespace
