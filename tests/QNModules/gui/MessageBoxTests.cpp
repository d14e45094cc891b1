// Modal boxes as a user answers them: every two- and three-button question of the products
// is shown for real on the X desktop (Xvfb under CTest) and answered with real X input, a
// click on one of its buttons or the Escape key, and the answer the caller gets is checked
// against the button that was pressed. Fakes of the boxes cannot see how the framework
// numbers the buttons on this platform; this can.
#include "QNModules/core/MessageBoxes.h"
#include "QNModules/core/ProductIdentity.h"
#include "QNModules/gui/DesktopServices.h"
#include "QNModules/gui/LookAndFeels.h"
#include "QNModules/gui/TaskThread.h"
#include "tests/support/TestSupport.h"

#include "XInput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace QT = QN::Test;

using QN::GuiTest::XInput;

namespace
{
/** The modal alert window on the desktop, or null. */
juce::AlertWindow* findModalBox()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (box->isShowing() && box->isCurrentlyModal())
                return box;
    return nullptr;
}

/** The box's buttons, in the order they were added (left to right). */
juce::Array<juce::TextButton*> buttonsOf (juce::AlertWindow& box)
{
    juce::Array<juce::TextButton*> list;
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            list.add (button);
    return list;
}

/** Waits (inside the box's own modal loop) for the next box to show, notes its buttons and
    answers it: a click on button `press`, or Escape when `press` is -1. A box still open
    after ten seconds is closed from here, so a test that goes wrong fails instead of
    hanging. */
class Answerer : private juce::Timer
{
public:
    Answerer (XInput& inputToUse, int buttonToPress) : input (inputToUse), press (buttonToPress) { startTimer (20); }
    ~Answerer() override { stopTimer(); }

    juce::StringArray buttons;
    juce::String title;
    bool answered = false, timedOut = false;

private:
    void timerCallback() override
    {
        ticks += 20;
        auto* box = findModalBox();
        if (box == nullptr)
        {
            if (ticks > 10000)
                stop (true);
            return;
        }
        if (ticks > 10000)
        {
            box->exitModalState (-99);
            stop (true);
            return;
        }
        if (buttons.isEmpty())
        {
            title = box->getName();
            for (auto* button : buttonsOf (*box))
                buttons.add (button->getButtonText());
            shownAt = ticks;
        }
        // Laid out, painted and given the focus first; then the pointer moves there, and
        // only a moment later (once the program has seen the move) the press follows.
        const int since = ticks - shownAt;
        if (since == 200)
        {
            auto* button = press >= 0 ? buttonsOf (*box)[press] : nullptr;
            // A key goes where the X focus is: the pointer over the box gives it the box.
            input.moveTo ((button != nullptr ? button->getScreenBounds() : box->getScreenBounds()).getCentre());
            if (press < 0)
                box->toFront (true);
        }
        else if (since == 300)
        {
            if (press >= 0)
            {
                input.pressButton (true);
                return;
            }
            input.pressEscape();
            stop (false);
        }
        else if (since == 340)
        {
            input.pressButton (false); // a button acts when it is let go
            stop (false);
        }
    }

    void stop (bool failed)
    {
        timedOut = failed;
        answered = ! failed;
        stopTimer();
    }

    XInput& input;
    int press;
    int ticks = 0, shownAt = 0;
};

class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display: run under tests/support/with-xvfb.sh";
        ASSERT_TRUE (input.isAvailable()) << "the X server has no test extension";
        // The real boxes, not a replacement some other test left behind.
        QN::setMessageBoxPresenter (nullptr);
        QN::setDesktopServices (nullptr);
    }

    /** Shows the box through `ask`, presses `press` (-1: Escape) and returns the answer. */
    int answer (std::function<int()> ask, int press, const juce::StringArray& expectedButtons)
    {
        Answerer answerer (input, press);
        const int result = ask();
        EXPECT_TRUE (answerer.answered) << "the box was not answered";
        EXPECT_FALSE (answerer.timedOut);
        EXPECT_EQ (answerer.buttons, expectedButtons);
        EXPECT_TRUE (QT::pumpUntil ([] { return findModalBox() == nullptr; }, 5000)) << "the box stayed open";
        return result;
    }

    XInput input;
};
} // namespace

TEST_F (MessageBoxTest, EveryButtonAndEscapeGiveTheirOwnAnswer)
{
    QN::SystemDesktopServices services;
    const struct Case
    {
        const char* box;
        juce::StringArray buttons;
        std::function<int()> ask;   ///< the index of the answer the caller got
    } cases[] = {
        // Save As over an existing preset, the update question: true for the first button.
        { "ok/cancel", { "Replace", "Cancel" },
          [&] { return services.askOkCancel (juce::MessageBoxIconType::WarningIcon, "Save Preset As...",
                                             "\"A.preset\" already exists.\nDo you want to replace it?", "Replace", "Cancel") ? 0 : 1; } },
        // "Preset not found": true for "Refresh".
        { "refresh", { "Refresh", "Cancel" }, [] { return QN::askRefreshMissingPreset() ? 0 : 1; } },
        // A question of three buttons through the same presenter.
        { "three", { "Yes", "No", "Cancel" },
          [] { return QN::getMessageBoxPresenter().askQuestion ("Title", "Three answers?", { "Yes", "No", "Cancel" }); } },
        // One button: it returns once pressed.
        { "one", { "OK" },
          [&] { services.showMessage (juce::MessageBoxIconType::InfoIcon, "Up-to-date", "You currently have the latest version installed");
                return 0; } },
    };
    // Without an editor, and with one open (its look-and-feel is then the desktop's default,
    // which asks for the platform's own boxes).
    for (bool editorOpen : { false, true })
    {
        std::unique_ptr<juce::SharedResourcePointer<QN::QNLookAndFeel>> editorLook;
        if (editorOpen)
        {
            editorLook = std::make_unique<juce::SharedResourcePointer<QN::QNLookAndFeel>>();
            juce::Desktop::getInstance().setDefaultLookAndFeel (&editorLook->get());
        }
        for (const auto& c : cases)
        {
            const int last = c.buttons.size() - 1;
            for (int press = 0; press <= last; ++press)
                EXPECT_EQ (answer (c.ask, press, c.buttons), press) << c.box << ": pressed " << c.buttons[press]
                                                                     << (editorOpen ? " (editor open)" : "");
            // Escape cancels: the last button's answer.
            EXPECT_EQ (answer (c.ask, -1, c.buttons), last) << c.box << ": Escape" << (editorOpen ? " (editor open)" : "");
        }
    }
}

TEST_F (MessageBoxTest, UpdateCheckFailureHoldsTheCheckUntilItsBoxIsClosed)
{
    QN::WebServiceConfig config;
    config.endpoint = juce::URL ("http://127.0.0.1:9/licenses/"); // nothing listens there
    config.publisherFolder = QT::scratchHome().getChildFile ("pub");
    config.cacheFolder = config.publisherFolder.getChildFile ("Cache");
    config.connectionTimeoutMs = 2000;
    QN::UpdateManager::setDefaultConfigForTesting (config);
    {
        QN::CheckUpdateTask task ("Checking for updates...", nullptr, QN::UpdateChannel::release);
        Answerer answerer (input, 0);
        task.launch();
        // launch() came back only after the failure box had been shown and closed.
        EXPECT_TRUE (answerer.answered) << "launch() returned before the failure box was closed";
        EXPECT_EQ (answerer.title, QN::getProductName());
        EXPECT_EQ (answerer.buttons, juce::StringArray { "OK" });
    }
    QN::UpdateManager::setDefaultConfigForTesting (std::nullopt);
    if (auto* left = findModalBox())
        left->exitModalState (0);
}
