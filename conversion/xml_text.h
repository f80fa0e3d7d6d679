// Text into XML as the spreadsheet writers make it: UTF-8 escaped for
// element content and attribute values, characters that XML 1.0 cannot hold
// written as U+FFFD; and ODF paragraph text with its spaces, tabs and line
// breaks kept as elements, since a paragraph collapses white space.
#ifndef WBR_CONVERSION_XML_TEXT_H
#define WBR_CONVERSION_XML_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace wbrconv {

// Escapes &, <, > and " (and, for attributes, tab and line breaks).
void appendXmlEscaped(std::string &out, std::string_view utf8);
// The text of a text:p: runs of spaces, and a space at either end, as
// <text:s/>, tabs as <text:tab/>, line breaks as <text:line-break/>.
void appendOdfParagraphText(std::string &out, std::string_view utf8);
// How a paragraph's text can be written: Plain, as it is (no markup, control
// or non-ASCII bytes, no space at either end and no run of spaces);
// PlainThenSpace, the same but for one space at its end, which is <text:s/>
// (as the shown text of most numbers ends); Other, element by element.
enum class ParagraphShape { Plain, PlainThenSpace, Other };
ParagraphShape paragraphShape(std::string_view utf8);
// A text of shape Plain or PlainThenSpace written at `at`, which has room
// for utf8.size() + kPlainParagraphExtraBytes; the end of what was written.
constexpr std::size_t kPlainParagraphExtraBytes = 8;
char *writePlainParagraphText(char *at, std::string_view utf8, ParagraphShape shape);
// appendOdfParagraphText without the shortcut for plain texts: for a text of
// shape Other, and to test the shortcut by.
void appendOdfParagraphTextSlowly(std::string &out, std::string_view utf8);

}  // namespace wbrconv

#endif
