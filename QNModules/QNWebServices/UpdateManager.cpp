/*
 * Runs update checks, either on a worker thread through checkForUpdates or directly on the
 * caller's thread through performCheck. A check first tries the cached answer unless forced, then
 * asks the web service, and accepts an answer only if its signature, product, channel and times
 * all fit. A fresh answer is written to the cache, and the record from either source is stored
 * under a mutex and announced with a change message. A failed check goes back to the caller as an
 * error and leaves the last stored result untouched.
 */
#include "QNModules/QNWebServices/UpdateManager.h"
#include "QNModules/QNWebServices/UpdateCache.h"

namespace QN
{
namespace
{
    std::mutex testConfigMutex;
    std::optional<WebServiceConfig> testConfig;

    // Returns a copy made under the lock, so a later change of the test configuration doesn't
    // reach managers that already exist.
    WebServiceConfig defaultConfig()
    {
        const std::lock_guard<std::mutex> lock (testConfigMutex);
        return testConfig ? *testConfig : makeProductWebServiceConfig();
    }

    // Decided at compile time, so it names the architecture of this build, not of the machine it
    // runs on.
    const char* architecture()
    {
       #if JUCE_ARM
        return "arm64";
       #else
        return "x64";
       #endif
    }
} // namespace

void UpdateManager::setDefaultConfigForTesting (std::optional<WebServiceConfig> c)
{
    const std::lock_guard<std::mutex> lock (testConfigMutex);
    testConfig = std::move (c);
}

UpdateManager::UpdateManager() : UpdateManager (defaultConfig()) {}

UpdateManager::UpdateManager (WebServiceConfig c) : config (std::move (c)) {}

// Jobs capture `this`, so the worker must have ended before any member is destroyed. The 1000 ms
// only bound the first wait; stop() goes on waiting if a job takes longer.
UpdateManager::~UpdateManager()
{
    // Queued checks are dropped unrun first; only then is the request in flight aborted,
    // so the worker ends within the wait instead of starting the next queued check.
    worker.stop (1000, [this] { canceller.cancelAll(); });
}

//============================================================================== checks
void UpdateManager::checkForUpdates (UpdateChannel channel, bool force, CheckCallback done)
{
    // `done` runs on the worker thread, after the result has been stored. It is not called for a
    // check that is dropped from the queue or posted after the worker was stopped.
    worker.addJob ([this, channel, force, done = std::move (done)]
                   {
                       const auto result = performCheck (channel, force);
                       if (done)
                           done (result);
                   });
}

UpdateManager::CheckResult UpdateManager::performCheck (UpdateChannel channel, bool force, RequestCanceller* caller)
{
    auto fetched = fetchUpdateInfo (channel, force, caller);
    if (! fetched)
        return makeUnexpected (fetched.error());

    storeResult (std::move (*fetched));
    return {};
}

void UpdateManager::storeResult (std::optional<UpdateInfo> info)
{
    {
        const std::lock_guard<std::mutex> lock (resultMutex);
        lastResult = std::move (info);
    }
    // Sent after the lock is released, so a listener that calls getUpdateInfo finds the new record
    // in place and the mutex free.
    sendChangeMessage();
}

bool UpdateManager::isUpdateAvailable() const
{
    const std::lock_guard<std::mutex> lock (resultMutex);
    // False both before the first successful check and when the service reported no update;
    // getUpdateInfo tells the two apart.
    return lastResult.has_value() && lastResult->avail;
}

std::optional<UpdateInfo> UpdateManager::getUpdateInfo() const
{
    const std::lock_guard<std::mutex> lock (resultMutex);
    return lastResult;
}

//============================================================================== fetching
WebResult<UpdateInfo> UpdateManager::fetchUpdateInfo (UpdateChannel channel, bool force, RequestCanceller* caller)
{
    const auto file = getCacheFile();

    // Forcing skips only the read; the fresh answer still replaces the cached one below. The file
    // lock is taken separately for each file operation and is not held during the request.
    if (! force)
    {
        if (const auto envelope = readSignedDataFile (file, config.cacheLockTimeoutMs, config.maxAnswerBytes))
        {
            // Read back from disk, so verified again: an altered file is never used.
            if (const auto cached = readUpdateInfo (*envelope))
            {
                const auto now = nowMillis();
                // An expired file without `del_expire` stays on disk unused until a good answer
                // overwrites it.
                if (cached->del_expire && isExpired (*cached, now))
                {
                    deleteSignedDataFile (file, config.cacheLockTimeoutMs);
                }
                else if (cached->refresh >= now && ! isExpired (*cached, now)
                         && cached->info.req_chan == channel && cached->info.prod_id == config.productNumber)
                {
                    // Reuse lasts up to and including the refresh time: with refresh at 5000, a
                    // check at 5000 is served from the file and one at 5001 asks the service.
                    return cached->info;
                }
            }
        }
    }

    auto envelope = sendUpdateRequest (channel, caller);
    if (! envelope)
        return makeUnexpected (envelope.error());

    // A fresh answer passes the same checks as a cached one, so an old signed answer, or one
    // made for another product or channel, cannot be passed off as the current one.
    const auto answer = readUpdateInfo (*envelope);
    if (! answer)
        return makeError (ErrorCode::badResponse, ErrorText::parseDataFailed);
    if (answer->info.prod_id != config.productNumber || answer->info.req_chan != channel)
        return makeError (ErrorCode::notVerified, ErrorText::validateFailed);
    const auto now = nowMillis();
    if (isExpired (*answer, now) || answer->refresh < now)
        return makeError (ErrorCode::dataExpired, ErrorText::dataExpired);

    // A good answer that cannot be kept is still the answer: the next check simply asks again.
    if (! ensureCacheFolders() || ! writeSignedDataFile (*envelope, file, config.cacheLockTimeoutMs))
        juce::Logger::writeToLog (juce::String (ErrorText::cacheFileFailed) + ": " + file.getFullPathName());

    return answer->info;
}

WebResult<SignedData> UpdateManager::sendUpdateRequest (UpdateChannel channel, RequestCanceller* caller)
{
    WebRequest request (config, "get_upd", config.productNumber);
    request.addField ("cat", config.formatCode, true);
    request.addField ("arch", architecture(), true);
    request.addField ("os", getOsFieldValue(), true);
    request.addField ("osv", getOsName(), false);
    request.addField ("version", config.version, true);
    request.addField ("build", config.build, true);
    // The service gets whole seconds: 1500999 ms is sent as 1500.
    request.addField ("date", juce::String (nowMillis() / 1000), true);
    request.addIntField ("chan", (juce::int32) channel, false);
    // Two cancellers can end the request: the manager's own, triggered by the destructor, and the
    // one the caller passed in.
    return request.send (&canceller, caller);
}

std::optional<UpdateAnswer> UpdateManager::readUpdateInfo (const SignedData& envelope) const
{
    // The QN:: prefix is required, since the member of the same name hides the free function. The
    // same holds for verifySignedData below.
    return QN::readUpdateInfo (envelope, config.publicKeyPem.str());
}

bool UpdateManager::verifySignedData (const SignedData& envelope) const
{
    return QN::verifySignedData (envelope, config.publicKeyPem.str());
}

juce::File UpdateManager::getCacheFile() const
{
    // The channel is not part of the name, so answers for different channels overwrite each other
    // in one file. That is why fetchUpdateInfo compares `req_chan` before using a cached answer.
    return config.cacheFolder.getChildFile (getCacheFileName (config.productNumber, config.build, config.formatCode));
}

bool UpdateManager::ensureCacheFolders() const
{
    // A folder that already exists counts as success, so this can run before every write.
    return config.publisherFolder.createDirectory().wasOk() && config.cacheFolder.createDirectory().wasOk();
}
} // namespace QN
