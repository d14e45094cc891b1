/*
 * Sends warnings and questions through one exchangeable presenter, which is the native one unless
 * another has been set. A native question goes through showModalMessageBox, which turns the
 * platform's answer into the index of the chosen button. Warnings do not wait for the user, and
 * postWarningMessage also defers the call to the message thread.
 */
#include "QNModules/core/MessageBoxes.h"
#include "QNModules/core/ProductIdentity.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace QN
{
namespace
{
class NativeMessageBoxPresenter final : public MessageBoxPresenter
{
public:
    void showWarningAsync (const juce::String& title, const juce::String& message) override
    {
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                     title, message, nullptr, nullptr);
    }

    // The result counts in the order of the list, and an unclear answer becomes the last button,
    // so the harmless choice belongs there.
    int askQuestion (const juce::String& title, const juce::String& message,
                     const juce::StringArray& buttons) override
    {
        auto options = juce::MessageBoxOptions()
                           .withIconType (juce::MessageBoxIconType::WarningIcon)
                           .withTitle (title)
                           .withMessage (message);

        // withButton returns a changed copy, so the result has to be assigned back.
        for (auto& b : buttons)
            options = options.withButton (b);

        return showModalMessageBox (options);
    }
};

NativeMessageBoxPresenter nativePresenter;
// Not owned: a presenter set here must outlive its use. Null selects the native one.
std::atomic<MessageBoxPresenter*> currentPresenter { nullptr };
} // namespace

int buttonIndexOfNativeAnswer (int numButtons, int nativeAnswer)
{
    // Stays at 0 for an empty button list, so the result is never negative.
    const int last = juce::jmax (0, numButtons - 1);
   #if JUCE_LINUX || JUCE_BSD
    // The framework's alert window answers 1, 2, ... for the buttons before the last one and
    // 0 for the last (which Escape presses too).
    if (numButtons <= 1)
        return 0;
    // With three buttons, 1 gives 0, 2 gives 1, and 0 or anything out of range gives 2.
    return nativeAnswer >= 1 && nativeAnswer <= last ? nativeAnswer - 1 : last;
   #else
    // The answer is already an index here; one out of range, such as -1, counts as the last
    // button.
    return nativeAnswer >= 0 && nativeAnswer <= last ? nativeAnswer : last;
   #endif
}

int showModalMessageBox (const juce::MessageBoxOptions& options)
{
    const int numButtons = options.getNumButtons();
   #if JUCE_MODAL_LOOPS_PERMITTED
    return buttonIndexOfNativeAnswer (numButtons, juce::NativeMessageBox::show (options));
   #else
    // Without a modal loop nobody can answer: the box counts as cancelled.
    juce::NativeMessageBox::showAsync (options, nullptr);
    // Returns without waiting; with two buttons the result is 1.
    return juce::jmax (0, numButtons - 1);
   #endif
}

MessageBoxPresenter& getMessageBoxPresenter()
{
    if (auto* p = currentPresenter.load())
        return *p;

    return nativePresenter;
}

void setMessageBoxPresenter (MessageBoxPresenter* presenter)
{
    currentPresenter.store (presenter);
}

void showWarningMessage (const std::string& message)
{
    getMessageBoxPresenter().showWarningAsync (getProductName(), juce::String::fromUTF8 (message.c_str()));
}

std::string messageWithDetail (const std::string& message, const std::string& detail)
{
    return message + "\n" + detail;
}

void showWarningMessageWithDetail (const std::string& message, const std::string& detail)
{
    showWarningMessage (messageWithDetail (message, detail));
}

void postWarningMessage (const juce::String& message)
{
    // The text is captured by value, because the call runs later, when the caller's string may be
    // gone.
    juce::MessageManager::callAsync ([message] { showWarningMessage (message.toStdString()); });
}

bool askRefreshMissingPreset()
{
    const auto answer = getMessageBoxPresenter().askQuestion (getProductName(),
                                                              "Preset not found\nDo you want to refresh presets?",
                                                              { "Refresh", "Cancel" });
    // Only "Refresh", at index 0, counts as consent; a cancelled box gives 1 and so false.
    return answer == 0;
}
} // namespace QN
