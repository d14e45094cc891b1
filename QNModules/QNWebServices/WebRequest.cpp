/*
 * Builds a salted, form-encoded request, sends it, and turns the reply into a verified envelope or
 * an error. The constructor and addField fill the URL and the list of hashed fields side by side;
 * send appends the hash, reads a bounded body and hands it to parseServerAnswer, which leaves the
 * JSON, hash and signature checks to parseJsonAnswer. RequestCanceller keeps the streams in use
 * under a lock, so another thread can stop a transfer. The functions at the end name the plug-in
 * format and operating system.
 */
#include "QNModules/QNWebServices/WebRequest.h"
#include "QNModules/QNWebServices/JsonRead.h"

#include <botan/hash.h>
#include <botan/hex.h>
#include <botan/secmem.h>

namespace QN
{
//============================================================================== RequestCanceller
void RequestCanceller::cancelAll()
{
    // Setting the flag and cancelling share one lock, so a stream is either already listed and
    // cancelled here, or comes later and is refused by attach. The lock also holds up detach, so a
    // listed stream outlives the loop.
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = true;
    for (auto* s : streams)
        s->cancel();
}

bool RequestCanceller::isCancelled() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return cancelled;
}

bool RequestCanceller::attach (juce::WebInputStream& stream)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (cancelled)
        return false;
    streams.push_back (&stream);
    return true;
}

void RequestCanceller::detach (juce::WebInputStream& stream)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Erases every entry equal to this pointer; a stream that is not listed changes nothing.
    streams.erase (std::remove (streams.begin(), streams.end(), &stream), streams.end());
}

//============================================================================== hash
std::string saltedHash (const HashedFields& fields, const SecretString& salt)
{
    // Values enter as they are (not URL-escaped); the input holds the salt, so it is wiped.
    SecretString input;
    // Order counts: prod 3283 and pver 120 give "prod=3283&pver=120&salt=" and then the salt;
    // swapping the fields gives another hash.
    for (const auto& [name, value] : fields)
        input += name + "=" + value + "&";
    input += "salt=";
    input += salt.str();

    auto sha1 = Botan::HashFunction::create_or_throw ("SHA-1");
    sha1->update (input.str());
    Botan::secure_vector<uint8_t> digest = sha1->final();
    // The last argument selects lower-case digits; parseJsonAnswer compares the text exactly, so
    // case matters.
    return Botan::hex_encode (digest.data(), digest.size(), false);
}

//============================================================================== WebRequest
WebRequest::WebRequest (const WebServiceConfig& c, const juce::String& action, int productNumber)
    : config (c), url (c.endpoint)
{
    addField ("act", action, false);
    addIntField ("prod", productNumber, true);
    addIntField ("pver", 120, true);
    addField ("token", juce::String (config.token.str()), false);
}

void WebRequest::addField (const juce::String& name, const juce::String& value, bool hashed)
{
    // withParameter returns a changed copy, so the result has to be assigned back.
    url = url.withParameter (name, value);
    if (hashed)
        hashedFields.emplace_back (name.toStdString(), value.toStdString());
}

void WebRequest::addIntField (const juce::String& name, juce::int32 value, bool hashed)
{
    addField (name, juce::String (value), hashed);
}

std::string WebRequest::saltedHash() const
{
    // The qualifier is needed because this member hides the free function of the same name.
    return QN::saltedHash (hashedFields, config.salt);
}

namespace
{
    /** Detaches the stream from the canceller on every way out of send(). */
    struct AttachedStream
    {
        RequestCanceller* canceller;
        juce::WebInputStream& stream;
        bool attached = false;

        // A missing canceller counts as attached, so send carries on. After a refusal the flag
        // stays false and the destructor has nothing to detach.
        bool attach() { return attached = (canceller == nullptr || canceller->attach (stream)); }
        bool isCancelled() const { return canceller != nullptr && canceller->isCancelled(); }
        ~AttachedStream()
        {
            if (attached && canceller != nullptr)
                canceller->detach (stream);
        }
    };
} // namespace

WebResult<SignedData> WebRequest::send (RequestCanceller* canceller, RequestCanceller* alsoCancelledBy)
{
    // Comes after the other fields, since a hashed field added later would be posted but missing
    // from the hash.
    addField ("hash", saltedHash(), false);

    juce::WebInputStream stream (url, true); // parameters form-encoded in the POST body
    stream.withConnectionTimeout (config.connectionTimeoutMs).withNumRedirectsToFollow (config.maxRedirects);

    // Declared after the stream, so both guards are destroyed first and the cancellers drop their
    // pointers before the stream goes.
    AttachedStream guard { canceller, stream }, secondGuard { alsoCancelledBy, stream };
    // Registering comes before connecting, so a cancel can reach a stream that is still waiting
    // for the server. The tests stop at the first failure: if either canceller has already fired,
    // no connection is tried.
    if (! guard.attach() || ! secondGuard.attach() || ! stream.connect (nullptr) || stream.isError())
        return makeError (ErrorCode::couldNotConnect, ErrorText::couldNotConnect);

    const int status = stream.getStatusCode();

    // Read at most one byte more than an answer may hold, so a huge body is refused
    // without being stored.
    juce::MemoryOutputStream body;
    const auto limit = (juce::int64) config.maxAnswerBytes;
    char buffer[8192];
    // The size is tested before each read, so the last one can carry the body past the limit by up
    // to 8192 bytes; the check after the loop then refuses it.
    while (! stream.isExhausted() && body.getDataSize() <= (size_t) limit)
    {
        const int n = stream.read (buffer, (int) sizeof (buffer));
        if (n <= 0)
            break;
        body.write (buffer, (size_t) n);
    }

    // A cancelled read can end the loop like a normal end of data. Testing this before the body is
    // judged reports a connection failure instead of a bad response made from half an answer.
    if (guard.isCancelled() || secondGuard.isCancelled())
        return makeError (ErrorCode::couldNotConnect, ErrorText::couldNotConnect);
    if (body.getDataSize() > (size_t) limit)
        return makeError (ErrorCode::badResponse, ErrorText::parseResponseFailed);

    return parseServerAnswer (body.toString().toStdString(), status, config);
}

//============================================================================== answer
namespace
{
    WebResult<SignedData> parseJsonAnswer (const std::string& body, const WebServiceConfig& config)
    {
        using nlohmann::json;
        SignedData envelope;
        std::string hash;
        try
        {
            const json answer = json::parse (body);
            if (JsonRead::integer (answer, "error") != 0)
                return makeError (ErrorCode::serverError,
                                  std::string (ErrorText::serverError) + ": \"" + JsonRead::text (answer, "error_txt") + "\"");

            const json& data = answer.at ("data");
            if (! data.is_object())
                return makeError (ErrorCode::badResponse, ErrorText::parseResponseFailed);

            // Errors can come at two levels: the top-level number tested above, or this object
            // inside data, where code 0 means no error.
            if (data.contains ("error"))
            {
                const json& err = data.at ("error");
                const auto code = JsonRead::integer (err, "code");
                if (code != 0)
                {
                    std::string message = ErrorText::serverError;
                    // Codes below 500 carry the service's own text, left out when null; from 500
                    // up only the number is shown, so 503 ends the message with " 503". A missing
                    // txt throws and becomes a bad response.
                    if (code < 500)
                    {
                        const json& txt = err.at ("txt");
                        if (! txt.is_null())
                            message += ": \"" + txt.get<std::string>() + "\"";
                    }
                    else
                    {
                        message += " " + std::to_string (code);
                    }
                    return makeError (ErrorCode::serverError, message);
                }
            }

            envelope.data = JsonRead::text (data, "kdata");
            envelope.sign = JsonRead::text (data, "ksign");
            hash = JsonRead::text (data, "hash");
        }
        catch (const json::exception&)
        {
            return makeError (ErrorCode::badResponse, ErrorText::parseResponseFailed);
        }

        // The reply's hash covers kdata, then ksign, with the same salt as the request. A mismatch
        // returns here, so the signature is checked only once the hash has matched.
        if (saltedHash ({ { "kdata", envelope.data }, { "ksign", envelope.sign } }, config.salt) != hash)
            return makeError (ErrorCode::notVerified, ErrorText::validateFailed);

        if (! verifySignedData (envelope, config.publicKeyPem.str()))
            return makeError (ErrorCode::notVerified, ErrorText::verifyFailed);

        return envelope;
    }
} // namespace

WebResult<SignedData> parseServerAnswer (const std::string& body, int httpStatus, const WebServiceConfig& config)
{
    const bool httpFailed = httpStatus >= 400;

    if (body.empty() && ! httpFailed)
        return makeError (ErrorCode::badResponse, ErrorText::emptyResponse);

    auto result = body.empty() ? WebResult<SignedData> (makeError (ErrorCode::badResponse, ErrorText::emptyResponse))
                               : parseJsonAnswer (body, config);

    // A failed HTTP status is a server error even when the body looks like an answer;
    // the service's own error text is kept when it sent one.
    if (httpFailed && ! (! result.has_value() && errorCodeOf (result.error()) == ErrorCode::serverError))
        return makeError (ErrorCode::serverError, std::string (ErrorText::serverError) + " " + std::to_string (httpStatus));

    return result;
}

//============================================================================== build facts
juce::String getPluginFormatCode (juce::AudioProcessor::WrapperType wrapperType)
{
    switch (wrapperType)
    {
        case juce::AudioProcessor::wrapperType_VST:         return "VST";
        case juce::AudioProcessor::wrapperType_VST3:        return "VST3";
        case juce::AudioProcessor::wrapperType_AudioUnit:   return "AU";
        case juce::AudioProcessor::wrapperType_AudioUnitv3: return "AU3";
        case juce::AudioProcessor::wrapperType_AAX:         return "AAX";
        case juce::AudioProcessor::wrapperType_Standalone:  return "APP";
        // Also catches wrapper types without a case above, so the code is never empty.
        default:                                            return "APP";
    }
}

juce::String getPluginFormatCode()
{
    return getPluginFormatCode (juce::PluginHostType::getPluginLoadedAs());
}

juce::String getOsName()
{
    juce::String name;
    switch (juce::SystemStats::getOperatingSystemType())
    {
        case juce::SystemStats::Win2000:    name = "Windows 2000"; break;
        case juce::SystemStats::WinXP:      name = "Windows XP"; break;
        case juce::SystemStats::WinVista:   name = "Windows Vista"; break;
        case juce::SystemStats::Windows7:   name = "Windows 7"; break;
        case juce::SystemStats::Windows8_0: name = "Windows 8.0"; break;
        case juce::SystemStats::Windows8_1: name = "Windows 8.1"; break;
        case juce::SystemStats::Windows10:  name = "Windows 10"; break;
        case juce::SystemStats::Windows11:  name = "Windows 11"; break;
        default:                            name = "Unknown OS"; break;
    }
    // Turns "Windows 8.1" into "8.1"; "Unknown OS" lacks the prefix and passes through unchanged.
    return name.replace ("Windows ", "", true);
}

juce::String getOsFieldValue()
{
   #if JUCE_WINDOWS
    return "windows";
   #elif JUCE_MAC
    return "macos";
   #else
    // Reached on every target that is neither Windows nor macOS.
    return "linux";
   #endif
}
} // namespace QN
