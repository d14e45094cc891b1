/*
 * Keeps signed update answers on disk and turns them into records the program can use. Reading,
 * writing and deleting a cache file each hold a lock on it for the length of that one operation,
 * first against threads, then against other processes. Reading a file only recovers the envelope;
 * trust comes later, when readUpdateInfo checks the signature and then decodes and range-checks
 * the JSON. Bad input, a busy lock or a failed signature gives an empty result or false, so
 * callers can treat the cache as optional.
 */
#include "QNModules/QNWebServices/UpdateCache.h"
#include "QNModules/QNWebServices/JsonRead.h"
#include "QNModules/core/NamedFileLock.h"

#include <botan/base64.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace QN
{
// Unsigned arithmetic makes the wrap at 32 bits well defined. For "ab" the steps are 97, then 97 *
// 31 + 98 = 3105.
std::uint32_t stringHash32 (const juce::String& text) noexcept
{
    std::uint32_t h = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        h = h * 31u + (std::uint32_t) p.getAndAdvance();
    return h;
}

// Widening the unsigned hash to 64 bits keeps it non-negative, so the hex part has at most eight
// digits. Product 12 with build "a" and format "b" hashes to 3105, which is c21 in hex, and gives
// "12c21.upd".
juce::String getCacheFileName (int productNumber, const juce::String& build, const juce::String& formatCode)
{
    return juce::String (productNumber) + juce::String::toHexString ((juce::int64) stringHash32 (build + formatCode)) + ".upd";
}

std::int64_t nowMillis() noexcept
{
    using namespace std::chrono;
    // The wall clock is needed here because the result is compared with times set by the service;
    // a steady clock has no relation to those.
    return duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count();
}

//============================================================================== cache lock
namespace
{
    /** Holds a cache file against other threads, our other plug-ins in the same host
        process and other processes while it is read or written. Both waits are bounded,
        and the destructor releases whatever was taken on every way out. */
    class CacheLock
    {
    public:
        CacheLock (const juce::File& file, int timeoutMs)
            : deadline (juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs))
        {
            if (! lockThreads())
                return;
            threadsHeld = true;
            const auto now = juce::Time::getMillisecondCounter();
            // Both waits share one deadline. With a timeout of 500 ms, 120 of them spent on the
            // threads' lock, the named lock gets the remaining 380.
            const int remaining = now >= deadline ? 0 : (int) (deadline - now);
            // The name alone: a path would be taken as the lock file itself.
            namedLock = std::make_unique<NamedFileLock> (file.getFileName(), remaining);
            held = namedLock->isLocked();
        }

        ~CacheLock()
        {
            // Released in the reverse order of taking. Without the explicit reset the named lock
            // would outlive the mutex, since members are destroyed only after this body.
            namedLock.reset();
            if (threadsHeld)
                processMutex().unlock();
        }

        bool isHeld() const noexcept { return held; }

    private:
        /** The bounded wait for the threads' lock is a series of tries: a timed mutex is
            taken through pthread_mutex_clocklock, which ThreadSanitizer (GCC 12) does not
            see, so every unlock of it looked unmatched there. A cache file is read or
            written for a few milliseconds at most, so the short naps cost nothing. */
        bool lockThreads() const
        {
            for (;;)
            {
                // The try comes before the deadline check, so a timeout of 0 still gets one
                // attempt.
                if (processMutex().try_lock())
                    return true;
                if (juce::Time::getMillisecondCounter() >= deadline)
                    return false;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        }

        // One mutex serves all cache files, so threads working on different files also wait for
        // each other.
        static std::mutex& processMutex()
        {
            static std::mutex m;
            return m;
        }

        juce::uint32 deadline;
        std::unique_ptr<NamedFileLock> namedLock;
        // threadsHeld covers the mutex alone and tells the destructor to unlock it; held also
        // needs the named lock. They differ when the second wait fails.
        bool threadsHeld = false, held = false;
    };
} // namespace

std::optional<SignedData> readSignedDataFile (const juce::File& file, int lockTimeoutMs, int maxBytes)
{
    const CacheLock lock (file, lockTimeoutMs);
    // The size is checked under the lock and before loading, so an oversized file is never read
    // into memory. A file of exactly maxBytes is still accepted.
    if (! lock.isHeld() || ! file.existsAsFile() || file.getSize() > maxBytes)
        return std::nullopt;

    const auto text = file.loadFileAsString().toStdString();
    if (text.empty())
        return std::nullopt;

    try
    {
        const auto json = nlohmann::json::parse (text);
        return SignedData { JsonRead::text (json, "data"), JsonRead::text (json, "sign") };
    }
    catch (const nlohmann::json::exception&)
    {
        return std::nullopt;
    }
}

bool writeSignedDataFile (const SignedData& envelope, const juce::File& file, int lockTimeoutMs)
{
    const CacheLock lock (file, lockTimeoutMs);
    if (! lock.isHeld())
        return false;

    // The ordered type keeps `data` before `sign` in the file; the plain json type would sort its
    // keys.
    nlohmann::ordered_json json;
    json["data"] = envelope.data;
    json["sign"] = envelope.sign;
    const auto text = json.dump(); // compact, one line

    if (! file.getParentDirectory().createDirectory())
        return false;

    // The temporary file sits beside its target, so the final step is a move within one folder. On
    // an early return its destructor removes it, and the existing cache file stays as it was.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! out.write (text.data(), text.size()))
            return false;
        // Writes are buffered, so a full disk may only show at the flush; the status is therefore
        // read after it. The enclosing block then closes the stream, because an open file can't be
        // moved on Windows.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

bool deleteSignedDataFile (const juce::File& file, int lockTimeoutMs)
{
    // deleteFile also succeeds when there is no file, so a false result means the lock or the
    // deletion failed.
    const CacheLock lock (file, lockTimeoutMs);
    return lock.isHeld() && file.deleteFile();
}

//============================================================================== data document
std::optional<nlohmann::json> parseSignedDataJson (const SignedData& envelope)
{
    try
    {
        // No signature is checked here; a caller that needs trusted content must verify the
        // envelope first, as readUpdateInfo does.
        const auto bytes = Botan::base64_decode (envelope.data);
        return nlohmann::json::parse (bytes.begin(), bytes.end());
    }
    catch (const std::exception&) // Botan's decoding errors and JSON's parse errors alike
    {
        return std::nullopt;
    }
}

namespace
{
    std::optional<UpdateChannel> channelOf (std::int64_t number)
    {
        // Clamping to 0..4 comes before narrowing to int. Cast directly, 4294967297 would become 1
        // and pass as a channel; clamped, it becomes 4 and is refused.
        if (! isValidUpdateChannel ((int) juce::jlimit<std::int64_t> (0, 4, number)))
            return std::nullopt;
        return static_cast<UpdateChannel> ((int) number);
    }

    /** Times in `meta` are numbers of seconds; booleans are not times. */
    std::int64_t seconds (const nlohmann::json& object, const char* key)
    {
        const auto& value = object.at (key);
        if (value.is_boolean())
            throw nlohmann::json::type_error::create (302, "type must be number", &value);
        return JsonRead::integer (value);
    }

    /** Seconds to milliseconds; values that would overflow make the answer invalid. */
    std::int64_t toMillis (std::int64_t s)
    {
        // The largest accepted magnitude is 9223372036854775 seconds; one more would overflow
        // int64 once multiplied by 1000.
        constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1000;
        if (s > limit || s < -limit)
            throw nlohmann::json::type_error::create (302, "time out of range", static_cast<const nlohmann::json*> (nullptr));
        return s * 1000;
    }

    // Fails in two ways: an unknown channel returns empty, while a missing or mistyped member
    // throws. Both callers catch the exception and return empty too.
    std::optional<UpdateInfo> readUpd (const nlohmann::json& upd)
    {
        UpdateInfo info;
        info.avail = JsonRead::flag (upd.at ("avail"));
        info.prod_id = JsonRead::integer32 (upd, "prod_id");
        info.prod_name = JsonRead::text (upd, "prod_name");
        const auto reqChan = channelOf (JsonRead::integer (upd, "req_chan"));
        if (! reqChan)
            return std::nullopt;
        info.req_chan = *reqChan;

        // Without an update these members are not read at all, so the service may omit them and
        // the defaults stay. With one, each is required; a `url` that is present but refused
        // leaves the record valid with an empty address.
        if (info.avail)
        {
            info.date = toMillis (JsonRead::integer (upd, "date"));
            info.version = juce::String::fromUTF8 (JsonRead::text (upd, "version").c_str());
            info.build = juce::String::fromUTF8 (JsonRead::text (upd, "build").c_str());
            const auto url = juce::String::fromUTF8 (JsonRead::text (upd, "url").c_str());
            // Only an https address is ever handed to the browser.
            if (url.startsWithIgnoreCase ("https://") && juce::URL::isProbablyAWebsiteURL (url))
                info.url = juce::URL (url);
            const auto chan = channelOf (JsonRead::integer (upd, "chan"));
            if (! chan)
                return std::nullopt;
            info.chan = *chan;
        }
        return info;
    }
} // namespace

std::optional<UpdateInfo> parseUpdateObject (const nlohmann::json& document)
{
    try
    {
        return readUpd (document.at ("upd"));
    }
    catch (const nlohmann::json::exception&)
    {
        return std::nullopt;
    }
}

std::optional<UpdateAnswer> readUpdateInfo (const SignedData& envelope, const std::string& publicKeyPem)
{
    // Verification comes first, so unsigned content never reaches the decoder or the JSON parser.
    if (! verifySignedData (envelope, publicKeyPem))
        return std::nullopt;

    const auto document = parseSignedDataJson (envelope);
    if (! document)
        return std::nullopt;

    try
    {
        UpdateAnswer answer;
        const auto& meta = document->at ("meta");
        answer.pvers = JsonRead::integer32 (meta, "pvers");
        answer.date = toMillis (seconds (meta, "date"));
        answer.refresh = toMillis (seconds (meta, "refresh"));
        // An answer whose refresh time lies before its own creation contradicts itself and is
        // refused; equal times pass.
        if (answer.refresh < answer.date)
            return std::nullopt;
        const auto expire = seconds (meta, "expire");
        // The value -1 stands for no expiry and is tested in seconds, before the conversion would
        // turn it into -1000.
        if (expire != -1)
            answer.expire = toMillis (expire);
        // An optional member: when absent it counts as false, unlike the other `meta` members,
        // whose absence rejects the answer.
        answer.del_expire = meta.contains ("del_expire") && JsonRead::flag (meta.at ("del_expire"));

        auto info = readUpd (document->at ("upd"));
        if (! info)
            return std::nullopt;
        answer.info = std::move (*info);
        return answer;
    }
    catch (const nlohmann::json::exception&)
    {
        return std::nullopt;
    }
}

// The comparison is strict, so an answer is still valid in the very millisecond it expires. One
// without an expiry time never expires.
bool isExpired (const UpdateAnswer& answer, std::int64_t nowMs) noexcept
{
    return answer.expire.has_value() && *answer.expire < nowMs;
}
} // namespace QN
