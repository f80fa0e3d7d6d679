// Texts as Markdown inline content that GitHub-flavoured Markdown, and the
// HTML made of it, shows as the text reads: every character that could start
// markup, an HTML tag or entity, a link, an autolink, an emoji shortcode,
// strikethrough or math is escaped where it could, and nothing else.
#ifndef WBR_CONVERSION_MARKDOWN_TEXT_H
#define WBR_CONVERSION_MARKDOWN_TEXT_H

#include <string>
#include <string_view>

namespace wbrconv {

// A UTF-8 text as the content of a table cell: "|" escaped too, each line
// break (CR, LF or CRLF) as "<br>", tabs and other control characters as
// spaces.
void appendMarkdownCellUtf8(std::string &out, std::string_view utf8);
// The same for a Windows-1252 text, converted to UTF-8.
void appendMarkdownCell1252(std::string &out, std::string_view text1252);
// A Windows-1252 text as the content of a heading, in UTF-8: escaped as a
// cell is, "#" too (which could close the heading), and line breaks and
// control characters as spaces.
void appendMarkdownHeading1252(std::string &out, std::string_view text1252);

}  // namespace wbrconv

#endif
