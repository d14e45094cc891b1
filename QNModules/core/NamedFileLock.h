#pragma once
// A named lock shared by every holder on the machine, our other plug-ins in the same host
// process included.
#include <juce_core/juce_core.h>

namespace QN
{
/** Takes a lock on the file `name` in the system's temporary folder (/var/tmp, else /tmp),
    the same file JUCE's InterProcessLock uses for that name.

    JUCE's lock is a classic POSIX record lock, which belongs to the whole process: two of our
    plug-ins loaded into one host both "hold" it at once, and closing either one's descriptor
    drops the other's lock too. This one is an open-file-description lock, owned by this
    object alone, so it excludes holders in the same process as well as in others; the two
    kinds conflict with each other, so it also excludes older builds that take JUCE's. */
class NamedFileLock
{
public:
    /** Waits up to `timeoutMs` (0: one try, negative: no limit); check isLocked(). */
    NamedFileLock (const juce::String& name, int timeoutMs);
    ~NamedFileLock();

    bool isLocked() const noexcept { return locked; }

    /** The lock file used for `name`. */
    static juce::File fileFor (const juce::String& name);

private:
    int handle = -1;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (NamedFileLock)
};
} // namespace QN
