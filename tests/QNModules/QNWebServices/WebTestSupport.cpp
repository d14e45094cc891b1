/*
 * Supplies the web tests with keys, signed answers, a scripted local server and a matching client
 * configuration. Everything is kept below one temporary folder, which is made on first use and
 * deleted when the program ends. Keys and signatures come from the openssl program, so the code
 * under test is checked against an independent implementation. A TestServer runs a Python script
 * as a child process and talks to it through files: the scenario goes in, the port number and the
 * request log come out. The server's defaults and makeConfig use the same key, salt and token, so
 * an unmodified pair understands each other.
 */
#include "WebTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef QN_WEB_TEST_DIR
 #error "QN_WEB_TEST_DIR must name the folder of update_server.py"
#endif

namespace QN::WebTest
{
namespace
{
    juce::String run (const juce::StringArray& args)
    {
        juce::ChildProcess p;
        if (! p.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return "cannot start " + args[0];
        // Reading comes before waiting: it drains the pipe until the child closes it. A child with
        // much output would otherwise block on a full pipe while this side waited for its end.
        auto out = p.readAllProcessOutput();
        p.waitForProcessToFinish (30000);
        // A failing program marks the running test as failed but does not stop it, so callers go
        // on with whatever files exist.
        if (p.getExitCode() != 0)
            ADD_FAILURE() << args.joinIntoString (" ") << " failed: " << out;
        return out;
    }

    /** This program's own folder for keys and signed answers. CTest runs several programs
        that use it at once, so the name is made and taken in one step (mkdtemp): a name
        that was only free when asked for can be handed to two of them. */
    struct Root
    {
        juce::File folder = make();
        // Runs when the static in tempRoot() is destroyed at program exit, and takes the keys and
        // all test folders with it.
        ~Root() { folder.deleteRecursively(); }

        static juce::File make()
        {
            // Kept in a modifiable string because mkdtemp writes the chosen name over the six X
            // characters; the returned file is built from that changed text.
            auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("qn-web-tests-XXXXXX").getFullPathName().toStdString();
            if (::mkdtemp (pattern.data()) == nullptr)
                ADD_FAILURE() << "cannot make " << pattern << ": " << std::strerror (errno);
            return juce::File (pattern);
        }
    };

    // The local server must be reached directly, whatever proxy the machine is set up with.
    const bool noProxy = []
    {
        // Set while the program's statics are initialised, before any test runs. Both spellings
        // are set because programs differ in which one they read, and existing values are
        // overwritten.
        setenv ("no_proxy", "127.0.0.1,localhost", 1);
        setenv ("NO_PROXY", "127.0.0.1,localhost", 1);
        return true;
    }();

    KeyPair makeKey (const juce::String& name)
    {
        const auto priv = tempRoot().getChildFile (name + ".pem");
        const auto pub = tempRoot().getChildFile (name + "-public.pem");
        // The private key must be written first, since the second command derives the public key
        // from that file.
        run ({ "openssl", "genrsa", "-out", priv.getFullPathName(), "2048" });
        run ({ "openssl", "rsa", "-in", priv.getFullPathName(), "-pubout", "-out", pub.getFullPathName() });
        // The private key stays a path, as openssl reads it from disk; the public key is loaded as
        // text because the client takes PEM text.
        return { priv, pub.loadFileAsString().toStdString() };
    }
} // namespace

juce::File tempRoot()
{
    // Made by the first caller and shared by the rest of the process; C++ makes this
    // initialisation thread-safe.
    static Root root;
    return root.folder;
}

juce::File freshFolder (const juce::String& name)
{
    // A number is added when the name is taken, so tests that ask for the same name still get
    // separate, empty folders.
    auto f = tempRoot().getNonexistentChildFile (name, "", false);
    f.createDirectory();
    return f;
}

const KeyPair& serviceKey()
{
    // Generating an RSA key is slow, so it is done once per process and the reference stays valid
    // until exit.
    static const KeyPair key = makeKey ("service");
    return key;
}

const KeyPair& otherKey()
{
    static const KeyPair key = makeKey ("other");
    return key;
}

std::string toBase64 (const std::string& bytes)
{
    return juce::Base64::toBase64 (bytes.data(), bytes.size()).toStdString();
}

std::string signWithOpenssl (const std::string& text, const juce::File& privateKey)
{
    // The text passes through a file, so its bytes reach openssl unchanged and need no quoting on
    // a command line.
    const auto in = tempRoot().getNonexistentChildFile ("sign-in", ".txt", false);
    const auto out = tempRoot().getNonexistentChildFile ("sign-out", ".bin", false);
    in.replaceWithData (text.data(), text.size());
    run ({ "openssl", "dgst", "-sha1", "-sign", privateKey.getFullPathName(), "-out", out.getFullPathName(),
           in.getFullPathName() });
    juce::MemoryBlock sig;
    out.loadFileAsData (sig);
    in.deleteFile();
    out.deleteFile();
    // Without a signature file the result is an empty string; run() has already reported an
    // openssl that exited with an error.
    return sig.getSize() == 0 ? std::string() : toBase64 (std::string ((const char*) sig.getData(), sig.getSize()));
}

nlohmann::json makeDocument (int reqChan, bool avail, long refreshFromNow, long expireFromNow, bool delExpire, int prodId)
{
    // The document's times are in whole seconds, while the clock gives milliseconds.
    const long now = (long) (juce::Time::currentTimeMillis() / 1000);
    nlohmann::json doc;
    // For expireFromNow, -1 is a marker written out as it is, not an offset: with now at 1000, an
    // argument of 60 gives 1060, but -1 gives -1 and not 999.
    doc["meta"] = { { "pvers", 1 }, { "date", now - 86400 }, { "refresh", now + refreshFromNow },
                    { "expire", expireFromNow == -1 ? -1L : now + expireFromNow }, { "del_expire", delExpire } };
    doc["upd"] = { { "avail", avail }, { "prod_id", prodId }, { "prod_name", "Gorvane" }, { "req_chan", reqChan } };
    // Without an update these fields are absent altogether, not empty, so the reader has to cope
    // with their lack.
    if (avail)
    {
        doc["upd"]["date"] = 1765000000L;
        doc["upd"]["version"] = "1.6.0";
        doc["upd"]["build"] = "100001500";
        doc["upd"]["url"] = "https://example.org/download/gorvane";
        doc["upd"]["chan"] = reqChan;
    }
    return doc;
}

SignedData makeEnvelope (const nlohmann::json& document, const KeyPair& key)
{
    SignedData e;
    // Encoded first and signed second, because the signature covers the Base64 text that is sent.
    e.data = toBase64 (document.dump());
    e.sign = signWithOpenssl (e.data, key.privateKey);
    return e;
}

//============================================================================== server
TestServer::TestServer()
    : folder (freshFolder ("server")),
      scenarioFile (folder.getChildFile ("scenario.json")),
      logFile (folder.getChildFile ("requests.log"))
{
    // The scenario file has to exist before the server starts. This call also creates the service
    // key if needed, so that slow step does not use up the server's 120 s lifetime.
    setScenario ({ { "mode", "raw" }, { "raw", "" } });
    const auto portFile = folder.getChildFile ("port");
    process = std::make_unique<juce::ChildProcess>();
    // The closing 0 asks for no output streams, so there is no pipe that could fill up unread and
    // stall the server.
    const bool started = process->start (juce::StringArray { "python3", juce::String (QN_WEB_TEST_DIR) + "/update_server.py",
                                                             "--scenario", scenarioFile.getFullPathName(),
                                                             "--log", logFile.getFullPathName(),
                                                             "--port-file", portFile.getFullPathName(),
                                                             "--lifetime", "120" },
                                         0);
    if (! started)
    {
        ADD_FAILURE() << "cannot start update_server.py";
        return;
    }
    // The server picks its port and reports it through this file. The wait is up to 3000 steps of
    // 10 ms, about 30 s, and ends early once the file is there.
    for (int i = 0; i < 3000 && ! portFile.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    // A missing or empty file reads as 0, which is taken as a failed start.
    port = portFile.loadFileAsString().getIntValue();
    if (port == 0)
        ADD_FAILURE() << "update_server.py gave no port";
}

TestServer::~TestServer()
{
    if (process != nullptr && process->isRunning())
        process->kill(); // our own child, by its handle
}

juce::URL TestServer::getEndpoint() const
{
    return juce::URL ("http://127.0.0.1:" + juce::String (port) + "/ws/licenses/");
}

void TestServer::setScenario (nlohmann::json scenario)
{
    // The key and salt are filled in only when absent, so a test can name another key to have the
    // answer signed wrongly.
    if (! scenario.contains ("key"))
        scenario["key"] = serviceKey().privateKey.getFullPathName().toStdString();
    if (! scenario.contains ("salt"))
        scenario["salt"] = testSalt;
    // Written under another name and then moved into place, so the running server cannot read a
    // half-written scenario.
    const auto tmp = folder.getChildFile ("scenario.tmp");
    tmp.replaceWithText (scenario.dump());
    tmp.moveFileTo (scenarioFile);
}

void TestServer::answerWith (const nlohmann::json& document)
{
    setScenario ({ { "mode", "answer" }, { "doc", document } });
}

std::vector<nlohmann::json> TestServer::requests() const
{
    std::vector<nlohmann::json> result;
    juce::StringArray lines;
    // The log holds one JSON object per line. Before the first request there is no file, which
    // loads as empty text and gives an empty list.
    lines.addLines (logFile.loadFileAsString());
    for (auto& l : lines)
        if (l.isNotEmpty())
            result.push_back (nlohmann::json::parse (l.toStdString()));
    return result;
}

void TestServer::clearRequests()
{
    logFile.deleteFile();
}

//============================================================================== config
WebServiceConfig makeConfig (const juce::URL& endpoint, const juce::File& root)
{
    WebServiceConfig c;
    c.endpoint = endpoint;
    c.token = SecretString (testToken);
    c.salt = SecretString (testSalt);
    c.publicKeyPem = SecretString (serviceKey().publicPem);
    // All folders lie below the caller's root, so managers share a cache only when they are given
    // the same root.
    c.publisherFolder = root.getChildFile ("Quorvin");
    c.cacheFolder = c.publisherFolder.getChildFile ("Cache");
    c.productNumber = 3283;
    c.version = "1.5.0";
    c.build = "100001439";
    c.formatCode = "VST3";
    return c;
}

int closedPort()
{
    juce::StreamingSocket s;
    // Port 0 lets the system choose a free one. The number has to be read before close(), after
    // which the socket no longer has it.
    s.createListener (0, "127.0.0.1");
    const int p = s.getBoundPort();
    s.close();
    return p;
}
} // namespace QN::WebTest
