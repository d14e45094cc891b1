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
      interProcessLock (getSettingsLockName())
{
    locked = interProcessLock.enter (-1);
}

SettingsFileLock::~SettingsFileLock()
{
    if (locked)
        interProcessLock.exit();
}
} // namespace QN
