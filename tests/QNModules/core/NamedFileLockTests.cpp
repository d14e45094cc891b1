// The named lock of the settings and update cache files, as two of our plug-ins loaded into
// one host process meet it: each takes it for itself, and neither can release the other's.
#include "QNModules/core/NamedFileLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace
{
juce::String uniqueName()
{
    return "qn-test-lock-" + juce::String (getpid()) + "-" + juce::String (juce::Random::getSystemRandom().nextInt64());
}

struct LockFileGone
{
    explicit LockFileGone (juce::String n) : name (std::move (n)) {}
    ~LockFileGone() { QN::NamedFileLock::fileFor (name).deleteFile(); }
    juce::String name;
};
} // namespace

TEST (NamedFileLock, HoldersInOneProcessExcludeEachOther)
{
    const LockFileGone name (uniqueName());
    {
        const QN::NamedFileLock first (name.name, 0);
        ASSERT_TRUE (first.isLocked());

        // A second plug-in of the family in the same host: one try, and a bounded wait.
        EXPECT_FALSE (QN::NamedFileLock (name.name, 0).isLocked());
        EXPECT_FALSE (QN::NamedFileLock (name.name, 30).isLocked());

        // Code that opens and closes the lock file (a lock of JUCE's kind being given up, a
        // failed attempt) leaves the holder's lock in place.
        const int other = ::open (QN::NamedFileLock::fileFor (name.name).getFullPathName().toRawUTF8(), O_RDWR);
        ASSERT_GE (other, 0);
        ::close (other);
        EXPECT_FALSE (QN::NamedFileLock (name.name, 0).isLocked());
    }
    EXPECT_TRUE (QN::NamedFileLock (name.name, 0).isLocked());
}

TEST (NamedFileLock, ExcludesHoldersOfJucesLockOnTheSameName)
{
    // Earlier builds of our products take JUCE's process-wide lock on the same file.
    const LockFileGone name (uniqueName());
    {
        juce::InterProcessLock older (name.name);
        ASSERT_TRUE (older.enter (0));
        EXPECT_FALSE (QN::NamedFileLock (name.name, 0).isLocked());
        older.exit();
    }
    const QN::NamedFileLock ours (name.name, 0);
    ASSERT_TRUE (ours.isLocked());
    juce::InterProcessLock older (name.name);
    EXPECT_FALSE (older.enter (0));
}

TEST (NamedFileLock, AWaitingHolderGetsTheLockWhenItIsReleased)
{
    const LockFileGone name (uniqueName());
    auto first = std::make_unique<QN::NamedFileLock> (name.name, 0);
    ASSERT_TRUE (first->isLocked());

    std::atomic<bool> got { false };
    std::thread waiter ([&] { got = QN::NamedFileLock (name.name, -1).isLocked(); });
    juce::Thread::sleep (50);
    EXPECT_FALSE (got.load());
    first.reset();
    waiter.join();
    EXPECT_TRUE (got.load());
}
