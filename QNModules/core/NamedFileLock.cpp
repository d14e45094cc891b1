#include "QNModules/core/NamedFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace QN
{
juce::File NamedFileLock::fileFor (const juce::String& name)
{
    juce::File folder ("/var/tmp");
    if (! folder.isDirectory())
        folder = juce::File ("/tmp");
    // A name is a file name, never a path into another folder.
    return folder.getChildFile (juce::File::createLegalFileName (name.replaceCharacter ('/', '_')));
}

NamedFileLock::NamedFileLock (const juce::String& name, int timeoutMs)
{
    handle = ::open (fileFor (name).getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (handle < 0)
        return;

    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET; // start 0, length 0: the whole file; l_pid must stay 0

    if (timeoutMs < 0)
    {
        while (::fcntl (handle, F_OFD_SETLKW, &whole) != 0)
            if (errno != EINTR)
                return;
        locked = true;
        return;
    }

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        if (::fcntl (handle, F_OFD_SETLK, &whole) == 0)
        {
            locked = true;
            return;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EACCES)
            return; // no such lock on this file system
        if (juce::Time::getMillisecondCounter() >= deadline)
            return;
        juce::Thread::sleep (2);
    }
}

NamedFileLock::~NamedFileLock()
{
    // Closing the descriptor releases this description's lock, and only this one.
    if (handle >= 0)
        ::close (handle);
}
} // namespace QN
