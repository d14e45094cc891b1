// A single-pedal editor embedded in a host's window the way the VST2 and VST3 wrappers embed
// it on X11 (its window a child of the host's), driven by real X input. After a click on a
// knob, a switch or the face, the keys the editor does not use reach the host (the framework
// takes the keyboard focus at every click; it went nowhere else before). A value field being
// typed into keeps the keys until it closes; the preset menu that a click opens stays open,
// and the keys go back to the host once it closed.
#include "QNModules/core/UserPreferences.h"
#include "QNModules/gui/ParamSliders.h"
#include "QNModules/gui/ParamSwitches.h"
#include "QNModules/gui/PresetBox.h"
#include "QNModules/gui/TopBar.h"
#include "pedals/QZ05/Qz05AudioProcessor.h"
#include "pedals/common/editor/PedalEditor.h"
#include "tests/support/TestSupport.h"

#include "FakeHostWindow.h"
#include "RealInputTest.h"
#include "TooltipCheck.h"
#include "XInput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace QT = QN::Test;
using QN::GuiTest::FakeHostWindow;

namespace
{
class EmbeddedEditorKeys : public QN::GuiTest::RealInputTest
{
protected:
    void SetUp() override
    {
        RealInputTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        editor.reset (dynamic_cast<PedalEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        host = std::make_unique<FakeHostWindow> (juce::Rectangle<int> (40, 40, editor->getWidth(), editor->getHeight()));
        ASSERT_TRUE (host->isAvailable());
        ASSERT_TRUE (host->embed (*editor));
        auto& presetBox = editor->getTopBar().getPresetBox();
        QT::pumpUntil ([&] { return ! presetBox.getProgressBar().isVisible(); });
        QT::pumpMessages (100);
        host->takeFocus();
        ASSERT_TRUE (hostHasFocus());
    }

    void TearDown() override
    {
        editor.reset();
        QT::pumpMessages (50);
    }

    /** Where the pointer goes for a control, in the editor. */
    juce::Point<int> targetOf (juce::Component& control) const { return QN::GuiTest::targetPointOf (control, *editor); }

    bool hostHasFocus() { return host->waitForFocus(); }
    bool hostGetsKey (const char* name) { return host->receivesKey (input, name); }

    QN::ParamKnob& knob (const char* parameterName)
    {
        for (auto* widget : editor->getParameterWidgets())
            if (auto* k = dynamic_cast<QN::ParamKnob*> (widget); k != nullptr && k->getParameter()->getName (100) == parameterName)
                return *k;
        throw std::runtime_error ("no knob for " + std::string (parameterName));
    }

    Qz05AudioProcessor processor;
    std::unique_ptr<PedalEditor> editor;
    std::unique_ptr<FakeHostWindow> host;
};
} // namespace

TEST_F (EmbeddedEditorKeys, AfterAClickTheKeysTheEditorDoesNotUseReachTheHost)
{
    QN::ParamSwitch* footswitch = nullptr;
    for (auto* widget : editor->getParameterWidgets())
        if (auto* s = dynamic_cast<QN::ParamSwitch*> (widget); s != nullptr && s->getSprite() != nullptr && s->getSprite()->getFrameCount() == 3)
            footswitch = s;
    ASSERT_NE (footswitch, nullptr);
    struct Target
    {
        const char* what;
        juce::Component* component;   // what takes the click
        juce::Point<int> point;       // in the editor
    };
    auto& power = editor->getTopBar().getPowerSwitch().getSwitch();
    const Target targets[] = {
        { "a knob", &knob ("Lo Contour"), targetOf (knob ("Lo Contour")) },
        { "the footswitch", footswitch, targetOf (*footswitch) },
        { "the top bar's power switch", &power, targetOf (power) },
        { "the face", editor.get(), editor->getLocalPoint (&editor->getBackground(), juce::Point<int> (12, 150)) },
    };
    for (const auto& target : targets)
    {
        ASSERT_EQ (editor->getComponentAt (target.point), target.component) << target.what;
        input.clickAt (host->toScreen (target.point));
        EXPECT_TRUE (hostHasFocus()) << "the editor kept the keyboard after a click on " << target.what;
        EXPECT_TRUE (hostGetsKey ("space")) << "Space did not reach the host after a click on " << target.what;
        EXPECT_TRUE (hostGetsKey ("s")) << "S did not reach the host after a click on " << target.what;
    }
}

TEST_F (EmbeddedEditorKeys, AValueFieldBeingTypedIntoKeepsTheKeysUntilItCloses)
{
    auto& loContour = knob ("Lo Contour");
    auto* popup = loContour.getPopup();
    ASSERT_NE (popup, nullptr);
    input.moveTo (host->toScreen (targetOf (loContour)));
    QT::pumpMessages (50);
    for (int i = 0; i < 2; ++i)
    {
        input.pressButton (true);
        input.pressButton (false);
    }
    ASSERT_TRUE (QT::pumpUntil ([&] { return popup->isBeingEdited(); }, 3000)) << "a double-click opened no value field";
    host->processEvents();
    host->forgetKeys();

    input.tapKey ("3");
    input.tapKey ("Return");
    EXPECT_TRUE (QT::pumpUntil ([&] { return std::abs (loContour.getParameter()->getPlainValue() - 3.0f) < 1.0e-4f; }, 3000))
        << "the typed value did not arrive: " << loContour.getParameter()->getPlainValue();
    host->processEvents();
    EXPECT_TRUE (host->getKeysReceived().isEmpty()) << "the host got keys typed into the field: "
                                                     << host->getKeysReceived().joinIntoString (" ");

    // Closed, the field gives the keys back.
    EXPECT_TRUE (QT::pumpUntil ([&] { return ! popup->isBeingEdited(); }));
    EXPECT_TRUE (hostHasFocus()) << "the keyboard stayed with the editor after the field closed";
    EXPECT_TRUE (hostGetsKey ("space"));
}

TEST_F (EmbeddedEditorKeys, ThePresetMenuStaysOpenAndGivesTheKeysBackWhenItCloses)
{
    auto& combo = editor->getTopBar().getPresetBox().getComboBox();
    input.clickAt (host->toScreen (targetOf (combo)));
    const auto menuShows = [&] {
        auto* menu = juce::Component::getCurrentlyModalComponent();
        return combo.isPopupActive() && menu != nullptr && menu->isShowing();
    };
    ASSERT_TRUE (QT::pumpUntil (menuShows, 3000)) << "the preset menu did not open";
    QT::pumpMessages (500);
    EXPECT_TRUE (menuShows()) << "the preset menu closed by itself";

    input.pressEscape();
    EXPECT_TRUE (QT::pumpUntil ([&] { return ! combo.isPopupActive(); }, 3000)) << "Escape did not close the menu";
    EXPECT_TRUE (hostHasFocus()) << "the keyboard stayed with the editor after the menu closed";
    EXPECT_TRUE (hostGetsKey ("space"));
}
