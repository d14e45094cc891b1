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

    int askQuestion (const juce::String& title, const juce::String& message,
                     const juce::StringArray& buttons) override
    {
       #if JUCE_MODAL_LOOPS_PERMITTED
        auto options = juce::MessageBoxOptions()
                           .withIconType (juce::MessageBoxIconType::WarningIcon)
                           .withTitle (title)
                           .withMessage (message);

        for (auto& b : buttons)
            options = options.withButton (b);

        return juce::NativeMessageBox::show (options);
       #else
        juce::ignoreUnused (title, message, buttons);
        return -1;
       #endif
    }
};

NativeMessageBoxPresenter nativePresenter;
std::atomic<MessageBoxPresenter*> currentPresenter { nullptr };
} // namespace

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

void showWarningMessageWithDetail (const std::string& message, const std::string& detail)
{
    showWarningMessage (message + "\n" + detail);
}

void postWarningMessage (const juce::String& message)
{
    juce::MessageManager::callAsync ([message] { showWarningMessage (message.toStdString()); });
}

bool askRefreshMissingPreset()
{
    const auto answer = getMessageBoxPresenter().askQuestion (getProductName(),
                                                              "Preset not found\nDo you want to refresh presets?",
                                                              { "Refresh", "Cancel" });
    return answer == 0;
}
} // namespace QN
