#include "conversion/markdown_text.h"

#include <algorithm>

#include "conversion/text_encoding.h"

namespace wbrconv {

namespace {

bool isAsciiLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
bool isAsciiDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool isAsciiAlnum(char ch) { return isAsciiLetter(ch) || isAsciiDigit(ch); }
bool isSpace(char ch) { return ch == ' ' || (static_cast<unsigned char>(ch) < 0x20); }

// ":name:" from `at`, the form of an emoji shortcode.
bool startsShortcode(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() &&
           (isAsciiAlnum(text[end]) || text[end] == '_' || text[end] == '+' || text[end] == '-'))
        ++end;
    return end > at + 1 && end < text.size() && text[end] == ':';
}

// Whether the byte at `at` needs a backslash before it. The characters that
// always start or end markup are escaped wherever they are; the others only
// where they would: "_" inside a word is no emphasis, "&" without a name or
// "#" after it no entity, ":" and "@" and the "." of "www." only where an
// autolink or a shortcode could begin, "$" only in a text that holds two (the
// math of GitHub's renderer).
bool needsEscape(std::string_view text, std::size_t at, bool heading, bool math) {
    const char ch = text[at];
    const char before = at > 0 ? text[at - 1] : ' ';
    const char after = at + 1 < text.size() ? text[at + 1] : ' ';
    switch (ch) {
        case '\\':
        case '`':
        case '*':
        case '[':
        case ']':
        case '<':
        case '|':
        case '~': return true;
        case '#': return heading;
        case '_': return !(isAsciiAlnum(before) && isAsciiAlnum(after));
        case '&': return isAsciiAlnum(after) || after == '#';
        case '$': return math;
        case '@': return !isSpace(before) && isAsciiAlnum(after);
        case ':':
            // A scheme ("https:", "mailto:") is two letters or more.
            return (at >= 2 && isAsciiLetter(before) && isAsciiLetter(text[at - 2]) &&
                    !isSpace(after)) ||
                   startsShortcode(text, at);
        case '.':
            // "www." at the start of a word.
            return at >= 3 && (at == 3 || !isAsciiAlnum(text[at - 4])) &&
                   (text.substr(at - 3, 3) == "www" || text.substr(at - 3, 3) == "WWW");
        default: return false;
    }
}

void appendInline(std::string &out, std::string_view utf8, bool heading) {
    const bool math = std::count(utf8.begin(), utf8.end(), '$') >= 2;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char ch = utf8[i];
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\r' || ch == '\n') {
            if (ch == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
            out.append(heading ? " " : "<br>");
        } else if (byte < 0x20 || byte == 0x7F) {
            out.push_back(' ');
        } else {
            if (byte < 0x80 && needsEscape(utf8, i, heading, math)) out.push_back('\\');
            out.push_back(ch);
        }
    }
}

}  // namespace

void appendMarkdownCellUtf8(std::string &out, std::string_view utf8) {
    appendInline(out, utf8, false);
}

void appendMarkdownCell1252(std::string &out, std::string_view text1252) {
    appendInline(out, utf8From1252(text1252), false);
}

void appendMarkdownHeading1252(std::string &out, std::string_view text1252) {
    appendInline(out, utf8From1252(text1252), true);
}

}  // namespace wbrconv
