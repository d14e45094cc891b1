#pragma once
// Serialises every read and write of the family's shared settings file, between
// the nine products (a named lock that holds between processes and between our
// plug-ins inside one host process) and between threads of one plug-in.
#include "QNModules/core/NamedFileLock.h"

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
    NamedFileLock namedLock;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsFileLock)
};
} // namespace QN
