// The guard in front of JUCE's XML parser: what our own writers produce passes, and the
// shapes that crash or stall the parser are refused before it sees them.
#include "QNModules/core/XmlGuard.h"
#include "tests/support/HostileDocuments.h"

#include <gtest/gtest.h>

using QN::XmlGuard;

namespace
{
juce::String fromBytes (const std::string& bytes) { return juce::String::fromUTF8 (bytes.data(), (int) bytes.size()); }

// For 2 levels this gives "<a><a>1</a></a>", so the depth of a document is this number plus
// whatever encloses it.
std::string nested (int levels)
{
    return QN::Test::repeat ("<a>", (size_t) levels) + "1" + QN::Test::repeat ("</a>", (size_t) levels);
}
} // namespace

TEST (XmlGuard, WhatJuceWritesPassesAndReadsBackTheSame)
{
    // Every character that the writer escapes, in attributes and in text, and the shape of
    // our files: declaration, "\r\n" line ends, nesting, empty and self-closed elements.
    juce::XmlElement root ("settings");
    root.setAttribute ("bundid", "6229162667582050902");
    // Besides the markup characters and white space this has the euro sign, a character beyond 16
    // bits and control character 1. The guard refuses a reference to 0 further down, but has to
    // let everything here through.
    const juce::String odd = juce::String ("a&b<c>d\"e'f\r\ng\th ") + juce::String::charToString (0x20ac)
                           + juce::String::charToString (0x1f3b8) + juce::String::charToString (1) + " end";
    root.createNewChildElement ("audioSetup")->setAttribute ("val", odd);
    root.createNewChildElement ("text")->addTextElement (odd);
    // Moves down one element at a time: the root, ten levels and val make 12 levels, far below the
    // limit of 64.
    auto* deep = &root;
    for (int i = 0; i < 10; ++i)
        deep = deep->createNewChildElement ("level" + juce::String (i));
    deep->createNewChildElement ("val")->addTextElement ("0.5000000000");

    juce::XmlElement::TextFormat format;
    format.newLineChars = "\r\n";
    const auto text = root.toString (format);

    // Checked before parsing, so that a refusal prints the text instead of showing up only as a
    // null result.
    ASSERT_TRUE (XmlGuard::accepts (text)) << text;
    const auto parsed = XmlGuard::parse (text);
    ASSERT_NE (parsed, nullptr);
    // The false makes the order of attributes count as well.
    EXPECT_TRUE (parsed->isEquivalentTo (juce::parseXML (text).get(), false)) << "the same tree as JUCE alone reads";
    EXPECT_EQ (parsed->getChildByName ("audioSetup")->getStringAttribute ("val"), odd);
    // level1 has level2 as its only child, so the line breaks and indentation between tags have
    // not become text nodes.
    EXPECT_EQ (parsed->getChildByName ("level0")->getChildByName ("level1")->getNumChildElements(), 1);

    // With true only the root's start tag is read: its attributes are there, but it has no
    // children.
    const auto outer = XmlGuard::parse (text, true);
    ASSERT_NE (outer, nullptr);
    EXPECT_EQ (outer->getStringAttribute ("bundid"), "6229162667582050902");
    EXPECT_EQ (outer->getNumChildElements(), 0);
}

TEST (XmlGuard, AcceptedAndRefusedShapes)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool accepted;
    };
    // Several cases come in pairs around a limit. The root counts as a level, so 63 nested
    // elements make 64 and pass while 64 make 65 and fail. &#x10FFFF; passes and &#x110000; does
    // not. &#0000000000065; would be an ordinary 'A' but is refused for its length. A DOCTYPE
    // inside a comment or after the root is harmless to the parser and passes.
    const Case cases[] = {
        { "comments, processing instructions before the root, CDATA",
          "<?xml version=\"1.0\"?>\n<!-- c --><?pi x?>\n<r a='1' b = \"2\"><!-- <!DOCTYPE --><![CDATA[<&>]]>t<!-- -->u</r>\n", true },
        { "processing instruction inside the root", "<r><a>x</a> <?p?>t</r>", false },
        { "predefined entities in any letter case, numeric references", "<r a=\"&AMP;&Lt;&#65;&#x10FFFF;\">&quot;&apos;&#x20AC;</r>", true },
        { "64 levels", "<r>" + nested (63) + "</r>", true },
        { "65 levels", "<r>" + nested (64) + "</r>", false },
        { "anything after the root is never read", "<r/>\x01<!DOCTYPE x>", true },
        { "DOCTYPE", "<!DOCTYPE r><r/>", false },
        { "DOCTYPE in lower case", "<!doctype r><r/>", false },
        { "ENTITY inside the root", "<r><!ENTITY a \"b\"></r>", false },
        { "CDATA before the root", "<![CDATA[x]]><r/>", false },
        { "undeclared entity", "<r>&nbsp;</r>", false },
        { "bare ampersand", "<r a=\"x & y\"/>", false },
        { "reference to zero", "<r>&#0;</r>", false },
        { "reference to a surrogate", "<r>&#xD800;</r>", false },
        { "reference beyond Unicode", "<r>&#x110000;</r>", false },
        { "reference without digits", "<r>&#x;</r>", false },
        { "reference with other characters", "<r>&#1a;</r>", false },
        { "too many digits", "<r>&#0000000000065;</r>", false },
        { "'<' in an attribute value", "<r a=\"</b>\"/>", false },
        { "tag name after white space", "< r/>", false },
        { "comment inside a tag", "<r <!-- x --> a=\"1\"/>", false },
        { "unquoted attribute", "<r a=1/>", false },
        { "text before the root", "x<r/>", false },
        { "end tag before the root", "</r><r/>", false },
        { "no root", "<?xml version=\"1.0\"?>", false },
        { "empty", "", false },
        { "root not closed", "<r><a>1</a>", false },
        { "unterminated comment", "<r><!-- x</r>", false },
        { "unterminated CDATA", "<r><![CDATA[x</r>", false },
        { "overlong UTF-8", "<r>\xc0\xaf</r>", false },
        { "UTF-8 surrogate", "<r>\xed\xa0\x80</r>", false },
        { "stray continuation byte", "<r>\x80</r>", false },
        { "non-ASCII names", "<r\xc3\xa9 \xc3\xa4=\"1\"><\xe2\x82\xac/></r\xc3\xa9>", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (XmlGuard::accepts (fromBytes (c.text)), c.accepted) << c.name;
}

TEST (XmlGuard, OuterElementOnlyReadsUpToTheRootsStartTag)
{
    // The preset scanner reads the first 64 KiB: a cut after the root's start tag is fine,
    // a declaration before it or a reference in its attributes is not.
    EXPECT_TRUE (XmlGuard::accepts ("<?xml version=\"1.0\"?><preset plugid=\"1\"><a>&#x", true));
    // 500 levels are far over the limit and preset is never closed, yet this passes, since nothing
    // after the root's start tag is looked at.
    EXPECT_NE (XmlGuard::parse ("<preset plugid=\"1\">" + fromBytes (nested (500)), true), nullptr);
    EXPECT_FALSE (XmlGuard::accepts ("<!DOCTYPE preset><preset plugid=\"1\"/>", true));
    EXPECT_FALSE (XmlGuard::accepts ("<preset plugid=\"&a;\"/>", true));
    // Here the cut falls inside the start tag itself, so the attribute has no end and there is no
    // complete root to read.
    EXPECT_FALSE (XmlGuard::accepts ("<preset plugid=\"1", true));
}

TEST (XmlGuard, EveryHostileDocumentIsRefused)
{
    for (const auto& doc : QN::Test::hostileDocuments ("preset", "plugid=\"1\""))
    {
        const auto text = fromBytes (doc.bytes);
        EXPECT_FALSE (XmlGuard::accepts (text)) << doc.name;
        // parse has to consult the guard itself and return null, so that callers who skip accepts
        // are covered too.
        EXPECT_EQ (XmlGuard::parse (text), nullptr) << doc.name;
    }
    // The report's first document, byte for byte; the scanner reads only its root.
    const char* report = "<?xml version=\"1.0\"?><!DOCTYPE preset [<!ENTITY a \"&xa;\">]><preset version=\"1.0\" plugid=\"&a;\"/>";
    // Ties the literal to the first entry of the shared list; putting another document in front of
    // it there breaks this line.
    EXPECT_EQ (QN::Test::hostileDocuments ("preset", "plugid=\"1\"")[0].bytes, report);
    EXPECT_EQ (XmlGuard::parse (report, true), nullptr);
}

TEST (XmlGuard, ManyNodesAndReferenceHeavyAttributesAreRefused)
{
    // The root is a node too: maxNodes - 1 children plus the root are exactly the limit, and one
    // more child goes over it.
    const std::string under = "<r>" + QN::Test::repeat ("<a/>", XmlGuard::maxNodes - 1) + "</r>";
    EXPECT_TRUE (XmlGuard::accepts (fromBytes (under)));
    EXPECT_FALSE (XmlGuard::accepts (fromBytes ("<r>" + QN::Test::repeat ("<a/>", XmlGuard::maxNodes) + "</r>")));
    // Attributes count as nodes. Half of maxNodes elements with one attribute each make maxNodes,
    // and the root takes it one over; this relies on maxNodes being even.
    EXPECT_FALSE (XmlGuard::accepts (fromBytes ("<r>" + QN::Test::repeat ("<a x=\"\"/>", XmlGuard::maxNodes / 2) + "</r>")));

    // An attribute with hundreds of references (a device setup kept in the settings)
    // passes; one that would have JUCE copy gigabytes does not.
    EXPECT_TRUE (XmlGuard::accepts (fromBytes ("<r a=\"" + QN::Test::repeat ("&quot;x&lt;", 300) + "\"/>")));
    // 200000 references in one value, against the 600 (300 times two) that pass just above. There
    // is only one element and one attribute, so the node limit cannot catch this and the
    // references need a limit of their own.
    EXPECT_FALSE (XmlGuard::accepts (fromBytes ("<r a=\"" + QN::Test::repeat ("&amp;", 200000) + "\"/>")));
}
