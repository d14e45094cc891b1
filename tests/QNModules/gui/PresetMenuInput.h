#pragma once
// The preset menu of an editor on an X desktop, opened with real X input as a user opens
// it, for the tests that drive it or what it leads to.
#include "QNModules/gui/PresetBox.h"
#include "QNModules/gui/PresetToolbar.h"
#include "QNModules/gui/TopBar.h"
#include "tests/support/TestSupport.h"

#include "XInput.h"

#include <functional>

namespace QN::GuiTest
{
/** The toolbar inside a menu window showing on the desktop, or null. */
inline QN::PresetToolbar* findOpenToolbar()
{
    std::function<QN::PresetToolbar* (juce::Component&)> search = [&] (juce::Component& c) -> QN::PresetToolbar* {
        if (auto* toolbar = dynamic_cast<QN::PresetToolbar*> (&c))
            return toolbar;
        for (auto* child : c.getChildren())
            if (auto* found = search (*child))
                return found;
        return nullptr;
    };
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window->isShowing())
            if (auto* toolbar = search (*window))
                return toolbar;
    return nullptr;
}

/** Opens the preset menu with a click on the box, as a user does; its toolbar, or null.
    Without a window manager nothing has the focus by itself, and a menu closes at once
    while no window of the process has it: the editor takes it first, and a menu that
    closed by itself is opened again. `scale` is the display scale (X pixels per point). */
template <typename Editor>
QN::PresetToolbar* openPresetMenu (Editor& editor, XInput& input, float scale = 1.0f)
{
    namespace QT = QN::Test;
    auto& combo = editor.getTopBar().getPresetBox().getComboBox();
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        editor.setWantsKeyboardFocus (true);
        editor.grabKeyboardFocus();
        QT::pumpUntil ([&] { return juce::Process::isForegroundProcess() && editor.hasKeyboardFocus (false); }, 3000);
        input.moveTo ((combo.getScreenBounds().getCentre().toFloat() * scale).roundToInt());
        QT::pumpMessages (50);
        input.pressButton (true);
        QT::pumpMessages (20);
        input.pressButton (false);
        QT::pumpUntil ([] { return findOpenToolbar() != nullptr; }, 3000);
        QT::pumpMessages (100);
        if (auto* toolbar = findOpenToolbar(); toolbar != nullptr && combo.isPopupActive())
            return toolbar;
        juce::PopupMenu::dismissAllActiveMenus();
        QT::pumpMessages (100);
    }
    return nullptr;
}
} // namespace QN::GuiTest
