// The board editor on an X desktop with real pointer input (the X server's test extension):
// a pedal's remove button shows while the pointer is over the pedal, at display scales
// 100 % and 200 %, and goes once the pointer leaves.
#include "board/editor/QzrvAudioProcessorEditor.h"
#include "tests/QNModules/gui/XInput.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace QT = QN::Test;

namespace
{
struct ScopedDisplayScale
{
    explicit ScopedDisplayScale (float scale) { juce::Desktop::getInstance().setGlobalScaleFactor (scale); }
    ~ScopedDisplayScale() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
};
} // namespace

TEST (BoardInput, RemoveButtonStaysWhileThePointerIsOverThePedal)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display: run under tests/support/with-xvfb.sh";
    QN::GuiTest::XInput input;
    ASSERT_TRUE (input.isAvailable());
    QT::ScopedFolderRoots roots;
    juce::SharedResourcePointer<QN::UserPreferences> preferences;
    preferences->setValue ("scale", 100);
    QzrvAudioProcessor processor;
    ASSERT_TRUE (processor.pedalChain.addPedal (PedalChain::createPedal (2)));

    for (float scale : { 1.0f, 2.0f })
    {
        ScopedDisplayScale display (scale);
        std::unique_ptr<QzrvAudioProcessorEditor> editor (dynamic_cast<QzrvAudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        auto& row = editor->getPedalViewport().getRow();
        ASSERT_TRUE (QT::pumpUntil ([&] { return editor->isShowing() && row.getViews().size() == 1; }, 5000));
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
