#pragma once
// XML documents that crashed or stalled JUCE's parser (or slipped past a reader), built
// around a root that the reader would otherwise accept: its tag and its identity
// attribute. Every reader of outside XML (host chunks, preset files, the settings file)
// runs this table through its real entry point and must refuse each one with nothing
// changed. Texts are bytes, so malformed UTF-8 can be among them.
#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace QN::Test
{
struct HostileDocument
{
    std::string name;
    std::string bytes;
    /** Malformed UTF-8 that a file reader takes as Windows-1252 text (JUCE's reading of
        text files), which makes it a harmless document there; hostile in a chunk. */
    bool chunkOnly = false;
};

inline std::string repeat (const std::string& s, size_t count)
{
    std::string out;
    out.reserve (s.size() * count);
    for (size_t i = 0; i < count; ++i)
        out += s;
    return out;
}

/** `root` is the root tag, `identity` its identity attribute with a value the reader
    accepts (e.g. plugid="6229..."). */
inline std::vector<HostileDocument> hostileDocuments (const std::string& root, const std::string& identity)
{
    const std::string decl = "<?xml version=\"1.0\"?>";
    const std::string open = "<" + root + " version=\"1.0\" " + identity + ">";
    const std::string close = "</" + root + ">";
    const std::string selfRecursive = "<!DOCTYPE " + root + " [<!ENTITY a \"&xa;\">]>";

    std::vector<HostileDocument> docs;
    // The two documents of the report: JUCE's entity expansion runs until the stack ends,
    // and one call per nesting level does the same.
    docs.push_back ({ "entity declared in a DOCTYPE, used in the identity attribute",
                      decl + selfRecursive + "<" + root + " version=\"1.0\" "
                          + identity.substr (0, identity.find ('=')) + "=\"&a;\"/>" });
    docs.push_back ({ "200,000 nested elements", open + repeat ("<a>", 200000) + repeat ("</a>", 200000) + close });

    docs.push_back ({ "entity declared in a DOCTYPE, used in text", decl + selfRecursive + open + "<x>&a;</x>" + close });
    docs.push_back ({ "entity declared in a DOCTYPE, used in another attribute",
                      decl + selfRecursive + "<" + root + " " + identity + " x=\"&a;\"/>" });
    docs.push_back ({ "harmless entity declared", decl + "<!DOCTYPE " + root + " [<!ENTITY v \"1\">]>" + open + "<x>&v;</x>" + close });
    docs.push_back ({ "external entity declared",
                      decl + "<!DOCTYPE " + root + " [<!ENTITY v SYSTEM \"/etc/passwd\">]>" + open + "<x>&v;</x>" + close });
    docs.push_back ({ "DOCTYPE alone", decl + "<!DOCTYPE " + root + ">" + open + close });
    docs.push_back ({ "undeclared entity", open + "<x>&nbsp;</x>" + close });
    docs.push_back ({ "nesting one level beyond the bound", open + repeat ("<a>", 64) + repeat ("</a>", 64) + close });
    // JUCE rebuilds an attribute value once per character reference in it.
    docs.push_back ({ "huge attribute of character references",
                      "<" + root + " " + identity + " x=\"" + repeat ("&amp;", 1000000) + "\"/>" });
    docs.push_back ({ "a million empty elements", open + repeat ("<a/>", 1000000) + close });
    // JUCE steps past the end of the text on an unterminated hexadecimal reference, and
    // over the bytes of a multi-byte character without looking at them.
    docs.push_back ({ "cut inside a character reference", open + "<x>&#x" });
    docs.push_back ({ "cut inside a multi-byte character", open + "<x>\xf0" });
    docs.push_back ({ "lead byte before the end tag", open + "<x>\xe0</x>" + close, true });
    docs.push_back ({ "cut before the root ends", open + "<x>1</x>" });
    // JUCE's parser loops forever over this one (found by fuzzing).
    docs.push_back ({ "processing instruction followed by text inside the root", open + "<x>1</x> <?p?>t" + close });
    return docs;
}
/** A host chunk as JUCE's copyXmlToBinary frames it: "VC2!", the text's length (32-bit
    little-endian), the text, a zero byte. */
inline juce::MemoryBlock frameChunk (const std::string& text, juce::int64 lengthField = -1)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) (lengthField < 0 ? (juce::int64) text.size() : lengthField));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Framings of a readable chunk text that must be refused: lengths that do not fit the
    data, data cut short, a zero byte inside the text. */
inline std::vector<std::pair<std::string, juce::MemoryBlock>> hostileFramings (const std::string& goodText)
{
    std::vector<std::pair<std::string, juce::MemoryBlock>> framings;
    const auto good = frameChunk (goodText);
    const auto n = (juce::int64) goodText.size();
    framings.push_back ({ "length zero", frameChunk (goodText, 0) });
    framings.push_back ({ "negative length", frameChunk (goodText, 0x80000000LL) });
    framings.push_back ({ "length -1", frameChunk (goodText, 0xffffffffLL) });
    framings.push_back ({ "length half the text", frameChunk (goodText, n / 2) });
    framings.push_back ({ "length one byte short", frameChunk (goodText, n - 1) });
    framings.push_back ({ "length beyond the data, data cut inside the root",
                          juce::MemoryBlock (good.getData(), (size_t) (8 + n / 2)) });
    framings.push_back ({ "header only", juce::MemoryBlock (good.getData(), 8) });
    framings.push_back ({ "header and one byte", juce::MemoryBlock (good.getData(), 9) });
    auto withZero = goodText;
    withZero[withZero.size() / 2] = 0;
    framings.push_back ({ "zero byte inside the text", frameChunk (withZero) });
    return framings;
}
} // namespace QN::Test
