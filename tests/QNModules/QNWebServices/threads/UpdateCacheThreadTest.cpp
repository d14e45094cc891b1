// Threads of one process writing and reading one update cache file: each read gets a
// whole envelope that some thread wrote, and the lock that keeps the threads apart is one
// that ThreadSanitizer follows (a timed mutex's lock went unseen, so every unlock of it
// was reported as the unlock of an unlocked mutex).
#include "QNModules/QNWebServices/UpdateCache.h"
#include "QNModules/core/NamedFileLock.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST (UpdateCacheThreads, ThreadsWritingAndReadingOneFileSeeWholeEnvelopes)
{
    // A name of its own: the lock of a cache file is named after the file and held across
    // processes, so programs running at once would otherwise wait for each other.
    const auto file = QN::Test::scratchHome().getChildFile ("cache-threads")
                          .getChildFile (juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".upd");
    ASSERT_TRUE (QN::writeSignedDataFile ({ "c3RhcnQ=", "c2lnMA==" }, file, 1000));

    // What is checked is whole envelopes, not how long a wait takes: four threads take the
    // lock back to back, and on a loaded machine under the sanitizer one of them may wait
    // its turn for seconds (the wait is a series of tries, not a queue), so the waits are
    // bounded far beyond that.
    constexpr int lockTimeoutMs = 60000;

    std::atomic<int> failures { 0 }, torn { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t] {
            const juce::String data = juce::Base64::toBase64 ("thread " + juce::String (t));
            for (int i = 0; i < 40; ++i)
            {
                if (! QN::writeSignedDataFile ({ data.toStdString(), "c2ln" }, file, lockTimeoutMs))
                    failures.fetch_add (1);
                const auto back = QN::readSignedDataFile (file, lockTimeoutMs, 1 << 16);
                if (! back.has_value())
                    failures.fetch_add (1);
                else if (back->sign != "c2ln" && back->sign != "c2lnMA==")
                    torn.fetch_add (1);
            }
        });
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (failures.load(), 0);
    EXPECT_EQ (torn.load(), 0);
    QN::NamedFileLock::fileFor (file.getFileName()).deleteFile();
}
