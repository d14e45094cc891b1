#include "QNModules/gui/DesktopServices.h"
#include "QNModules/core/MessageBoxes.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QN
{
namespace
{
DesktopServices* replacement = nullptr;
}

DesktopServices& getDesktopServices()
{
    static SystemDesktopServices system;
    return replacement != nullptr ? *replacement : system;
}

void setDesktopServices (DesktopServices* services) { replacement = services; }

bool isSafeWebAddress (const juce::URL& url)
{
    return url.getScheme().equalsIgnoreCase ("https") && url.getDomain().isNotEmpty()
        && ! url.toString (true).containsAnyOf (" \t\r\n\"'`");
}

bool isSafeManualFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.isDirectory() || ! file.hasFileExtension ("pdf"))
        return false;
    // A document is what it claims to be only when it starts like one.
    juce::FileInputStream in (file);
    char magic[5] = {};
    return in.openedOk() && in.read (magic, 5) == 5 && std::memcmp (magic, "%PDF-", 5) == 0;
}

bool SystemDesktopServices::launchOpener (const juce::String& target)
{
    // Passed as its own argument: no shell, so no quoting of the path can go wrong. The
    // opener runs as a grandchild: the child in between ends at once and is reaped here, so
    // the host is left with no zombie, and the opener itself belongs to init. Everything the
    // two forked processes need is made before forking.
    const std::string program ("xdg-open"), argument (target.toStdString());
    char* const argv[] = { const_cast<char*> (program.c_str()), const_cast<char*> (argument.c_str()), nullptr };

    // Tells whether the opener started: closed by its exec, or given exec's error.
    int started[2];
    if (::pipe2 (started, O_CLOEXEC) != 0)
        return false;
    const int devNull = ::open ("/dev/null", O_RDWR | O_CLOEXEC);

    const pid_t child = ::fork();
    if (child == 0)
    {
        const pid_t opener = ::fork();
        if (opener == 0)
        {
            if (devNull >= 0)
                for (int fd = 0; fd <= 2; ++fd)
                    ::dup2 (devNull, fd);
            ::setsid(); // out of the host's session: the host's terminal signals are not its own
            ::execvp (argv[0], argv);
            const int error = errno;
            [[maybe_unused]] const auto written = ::write (started[1], &error, sizeof (error));
            ::_exit (127);
        }
        ::_exit (opener < 0 ? 1 : 0);
    }

    ::close (started[1]);
    if (devNull >= 0)
        ::close (devNull);
    if (child < 0)
    {
        ::close (started[0]);
        return false;
    }
    int status = 0;
    pid_t reaped = -1;
    while ((reaped = ::waitpid (child, &status, 0)) < 0 && errno == EINTR)
    {
    }
    // (A host that ignores SIGCHLD has it reaped already: then only the pipe tells.)
    const bool forked = reaped != child || (WIFEXITED (status) && WEXITSTATUS (status) == 0);

    // Nothing to read once exec went through; a bounded wait, since another thread of the
    // host may have forked meanwhile and hold the writing end for a while.
    int error = 0;
    ssize_t got = -1;
    pollfd readable { started[0], POLLIN, 0 };
    if (::poll (&readable, 1, 5000) > 0)
        while ((got = ::read (started[0], &error, sizeof (error))) < 0 && errno == EINTR)
        {
        }
    ::close (started[0]);
    return forked && got <= 0;
}

bool SystemDesktopServices::openUrl (const juce::URL& url)
{
    return isSafeWebAddress (url) && launchOpener (url.toString (true));
}

bool SystemDesktopServices::openDocument (const juce::File& file)
{
    return isSafeManualFile (file) && launchOpener (file.getFullPathName());
}

void SystemDesktopServices::revealFile (const juce::File& file)
{
    // The folder is opened (a file's own folder): revealing never runs the file.
    const auto folder = file.isDirectory() ? file : file.getParentDirectory();
    if (folder.isDirectory())
        launchOpener (folder.getFullPathName());
}

bool SystemDesktopServices::askOkCancel (juce::MessageBoxIconType icon, const juce::String& title,
                                         const juce::String& message, const juce::String& okText,
                                         const juce::String& cancelText)
{
    auto options = juce::MessageBoxOptions().withIconType (icon).withTitle (title).withMessage (message)
                       .withButton (okText).withButton (cancelText);
    return showModalMessageBox (options) == 0;
}

void SystemDesktopServices::showMessage (juce::MessageBoxIconType icon, const juce::String& title,
                                         const juce::String& message)
{
    showModalMessageBox (juce::MessageBoxOptions().withIconType (icon).withTitle (title).withMessage (message)
                             .withButton ("OK"));
}

std::optional<juce::File> SystemDesktopServices::chooseFileToSave (const juce::String& title, const juce::File& start,
                                                                   const juce::String& patterns, bool warn)
{
    juce::FileChooser chooser (title, start, patterns, true);
    int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    if (warn)
        flags |= juce::FileBrowserComponent::warnAboutOverwriting;
    if (! chooser.showDialog (flags, nullptr))
        return std::nullopt;
    const auto results = chooser.getResults();
    return results.isEmpty() ? juce::File() : results.getFirst();
}
} // namespace QN
