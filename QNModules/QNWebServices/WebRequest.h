#pragma once
// One request to the publisher's web service: form fields in a fixed order, a salted
// SHA-1 hash over the fields that matter, a form-encoded POST and the signed answer.
#include "QNModules/QNWebServices/ErrorCode.h"
#include "QNModules/QNWebServices/SignedData.h"
#include "QNModules/QNWebServices/WebServiceConfig.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QN
{
/** Lets another thread abort the requests in flight (the update manager going away must
    not wait for a slow server, and threads are never killed). Once cancelled, it stays
    cancelled: every later request fails at once as "Couldn't connect to server". */
class RequestCanceller
{
public:
    void cancelAll();
    bool isCancelled() const;

    /** Registers a stream before it connects; false when already cancelled. */
    bool attach (juce::WebInputStream& stream);
    void detach (juce::WebInputStream& stream);

private:
    mutable std::mutex lock;
    std::vector<juce::WebInputStream*> streams;
    bool cancelled = false;
};

using HashedFields = std::vector<std::pair<std::string, std::string>>;

/** Lower-case hex SHA-1 of "name=value&" for each field in order, then "salt=" and the salt. */
std::string saltedHash (const HashedFields& fields, const SecretString& salt);

class WebRequest
{
public:
    /** Adds, in this order: act (not hashed), prod (hashed), pver = 120 (hashed), token (not hashed). */
    WebRequest (const WebServiceConfig& config, const juce::String& action, int productNumber);

    void addField (const juce::String& name, const juce::String& value, bool hashed);
    void addIntField (const juce::String& name, juce::int32 value, bool hashed);

    /** The salted hash of the hashed fields so far. */
    std::string saltedHash() const;

    /** Adds `hash` last, POSTs the form and checks the answer (hash, then signature).
        Sends once: a request object is not reused. Either canceller (when given) aborts it:
        the owner's going away, or the one who waits for this request giving up. */
    WebResult<SignedData> send (RequestCanceller* canceller = nullptr, RequestCanceller* alsoCancelledBy = nullptr);

    const juce::URL& getUrl() const noexcept { return url; }
    const HashedFields& getHashedFields() const noexcept { return hashedFields; }

private:
    WebServiceConfig config;
    juce::URL url;
    HashedFields hashedFields;
};

/** Turns the body and HTTP status of an answer into a verified envelope or an error. */
WebResult<SignedData> parseServerAnswer (const std::string& body, int httpStatus, const WebServiceConfig& config);

/** "VST", "VST3", "AU", "AU3", "AAX" or "APP" (standalone and anything else). */
juce::String getPluginFormatCode (juce::AudioProcessor::WrapperType wrapperType);
/** The format code of the running build. */
juce::String getPluginFormatCode();
/** Windows version without "Windows " ("7", "10", "11", ...); "Unknown OS" elsewhere. */
juce::String getOsName();
/** The `os` field: "windows" on Windows, "linux" on Linux, "macos" on macOS. */
juce::String getOsFieldValue();
} // namespace QN
