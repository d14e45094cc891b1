#include "QNModules/core/XmlGuard.h"

#include <cstdint>
#include <cstring>

namespace QN
{
namespace
{
bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes of multi-byte characters count as name characters (a settings key may be any
// element name). JUCE decides for those by Unicode class, so it may end a name sooner; it
// then reports an error, carries on with the rest as text and nests no deeper than here.
bool isNameStart (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (unsigned char) c >= 0x80;
}

bool isNameChar (char c) noexcept { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

const char* skipName (const char* p) noexcept
{
    while (isNameChar (*p))
        ++p;
    return p;
}

const char* skipSpace (const char* p) noexcept
{
    while (isSpace (*p))
        ++p;
    return p;
}

bool startsWith (const char* p, const char* prefix) noexcept { return std::strncmp (p, prefix, std::strlen (prefix)) == 0; }

/** Strict UTF-8 up to the terminating zero: no stray or missing continuation bytes, no
    overlong forms, no surrogates, nothing above U+10FFFF. */
bool isValidUtf8 (const char* text) noexcept
{
    for (auto* p = reinterpret_cast<const unsigned char*> (text); *p != 0;)
    {
        const unsigned c = *p;
        if (c < 0x80)
        {
            ++p;
            continue;
        }
        int extra = 0;
        std::uint32_t value = 0, minimum = 0;
        if ((c & 0xe0) == 0xc0)
            extra = 1, value = c & 0x1f, minimum = 0x80;
        else if ((c & 0xf0) == 0xe0)
            extra = 2, value = c & 0x0f, minimum = 0x800;
        else if ((c & 0xf8) == 0xf0)
            extra = 3, value = c & 0x07, minimum = 0x10000;
        else
            return false;
        for (int i = 1; i <= extra; ++i)
        {
            if ((p[i] & 0xc0) != 0x80) // the terminating zero stops here too
                return false;
            value = (value << 6) | (p[i] & 0x3f);
        }
        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
        p += 1 + extra;
    }
    return true;
}

/** p is at '&'. Returns the position after a predefined entity or a numeric character
    reference (the forms JUCE resolves without a document type declaration), or null.
    A reference cut short by the end of the text is refused: JUCE steps past the end of
    the text on an unterminated hexadecimal one. */
const char* skipReference (const char* p) noexcept
{
    ++p;
    if (*p == '#')
    {
        ++p;
        const bool hex = (*p == 'x' || *p == 'X');
        if (hex)
            ++p;
        // JUCE reads at most 8 hexadecimal or 12 decimal digits.
        const int maxDigits = hex ? 8 : 12;
        std::uint64_t value = 0;
        int digits = 0;
        for (;; ++p)
        {
            int d = -1;
            if (*p >= '0' && *p <= '9')
                d = *p - '0';
            else if (hex && *p >= 'a' && *p <= 'f')
                d = *p - 'a' + 10;
            else if (hex && *p >= 'A' && *p <= 'F')
                d = *p - 'A' + 10;
            if (d < 0)
                break;
            if (++digits > maxDigits)
                return nullptr;
            value = value * (hex ? 16u : 10u) + (std::uint64_t) d;
        }
        if (digits == 0 || *p != ';' || value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return nullptr;
        return p + 1;
    }

    // JUCE compares the five names without regard to case.
    for (const char* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
    {
        std::size_t i = 0;
        while (name[i] != 0 && (p[i] >= 'A' && p[i] <= 'Z' ? (char) (p[i] - 'A' + 'a') : p[i]) == name[i])
            ++i;
        if (name[i] == 0)
            return p + i;
    }
    return nullptr;
}

/** One pass over the text; see XmlGuard::accepts. */
class Scanner
{
public:
    Scanner (const char* text, bool outerOnly) noexcept : p (text), outerElementOnly (outerOnly) {}

    bool run() noexcept
    {
        // Prolog: white space, comments and processing instructions (the XML declaration
        // among them) before the root.
        for (;;)
        {
            p = skipSpace (p);
            if (startsWith (p, "<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith (p, "<?"))
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else
            {
                break;
            }
        }

        // The root, then whatever lies inside it. JUCE reads nothing after the root.
        if (! (p[0] == '<' && isNameStart (p[1])))
            return false;
        bool selfClosed = false;
        if (! startTag (selfClosed))
            return false;
        if (selfClosed || outerElementOnly)
            return true;

        while (depth > 0)
        {
            if (*p == 0)
                return false; // the root never ends: a text cut short
            if (*p == '&')
            {
                if ((p = skipReference (p)) == nullptr)
                    return false;
                continue;
            }
            if (*p != '<')
            {
                // A run of text becomes one node, unless it is only white space.
                bool blank = true;
                for (; *p != 0 && *p != '<' && *p != '&'; ++p)
                    blank = blank && isSpace (*p);
                if (! blank && ! countNode())
                    return false;
                continue;
            }
            if (startsWith (p, "<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith (p, "<![CDATA["))
            {
                if (! countNode() || ! skipPast (9, "]]>"))
                    return false;
            }
            else if (p[1] == '/')
            {
                // JUCE takes everything up to the next '>' as the end tag.
                p += 2;
                if (! isNameStart (*p))
                    return false;
                p = skipSpace (skipName (p));
                if (*p != '>')
                    return false;
                ++p;
                --depth;
            }
            else if (isNameStart (p[1]))
            {
                bool selfClosedChild = false;
                if (! startTag (selfClosedChild))
                    return false;
            }
            else
            {
                // A declaration ("<!DOCTYPE", "<!ENTITY", ...), a processing instruction
                // (JUCE loops forever over one followed by text inside an element), or a
                // stray '<'.
                return false;
            }
        }
        return true;
    }

private:
    const char* p;
    const bool outerElementOnly;
    int depth = 0;
    int nodes = 0;
    std::size_t referenceCopyBytes = 0;

    bool countNode() noexcept { return ++nodes <= XmlGuard::maxNodes; }

    /** Moves past the first `terminator` found after `skip` bytes; false when there is none. */
    bool skipPast (int skip, const char* terminator) noexcept
    {
        const char* end = std::strstr (p + skip, terminator);
        if (end == nullptr)
            return false;
        p = end + std::strlen (terminator);
        return true;
    }

    /** p is at '<' followed by a name: the tag with its attributes, up to '>' or "/>". */
    bool startTag (bool& selfClosed) noexcept
    {
        if (! countNode())
            return false;
        p = skipName (p + 1);
        for (;;)
        {
            p = skipSpace (p);
            if (p[0] == '/' && p[1] == '>')
            {
                p += 2;
                selfClosed = true;
                return true;
            }
            if (*p == '>')
            {
                ++p;
                selfClosed = false;
                return ++depth <= XmlGuard::maxDepth;
            }
            if (! isNameStart (*p) || ! countNode())
                return false;
            p = skipSpace (skipName (p));
            if (*p != '=')
                return false;
            p = skipSpace (p + 1);
            if (! attributeValue())
                return false;
        }
    }

    /** p is at the opening quote of an attribute value. */
    bool attributeValue() noexcept
    {
        const char quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        const char* start = ++p;
        std::size_t references = 0;
        while (*p != quote)
        {
            if (*p == 0 || *p == '<')
                return false;
            if (*p == '&')
            {
                if ((p = skipReference (p)) == nullptr)
                    return false;
                ++references;
            }
            else
            {
                ++p;
            }
        }
        const auto length = (std::size_t) (p - start);
        ++p;
        if (references > 0)
        {
            if (length > XmlGuard::maxReferenceCopyBytes / references)
                return false;
            referenceCopyBytes += references * length;
            if (referenceCopyBytes > XmlGuard::maxReferenceCopyBytes)
                return false;
        }
        return true;
    }
};
} // namespace

bool XmlGuard::accepts (const juce::String& text, bool outerElementOnly)
{
    const char* utf8 = text.toRawUTF8();
    return isValidUtf8 (utf8) && Scanner (utf8, outerElementOnly).run();
}

std::unique_ptr<juce::XmlElement> XmlGuard::parse (const juce::String& text, bool outerElementOnly)
{
    if (! accepts (text, outerElementOnly))
        return nullptr;

    juce::XmlDocument document (text);
    auto root = document.getDocumentElement (outerElementOnly);
    if (root == nullptr || document.getLastParseError().isNotEmpty())
        return nullptr;
    return root;
}
} // namespace QN
