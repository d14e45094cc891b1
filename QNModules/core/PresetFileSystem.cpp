/*
 * Reads preset files under size limits and creates or identifies folders, with no state kept
 * between calls. A whole-file parse checks type and size, fetches the text through the prefix
 * reader, looks at its last character and only then calls the XML guard.
 */
#include "QNModules/core/PresetFileSystem.h"
#include "QNModules/core/XmlGuard.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace QN
{
bool isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

    // A dangling link makes stat fail, so it does not count as a regular file.
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

std::string canonicalFolderPath (const juce::File& folder)
{
    char buffer[PATH_MAX];

    if (::realpath (folder.getFullPathName().toRawUTF8(), buffer) == nullptr)
        return {};

    return buffer;
}

bool readTextPrefix (const juce::File& file, size_t maxBytes, juce::String& text)
{
    if (! isRegularFile (file))
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    juce::MemoryBlock data;
    // A 3000-byte file with a limit of 65536 asks for 3000 bytes; a negative length becomes 0.
    const auto wanted = (size_t) juce::jmin<juce::int64> ((juce::int64) maxBytes, juce::jmax<juce::int64> (0, in.getTotalLength()));
    data.setSize (wanted);
    const auto got = in.read (data.getData(), (int) wanted);

    if (got < 0)
        return false;

    auto size = (size_t) got;
    const auto* bytes = static_cast<const unsigned char*> (data.getData());

    // A read that stays below the limit was not cut by it and is left alone. At the limit, a final
    // é (c3 a9) loses one byte if cut after c3, and both if it just fits.
    if (size == maxBytes && size > 0)
    {
        // Drop a UTF-8 sequence that the cut left incomplete.
        size_t back = 0;

        while (back < 4 && back < size && (bytes[size - 1 - back] & 0xc0) == 0x80)
            ++back;

        if (back < size && bytes[size - 1 - back] >= 0xc0)
            size -= back + 1;
    }

    text = juce::String::createStringFromData (data.getData(), (int) size);
    return true;
}
} // namespace QN

namespace QN
{
std::unique_ptr<juce::XmlElement> parseWholeXmlFile (const juce::File& file, juce::int64 maxBytes)
{
    // Larger files are refused here, not shortened, so the prefix read below covers the whole
    // document.
    if (! isRegularFile (file) || file.getSize() > maxBytes)
        return nullptr;

    juce::String text;

    if (! readTextPrefix (file, (size_t) maxBytes, text) || ! text.trimEnd().endsWithChar ('>'))
        return nullptr;

    return XmlGuard::parse (text);
}
} // namespace QN

namespace QN
{
bool createFolderIfMissing (const juce::File& folder)
{
    if (folder == juce::File())
        return false;

    // The result rests on isDirectory, not on what createDirectory reports, so a folder made by
    // someone else counts. A plain file of that name skips the yield, uses up the attempts and
    // gives false.
    for (int attempt = 0; attempt < 5 && ! folder.isDirectory(); ++attempt)
        if (folder.createDirectory().failed() && ! folder.exists())
            juce::Thread::yield();

    return folder.isDirectory();
}
} // namespace QN
