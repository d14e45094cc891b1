#pragma once
// The base of the processor a host creates (the board, or a pedal in its own
// plug-in): it holds the process-wide services once per plug-in instance and
// posts the start-up update check. Pedals inside the board derive from
// BaseAudioProcessor directly and hold none of this.
#include "QNModules/core/BaseAudioProcessor.h"
#include "QNModules/core/UserPreferences.h"
#include "QNModules/QNWebServices/UpdateManager.h"

#include <functional>

namespace QN
{
class BasePluginProcessor : public BaseAudioProcessor
{
public:
    /** Acquires the preferences and the update manager, reads "updateChannel" (default 1) and posts the check. */
    explicit BasePluginProcessor (const BusesProperties& ioLayouts);
    /** Single-pedal plug-ins: the base's channel-configuration list {2, 2}, {1, 1}, {1, 2}. */
    BasePluginProcessor();
    ~BasePluginProcessor() override;

    juce::SharedResourcePointer<UserPreferences> userPreferences;
    juce::SharedResourcePointer<UpdateManager> updateManager;

    /** Tests only: told of every start-up check with its channel number (message thread of
        the constructor); null to stop. */
    static void setStartupCheckObserverForTesting (std::function<void (int channel)> observer);

private:
    void postStartupUpdateCheck (int channel);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasePluginProcessor)
};
} // namespace QN
