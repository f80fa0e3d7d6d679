// The shortcut for plain paragraph texts against the character-by-character
// path, and the escapes and ODF white-space elements of that path.
#include "conversion/xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using wbrconv::appendOdfParagraphText;
using wbrconv::appendOdfParagraphTextSlowly;
using wbrconv::appendXmlEscaped;
using wbrconv::isPlainParagraphText;

std::string paragraph(std::string_view text) {
    std::string out;
    appendOdfParagraphText(out, text);
    return out;
}

TEST(XmlText, PlainTextsTakeTheShortcutAndWriteWhatTheSlowPathWrites) {
    struct Case {
        const char *text;
        bool plain;
    };
    const Case cases[] = {
        {"Item 00001", true},
        {"$1,250.50", true},
        {"a", true},
        {"", false},
        {" leading", false},
        {"trailing ", false},
        {"two  spaces", false},
        {"tab\there", false},
        {"line\nbreak", false},
        {"cr\r\nlf", false},
        {"a & b", false},
        {"<tag>", false},
        {"say \"hi\"", false},
        {"caf\xC3\xA9", false},
        {"bad \xFF byte", false},
        {"\xEF\xBF\xBE", false},
        {"bell\x07", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isPlainParagraphText(c.text), c.plain);
        std::string slow;
        appendOdfParagraphTextSlowly(slow, c.text);
        EXPECT_EQ(paragraph(c.text), slow);
        if (c.plain) {
            EXPECT_EQ(slow, c.text);
        }
    }
}

TEST(XmlText, ParagraphsKeepTheirWhiteSpaceAsElements) {
    EXPECT_EQ(paragraph(" a  b "), "<text:s/>a <text:s/>b<text:s/>");
    EXPECT_EQ(paragraph("a   b"), "a <text:s text:c=\"2\"/>b");
    EXPECT_EQ(paragraph("a\tb\r\nc\rd"), "a<text:tab/>b<text:line-break/>c<text:line-break/>d");
    EXPECT_EQ(paragraph("x & <y>"), "x &amp; &lt;y&gt;");
}

TEST(XmlText, EscapesMarkupAndReplacesWhatXmlCannotHold) {
    std::string out;
    appendXmlEscaped(out, "plain, then \"q\" & <t>\t\n\r\x01 caf\xC3\xA9 \xFF \xEF\xBF\xBF");
    EXPECT_EQ(out,
              "plain, then &quot;q&quot; &amp; &lt;t&gt;&#9;&#10;&#13;\xEF\xBF\xBD caf\xC3\xA9 "
              "\xEF\xBF\xBD \xEF\xBF\xBD");
}

}  // namespace
