// The preset file format: writing, validating, reading and applying preset files.
#include "QNModules/core/PresetManager.h"
#include "QNModules/core/PresetFileSystem.h"
#include "QNModules/core/ProductIdentity.h"
#include "QNModules/core/XmlGuard.h"

#include <limits>

namespace QN
{
namespace
{
// The root element's start tag is all the validity test needs.
constexpr size_t validityReadBytes = 64 * 1024;
// Presets are a few kilobytes; refuse to pull anything huge into memory.
constexpr juce::int64 maxPresetFileSize = 16 * 1024 * 1024;

// Twenty digits is the longest an unsigned 64-bit number can be. The digit test comes first
// because the conversion alone would read 12ab as 12.
bool isOwnProductId (const juce::String& text)
{
    const auto t = text.trim();
    return t.isNotEmpty() && t.length() <= 20 && t.containsOnly ("0123456789")
        && static_cast<std::uint64_t> (t.getLargeIntValue()) == getProductId();
}
} // namespace

juce::XmlElement::TextFormat PresetManager::getFileFormat()
{
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\r\n";
    // Keeps an element's attributes on one line however many there are.
    format.lineWrapLength = std::numeric_limits<int>::max();
    return format;
}

std::unique_ptr<juce::XmlElement> PresetManager::createPresetXml()
{
    auto root = std::make_unique<juce::XmlElement> ("preset");
    root->setAttribute ("version", "1.0");
    root->setAttribute ("plugid", getProductIdString());
    root->setAttribute ("plugver", juce::String (versionNumber));

    // Parts write in registration order, the parameter list first; one that returns null adds
    // nothing. Releasing the element hands it to the root, which then deletes it.
    for (auto* part : presetSerializables)
        if (auto element = part->getPreset())
            root->addChildElement (element.release());

    return root;
}

bool PresetManager::savePresetFile (const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    return createPresetXml()->writeTo (file, getFileFormat());
}

bool PresetManager::isValidPresetFile (const juce::File& file)
{
    // The cheapest test goes first and is case-sensitive: with the extension abc, x.ABC is refused
    // without being opened.
    if (! file.getFileName().matchesWildcard ("*." + presetExtension, false))
        return false;

    juce::String text;

    if (! readTextPrefix (file, validityReadBytes, text))
        return false;

    const auto root = XmlGuard::parse (text, true);

    return root != nullptr && root->hasTagName ("preset") && isOwnProductId (root->getStringAttribute ("plugid"));
}

bool PresetManager::loadPresetFile (const juce::File& file)
{
    // Parsing finishes before anything is applied, so a file that fails here leaves the present
    // values alone.
    const auto root = parseWholeXmlFile (file, maxPresetFileSize);

    if (root == nullptr)
        return false;

    return applyPreset (*root);
}

// Each part gets the whole root and picks out what it needs, as the parameter list does with its
// child element. The current preset and the edited flag are not settled here; callers such as
// loadPresetStep do that afterwards.
bool PresetManager::applyPreset (const juce::XmlElement& root)
{
    for (auto* part : presetSerializables)
        part->setPreset (root);

    return true;
}
} // namespace QN
