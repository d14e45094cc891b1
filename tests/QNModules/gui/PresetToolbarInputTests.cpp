// The preset menu of a real single-pedal editor on an X desktop, opened and used with real X
// input: the toolbar lights the button under the pointer at display scales 100 % and 200 %,
// and a host that deletes the editor and the processor in one turn while the menu is open
// leaves nothing behind that touches them (run under AddressSanitizer too).
#include "QNModules/core/UserPreferences.h"
#include "QNModules/gui/PresetBox.h"
#include "QNModules/gui/PresetToolbar.h"
#include "QNModules/gui/TopBar.h"
#include "pedals/QZ05/Qz05AudioProcessor.h"
#include "pedals/common/editor/PedalEditor.h"
#include "tests/support/TestSupport.h"

#include "tests/QNModules/gui/EditorOnDesktop.h"
#include "PresetMenuInput.h"
#include "RealInputTest.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace QT = QN::Test;
using QN::GuiTest::XInput;
using QN::GuiTest::findOpenToolbar;

namespace
{
class PresetMenuInputTest : public QN::GuiTest::RealInputTest
{
protected:
    std::unique_ptr<PedalEditor> openEditor (Qz05AudioProcessor& processor)
    {
        return QT::openEditorOnDesktop<PedalEditor> (processor);
    }

    QN::PresetToolbar* openPresetMenu (PedalEditor& editor, float scale)
    {
        return QN::GuiTest::openPresetMenu (editor, input, scale);
    }

};
} // namespace

TEST_F (PresetMenuInputTest, TheToolbarLightsTheButtonUnderThePointerAtEveryDisplayScale)
{
    Qz05AudioProcessor processor;
    for (float scale : { 1.0f, 2.0f })
    {
        QN::GuiTest::ScopedDisplayScale display (scale);
        auto editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        auto* toolbar = openPresetMenu (*editor, scale);
        ASSERT_NE (toolbar, nullptr) << "the preset menu did not stay open at display scale " << scale;

        for (int target = 0; target < QN::PresetToolbar::numButtons; ++target)
        {
            // The X server's pixels are the logical points times the display scale.
            const auto centre = toolbar->getButton (target).getScreenBounds().getCentre();
            input.moveTo ((centre.toFloat() * scale).roundToInt());
            EXPECT_TRUE (QT::pumpUntil ([&] { return toolbar->getButton (target).isHovered(); }))
                << "button " << target << " not lit at display scale " << scale;
            for (int other = 0; other < QN::PresetToolbar::numButtons; ++other)
            {
                if (other != target)
                {
                    EXPECT_FALSE (toolbar->getButton (other).isHovered()) << "button " << other << " lit with " << target;
                }
            }
        }
        juce::PopupMenu::dismissAllActiveMenus();
        QT::pumpUntil ([] { return findOpenToolbar() == nullptr; }, 5000);
        editor.reset();
        QT::pumpMessages (50);
    }
}

TEST_F (PresetMenuInputTest, HostDeletesEditorAndProcessorTogetherWhileThePresetMenuIsOpen)
{
    auto processor = std::make_unique<Qz05AudioProcessor>();
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    auto* toolbar = openPresetMenu (*editor, 1.0f);
    ASSERT_NE (toolbar, nullptr) << "the preset menu did not stay open";
    // The menu window keeps the toolbar after the editor: it only lets go of it later.
    juce::ReferenceCountedObjectPtr<QN::PresetToolbar> kept (toolbar);

    // One turn of the host: the editor, then the processor with its preset manager.
    editor.reset();
    processor.reset();
    EXPECT_FALSE (kept->isAttached()) << "the toolbar still points at the processor's preset manager";

    // The toolbar's poll and the menu window's own deletion run after both are gone.
    QT::pumpMessages (300);
    kept = nullptr;
    QT::pumpMessages (50);
}
