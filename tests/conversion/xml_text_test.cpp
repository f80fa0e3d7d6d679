// The shortcut for plain paragraph texts against the character-by-character
// path, and the escapes and ODF white-space elements of that path.
#include "conversion/xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using wbrconv::appendOdfParagraphText;
using wbrconv::appendOdfParagraphTextSlowly;
using wbrconv::appendXmlEscaped;
using wbrconv::ParagraphShape;
using wbrconv::paragraphShape;

// Checks that three ways of writing an ODF paragraph agree: the general function, the
// character-by-character one, and the route that first classifies the text and then writes plain
// shapes through a pointer. The character-by-character output is the reference, and each case also
// names its expected shape, so a text sent down the wrong route is caught even when the output
// matches. Two further tests pin literal output for white space and for XML escaping.
std::string paragraph(std::string_view text) {
    std::string out;
    appendOdfParagraphText(out, text);
    return out;
}

// What the ODS writer writes for each shape, as it writes it: the plain
// shapes by pointer, the others element by element.
std::string byShape(std::string_view text) {
    const ParagraphShape shape = paragraphShape(text);
    if (shape == ParagraphShape::Other) {
        std::string out;
        wbrconv::appendOdfParagraphTextSlowly(out, text);
        return out;
    }
    // The text can grow: "1 " is 2 bytes but becomes "1<text:s/>", 10 bytes. The string is
    // therefore sized for the worst case first, then cut to the end pointer that comes back.
    std::string out(text.size() + wbrconv::kPlainParagraphExtraBytes, '\0');
    out.resize(static_cast<std::size_t>(wbrconv::writePlainParagraphText(out.data(), text, shape) -
                                        out.data()));
    return out;
}

TEST(XmlText, PlainTextsTakeTheShortcutAndWriteWhatTheSlowPathWrites) {
    using Shape = ParagraphShape;
    struct Case {
        const char *text;
        Shape shape;
    };
    const Case cases[] = {
        {"Item 00001", Shape::Plain},
        {"$1,250.50", Shape::Plain},
        {"a", Shape::Plain},
        {"$1,250.50 ", Shape::PlainThenSpace},
        {"1 ", Shape::PlainThenSpace},
        {"a b ", Shape::PlainThenSpace},
        {"", Shape::Other},
        {" ", Shape::Other},
        {" leading", Shape::Other},
        {"two trailing  ", Shape::Other},
        {"two  spaces", Shape::Other},
        {"two  spaces ", Shape::Other},
        {"tab\there", Shape::Other},
        {"line\nbreak", Shape::Other},
        {"cr\r\nlf", Shape::Other},
        {"a & b", Shape::Other},
        {"<tag> ", Shape::Other},
        {"say \"hi\"", Shape::Other},
        {"caf\xC3\xA9", Shape::Other},
        {"bad \xFF byte", Shape::Other},
        {"\xEF\xBF\xBE", Shape::Other},
        {"bell\x07", Shape::Other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(paragraphShape(c.text), c.shape);
        std::string slow;
        appendOdfParagraphTextSlowly(slow, c.text);
        EXPECT_EQ(paragraph(c.text), slow);
        EXPECT_EQ(byShape(c.text), slow);
        // With a trailing space the output differs from the input, so this holds for the plain
        // shape alone.
        if (c.shape == Shape::Plain) {
            EXPECT_EQ(slow, c.text);
        }
    }
}

TEST(XmlText, ParagraphsKeepTheirWhiteSpaceAsElements) {
    EXPECT_EQ(paragraph(" a  b "), "<text:s/>a <text:s/>b<text:s/>");
    // The first space of a run stays a character; the other two become one element with a count of
    // 2.
    EXPECT_EQ(paragraph("a   b"), "a <text:s text:c=\"2\"/>b");
    // CR LF gives one line break, and a lone CR gives one too.
    EXPECT_EQ(paragraph("a\tb\r\nc\rd"), "a<text:tab/>b<text:line-break/>c<text:line-break/>d");
    EXPECT_EQ(paragraph("x & <y>"), "x &amp; &lt;y&gt;");
}

TEST(XmlText, EscapesMarkupAndReplacesWhatXmlCannotHold) {
    std::string out;
    // Here tab, LF and CR become character references, unlike in paragraphs. The control 0x01, the
    // stray byte FF and U+FFFF each become U+FFFD.
    appendXmlEscaped(out, "plain, then \"q\" & <t>\t\n\r\x01 caf\xC3\xA9 \xFF \xEF\xBF\xBF");
    EXPECT_EQ(out,
              "plain, then &quot;q&quot; &amp; &lt;t&gt;&#9;&#10;&#13;\xEF\xBF\xBD caf\xC3\xA9 "
              "\xEF\xBF\xBD \xEF\xBF\xBD");
}

}  // namespace
