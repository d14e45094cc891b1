// The eight single-pedal editors as a host shows them on X11 (embedded in the host's window,
// the host holding the keyboard), hovered with the real pointer: every control with a help
// text shows it, knobs, footswitches and toggles, the top bar's power switch and the
// oversampling menu alike, also after a click into the editor and the host taking the
// keyboard back (the tips used to need the keyboard focus).
#include "QNModules/core/UserPreferences.h"
#include "QNModules/gui/PresetBox.h"
#include "QNModules/gui/TopBar.h"
#include "pedals/QZ01/Qz01AudioProcessor.h"
#include "pedals/QZ02/Qz02AudioProcessor.h"
#include "pedals/QZ03/Qz03AudioProcessor.h"
#include "pedals/QZ04/Qz04AudioProcessor.h"
#include "pedals/QZ05/Qz05AudioProcessor.h"
#include "pedals/QZ06/Qz06AudioProcessor.h"
#include "pedals/QZ07/Qz07AudioProcessor.h"
#include "pedals/QZ08/Qz08AudioProcessor.h"
#include "pedals/common/editor/PedalEditor.h"
#include "tests/QNModules/gui/FakeHostWindow.h"
#include "tests/QNModules/gui/RealInputTest.h"
#include "tests/QNModules/gui/TooltipCheck.h"
#include "tests/QNModules/gui/XInput.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace QT = QN::Test;
using namespace QN::GuiTest;

namespace
{
struct Product
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioProcessor>()> make;
    int controls;   // knobs, footswitches, toggles, the bar's power switch, the oversampling menu
};

void PrintTo (const Product& p, std::ostream* os) { *os << p.name; }

template <typename P>
std::function<std::unique_ptr<juce::AudioProcessor>()> maker()
{
    return [] { return std::make_unique<P>(); };
}

class SinglePedalTooltips : public RealInputTest,
                            public ::testing::WithParamInterface<Product>
{
};
} // namespace

TEST_P (SinglePedalTooltips, EveryControlWithAHelpTextShowsIt)
{
    auto processor = GetParam().make();
    std::unique_ptr<PedalEditor> editor (dynamic_cast<PedalEditor*> (processor->createEditor()));
    ASSERT_NE (editor, nullptr);
    FakeHostWindow host ({ 40, 40, editor->getWidth(), editor->getHeight() });
    ASSERT_TRUE (host.isAvailable());
    ASSERT_TRUE (host.embed (*editor));
    auto& presetBox = editor->getTopBar().getPresetBox();
    QT::pumpUntil ([&] { return ! presetBox.getProgressBar().isVisible(); });
    TooltipWatch tips;

    // A click on the face (the editor takes the keyboard focus) and the host taking the
    // keyboard back, as when the user goes on in the host.
    input.clickAt (host.toScreen (editor->getLocalPoint (&editor->getBackground(), juce::Point<int> (12, 150))));
    host.takeFocus();
    ASSERT_TRUE (host.waitForFocus());

    const auto controls = controlsWithHelp (*editor);
    EXPECT_EQ ((int) controls.size(), GetParam().controls) << "controls with a help text";
    for (const auto& control : controls)
    {
        ASSERT_EQ (editor->getComponentAt (control.target), control.component)
            << control.name << " does not take the pointer at " << control.target.toString();
        input.moveTo (host.toScreen (control.target));
        EXPECT_TRUE (tips.waitForTip (*control.component, control.text))
            << control.name << " showed no tip \"" << control.text << "\": " << tips.describeLast();
    }
}

INSTANTIATE_TEST_SUITE_P (Products, SinglePedalTooltips,
                          ::testing::Values (Product { "Grizzet", maker<Qz01AudioProcessor>(), 5 },
                                             Product { "Verdoon", maker<Qz02AudioProcessor>(), 6 },
                                             Product { "Warbelle", maker<Qz03AudioProcessor>(), 6 },
                                             Product { "Clampra", maker<Qz04AudioProcessor>(), 5 },
                                             Product { "Brillix", maker<Qz05AudioProcessor>(), 4 },
                                             Product { "Swirlo", maker<Qz06AudioProcessor>(), 5 },
                                             Product { "Pulsane", maker<Qz07AudioProcessor>(), 6 },
                                             Product { "Echolan", maker<Qz08AudioProcessor>(), 8 }),
                          [] (const auto& info) { return std::string (info.param.name); });
