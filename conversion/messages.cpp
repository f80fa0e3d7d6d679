/*
 * Turns names and messages that may hold odd bytes into text for a terminal. terminalSafe does the
 * work on UTF-8 input; sheetNameForTerminal converts a Windows-1252 name first, and printError
 * passes its whole line through it. shortNameList only cuts and joins, so control characters stay
 * in its result until that goes through terminalSafe or printError.
 */
#include "conversion/messages.h"

#include <cstdio>

#include "conversion/text_encoding.h"

namespace wbrconv {

namespace {

void appendEscape(std::string &out, unsigned char byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
}

// A backslash that a reader could take for the start of an escape.
bool startsEscape(std::string_view rest) { return rest.size() >= 2 && rest[1] == 'x'; }

}  // namespace

std::string terminalSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text[0]);
        std::size_t length = utf8SequenceLength(text);
        // A length of 0 means malformed UTF-8: the lead byte alone is escaped, and the byte after
        // it is judged afresh.
        if (length == 0 || lead < 0x20 || lead == 0x7F) {
            appendEscape(out, lead);
            length = 1;
        } else if (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) {
            // U+0080 to U+009F: C1 controls, which some terminals obey.
            appendEscape(out, lead);
            appendEscape(out, static_cast<unsigned char>(text[1]));
        } else if (lead == '\\' && startsEscape(text)) {
            // A name that holds the four characters \x41 comes out as \\x41, so it cannot pass for
            // an escape made here.
            out += "\\\\";
        } else {
            out.append(text.data(), length);
        }
        text.remove_prefix(length);
    }
    return out;
}

std::string sheetNameForTerminal(std::string_view name1252) {
    return terminalSafe(utf8From1252(name1252));
}

std::string shortNameList(const std::vector<std::string> &names, std::size_t total) {
    std::string out;
    std::size_t shown = names.size() < kListedNames ? names.size() : kListedNames;
    // Keeps total - shown from wrapping below zero when names holds more than total.
    if (shown > total) shown = total;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i) out += ", ";
        const std::string &name = names[i];
        // Cut after kListedNameChars characters, on a character boundary.
        std::size_t end = 0, characters = 0;
        while (end < name.size() && characters < kListedNameChars) {
            std::size_t length = utf8SequenceLength(std::string_view(name).substr(end));
            end += length ? length : 1;
            ++characters;
        }
        out.append(name, 0, end);
        if (end < name.size()) out += "...";
    }
    if (total > shown) out += " and " + std::to_string(total - shown) + " more";
    return out;
}

void printError(std::string_view line) {
    std::string text = "wbr: " + terminalSafe(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace wbrconv
