/*
 * Takes a mutex shared by this binary's threads, then the named lock; the members are destroyed in
 * the reverse order.
 */
#include "QNModules/core/SettingsFileLock.h"
#include "QNModules/core/ProductIdentity.h"

namespace QN
{
namespace
{
std::mutex& getProcessMutex()
{
    static std::mutex m;
    return m;
}
} // namespace

SettingsFileLock::SettingsFileLock()
    : processLock (getProcessMutex()),
      namedLock (getSettingsLockName(), -1)
{
    locked = namedLock.isLocked();
}

SettingsFileLock::~SettingsFileLock() = default;
} // namespace QN
