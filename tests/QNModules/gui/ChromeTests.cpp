// Look-and-feel measures and colours, dialog placement, the console window's
// line colours and cross-thread logging, and the workspace switcher.
#include "GuiTestSupport.h"
#include "QNModules/gui/ConsoleWindow.h"
#include "QNModules/gui/LookAndFeels.h"
#include "QNModules/gui/ParamSliders.h"
#include "QNModules/gui/StandardDialogWindow.h"
#include "QNModules/gui/WorkspaceSwitcher.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace QN;

TEST (LookAndFeels, Measures)
{
    QNLookAndFeel light;
    PluginLookAndFeel dark;
    juce::TextButton button;
    // The light look switches font size between button heights 22 and 23, while the dark one
    // already uses 15 at 22.
    EXPECT_FLOAT_EQ (light.getTextButtonFont (button, 22).getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (light.getTextButtonFont (button, 23).getHeight(), 15.0f);
    EXPECT_FLOAT_EQ (dark.getTextButtonFont (button, 22).getHeight(), 15.0f);

    int w = 0, h = 0;
    // Width and height come back through the last two arguments. The requested standard height of
    // 17 is raised to 22, and the width is the text width rounded up plus 36.
    light.getIdealPopupMenuItemSize ("Item", false, 17, w, h);
    EXPECT_EQ (h, 22);
    EXPECT_EQ (w, (int) std::ceil (light.getPopupMenuFont().getStringWidthFloat ("Item")) + 36);
    // The second argument marks a separator, whose height is 8 whatever the standard height asks
    // for.
    light.getIdealPopupMenuItemSize ({}, true, 17, w, h);
    EXPECT_EQ (h, 8);
    EXPECT_EQ (light.getDefaultScrollbarWidth(), 13);
    EXPECT_EQ (light.getPopupMenuBorderSize(), 4);
    EXPECT_FALSE (light.shouldPopupMenuScaleWithTargetComponent ({}));
}

TEST (LookAndFeels, ColourChain)
{
    ParameterPopupLookAndFeel popup;
    // The leading D9 is alpha, 217 of 255, so the label background is about 85 % opaque; the text
    // colours are fully opaque.
    EXPECT_EQ (popup.findColour (juce::Label::backgroundColourId), juce::Colour (0xD9181818));
    EXPECT_EQ (popup.findColour (juce::Label::textColourId), juce::Colour (0xFFF0F0F0));
    EXPECT_EQ (popup.findColour (juce::Label::backgroundWhenEditingColourId), juce::Colour (0xD9FFFFFF));
    EXPECT_EQ (popup.findColour (juce::Label::textWhenEditingColourId), juce::Colour (0xFF101010));
    EXPECT_EQ (popup.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xFFF0F0F0));
    EXPECT_EQ (popup.findColour (juce::ComboBox::textColourId), juce::Colour (0xFFFFFFFF));
    QNLookAndFeel light;
    EXPECT_EQ (light.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xFFEDEDED));
    // The same colour id is F0F0F0 in the popup look above, so the two looks must keep separate
    // values for it.
    EXPECT_EQ (light.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xFF000000));
}

TEST (LookAndFeels, ComboBoxArrow)
{
    // A 100 x 24 box: the arrow spans x 83.5 to 93.5, y 9.5 to 14.5.
    QNLookAndFeel light;
    juce::ComboBox box;
    box.setSize (100, 24);
    juce::Image image (juce::Image::ARGB, 100, 24, true);
    {
        // The graphics context gets its own scope so that drawing is finished before pixels are
        // read back.
        juce::Graphics g (image);
        light.drawComboBox (g, 100, 24, false, 0, 0, 0, 0, box);
    }
    // The first point lies inside the arrow; the next is left of its edge at 83.5 and the last
    // below its tip at 14.5, so both must show plain background.
    EXPECT_EQ (image.getPixelAt (88, 11), juce::Colour (0xFFC0C0C0));
    EXPECT_EQ (image.getPixelAt (80, 11), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (image.getPixelAt (88, 16), juce::Colour (0xFFFFFFFF));
}

TEST (LookAndFeels, EmbeddedTypefacesServeTheDefaultFonts)
{
#if QN_ART_HAS_TYPEFACES
    QNLookAndFeel light;
    auto sans = light.getTypefaceForFont (juce::Font (14.0f));
    auto boldSans = light.getTypefaceForFont (juce::Font (14.0f, juce::Font::bold));
    auto mono = light.getTypefaceForFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, 0));
    ASSERT_NE (sans, nullptr);
    EXPECT_EQ (sans->getName(), "Roboto");
    // Compared by pointer, because a regular and a bold face can carry the same family name.
    EXPECT_NE (sans.get(), boldSans.get());
    EXPECT_NE (mono->getName(), "Roboto");
#else
    GTEST_SKIP();
#endif
}

TEST (LookAndFeels, HelpTooltipsFollowThePreference)
{
    juce::SharedResourcePointer<UserPreferences> preferences;
    GuiTest::TestProcessor processor;
    ParamKnob knob (processor.gain, nullptr);
    preferences->setValue ("showHelpTooltips", true);
    // Messages are pumped between a preference change and the check, so a knob that is told
    // through the message loop has time to follow.
    QN::Test::pumpMessages (30);
    EXPECT_EQ (knob.getTooltip(), "Input gain");
    preferences->setValue ("showHelpTooltips", false);
    EXPECT_TRUE (QN::Test::pumpUntil ([&] { return knob.getTooltip().isEmpty(); }));
    preferences->setValue ("showHelpTooltips", true);
    EXPECT_TRUE (QN::Test::pumpUntil ([&] { return knob.getTooltip() == "Input gain"; }));
}

TEST (StandardDialogWindow, PlacementOverTheParent)
{
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    // `centre` is the middle of the parent and `scale` its zoom; `expected` is the dialog's
    // rectangle in scaled coordinates.
    struct Case { juce::Point<int> centre; float scale; int w, h; juce::Rectangle<int> expected; };
    // The first case gives 960 - 200 = 760 and 540 - 150 = 390. The third is cut to 1920 - 24 =
    // 1896. In the last, the centre becomes 1000, 600 and the screen 1280 x 720: x is 800, but y
    // would be 450 and is held at 720 - 12 - 300 = 408.
    for (auto c : {
             Case { { 960, 540 }, 1.0f, 400, 300, { 760, 390, 400, 300 } },      // centred
             Case { { 50, 40 }, 1.0f, 400, 300, { 12, 12, 400, 300 } },          // near the corner: 12-pixel margin
             Case { { 960, 540 }, 1.0f, 3000, 300, { 12, 390, 1896, 300 } },     // wider than the screen: cut
             Case { { 1500, 900 }, 1.5f, 400, 300, { 800, 408, 400, 300 } },     // parent at 150 %: all in coordinates / 1.5
         })
        EXPECT_EQ (StandardDialogWindow::placeOverParent (c.centre, screen, c.scale, c.w, c.h), c.expected);
}

TEST (StandardDialogWindow, ScaleAndContent)
{
    auto* content = new juce::Component();
    content->setSize (400, 300);
    // Declared before the dialog, so the parent outlives the window that was given its pointer.
    juce::Component parent;
    parent.setSize (500, 400);
    parent.setTransform (juce::AffineTransform::scale (1.5f));
    StandardDialogWindow dialog ("Preferences", content, &parent);
    EXPECT_NEAR (dialog.getDialogScale(), 1.5f, 1.0e-5f);
    // The desktop's global factor is multiplied in so that the check holds at whatever scale the
    // test machine uses. The tolerance allows for float rounding.
    EXPECT_NEAR (dialog.getDesktopScaleFactor(), 1.5f * juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0e-5f);
    EXPECT_EQ (dialog.getContentComponent(), content);
    EXPECT_EQ (dialog.getName(), "Preferences");
}

TEST (ConsoleWindow, ColoursAndThreads)
{
    // ERROR wins when both words occur. The match is case-sensitive, so the lower-case "error"
    // below stays black.
    EXPECT_EQ (ConsoleWindow::colourFor ("ERROR and WARNING"), juce::Colour (0xffff0000));
    EXPECT_EQ (ConsoleWindow::colourFor ("a WARNING"), juce::Colour (0xffffa500));
    EXPECT_EQ (ConsoleWindow::colourFor ("error"), juce::Colour (0xff000000));

    // Held as a raw pointer because closeButtonPressed() below ends the window's life; it must not
    // be used after that call. Creating it also makes it the current logger.
    auto* window = new ConsoleWindow ("Console", true);
    juce::Logger::writeToLog ("first");
    std::thread worker ([] { juce::Logger::writeToLog ("from a worker"); });
    // Joined before the text is read: the worker has surely logged by then, so its missing line
    // shows a deferred delivery and not a slow thread.
    worker.join();
    // Each message is followed by CR LF, which a multi-line text editor keeps as one line break.
    EXPECT_EQ (window->getLogView().getText(), "first\n") << "a worker's line waits for the message thread";
    EXPECT_TRUE (QN::Test::pumpUntil ([&] { return window->getLogView().getText() == "first\nfrom a worker\n"; }));

    // A line posted just before the window goes is dropped, not delivered to a deleted window.
    std::thread late ([] { juce::Logger::writeToLog ("late"); });
    // With the worker joined and no messages pumped, the late line is still queued when the window
    // closes.
    late.join();
    window->closeButtonPressed();
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);
    // Runs whatever the late line left in the queue; a message that still reached for the window
    // would fail here.
    QN::Test::pumpMessages (30);
}

TEST (WorkspaceSwitcher, ButtonsFollowTheProcessor)
{
    GuiTest::TestProcessor processor;
    WorkspaceSwitcher switcher (processor);
    ASSERT_EQ (switcher.getNumButtons(), numWorkspaces);
    auto* first = switcher.getButton (0);
    EXPECT_EQ (first->getButtonText(), "A");
    EXPECT_TRUE (first->getToggleState());
    EXPECT_EQ (first->createMenu().getNumItems(), 0) << "slot 0 offers no copy or swap";
    // Called directly, without changing the processor: button 0 must be on only when the index it
    // is told is its own.
    first->workspaceChanged (1);
    EXPECT_FALSE (first->getToggleState());
    first->workspaceChanged (0);
    EXPECT_TRUE (first->getToggleState());
    switcher.setSize (40, 20);
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 0, 40, 20));
}
