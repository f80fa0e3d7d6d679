/*
 * Turns Windows-1252 sheet names into UTF-8 names that differ from one another even when ASCII
 * case is ignored. Each name is cleaned, cut to length and, if already taken, numbered. The result
 * has one name per input in the same order, so the first sheet to claim a name keeps it
 * unnumbered.
 */
#include "conversion/sheet_names.h"

#include <cstring>
#include <set>

#include "conversion/text_encoding.h"

namespace wbrconv {

namespace {

// The name cut to at most maxChars characters (UTF-8 sequences kept whole).
std::string cutToChars(const std::string &name, std::size_t maxChars) {
    // Zero means no limit.
    if (!maxChars) return name;
    std::size_t at = 0, chars = 0;
    while (at < name.size() && chars < maxChars) {
        // At least one byte is taken each time, so a sequence length of 0 cannot stall the loop.
        at += std::max<std::size_t>(1, utf8SequenceLength(std::string_view(name).substr(at)));
        ++chars;
    }
    return name.substr(0, std::min(at, name.size()));
}

std::string folded(const std::string &name) {
    std::string out = name;
    for (char &ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

}  // namespace

std::vector<std::string> spreadsheetSheetNames(const std::vector<std::string> &names1252,
                                               std::size_t maxChars, bool reserveHistory) {
    std::vector<std::string> valid;
    std::set<std::string> taken;
    if (reserveHistory) taken.insert("history");
    for (std::size_t i = 0; i < names1252.size(); ++i) {
        std::string name;
        for (char ch : names1252[i]) {
            auto byte = static_cast<unsigned char>(ch);
            if (byte < 0x20 || byte == 0x7F || std::strchr("[]:*?/\\", ch))
                name.push_back('_');
            else
                appendUtf8(name, codePointFrom1252(byte));
        }
        while (!name.empty() && name.front() == '\'') name.erase(0, 1);
        while (!name.empty() && name.back() == '\'') name.pop_back();
        // A third sheet named only with apostrophes is empty by now and becomes "Sheet 3".
        if (name.empty()) name = "Sheet " + std::to_string(i + 1);
        name = cutToChars(name, maxChars);
        std::string unique = name;
        for (int n = 2; taken.count(folded(unique)); ++n) {
            std::string suffix = " (" + std::to_string(n) + ")";
            // The name is shortened to make room for the suffix: with maxChars 31, " (2)" leaves
            // 27 characters. Each try starts from name again, so " (3)" replaces " (2)" instead of
            // following it. "Data" and then "DATA" gives "DATA (2)".
            unique = cutToChars(name, maxChars ? maxChars - suffix.size() : 0) + suffix;
        }
        taken.insert(folded(unique));
        valid.push_back(unique);
    }
    return valid;
}

}  // namespace wbrconv
