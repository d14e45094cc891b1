// The update request (fields, salted hash, POST) and the checks of the service's answer,
// against the tests' own update server and openssl-made signatures.
#include "QNModules/QNWebServices/UpdateManager.h"
#include "QNModules/QNWebServices/WebRequest.h"
#include "WebTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace QN;
using namespace QN::WebTest;
using nlohmann::json;

//============================================================================== salted hash vs. hashlib
TEST (SaltedHash, MatchesIndependentReference)
{
    // A line used here reads kind|fields, then byte 1e, then salt|expected hash. Byte 1f separates
    // the fields, each written as name=value.
    std::ifstream in (std::string (QN_WEB_TEST_DIR) + "/data/web_reference.csv");
    ASSERT_TRUE (in.good());
    int cases = 0;
    for (std::string line; std::getline (in, line);)
    {
        // The file may hold other kinds of reference lines, which are passed over. A line without
        // a bar counts as all kind and is skipped too.
        const auto kind = line.substr (0, line.find ('|'));
        if (kind != "hash")
            continue;
        const auto rest = line.substr (kind.size() + 1);
        // The kind ends at the first bar but the expected hash starts after the last one, so field
        // values and the salt may contain bars. With "hash|a=x|y<1e>s|ab12" the input is
        // "a=x|y<1e>s" and the expected hash "ab12".
        const auto input = rest.substr (0, rest.rfind ('|'));
        const auto expected = rest.substr (rest.rfind ('|') + 1);
        const auto saltAt = input.find ('\x1e');
        const auto fieldText = input.substr (0, saltAt);
        HashedFields fields;
        // Walks from separator to separator. For "a=1<1f>b=2", seven bytes long, the first pass
        // finds the separator at 3 and goes on at 4; the second finds none, takes 7 as the end,
        // and the new start of 8 stops the loop. An empty text gives no fields.
        for (size_t start = 0; start < fieldText.size();)
        {
            auto end = fieldText.find ('\x1f', start);
            if (end == std::string::npos)
                end = fieldText.size();
            const auto pair = fieldText.substr (start, end - start);
            // Split at the first equals sign, so a value may contain further ones.
            const auto eq = pair.find ('=');
            fields.emplace_back (pair.substr (0, eq), pair.substr (eq + 1));
            start = end + 1;
        }
        EXPECT_EQ (saltedHash (fields, SecretString (input.substr (saltAt + 1))), expected) << line;
        ++cases;
    }
    // Keeps the test from passing without having compared anything, for instance if the reference
    // file were empty or its kinds were renamed.
    EXPECT_GE (cases, 5);
}

//============================================================================== signature
TEST (VerifySignedData, AcceptsOnlyTheServiceSignatureOverTheBase64Text)
{
    const auto doc = makeDocument (1, true);
    const auto good = makeEnvelope (doc);

    auto changedData = good;
    // Swapping one character for another of the Base64 alphabet keeps the text decodable, and the
    // middle is clear of the padding. Choosing B where an A already stands makes sure that the
    // text really changes.
    changedData.data[changedData.data.size() / 2] = changedData.data[changedData.data.size() / 2] == 'A' ? 'B' : 'A';

    auto changedSign = good;
    {
        // The signature is decoded, altered by one bit and encoded again. It keeps its length and
        // stays valid Base64, so the rejection has to come from the signature check and not from
        // the decoding.
        juce::MemoryOutputStream raw;
        juce::Base64::convertFromBase64 (raw, good.sign);
        auto bytes = std::string ((const char*) raw.getData(), raw.getDataSize());
        bytes[bytes.size() / 2] ^= 0x01;
        changedSign.sign = toBase64 (bytes);
    }

    // Correctly signed with the right key, but over the JSON text, whereas makeEnvelope signs the
    // Base64 text. It pins down which of the two forms the signature covers.
    SignedData overDecoded { good.data, signWithOpenssl (doc.dump(), serviceKey().privateKey) };

    struct Case
    {
        const char* name;
        SignedData envelope;
        std::string key;
        bool valid;
    };
    // Each false row departs from the good one in one respect, so a wrong acceptance points at the
    // check that is missing. The last four rows feed malformed or empty input, which has to give a
    // plain false.
    const Case cases[] = {
        { "good", good, serviceKey().publicPem, true },
        { "data changed", changedData, serviceKey().publicPem, false },
        { "signature changed", changedSign, serviceKey().publicPem, false },
        { "signed with another key", makeEnvelope (doc, otherKey()), serviceKey().publicPem, false },
        { "checked with another key", good, otherKey().publicPem, false },
        { "signature over the decoded data", overDecoded, serviceKey().publicPem, false },
        { "signature not Base64", { good.data, "%%%not base64%%%" }, serviceKey().publicPem, false },
        { "empty signature", { good.data, "" }, serviceKey().publicPem, false },
        { "key not PEM", good, "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", false },
        { "no key", good, "", false },
    };
    // EXPECT lets the remaining rows run after a mismatch, and the name tells which row it was.
    for (const auto& c : cases)
        EXPECT_EQ (verifySignedData (c.envelope, c.key), c.valid) << c.name;
}

//============================================================================== request on the wire
class UpdateRequestTest : public ::testing::Test
{
protected:
    TestServer server;
    juce::File root = freshFolder ("request");
    // Must stay below server and root: members are built in the order of declaration, and the
    // configuration needs the server's port and the folder.
    UpdateManager manager { makeConfig (server.getEndpoint(), root) };
};

TEST_F (UpdateRequestTest, PostsTheFieldsInOrderWithAHashTheServiceAccepts)
{
    server.answerWith (makeDocument (2, false));
    // The time is taken on both sides of the request in whole seconds, the unit of the date field,
    // so the check at the end holds even when the clock ticks over in between.
    const auto before = juce::Time::currentTimeMillis() / 1000;
    const auto result = manager.sendUpdateRequest (UpdateChannel::publicBeta);
    const auto after = juce::Time::currentTimeMillis() / 1000;
    ASSERT_TRUE (result.has_value()) << errorTextOf (result.error());

    const auto requests = server.requests();
    // Asserted before the indexing below; it also shows that one call sends one request, with no
    // retry.
    ASSERT_EQ (requests.size(), 1u);
    const auto& r = requests[0];
    // The server works out both verdicts from the request it received, so the order and the hash
    // are judged by code independent of the client.
    EXPECT_TRUE (r["order_ok"].get<bool>()) << r["body"];
    EXPECT_TRUE (r["hash_ok"].get<bool>()) << r["body"] << " expected " << r["expected_hash"];
    EXPECT_EQ (r["path"], "/ws/licenses/");
    EXPECT_NE (r["content_type"].get<std::string>().find ("application/x-www-form-urlencoded"), std::string::npos);

    // Form fields arrive as text, so numbers are compared as strings too. The product number,
    // version, build and format are those set by makeConfig.
    const auto& v = r["values"];
    EXPECT_EQ (v["act"], "get_upd");
    EXPECT_EQ (v["prod"], "3283");
    EXPECT_EQ (v["pver"], "120");
    EXPECT_EQ (v["token"], testToken);
    EXPECT_EQ (v["cat"], "VST3");
    // makeConfig sets neither the architecture nor the system, so these two expectations hold for
    // a run on x64 Linux.
    EXPECT_EQ (v["arch"], "x64");
    EXPECT_EQ (v["os"], "linux");
    EXPECT_EQ (v["version"], "1.5.0");
    EXPECT_EQ (v["build"], "100001439");
    // The number of UpdateChannel::publicBeta, the channel asked for above.
    EXPECT_EQ (v["chan"], "2");
    const auto date = std::stoll (v["date"].get<std::string>());
    EXPECT_GE (date, before);
    EXPECT_LE (date, after);
}

TEST_F (UpdateRequestTest, AWrongSaltIsRefusedByTheService)
{
    auto config = makeConfig (server.getEndpoint(), root);
    // Only the client's salt differs: setScenario gives the server testSalt, so the two sides
    // compute different hashes from the same fields.
    config.salt = SecretString ("wrong-salt!");
    UpdateManager wrongSalt (config);
    // check_request makes the server act on a bad hash with a refusal; the plain answerWith
    // scenario does not ask for that.
    json sc = { { "mode", "answer" }, { "doc", makeDocument (1, false) }, { "check_request", true } };
    server.setScenario (sc);
    const auto result = wrongSalt.sendUpdateRequest (UpdateChannel::release);
    ASSERT_FALSE (result.has_value());
    // The refusal is a well-formed answer carrying an error, so it is reported as a server error
    // and not as a failed connection or validation.
    EXPECT_EQ (errorCodeOf (result.error()), ErrorCode::serverError);
    EXPECT_EQ (errorTextOf (result.error()), "Server error: \"Bad request hash\"");
    EXPECT_FALSE (server.requests().at (0)["hash_ok"].get<bool>());
}

//============================================================================== answers
struct AnswerCase
{
    const char* name;
    json scenario;
    // The numeric value of the expected ErrorCode, compared after a cast.
    int code;           // 0: success
    // Compared as a whole with the error's text; not looked at in rows with code 0.
    const char* text;
};

TEST_F (UpdateRequestTest, EachAnswerGivesItsErrorCodeAndText)
{
    const auto doc = makeDocument (1, true);
    // Builds a correctly signed answer and lays the extra keys over it, so a row states only what
    // makes it different.
    const auto answer = [&] (json extra)
    {
        json sc = { { "mode", "answer" }, { "doc", doc } };
        // Empty braces give a null json, which update() would refuse with an exception, so the
        // plain signed answer is left as it is.
        if (extra.is_object())
            sc.update (extra);
        return sc;
    };
    // The body is sent exactly as written, without signing, to reach the checks that come before
    // the signature.
    const auto raw = [] (std::string body, int status = 200) { return json { { "mode", "raw" }, { "raw", body }, { "status", status } }; };

    // Some neighbouring rows fix a precedence. With HTTP 500, an error in the body wins over the
    // status, which is reported only when the body has none to give. Data error 600 shows its
    // number and ignores the text, while 404 shows the text. A null text is accepted and left out,
    // but a missing one makes the answer unparsable. A hash in upper case fails validation,
    // whereas altered data or signatures fail verification.
    const AnswerCase cases[] = {
        { "signed answer", answer ({}), 0, "" },
        { "error is boolean false", answer ({ { "top", { { "error", false } } } }), 0, "" },
        { "error object with code 0", answer ({ { "data_extra", { { "error", { { "code", 0 } } } } } }), 0, "" },
        { "empty body", raw (""), 4, "Server response is empty" },
        { "not JSON", raw ("<html>hello</html>"), 4, "Failed to parse server response" },
        { "JSON without error", raw (R"({"data":{}})"), 4, "Failed to parse server response" },
        { "data not an object", raw (R"({"error":0,"data":[1,2]})"), 4, "Failed to parse server response" },
        { "kdata missing", raw (R"({"error":0,"data":{"ksign":"a","hash":"b"}})"), 4, "Failed to parse server response" },
        { "kdata a number", raw (R"({"error":0,"data":{"kdata":1,"ksign":"a","hash":"b"}})"), 4, "Failed to parse server response" },
        { "huge JSON", raw ("{\"error\":0,\"pad\":\"" + std::string (400 * 1024, 'x') + "\"}"), 4, "Failed to parse server response" },
        { "top-level error", raw (R"({"error":1,"error_txt":"Unknown product"})"), 3, "Server error: \"Unknown product\"" },
        { "top-level error 2.7 truncated", raw (R"({"error":2.7,"error_txt":"x"})"), 3, "Server error: \"x\"" },
        { "data error 600", raw (R"({"error":0,"data":{"error":{"code":600,"txt":"ignored"}}})"), 3, "Server error 600" },
        { "data error 404 with text", raw (R"({"error":0,"data":{"error":{"code":404,"txt":"Not here"}}})"), 3, "Server error: \"Not here\"" },
        { "data error 404 null text", raw (R"({"error":0,"data":{"error":{"code":404,"txt":null}}})"), 3, "Server error" },
        { "data error 404 no text", raw (R"({"error":0,"data":{"error":{"code":404}}})"), 4, "Failed to parse server response" },
        { "HTTP 500 page", raw ("Internal Server Error", 500), 3, "Server error 500" },
        { "HTTP 503 empty", raw ("", 503), 3, "Server error 503" },
        { "HTTP 500 with service error", raw (R"({"error":1,"error_txt":"Maintenance"})", 500), 3, "Server error: \"Maintenance\"" },
        { "hash in upper case", answer ({ { "tamper", "hash_upper" } }), 5, "Failed to validate server response" },
        { "signature changed", answer ({ { "tamper", "sign" } }), 5, "Failed to verify server response" },
        { "data changed after signing", answer ({ { "tamper", "data" } }), 5, "Failed to verify server response" },
        { "signature over decoded data", answer ({ { "tamper", "sign_decoded" } }), 5, "Failed to verify server response" },
        { "signed with another key", answer ({ { "key", otherKey().privateKey.getFullPathName().toStdString() } }), 5, "Failed to verify server response" },
        { "closed at once", json { { "mode", "drop" } }, 2, "Couldn't connect to server" },
    };

    // All rows share one manager and one server. sendUpdateRequest has to reach the server for
    // each row, since an answer reused from the first row would hide the later scenarios.
    for (const auto& c : cases)
    {
        server.setScenario (c.scenario);
        const auto result = manager.sendUpdateRequest (UpdateChannel::release);
        // A success has no error to read, so the row ends here.
        if (c.code == 0)
        {
            EXPECT_TRUE (result.has_value()) << c.name << ": " << errorTextOf (result.error());
            continue;
        }
        // Has to stop the test, because error() may not be called on a result that holds a value.
        // The comparisons after it let the table go on.
        ASSERT_FALSE (result.has_value()) << c.name;
        EXPECT_EQ ((int) errorCodeOf (result.error()), c.code) << c.name;
        EXPECT_EQ (errorTextOf (result.error()), c.text) << c.name;
    }
}

TEST (UpdateRequestNoServer, ClosedPortIsCouldNotConnect)
{
    // A plain TEST without the fixture, since no server process is needed here.
    const auto root = freshFolder ("closed");
    // The port was free a moment ago and has no listener, so the connection is refused at once and
    // the time-out plays no part.
    UpdateManager manager (makeConfig (juce::URL ("http://127.0.0.1:" + juce::String (closedPort()) + "/licenses/"), root));
    const auto result = manager.sendUpdateRequest (UpdateChannel::release);
    ASSERT_FALSE (result.has_value());
    EXPECT_EQ (errorCodeOf (result.error()), ErrorCode::couldNotConnect);
    EXPECT_EQ (errorTextOf (result.error()), "Couldn't connect to server");
}

TEST_F (UpdateRequestTest, AServerThatNeverAnswersEndsAtTheTimeOut)
{
    auto config = makeConfig (server.getEndpoint(), root);
    config.connectionTimeoutMs = 1000; // the product's 7000 ms, shortened for the test
    UpdateManager impatient (config);
    // The server stays silent for 10 s, ten times the client's limit, so it is the client that
    // ends the request.
    server.setScenario ({ { "mode", "hang" }, { "hang_seconds", 10 } });
    const auto result = impatient.sendUpdateRequest (UpdateChannel::release);
    ASSERT_FALSE (result.has_value());
    // A time-out gives the same code as a refused connection; callers cannot tell the two apart by
    // it.
    EXPECT_EQ (errorCodeOf (result.error()), ErrorCode::couldNotConnect);
}

//============================================================================== build facts
TEST (PluginFormatCode, FollowsTheWrapperType)
{
    using AP = juce::AudioProcessor;
    // The two Audio Unit generations have separate codes. An undefined wrapper and LV2, which have
    // no code of their own, fall back to the standalone one.
    const std::pair<AP::WrapperType, const char*> cases[] = {
        { AP::wrapperType_VST, "VST" },       { AP::wrapperType_VST3, "VST3" },      { AP::wrapperType_AudioUnit, "AU" },
        { AP::wrapperType_AudioUnitv3, "AU3" }, { AP::wrapperType_AAX, "AAX" },      { AP::wrapperType_Standalone, "APP" },
        { AP::wrapperType_Undefined, "APP" },  { AP::wrapperType_LV2, "APP" },
    };
    for (const auto& [type, code] : cases)
        EXPECT_EQ (getPluginFormatCode (type), code);
    EXPECT_EQ (getOsName(), "Unknown OS"); // no Windows version on this system
}
