#include "QNModules/core/BasePluginProcessor.h"

#include <mutex>

namespace QN
{
namespace
{
std::mutex observerLock;
std::function<void (int)> startupCheckObserver;
} // namespace

BasePluginProcessor::BasePluginProcessor (const BusesProperties& ioLayouts)
    : BaseAudioProcessor (ioLayouts)
{
    // The stored channel goes on as it is; the update service decides what it accepts.
    postStartupUpdateCheck (userPreferences->getIntValue ("updateChannel", 1));
}

BasePluginProcessor::BasePluginProcessor()
{
    postStartupUpdateCheck (userPreferences->getIntValue ("updateChannel", 1));
}

BasePluginProcessor::~BasePluginProcessor() = default;

void BasePluginProcessor::setStartupCheckObserverForTesting (std::function<void (int)> observer)
{
    const std::lock_guard<std::mutex> sl (observerLock);
    startupCheckObserver = std::move (observer);
}

void BasePluginProcessor::postStartupUpdateCheck (int channel)
{
    {
        const std::lock_guard<std::mutex> sl (observerLock);

        if (startupCheckObserver)
            startupCheckObserver (channel);
    }

    // Only queued: the answer reaches the settings menu through the manager's change
    // broadcasts, and a failure keeps the manager's previous result.
    updateManager->checkForUpdates (static_cast<UpdateChannel> (channel), false, {});
}
} // namespace QN
