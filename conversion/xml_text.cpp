/*
 * Appends text to a caller's string, with a fast path for bytes that need no change and a
 * byte-by-byte path for the rest. One lookup table drives both decisions: appendXmlEscaped copies
 * the leading clean run whole and escapes from there on, while appendOdfParagraphText asks
 * paragraphShape whether the entire text can be copied at once. Texts that cannot are cut at
 * spaces, tabs and line breaks, and the pieces between go back through appendXmlEscaped.
 */
#include "conversion/xml_text.h"

#include <cstring>

#include "conversion/text_encoding.h"

namespace wbrconv {

namespace {

// Well-formed UTF-8 of a character XML 1.0 allows, else U+FFFD.
void appendChecked(std::string &out, std::string_view text, std::size_t &at) {
    // Zero marks bytes that form no valid sequence. Only one byte is skipped then, so a good
    // character right after a bad byte is still read.
    const std::size_t length = utf8SequenceLength(text.substr(at));
    if (length == 0) {
        out += "\xEF\xBF\xBD";
        ++at;
        return;
    }
    // U+FFFE and U+FFFF are not characters XML holds.
    if (length == 3 && static_cast<unsigned char>(text[at]) == 0xEF &&
        static_cast<unsigned char>(text[at + 1]) == 0xBF &&
        static_cast<unsigned char>(text[at + 2]) >= 0xBE) {
        out += "\xEF\xBF\xBD";
    } else {
        out.append(text.substr(at, length));
    }
    at += length;
}

// Whether a byte needs more than copying: markup, control and non-ASCII
// bytes (which are checked as UTF-8).
constexpr bool needsWork(unsigned char byte) {
    return byte < 0x20 || byte >= 0x80 || byte == '&' || byte == '<' || byte == '>' || byte == '"';
}

// needsWork worked out for all 256 byte values at compile time, so that the scanning loops do one
// lookup per byte. The index must be an unsigned char, since a plain char may be negative.
struct WorkTable {
    bool byByte[256];
    constexpr WorkTable() : byByte() {
        for (int i = 0; i < 256; ++i) byByte[i] = needsWork(static_cast<unsigned char>(i));
    }
};
constexpr WorkTable kWork;

// The length of the leading run of bytes that copy as they are.
std::size_t plainRun(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && !kWork.byByte[static_cast<unsigned char>(text[at])]) ++at;
    return at;
}

// Takes over at the first byte that needs work and goes on to the end; plain ASCII met on the way
// is copied one byte at a time.
void appendEscapedSlowly(std::string &out, std::string_view utf8) {
    for (std::size_t at = 0; at < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        switch (byte) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default:
                if (byte < 0x20) {
                    out += "\xEF\xBF\xBD";
                } else if (byte < 0x80) {
                    out.push_back(static_cast<char>(byte));
                } else {
                    // appendChecked moves the position itself, by one to several bytes, so the
                    // shared increment below must be skipped.
                    appendChecked(out, utf8, at);
                    continue;
                }
        }
        ++at;
    }
}

}  // namespace

// With nothing to escape this is a single append; "ab&c" copies "ab" whole and sends "&c" to the
// slow loop.
void appendXmlEscaped(std::string &out, std::string_view utf8) {
    const std::size_t plain = plainRun(utf8);
    out.append(utf8.data(), plain);
    if (plain < utf8.size()) appendEscapedSlowly(out, utf8.substr(plain));
}

ParagraphShape paragraphShape(std::string_view utf8) {
    // An empty text counts as Other too, for which the slow path appends nothing. Past this check
    // the text has a first character that is no space.
    if (utf8.empty() || utf8.front() == ' ') return ParagraphShape::Other;
    bool afterSpace = false;
    for (const char ch : utf8) {
        const auto byte = static_cast<unsigned char>(ch);
        // Two spaces in a row rule out the shortcut even at the end: "12 " is PlainThenSpace, "12
        // " is Other.
        if (kWork.byByte[byte] || (afterSpace && byte == ' ')) return ParagraphShape::Other;
        afterSpace = byte == ' ';
    }
    return afterSpace ? ParagraphShape::PlainThenSpace : ParagraphShape::Plain;
}

char *writePlainParagraphText(char *at, std::string_view utf8, ParagraphShape shape) {
    const bool space = shape == ParagraphShape::PlainThenSpace;
    // The bool counts as 1, leaving the final space out of the copy. The element's 9 bytes replace
    // that 1 byte, which is where the 8 extra bytes the caller must provide come from.
    const std::size_t body = utf8.size() - space;
    std::memcpy(at, utf8.data(), body);
    at += body;
    if (space) {
        std::memcpy(at, "<text:s/>", 9);
        at += 9;
    }
    return at;
}

void appendOdfParagraphText(std::string &out, std::string_view utf8) {
    // Most texts are plain: no markup, no control bytes, single spaces
    // between other characters, perhaps one space at the end.
    const ParagraphShape shape = paragraphShape(utf8);
    if (shape == ParagraphShape::Other) {
        appendOdfParagraphTextSlowly(out, utf8);
        return;
    }
    const std::size_t start = out.size();
    // Grown to the largest size the text can need, written in place, then cut back to the end that
    // was really reached.
    out.resize(start + utf8.size() + kPlainParagraphExtraBytes);
    char *end = writePlainParagraphText(out.data() + start, utf8, shape);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void appendOdfParagraphTextSlowly(std::string &out, std::string_view utf8) {
    for (std::size_t at = 0; at < utf8.size();) {
        const char ch = utf8[at];
        if (ch == ' ') {
            std::size_t run = 1;
            while (at + run < utf8.size() && utf8[at + run] == ' ') ++run;
            // One space between other characters stays as it is.
            std::size_t kept = at > 0 && at + run < utf8.size() ? 1 : 0;
            if (kept) out.push_back(' ');
            // The spaces not kept become one element, with a count only above one: three spaces
            // between letters give a space and text:c="2", three at the start give text:c="3".
            if (run > kept) {
                out += "<text:s";
                if (run - kept > 1) out += " text:c=\"" + std::to_string(run - kept) + "\"";
                out += "/>";
            }
            at += run;
        } else if (ch == '\t') {
            out += "<text:tab/>";
            ++at;
        } else if (ch == '\n') {
            out += "<text:line-break/>";
            ++at;
        } else if (ch == '\r') {
            // In a CR LF pair the CR writes nothing and the LF makes the break, so the pair counts
            // once; a CR alone makes its own.
            if (at + 1 >= utf8.size() || utf8[at + 1] != '\n') out += "<text:line-break/>";
            ++at;
        } else {
            const std::size_t before = at;
            std::size_t end = at;
            // Cutting at these ASCII bytes cannot split a well-formed UTF-8 character, whose later
            // bytes are all 0x80 or above.
            while (end < utf8.size() && utf8[end] != ' ' && utf8[end] != '\t' &&
                   utf8[end] != '\n' && utf8[end] != '\r')
                ++end;
            appendXmlEscaped(out, utf8.substr(before, end - before));
            at = end;
        }
    }
}

}  // namespace wbrconv
