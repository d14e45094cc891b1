#pragma once
// The process-wide update-check service, shared through
// juce::SharedResourcePointer<QN::UpdateManager>: fetches the update record (cache file
// or web service), keeps the last one, and tells listeners on the message thread.
#include "QNModules/QNWebServices/ErrorCode.h"
#include "QNModules/QNWebServices/LazyBackgroundThread.h"
#include "QNModules/QNWebServices/SignedData.h"
#include "QNModules/QNWebServices/UpdateInfo.h"
#include "QNModules/QNWebServices/WebRequest.h"
#include "QNModules/QNWebServices/WebServiceConfig.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <mutex>
#include <optional>

namespace QN
{
class UpdateManager : public juce::ChangeBroadcaster
{
public:
    using CheckResult = WebResult<void>;
    using CheckCallback = std::function<void (const CheckResult&)>;

    /** The product's configuration, or the one set by setDefaultConfigForTesting. */
    UpdateManager();
    explicit UpdateManager (WebServiceConfig config);
    /** Cancels requests in flight, stops the worker (queued checks are dropped, their
        callbacks never run), then goes. */
    ~UpdateManager() override;

    /** Queues one check on the "QNWS Upd" worker and returns at once. The job runs
        performCheck and then `done` (when set) on the worker thread. A channel outside
        1..3 is sent as it is; no cached answer ever serves it. */
    void checkForUpdates (UpdateChannel channel, bool force, CheckCallback done);

    /** Runs one check on the calling thread (the worker, or a task thread). On success the
        record becomes the last result and listeners are told; a failure changes nothing.
        `caller` (when given) lets the one who waits abort the request in flight. */
    CheckResult performCheck (UpdateChannel channel, bool force, RequestCanceller* caller = nullptr);

    /** Replaces (or clears) the last result, then sends the change message. */
    void storeResult (std::optional<UpdateInfo> info);

    bool isUpdateAvailable() const;
    std::optional<UpdateInfo> getUpdateInfo() const;

    //============================================================================== the steps of a check
    /** Serves a fresh cached answer for the channel, otherwise asks the web service and
        caches its answer. force skips the cache read (the answer is still written). */
    WebResult<UpdateInfo> fetchUpdateInfo (UpdateChannel channel, bool force, RequestCanceller* caller = nullptr);
    /** Builds and sends the update request; the answer is verified before it is returned. */
    WebResult<SignedData> sendUpdateRequest (UpdateChannel channel, RequestCanceller* caller = nullptr);
    /** Verifies and parses an envelope (fresh or cached); empty when either fails. */
    std::optional<UpdateAnswer> readUpdateInfo (const SignedData& envelope) const;
    bool verifySignedData (const SignedData& envelope) const;
    /** The ".upd" file of this product format in the cache folder. */
    juce::File getCacheFile() const;
    /** Creates the publisher folder, then the cache folder (existing ones count). */
    bool ensureCacheFolders() const;

    const WebServiceConfig& getConfig() const noexcept { return config; }

    /** Tests only: the configuration that managers made by the default constructor get
        (so a SharedResourcePointer can be pointed at a test server and temp folders). */
    static void setDefaultConfigForTesting (std::optional<WebServiceConfig> config);

private:
    const WebServiceConfig config;
    RequestCanceller canceller;

    mutable std::mutex resultMutex;
    std::optional<UpdateInfo> lastResult;

    LazyBackgroundThread worker { "QNWS Upd" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateManager)
};
} // namespace QN
