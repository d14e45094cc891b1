#pragma once
// Small file-system checks the preset code needs beyond juce::File: presets are read
// only from regular files (a FIFO or device named like a preset would block or never
// end), and folder walks must recognise a folder they have already visited through a
// symbolic link.
#include <juce_core/juce_core.h>

#include <string>

namespace QN
{
/** True when the path names a regular file (links followed). */
bool isRegularFile (const juce::File& file);

/** The canonical path of an existing folder (links resolved), or empty. */
std::string canonicalFolderPath (const juce::File& folder);

/** At most maxBytes from the start of a regular file, as text (BOMs honoured; a multi-byte
    character cut at the end is dropped). False when the file cannot be read. */
bool readTextPrefix (const juce::File& file, size_t maxBytes, juce::String& text);
} // namespace QN

namespace QN
{
/** Parses a whole XML file of at most maxBytes; null when it is missing, too large, not a
    regular file, refused by the XML guard, or not well-formed (the framework's parser
    accepts a document cut off inside its root's start tag, which a saved file never is). */
std::unique_ptr<juce::XmlElement> parseWholeXmlFile (const juce::File& file, juce::int64 maxBytes);
} // namespace QN

namespace QN
{
/** Creates the folder with its missing parents; true when it exists afterwards. Another
    product may be creating the same chain at the same moment, which makes a single attempt
    fail half-way, so a failed attempt is retried. */
bool createFolderIfMissing (const juce::File& folder);
} // namespace QN
