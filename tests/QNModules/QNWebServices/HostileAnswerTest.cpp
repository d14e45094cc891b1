// Hostile update answers and cache files: deep JSON, huge and odd numbers, strings that
// are not UTF-8, Base64 and signatures that do not decode, data documents that are
// validly signed but hostile inside. Each reader refuses them with its usual result,
// without a crash and within its size limit.
#include "QNModules/QNWebServices/UpdateCache.h"
#include "QNModules/QNWebServices/WebRequest.h"
#include "WebTestSupport.h"

#include <gtest/gtest.h>

using namespace QN;
using namespace QN::WebTest;

namespace
{
std::string repeat (const std::string& s, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

/** JSON texts that no reader may take, whatever it expects. */
std::vector<std::pair<std::string, std::string>> hostileJson()
{
    return {
        { "100,000 nested arrays", repeat ("[", 100000) + repeat ("]", 100000) },
        { "100,000 nested objects", repeat ("{\"a\":", 100000) + "1" + repeat ("}", 100000) },
        { "nesting never closed", repeat ("[", 200000) },
        { "number beyond double", R"({"error":1e999999,"data":{}})" },
        { "integer beyond 64 bits", R"({"error":123456789012345678901234567890,"data":{}})" },
        { "string that is not UTF-8", "{\"data\":\"\xff\xfe\",\"sign\":\"\xc0\xaf\"}" },
        { "unpaired surrogate escape", R"({"data":"\ud800","sign":"\udfff"})" },
        { "zero bytes", [] { const char t[] = "{\"data\":\"a\0b\",\"sign\":\"c\"}"; return std::string (t, sizeof t - 1); }() },
        { "thousands of members", "{" + repeat ("\"k\":1,", 20000) + "\"data\":\"a\",\"sign\":\"b\"}" },
        { "cut short", R"({"data":"ZGF0YQ==","sign":"c2ln)" },
    };
}
} // namespace

TEST (HostileUpdateAnswer, ServerAnswersAreRefusedWithTheirErrors)
{
    const auto config = makeConfig (juce::URL ("http://127.0.0.1:1/licenses/"), freshFolder ("hostile-answer"));
    auto bodies = hostileJson();
    const auto good = makeEnvelope (makeDocument (1, true));
    const auto answer = [&] (const std::string& kdata, const std::string& ksign) {
        const auto hash = saltedHash ({ { "kdata", kdata }, { "ksign", ksign } }, config.salt);
        return nlohmann::json { { "error", 0 }, { "data", { { "kdata", kdata }, { "ksign", ksign }, { "hash", hash } } } }.dump();
    };
    bodies.push_back ({ "kdata that is not Base64", answer ("@@@@", good.sign) });
    bodies.push_back ({ "ksign that is not Base64", answer (good.data, "!!!") });
    bodies.push_back ({ "ksign of 100 kB", answer (good.data, toBase64 (std::string (100000, 'x'))) });
    bodies.push_back ({ "empty ksign", answer (good.data, "") });

    for (const auto& [name, body] : bodies)
    {
        const auto result = parseServerAnswer (body, 200, config);
        ASSERT_FALSE (result.has_value()) << name;
        const auto code = (int) errorCodeOf (result.error());
        EXPECT_TRUE (code == 4 || code == 5) << name << ": " << errorTextOf (result.error());
    }
}

TEST (HostileUpdateAnswer, CacheFilesAreReadAsAbsent)
{
    const auto folder = freshFolder ("hostile-cache");
    const auto file = folder.getChildFile ("3283990f27d6.upd");
    for (const auto& [name, text] : hostileJson())
    {
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        const auto envelope = readSignedDataFile (file, 1000, 256 * 1024);
        if (envelope.has_value()) // well-formed JSON with text members: the signature decides
        {
            EXPECT_FALSE (readUpdateInfo (*envelope, serviceKey().publicPem).has_value()) << name;
        }
    }
}

TEST (HostileUpdateAnswer, SignedButHostileDataDocumentsAreInvalid)
{
    // Signed by the service's key, so only the reading of the document itself stands
    // between them and the update record.
    for (const auto& [name, text] : hostileJson())
    {
        const SignedData envelope { toBase64 (text), "" };
        const SignedData signedEnvelope { envelope.data, signWithOpenssl (envelope.data, serviceKey().privateKey) };
        EXPECT_FALSE (readUpdateInfo (signedEnvelope, serviceKey().publicPem).has_value()) << name;
    }
    auto doc = makeDocument (1, true);
    doc["upd"]["date"] = 1e300;
    doc["meta"]["refresh"] = 9.3e18;
    EXPECT_FALSE (readUpdateInfo (makeEnvelope (doc), serviceKey().publicPem).has_value());
}
