// Pictures of the editor chrome in real windows on an X desktop (Xvfb under CTest), at
// editor scale 100 % and 200 %. Built twice: with the single-pedal plug-in (its top and
// bottom bars, the settings and preset menus, every dialog and the standalone window) and
// with the board (its editor). Each picture is rendered from the on-screen component,
// checked for its size and for content, and written as a PNG into QN_SCREENSHOT_DIR.
#include "QNModules/core/ProductIdentity.h"
#include "QNModules/core/UserPreferences.h"
#include "QNModules/gui/LookAndFeels.h"
#include "QNModules/gui/MenuButton.h"
#include "QNModules/gui/ParamComponent.h"
#include "QNModules/gui/TaskThread.h"
#include "QNModules/gui/TopBar.h"
#include "tests/QNModules/gui/EditorOnDesktop.h"
#include "tests/support/TestSupport.h"

#if QN_SCREENSHOT_BOARD
 #include "board/QzrvAudioProcessor.h"
 #include "board/editor/QzrvAudioProcessorEditor.h"
#else
 #include "QNModules/gui/StandaloneWindow.h"
 #include "pedals/QZ05/Qz05AudioProcessor.h"
 #include "pedals/common/editor/PedalEditor.h"
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

namespace QT = QN::Test;

namespace
{
#if QN_SCREENSHOT_BOARD
using Processor = QzrvAudioProcessor;
using Editor = QzrvAudioProcessorEditor;
#else
using Processor = Qz05AudioProcessor;
using Editor = PedalEditor;
#endif

/** Distinct colours in the picture, counted up to `limit`. */
size_t distinctColours (const juce::Image& image, size_t limit = 1000)
{
    std::set<juce::uint32> colours;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight() && colours.size() < limit; ++y)
        for (int x = 0; x < image.getWidth() && colours.size() < limit; ++x)
            colours.insert (data.getPixelColour (x, y).getARGB());
    return colours.size();
}

/** The picture of `area` of an on-screen component at the given pixel scale, checked for
    its size and content and written as <name>.png. */
juce::Image shoot (juce::Component& c, const juce::String& name, float pixelScale, juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = c.getLocalBounds();
    EXPECT_TRUE (c.isShowing()) << name;
    EXPECT_NE (c.getPeer(), nullptr) << name;
    auto image = c.createComponentSnapshot (area, true, pixelScale);
    EXPECT_EQ (image.getWidth(), juce::roundToInt ((float) area.getWidth() * pixelScale)) << name;
    EXPECT_EQ (image.getHeight(), juce::roundToInt ((float) area.getHeight() * pixelScale)) << name;
    EXPECT_GT (image.getWidth(), 20) << name;
    EXPECT_GT (image.getHeight(), 20) << name;
    EXPECT_GT (distinctColours (image), 8u) << name << " looks blank";

    const juce::File folder (QN_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk()) << file.getFullPathName();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out)) << name;
    return image;
}

/** The display scale (100 % or 200 %) of every window put on the desktop meanwhile. */
struct ScopedDisplayScale
{
    explicit ScopedDisplayScale (float scale) { juce::Desktop::getInstance().setGlobalScaleFactor (scale); }
    ~ScopedDisplayScale() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
};

/** Gives `c` the keyboard focus. Without a window manager nothing gets the focus by itself,
    and a popup menu closes at once while no window of the process has it. */
void focus (juce::Component& c)
{
    c.setWantsKeyboardFocus (true);
    c.grabKeyboardFocus();
    EXPECT_TRUE (QT::pumpUntil ([&] { return juce::Process::isForegroundProcess() && c.hasKeyboardFocus (false); }, 5000));
}

/** The desktop window that appeared since `before` was taken (a popup menu's window), or null. */
juce::Component* newDesktopWindow (const std::vector<juce::Component*>& before)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c->isShowing() && std::find (before.begin(), before.end(), c) == before.end())
            return c;
    return nullptr;
}

std::vector<juce::Component*> desktopWindows()
{
    std::vector<juce::Component*> list;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        list.push_back (desktop.getComponent (i));
    return list;
}

/** Shows a menu through `open`, lets the message loop put its window on the screen, takes its
    picture at the window's own scale and closes it. Returns the picture's pixel width.
    Without a window manager the X focus can slip away while the menu opens, and a menu
    closes when no window of the process has the focus: such an attempt is made again. */
int shootMenu (juce::Component& owner, const juce::String& name, std::function<void()> open,
               std::function<void (juce::Component& window, const juce::Image& picture)> inspect = {})
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        focus (owner);
        const auto before = desktopWindows();
        open();
        juce::Component* window = nullptr;
        EXPECT_TRUE (QT::pumpUntil ([&] { return (window = newDesktopWindow (before)) != nullptr; }, 5000)) << name;
        if (window == nullptr)
            return 0;
        QT::pumpMessages (100); // laid out and painted once
        window = newDesktopWindow (before);
        if (window == nullptr)
            continue; // closed by itself: the focus went away
        EXPECT_FLOAT_EQ (window->getDesktopScaleFactor(), juce::Desktop::getInstance().getGlobalScaleFactor()) << name;
        const auto image = shoot (*window, name, window->getDesktopScaleFactor());
        if (inspect)
            inspect (*window, image);
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (QT::pumpUntil ([&] { return newDesktopWindow (before) == nullptr; }, 5000)) << name;
        return image.getWidth();
    }
    ADD_FAILURE() << name << " closed by itself at every attempt";
    return 0;
}

class ScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display: run under tests/support/with-xvfb.sh";
        ASSERT_TRUE (QN::isDesktopAvailable());
        // A few presets, so the preset menu shows both trees.
        writePreset (QN::getFactoryPresetsFolder().getChildFile ("Clean.preset"));
        writePreset (QN::getFactoryPresetsFolder().getChildFile ("Drive/Hot.preset"));
        writePreset (QN::getUserPresetsFolder().getChildFile ("Mine.preset"));
    }

    static void writePreset (const juce::File& f)
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<preset version=\"1.0\" plugid=\""
                           + QN::getProductIdString() + "\" plugver=\"66816\">\r\n</preset>\r\n");
    }

    void TearDown() override
    {
        preferences->setValue ("scale", 100);
        QT::pumpMessages (20);
    }

    /** A real editor at `percent`, on the desktop and painted. */
    std::unique_ptr<Editor> openEditor (Processor& processor, int percent)
    {
        preferences->setValue ("scale", percent);
        auto editor = QT::openEditorOnDesktop<Editor> (processor, 150); // a few animation frames
        if (editor != nullptr)
            focus (*editor);
        return editor;
    }

    QT::ScopedFolderRoots roots;
    juce::SharedResourcePointer<QN::UserPreferences> preferences;
};
} // namespace

#if QN_SCREENSHOT_BOARD
TEST_F (ScreenshotTest, BoardEditor)
{
    Processor processor;
    for (int percent : { 100, 200 })
    {
        ScopedDisplayScale display ((float) percent / 100.0f);
        auto editor = openEditor (processor, 100);
        ASSERT_NE (editor, nullptr);
        EXPECT_FLOAT_EQ (editor->getDesktopScaleFactor(), (float) percent / 100.0f);
        EXPECT_EQ (editor->getBounds().getWidth(), 953);
        EXPECT_EQ (editor->getBounds().getHeight(), 520);
        const juce::String suffix ("-" + juce::String (percent));
        shoot (*editor, "board-editor" + suffix, editor->getDesktopScaleFactor());
        shoot (*editor, "board-topbar" + suffix, editor->getDesktopScaleFactor(), editor->getTopBar().getBounds());
        editor.reset();
        QT::pumpMessages (20);
    }
}

TEST_F (ScreenshotTest, BoardAddMenu)
{
    Processor processor;
    for (int percent : { 100, 200 })
    {
        const float scale = (float) percent / 100.0f;
        ScopedDisplayScale display (scale);
        auto editor = openEditor (processor, 100);
        ASSERT_NE (editor, nullptr);
        auto& viewport = editor->getPedalViewport();
        shootMenu (*editor, "board-add-menu-" + juce::String (percent),
                   [&] { viewport.buttonClicked (&viewport.getAddButton()); },
                   [&] (juce::Component& window, const juce::Image& picture) {
                       // The editor's dark menu, like every other menu of the editor.
                       EXPECT_NE (dynamic_cast<QN::PluginLookAndFeel*> (&window.getLookAndFeel()), nullptr);
                       const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
                       const auto at = [&] (float x, float y) {
                           return pixels.getPixelColour (juce::roundToInt (x * scale), juce::roundToInt (y * scale));
                       };
                       const auto ground = at ((float) window.getWidth() - 12.0f, (float) window.getHeight() * 0.5f);
                       EXPECT_LT (ground.getBrightness(), 0.3f) << "menu ground " << ground.toDisplayString (true);

                       // Each 38-pixel row carries its pedal's icon, 28 x 28 left of the name:
                       // most of that square differs from the ground.
                       const float top = (float) QN::PluginLookAndFeel().getPopupMenuBorderSize();
                       for (int row = 0; row < 8; ++row)
                       {
                           int inked = 0, total = 0;
                           for (float y = top + 38.0f * (float) row + 10.0f; y < top + 38.0f * (float) row + 28.0f; y += 0.5f)
                               for (float x = 24.0f; x < 38.0f; x += 0.5f, ++total)
                               {
                                   const auto c = at (x, y);
                                   inked += std::abs (c.getRed() - ground.getRed()) + std::abs (c.getGreen() - ground.getGreen())
                                                    + std::abs (c.getBlue() - ground.getBlue()) > 60 ? 1 : 0;
                               }
                           EXPECT_GT (inked, total / 2) << "row " << row << " shows no icon at display scale " << scale;
                       }
                   });
        editor.reset();
        QT::pumpMessages (20);
    }
}

TEST_F (ScreenshotTest, BoardEditorAtScaleSetting200)
{
    Processor processor;
    auto editor = openEditor (processor, 200);
    ASSERT_NE (editor, nullptr);
    const auto image = shoot (*editor, "board-editor-setting200", 1.0f);
    EXPECT_GT (image.getWidth(), 953 * 19 / 10);
    EXPECT_GT (image.getHeight(), 520 * 17 / 10);
}
#else
TEST_F (ScreenshotTest, PedalEditorBarsMenusAndDialogs)
{
    Processor processor;
    int settingsWidth100 = 0, presetsWidth100 = 0;
    for (int percent : { 100, 200 })
    {
        const juce::String suffix ("-" + juce::String (percent));
        const float scale = (float) percent / 100.0f;
        ScopedDisplayScale display (scale);
        auto editor = openEditor (processor, 100);
        ASSERT_NE (editor, nullptr);
        auto& top = editor->getTopBar();
        auto& presetBox = top.getPresetBox();

        // The editor, then each bar as the editor shows it.
        EXPECT_FLOAT_EQ (editor->getDesktopScaleFactor(), scale);
        shoot (*editor, "pedal-editor" + suffix, scale);
        shoot (*editor, "pedal-topbar" + suffix, scale, top.getBounds());
        shoot (*editor, "pedal-bottombar" + suffix, scale, editor->getBottomBar().getBounds());

        // The two menus, open.
        auto& menuButton = top.getMenuButton();
        const int settingsWidth = shootMenu (*editor, "menu-settings" + suffix, [&] {
            menuButton.setToggleState (true, juce::dontSendNotification);
            menuButton.clicked();
        });
        auto& combo = presetBox.getComboBox();
        const int presetsWidth = shootMenu (*editor, "menu-presets" + suffix, [&] { combo.showPopup(); });
        if (percent == 100)
        {
            settingsWidth100 = settingsWidth;
            presetsWidth100 = presetsWidth;
        }
        else
        {
            EXPECT_GT (settingsWidth, settingsWidth100 * 19 / 10);
            EXPECT_GT (presetsWidth, presetsWidth100 * 19 / 10);
        }

        // The dialogs, at the display's scale.
        menuButton.openPreferences();
        auto* preferencesDialog = menuButton.getPreferencesDialog();
        ASSERT_NE (preferencesDialog, nullptr);
        ASSERT_TRUE (QT::pumpUntil ([&] { return preferencesDialog->isShowing(); }, 5000));
        QT::pumpMessages (50);
        EXPECT_FLOAT_EQ (preferencesDialog->getDesktopScaleFactor(), scale);
        shoot (*preferencesDialog, "dialog-preferences" + suffix, scale);
        dynamic_cast<juce::DocumentWindow&> (*preferencesDialog).closeButtonPressed();
        ASSERT_TRUE (QT::pumpUntil ([&] { return menuButton.getPreferencesDialog() == nullptr; }, 5000));

        menuButton.openAbout();
        auto* aboutDialog = menuButton.getAboutDialog();
        ASSERT_NE (aboutDialog, nullptr);
        ASSERT_TRUE (QT::pumpUntil ([&] { return aboutDialog->isShowing(); }, 5000));
        QT::pumpMessages (50);
        EXPECT_FLOAT_EQ (aboutDialog->getDesktopScaleFactor(), scale);
        shoot (*aboutDialog, "dialog-about" + suffix, scale);
        dynamic_cast<juce::DocumentWindow&> (*aboutDialog).closeButtonPressed();
        ASSERT_TRUE (QT::pumpUntil ([&] { return menuButton.getAboutDialog() == nullptr; }, 5000));

        {
            QN::TaskWindow task ("Checking for updates...", editor.get());
            task.setVisible (true);
            ASSERT_TRUE (QT::pumpUntil ([&] { return task.isShowing(); }, 5000));
            QT::pumpMessages (100); // a few spinner steps
            EXPECT_TRUE (editor->getScreenBounds().contains (task.getScreenBounds().getCentre()));
            EXPECT_FLOAT_EQ (task.getDesktopScaleFactor(), scale);
            shoot (task, "dialog-task" + suffix, scale);
        }

        editor.reset();
        QT::pumpMessages (20);
    }
}

TEST_F (ScreenshotTest, PedalEditorAtScaleSetting200)
{
    Processor processor;
    auto editor100 = openEditor (processor, 100);
    ASSERT_NE (editor100, nullptr);
    const int width100 = editor100->getWidth();
    editor100.reset();
    auto editor = openEditor (processor, 200);
    ASSERT_NE (editor, nullptr);
    const auto image = shoot (*editor, "pedal-editor-setting200", 1.0f);
    EXPECT_GT (image.getWidth(), width100 * 17 / 10);
    EXPECT_EQ (editor->getTopBar().getWidth(), editor->getWidth()); // the bars span the larger editor
}

TEST_F (ScreenshotTest, StandaloneWindow)
{
    QN::StandaloneWrapper::setProcessorFactory ([] { return new Processor(); });
    for (int percent : { 100, 200 })
    {
        const float scale = (float) percent / 100.0f;
        ScopedDisplayScale display (scale);
        juce::PropertySet settings;
        {
            QN::StandaloneWindow window (QN::getProductName(), juce::Colours::black, &settings, false);
            window.setVisible (true);
            ASSERT_TRUE (QT::pumpUntil ([&] { return window.isShowing(); }, 5000));
            QT::pumpMessages (150);
            auto* content = window.getMainContent();
            ASSERT_NE (content, nullptr);
            ASSERT_NE (content->getEditor(), nullptr);
            EXPECT_TRUE (content->isNoticeShown()); // input starts muted
            EXPECT_GE (window.getWidth(), content->getEditor()->getWidth());
            EXPECT_FLOAT_EQ (window.getDesktopScaleFactor(), scale);
            shoot (window, "standalone-" + juce::String (percent), scale);
        }
        QT::pumpMessages (20);
    }
    QN::StandaloneWrapper::setProcessorFactory ({});
}
#endif
