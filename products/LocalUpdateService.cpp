/*
 * Points the module's update checks at a local server when an environment variable names one; the
 * address is checked before the default configuration is replaced.
 */
#include "LocalUpdateService.h"

#include "QNModules/QNWebServices/UpdateManager.h"
#include "QNModules/QNWebServices/WebServiceConfig.h"

#include <juce_core/juce_core.h>

namespace QN
{
namespace
{
    bool isOnThisMachine (const juce::URL& url)
    {
        // Whole strings are compared, so a longer name that merely begins with localhost is
        // refused.
        const auto scheme = url.getScheme();
        const auto host = url.getDomain();
        return (scheme == "http" || scheme == "https")
            && (host == "127.0.0.1" || host == "localhost" || host == "[::1]");
    }
} // namespace

void useLocalUpdateServiceWhenAsked()
{
    // Once per module: the update manager takes the configuration when it is created.
    static const bool applied = []
    {
        // An unset variable reads as empty and blanks are trimmed, so both leave the configuration
        // alone.
        const auto text = juce::SystemStats::getEnvironmentVariable ("QN_UPDATE_SERVICE_ENDPOINT", {}).trim();
        if (text.isEmpty())
            return false;
        const juce::URL endpoint (text);
        if (! isOnThisMachine (endpoint))
            return false;
        auto config = makeProductWebServiceConfig();
        config.endpoint = endpoint;
        UpdateManager::setDefaultConfigForTesting (std::move (config));
        return true;
    }();
    juce::ignoreUnused (applied);
}
} // namespace QN
