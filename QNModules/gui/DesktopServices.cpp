#include "QNModules/gui/DesktopServices.h"
#include "QNModules/core/MessageBoxes.h"

#include <cstring>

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
    // Passed as its own argument: no shell, so no quoting of the path can go wrong.
    juce::ChildProcess process;
    return process.start (juce::StringArray { "xdg-open", target }, 0);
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
