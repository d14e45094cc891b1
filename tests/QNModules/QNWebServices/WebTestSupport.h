#pragma once
// Shared pieces of the web-service tests: the tests' own key pairs, salt and token,
// signing with openssl (independent of the code under test), a local update server
// on 127.0.0.1 and a configuration that points at it and at temp folders.
#include "QNModules/QNWebServices/SignedData.h"
#include "QNModules/QNWebServices/WebServiceConfig.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace QN::WebTest
{
inline constexpr const char* testSalt = "test-salt-1";
inline constexpr const char* testToken = "test-token-00001";

/** A folder of this test program under the system's temp folder, removed at exit. */
juce::File tempRoot();
/** A fresh, empty folder under tempRoot(). */
juce::File freshFolder (const juce::String& name);

struct KeyPair
{
    juce::File privateKey;
    std::string publicPem;
};
/** Generated with openssl once per test program. */
const KeyPair& serviceKey();
const KeyPair& otherKey();

/** openssl dgst -sha1 -sign over the bytes of text; the signature in Base64. */
std::string signWithOpenssl (const std::string& text, const juce::File& privateKey);
std::string toBase64 (const std::string& bytes);

/** A data document made a day ago, refresh and expire relative to now (seconds; expire -1:
    never), an update on offer when avail. */
nlohmann::json makeDocument (int reqChan, bool avail, long refreshFromNow = 3600, long expireFromNow = 7200,
                             bool delExpire = false, int prodId = 3283);

/** A signed envelope made with openssl from a document (and key). */
SignedData makeEnvelope (const nlohmann::json& document, const KeyPair& key = serviceKey());

/** The local update service (update_server.py). Stops itself when this object goes,
    after its lifetime, or when the test program ends. */
class TestServer
{
public:
    TestServer();
    ~TestServer();

    int getPort() const noexcept { return port; }
    juce::URL getEndpoint() const;

    /** The scenario for the next requests (see update_server.py); key and salt are filled in. */
    void setScenario (nlohmann::json scenario);
    /** A signed answer with this document. */
    void answerWith (const nlohmann::json& document);

    std::vector<nlohmann::json> requests() const;
    size_t requestCount() const { return requests().size(); }
    void clearRequests();

private:
    juce::File folder, scenarioFile, logFile;
    std::unique_ptr<juce::ChildProcess> process;
    int port = 0;
};

/** The tests' configuration: own salt, token and key, endpoint, folders under root. */
WebServiceConfig makeConfig (const juce::URL& endpoint, const juce::File& root);

/** A port on 127.0.0.1 where nothing listens. */
int closedPort();
} // namespace QN::WebTest
