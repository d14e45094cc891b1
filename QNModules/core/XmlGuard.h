#pragma once
// The one door through which XML from outside (host chunks, preset files, the family
// settings file) reaches JUCE's parser, which cannot be trusted with it:
//  - it recurses once per nesting level, and expands entities declared in a document
//    type declaration without any bound: a small crafted file overflows the host's stack;
//  - it steps over the bytes of a multi-byte character, and past an unterminated
//    hexadecimal reference, without looking: it runs past the end of the text;
//  - it loops forever over a processing instruction followed by text inside an element;
//  - it rebuilds an attribute value once per character reference in it: a large value
//    full of references takes minutes.
// The guard reads the text once, with no allocation and no recursion, and lets through
// only the plain XML that our own writers produce: valid UTF-8, no declarations, only
// the predefined and numeric character references, nesting and node counts within
// fixed bounds.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace QN
{
struct XmlGuard
{
    /** Deepest element nesting accepted. Our deepest document (a board chunk or preset:
        root, pedalChain, pedal, parameters, param, workspace, val) has seven levels. */
    static constexpr int maxDepth = 64;

    /** Most elements, attributes and text sections accepted in one document, so the parsed
        tree stays small whatever the size of the text. A board chunk with a full chain of
        32 pedals has under 2,000. */
    static constexpr int maxNodes = 100000;

    /** Most bytes that JUCE may copy while it rebuilds attribute values around character
        references (the sum of reference count times value length over all attributes). */
    static constexpr std::size_t maxReferenceCopyBytes = 64 * 1024 * 1024;

    /** True when the text may be given to JUCE's parser: a prolog of white space,
        comments and processing instructions, then one root element made of start and end
        tags, quoted attributes, text, comments and CDATA sections, all valid UTF-8, with
        every '&' starting one of the five predefined entities or a numeric character
        reference of a Unicode scalar value. Anything else is refused: a document type or
        entity declaration (any "<!" that opens neither a comment nor a CDATA section),
        another entity reference, a processing instruction inside the root (JUCE loops
        forever when text follows one there), '<' inside an attribute value, tags JUCE
        would read differently, nesting deeper than maxDepth, more than maxNodes nodes.
        The whole root element must be there; what follows it is never read.
        With outerElementOnly, only the prolog and the root's start tag are checked (all
        that JUCE reads then), so a text cut short after that start tag is accepted. */
    static bool accepts (const juce::String& text, bool outerElementOnly = false);

    /** Parses text that the guard accepts; null when it refuses it or when JUCE's parser
        reports any error (it carries on over some). With outerElementOnly, the root
        element with its attributes and no children. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, bool outerElementOnly = false);
};
} // namespace QN
