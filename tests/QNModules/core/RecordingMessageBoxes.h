#pragma once
// A message-box presenter that records what would be shown and answers questions
// from a queue, installed for the lifetime of the object.
#include "QNModules/core/MessageBoxes.h"

#include <mutex>
#include <vector>

namespace QN::Test
{
class RecordingMessageBoxes : public MessageBoxPresenter
{
public:
    struct Box
    {
        juce::String title, message;
        juce::StringArray buttons;
        bool onMessageThread = false;
    };

    RecordingMessageBoxes()  { setMessageBoxPresenter (this); }
    ~RecordingMessageBoxes() override { setMessageBoxPresenter (nullptr); }

    void showWarningAsync (const juce::String& title, const juce::String& message) override
    {
        const std::lock_guard<std::mutex> sl (lock);
        warnings.push_back ({ title, message, { "OK" }, juce::MessageManager::existsAndIsCurrentThread() });
    }

    int askQuestion (const juce::String& title, const juce::String& message, const juce::StringArray& buttons) override
    {
        const std::lock_guard<std::mutex> sl (lock);
        questions.push_back ({ title, message, buttons, juce::MessageManager::existsAndIsCurrentThread() });
        return nextAnswer;
    }

    std::vector<Box> getWarnings()  { const std::lock_guard<std::mutex> sl (lock); return warnings; }
    std::vector<Box> getQuestions() { const std::lock_guard<std::mutex> sl (lock); return questions; }

    int nextAnswer = 1; ///< the button index askQuestion returns (0 = the first)

private:
    std::mutex lock;
    std::vector<Box> warnings, questions;
};
} // namespace QN::Test
