#pragma once
// Serialises every read and write of the family's shared settings file, between
// the nine products (named inter-process lock) and between threads of one
// process (an advisory file lock is owned by the process, not by a thread, and
// closing any descriptor of the lock file would release it for the whole process).
#include <juce_core/juce_core.h>

#include <mutex>

namespace QN
{
class SettingsFileLock
{
public:
    /** Takes the lock, waiting without time-out; check isLocked(). */
    SettingsFileLock();
    ~SettingsFileLock();

    bool isLocked() const noexcept { return locked; }

private:
    std::unique_lock<std::mutex> processLock;
    juce::InterProcessLock interProcessLock;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsFileLock)
};
} // namespace QN
