// Update cache files: naming, writing and reading, the parsed answer, and how a check
// uses the cache (fresh, stale, expired, altered, other channel, forced).
#include "QNModules/QNWebServices/UpdateCache.h"
#include "QNModules/QNWebServices/UpdateManager.h"
#include "WebTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace QN;
using namespace QN::WebTest;
using nlohmann::json;

// Each line taken from the reference file holds the input between the prefix and the last bar, and
// the expected file name after that bar. The first nine characters of the input are the build, and
// what follows them is passed on as the third argument.
TEST (CacheFileName, MatchesIndependentReference)
{
    std::ifstream in (std::string (QN_WEB_TEST_DIR) + "/data/web_reference.csv");
    int cases = 0;
    for (std::string line; std::getline (in, line);)
    {
        if (line.rfind ("cache|", 0) != 0)
            continue;
        // The prefix "cache|" takes 6 characters, so the input starts at 6 and runs up to the last
        // bar. In "cache|ABCDEFGHIx|name" that bar is at 16, which leaves 16 - 6 = 10 characters:
        // "ABCDEFGHI" for the build and "x" for the rest.
        const auto input = line.substr (6, line.rfind ('|') - 6);
        const auto expected = line.substr (line.rfind ('|') + 1);
        const auto build = input.substr (0, 9);
        EXPECT_EQ (getCacheFileName (3283, build, input.substr (9)).toStdString(), expected);
        ++cases;
    }
    // A reference file that cannot be opened ends the loop before its first pass, and lines with
    // another prefix are skipped. Without this count the test would then pass having compared
    // nothing.
    EXPECT_EQ (cases, 4);
}

TEST (CacheFile, WritesCompactJsonAndReadsItBack)
{
    const auto folder = freshFolder ("cachefile");
    const auto file = folder.getChildFile ("sub").getChildFile ("3283990f27d6.upd"); // parent made by the writer
    const SignedData envelope { "ZGF0YQ==", "c2lnbg==" };
    ASSERT_TRUE (writeSignedDataFile (envelope, file, 1000));
    // Pins the exact text, with data before sign and no white space, so a change of JSON layout
    // shows up here even if the reader could still cope with it.
    EXPECT_EQ (file.loadFileAsString(), R"({"data":"ZGF0YQ==","sign":"c2lnbg=="})");
    // Counted twice on purpose: the first count leaves hidden files out and the second takes them
    // in, so a temporary file left under a hidden name is caught by the second.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "temporary file left behind";

    const auto back = readSignedDataFile (file, 1000, 4096);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (*back, envelope);

    // A second write replaces the first.
    ASSERT_TRUE (writeSignedDataFile ({ "bmV3", "c2ln" }, file, 1000));
    EXPECT_EQ (readSignedDataFile (file, 1000, 4096)->data, "bmV3");
}

TEST (CacheFile, UnusableFilesReadAsAbsent)
{
    const auto folder = freshFolder ("badcache");
    // The last case has both members as text but is 5022 characters long (9 + 5000 + 13), which is
    // over the limit of 4096 given to the reader below.
    const std::pair<const char*, std::string> cases[] = {
        { "empty", "" },
        { "not JSON", "data=abc" },
        { "truncated", R"({"data":"ZGF0YQ==","si)" },
        { "no sign", R"({"data":"ZGF0YQ=="})" },
        { "no data", R"({"sign":"ZGF0YQ=="})" },
        { "data a number", R"({"data":5,"sign":"x"})" },
        { "too large", R"({"data":")" + std::string (5000, 'A') + R"(","sign":"x"})" },
    };
    for (const auto& [name, text] : cases)
    {
        // The same name is used for all cases, so each text overwrites the one before it, and the
        // oversized text is still in the file when the loop ends.
        const auto file = folder.getChildFile ("x.upd");
        file.replaceWithText (text);
        EXPECT_FALSE (readSignedDataFile (file, 1000, 4096).has_value()) << name;
    }
    EXPECT_FALSE (readSignedDataFile (folder.getChildFile ("missing.upd"), 1000, 4096).has_value());
    EXPECT_FALSE (readSignedDataFile (folder, 1000, 4096).has_value()) << "a folder is not a cache file";

    // Every one of those returns let go of the lock: a good file is read at once.
    const auto file = folder.getChildFile ("x.upd");
    // This write also has to replace the oversized text that the last case left in the file. The
    // short time-out of 100 makes a lock that is still held show up as a failure.
    ASSERT_TRUE (writeSignedDataFile ({ "ZGF0YQ==", "c2lnbg==" }, file, 100));
    EXPECT_TRUE (readSignedDataFile (file, 100, 4096).has_value());
}

//============================================================================== parsed answer
TEST (UpdateAnswerParsing, AcceptsTheDocumentRulesAndRefusesTheRest)
{
    // One edit to a document that is otherwise valid, with the verdict expected from the reader.
    // The edit is made in place on a document built anew for each case, so cases do not affect
    // each other.
    struct Case
    {
        const char* name;
        std::function<void (json&)> change;
        bool valid;
    };
    // The pairs mark the edges of the rules: refresh may equal date but not precede it, and a
    // requested channel of 0 or 4 is refused while 3 passes in the "no update" case. That case
    // also shows that version, url, date and chan may be absent when avail is false. For the
    // floats 1.9 and 1.2 only acceptance is tested, not which channel they turn into.
    const Case cases[] = {
        { "as made", [] (json&) {}, true },
        { "refresh before date", [] (json& d) { d["meta"]["refresh"] = d["meta"]["date"].get<long>() - 1; }, false },
        { "refresh equal to date", [] (json& d) { d["meta"]["refresh"] = d["meta"]["date"]; }, true },
        { "req_chan 0", [] (json& d) { d["upd"]["req_chan"] = 0; }, false },
        { "req_chan 4", [] (json& d) { d["upd"]["req_chan"] = 4; }, false },
        { "chan 9", [] (json& d) { d["upd"]["chan"] = 9; }, false },
        { "version missing", [] (json& d) { d["upd"].erase ("version"); }, false },
        { "pvers missing", [] (json& d) { d["meta"].erase ("pvers"); }, false },
        { "meta date a boolean", [] (json& d) { d["meta"]["date"] = true; }, false },
        { "prod_name a number", [] (json& d) { d["upd"]["prod_name"] = 5; }, false },
        { "upd missing", [] (json& d) { d.erase ("upd"); }, false },
        { "integers as floats", [] (json& d) { d["upd"]["req_chan"] = 1.9; d["upd"]["chan"] = 1.2; }, true },
        { "pvers and avail as booleans/numbers", [] (json& d) { d["meta"]["pvers"] = true; d["upd"]["avail"] = 7; }, true },
        { "del_expire missing", [] (json& d) { d["meta"].erase ("del_expire"); }, true },
        { "no update needs no details", [] (json& d) { d["upd"] = { { "avail", false }, { "prod_id", 3283 }, { "prod_name", "G" }, { "req_chan", 3 } }; }, true },
        { "update date beyond 32 bits of ms", [] (json& d) { d["upd"]["date"] = 1700000000L; }, true },
    };
    for (const auto& c : cases)
    {
        auto doc = makeDocument (1, true);
        c.change (doc);
        // The envelope is made after the edit, so the signature matches the edited text and the
        // verdict comes from the document's content. Signing before the edit would make the
        // refused cases pass for the wrong reason.
        const auto answer = readUpdateInfo (makeEnvelope (doc), serviceKey().publicPem);
        EXPECT_EQ (answer.has_value(), c.valid) << c.name;
    }

    // An expiry of -1 stands for "never" and is not an offset from now; other negative values,
    // such as the -5 used further down, give a document that has already expired.
    auto doc = makeDocument (1, true, 3600, -1);
    doc["upd"]["date"] = 1700000000L;
    doc["meta"]["del_expire"] = 1;
    const auto answer = readUpdateInfo (makeEnvelope (doc), serviceKey().publicPem);
    ASSERT_TRUE (answer.has_value());
    EXPECT_FALSE (answer->expire.has_value()) << "-1 never expires";
    // Even the largest possible time must not count as past the expiry, which rules out a missing
    // value being compared as if it were a number.
    EXPECT_FALSE (isExpired (*answer, std::numeric_limits<std::int64_t>::max()));
    EXPECT_TRUE (answer->del_expire);
    // Documents carry seconds and the parsed record milliseconds: 1700000000 becomes
    // 1700000000000, which no longer fits in 32 bits.
    EXPECT_EQ (answer->info.date, 1700000000000LL);
    EXPECT_EQ (answer->date, doc["meta"]["date"].get<long>() * 1000LL);
    EXPECT_EQ (answer->info.version, "1.6.0");
    EXPECT_EQ (answer->info.url.toString (false), "https://example.org/download/gorvane");
    EXPECT_EQ (answer->info.chan, UpdateChannel::release);

    // A plain-http download address is dropped, the rest of the answer stays usable.
    doc["upd"]["url"] = "http://example.org/download";
    // The document was changed, so it needs a new envelope; the earlier signature would not match
    // the new address.
    const auto httpAnswer = readUpdateInfo (makeEnvelope (doc), serviceKey().publicPem);
    ASSERT_TRUE (httpAnswer.has_value());
    EXPECT_TRUE (httpAnswer->info.url.isEmpty());

    // Signed with another key: not an answer at all.
    EXPECT_FALSE (readUpdateInfo (makeEnvelope (doc, otherKey()), serviceKey().publicPem).has_value());
}

//============================================================================== checks with the cache
class CachedCheckTest : public ::testing::Test
{
protected:
    // The order of these three members matters: they are initialised as declared, and the
    // manager's configuration takes the server's endpoint and the root folder. Each test gets its
    // own set, so request counts start at zero.
    TestServer server;
    juce::File root = freshFolder ("cached");
    UpdateManager manager { makeConfig (server.getEndpoint(), root) };

    // Writes a signed document straight to the manager's cache file, past the checks a server
    // answer goes through, so that stale, expired or foreign answers can be planted. A failed
    // ASSERT in here leaves only this helper; the calling test goes on.
    void putInCache (const json& doc)
    {
        ASSERT_TRUE (manager.ensureCacheFolders());
        ASSERT_TRUE (writeSignedDataFile (makeEnvelope (doc), manager.getCacheFile(), 1000));
    }

    // Fetches on the calling thread and returns the outcome directly, so a test can look at the
    // request count and the cache file right afterwards. With force set, a usable cached answer
    // does not prevent the request.
    WebResult<UpdateInfo> check (int channel, bool force = false)
    {
        return manager.fetchUpdateInfo (static_cast<UpdateChannel> (channel), force);
    }
};

// The request count tells where an answer came from. It is 1 after the first check and stays 1 for
// the second, which the file serves; the forced check raises it to 2, and the last check leaves it
// there because the file now holds the forced answer.
TEST_F (CachedCheckTest, AFreshAnswerIsCachedAndServesLaterChecks)
{
    EXPECT_EQ (manager.getCacheFile(), root.getChildFile ("Quorvin/Cache/3283990f27d6.upd"));
    server.answerWith (makeDocument (1, true));
    const auto first = check (1);
    ASSERT_TRUE (first.has_value()) << errorTextOf (first.error());
    EXPECT_TRUE (first->avail);
    EXPECT_TRUE (manager.getCacheFile().existsAsFile());

    server.setScenario ({ { "mode", "raw" }, { "raw", "" } }); // would fail if asked
    const auto second = check (1);
    ASSERT_TRUE (second.has_value());
    EXPECT_EQ (second->version, "1.6.0");
    EXPECT_EQ (server.requestCount(), 1u);

    // A forced check asks anyway and writes what it gets.
    server.answerWith (makeDocument (1, false));
    const auto forced = check (1, true);
    ASSERT_TRUE (forced.has_value());
    EXPECT_FALSE (forced->avail);
    EXPECT_EQ (server.requestCount(), 2u);
    EXPECT_FALSE (check (1)->avail) << "the forced answer replaced the file";
    EXPECT_EQ (server.requestCount(), 2u);
}

// The cache file is not chosen by channel, so an answer for channel 1 sits where the check for
// channel 2 looks. It must be passed over, which costs one request; the repeated check is then
// served from the replaced file and the count stays at 1.
TEST_F (CachedCheckTest, AnAnswerForAnotherChannelIsNotServedAndGetsReplaced)
{
    putInCache (makeDocument (1, true));
    server.answerWith (makeDocument (2, false));
    const auto result = check (2);
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->req_chan, UpdateChannel::publicBeta);
    EXPECT_EQ (server.requestCount(), 1u);
    EXPECT_EQ (check (2)->req_chan, UpdateChannel::publicBeta);
    EXPECT_EQ (server.requestCount(), 1u);
}

TEST_F (CachedCheckTest, AStaleAnswerIsNotAFallbackWhenTheRequestFails)
{
    // Refresh was due 10 seconds ago while expiry is an hour ahead: too old to serve without
    // asking, but not yet expired.
    putInCache (makeDocument (1, true, -10, 3600));
    server.setScenario ({ { "mode", "raw" }, { "raw", "" } });
    const auto result = check (1);
    ASSERT_FALSE (result.has_value());
    EXPECT_EQ (errorTextOf (result.error()), "Server response is empty");
    EXPECT_TRUE (manager.getCacheFile().existsAsFile()) << "not expired: kept";
}

// Refresh, expiry and the deletion flag are varied one step at a time, and each document
// overwrites what the step before left. The server's empty answer makes any check that has to ask
// fail, so a failed check also proves that the file was not served.
TEST_F (CachedCheckTest, ExpiredFilesAreDeletedOnlyWhenTheyAskForIt)
{
    server.setScenario ({ { "mode", "raw" }, { "raw", "" } });

    putInCache (makeDocument (1, true, -20, -5, true));
    EXPECT_FALSE (check (1).has_value());
    EXPECT_FALSE (manager.getCacheFile().exists()) << "expired with del_expire: deleted";

    putInCache (makeDocument (1, true, -20, -5, false));
    EXPECT_FALSE (check (1).has_value());
    EXPECT_TRUE (manager.getCacheFile().existsAsFile()) << "expired without del_expire: kept";

    putInCache (makeDocument (1, true, -20, 3600, true));
    EXPECT_FALSE (check (1).has_value());
    EXPECT_TRUE (manager.getCacheFile().existsAsFile()) << "stale but not expired: kept";

    putInCache (makeDocument (1, true, 3600, -1, true));
    EXPECT_TRUE (check (1).has_value()) << "expire -1 never expires";
    // The first three checks each had to ask; the fourth was served from the file and adds
    // nothing.
    EXPECT_EQ (server.requestCount(), 3u);
}

TEST_F (CachedCheckTest, AnAlteredCacheFileIsIgnoredAndFetchedAgain)
{
    const auto good = makeEnvelope (makeDocument (1, true));
    auto oneCharData = good;
    // Picks a letter that is sure to differ from the one in place. Both Q and R belong to the
    // Base64 alphabet, so the text still decodes and the signature has to catch the change.
    oneCharData.data[4] = oneCharData.data[4] == 'Q' ? 'R' : 'Q';
    auto otherSign = good;
    // A genuine signature by the same key, but made for a different document, so it must not be
    // accepted for this data.
    otherSign.sign = makeEnvelope (makeDocument (1, false)).sign;
    const std::pair<const char*, std::function<void (const juce::File&)>> cases[] = {
        { "data changed by one character", [&] (const juce::File& f) { writeSignedDataFile (oneCharData, f, 1000); } },
        { "sign replaced", [&] (const juce::File& f) { writeSignedDataFile (otherSign, f, 1000); } },
        { "truncated", [&] (const juce::File& f) { f.replaceWithText (f.loadFileAsString().dropLastCharacters (20)); } },
        { "other key", [&] (const juce::File& f) { writeSignedDataFile (makeEnvelope (makeDocument (1, true), otherKey()), f, 1000); } },
        { "other product", [&] (const juce::File& f) { writeSignedDataFile (makeEnvelope (makeDocument (1, true, 3600, 7200, false, 99)), f, 1000); } },
    };
    // The server says that no update is available while the planted files say that one is, so
    // avail alone shows which of the two was used.
    server.answerWith (makeDocument (1, false));
    size_t expectedRequests = 0;
    for (const auto& [name, spoil] : cases)
    {
        // A good file is put back first, because the round before left the server's answer there
        // and the "truncated" case cuts down whatever the file holds.
        putInCache (makeDocument (1, true));
        spoil (manager.getCacheFile());
        const auto result = check (1);
        ASSERT_TRUE (result.has_value()) << name;
        EXPECT_FALSE (result->avail) << name << ": the service's answer, not the file's";
        // Exactly one more request per case: a spoilt file that was served would leave the count
        // behind, and a repeated request would put it ahead.
        EXPECT_EQ (server.requestCount(), ++expectedRequests) << name;
        EXPECT_TRUE (readUpdateInfo (*readSignedDataFile (manager.getCacheFile(), 1000, 1 << 20), serviceKey().publicPem).has_value())
            << name << ": replaced by the fresh answer";
    }
}

TEST_F (CachedCheckTest, AFreshAnswerIsCheckedLikeACachedOne)
{
    // A correctly signed server answer that must still be refused, with the error code and text
    // the caller gets.
    struct Case
    {
        const char* name;
        json doc;
        int code;
        const char* text;
    };
    // The offsets are in seconds from now, refresh first and then expiry. A stale answer from the
    // cache leads to a new request, but a stale one from the server is refused as expired, even
    // with 3600 seconds left before its expiry.
    const Case cases[] = {
        { "refresh before date", makeDocument (1, true, -2 * 86400, 7200), 4, "Couldn't parse data" },
        { "expired", makeDocument (1, true, -20, -10), 14, "Data has expired" },
        { "stale (an old answer played again)", makeDocument (1, true, -20, 3600), 14, "Data has expired" },
        { "made for another channel", makeDocument (3, true), 5, "Failed to validate server response" },
        { "made for another product", makeDocument (1, true, 3600, 7200, false, 1234), 5, "Failed to validate server response" },
    };
    // "refresh before date": the document is a day old, its refresh two days back.
    for (const auto& c : cases)
    {
        server.answerWith (c.doc);
        const auto result = check (1);
        ASSERT_FALSE (result.has_value()) << c.name;
        EXPECT_EQ ((int) errorCodeOf (result.error()), c.code) << c.name;
        EXPECT_EQ (errorTextOf (result.error()), c.text) << c.name;
        // This also keeps the cases apart: with nothing cached, the next check has to ask the
        // server again.
        EXPECT_FALSE (manager.getCacheFile().exists()) << c.name << ": never cached";
    }
}

TEST_F (CachedCheckTest, AGoodAnswerThatCannotBeCachedIsStillUsed)
{
    // The cache folder's place is taken by a file: folders cannot be made.
    root.getChildFile ("Quorvin").replaceWithText ("in the way");
    server.answerWith (makeDocument (1, true));
    // The answer has passed its checks before the attempt to store it, so a failure to write must
    // not turn the result into an error.
    const auto result = check (1);
    ASSERT_TRUE (result.has_value()) << errorTextOf (result.error());
    EXPECT_TRUE (result->avail);
    EXPECT_FALSE (manager.getCacheFile().exists());
}

//============================================================================== cache lock
TEST (CacheLock, AFileHeldByAnotherProcessIsWaitedForOnlyUntilTheTimeOut)
{
    const auto folder = freshFolder ("locked");
    // A name of its own, so no real cache file of this machine is involved.
    const auto file = folder.getChildFile ("qn-web-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".upd");
    ASSERT_TRUE (writeSignedDataFile ({ "ZGF0YQ==", "c2lnbg==" }, file, 1000));

    // The inter-process lock of a cache file is its name in the system's lock folder.
    const auto lockFolder = juce::File ("/var/tmp").isDirectory() ? juce::File ("/var/tmp") : juce::File ("/tmp");
    // The lock's name comes from the file name alone, without its folder, so equal names in
    // different folders would share one lock. The random part of the name above keeps this test
    // clear of them.
    const auto lockFile = lockFolder.getChildFile (file.getFileName());
    // Two signal files: the other process creates the first once it has the lock, and this test
    // creates the second to make it let go.
    const auto marker = folder.getChildFile ("held");
    const auto release = folder.getChildFile ("release");
    // The other process holds the lock until told to let go (at most a minute, so a failed
    // test leaves nothing behind for long): a fixed holding time would race a slow test.
    juce::ChildProcess holder;
    // A separate process is needed because POSIX record locks do not conflict within one process.
    // The script's three arguments are the lock file, the marker and the release file, and it
    // reports through the marker only after the lock is taken.
    ASSERT_TRUE (holder.start (juce::StringArray { "python3", "-c",
                                                   "import fcntl,os,sys,time\n"
                                                   "f=open(sys.argv[1],'a+')\n"
                                                   "fcntl.lockf(f,fcntl.LOCK_EX)\n"
                                                   "open(sys.argv[2],'w').write('x')\n"
                                                   "end=time.monotonic()+60\n"
                                                   "while not os.path.exists(sys.argv[3]) and time.monotonic()<end:\n"
                                                   "    time.sleep(0.01)\n",
                                                   lockFile.getFullPathName(), marker.getFullPathName(), release.getFullPathName() },
                               0));
    // Its destructor tells the holder to let go on every way out of the test, including a failed
    // ASSERT, which returns early. It is declared after the holder and the release path, so it is
    // destroyed while both still exist.
    const struct LetGo
    {
        const juce::File& release;
        ~LetGo() { release.create(); }
    } letGo { release };
    // Waits up to 3000 x 10 ms, about 30 seconds, for the lock to be taken. Reading before that
    // could succeed simply because the other process had not started yet.
    for (int i = 0; i < 3000 && ! marker.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    ASSERT_TRUE (marker.existsAsFile());

    EXPECT_FALSE (readSignedDataFile (file, 200, 4096).has_value()) << "held elsewhere: not read";
    EXPECT_FALSE (writeSignedDataFile ({ "bmV3", "c2ln" }, file, 200)) << "held elsewhere: not written";

    ASSERT_TRUE (release.create());
    // The script never unlocks explicitly; the system drops the lock when the process ends.
    // Waiting for that end keeps the read below from racing it.
    ASSERT_TRUE (holder.waitForProcessToFinish (10000));
    const auto back = readSignedDataFile (file, 1000, 4096);
    ASSERT_TRUE (back.has_value()) << "released by the other process: readable again";
    // Still the first content, so the write refused above changed nothing.
    EXPECT_EQ (back->data, "ZGF0YQ==");
    // The lock file lies in the system's folder and not in the test's own, so it has to be removed
    // separately.
    lockFile.deleteFile();
}
