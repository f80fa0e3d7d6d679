/*
 * Checks the delimiter a user names, and packs a CsvForm into a short word and back. Parsing and
 * decoding share one rule for delimiters, and encodeCsvForm and decodeCsvForm must keep the same
 * order of flag letters.
 */
#include "conversion/csv_form.h"

namespace wbrconv {

namespace {

bool allowedDelimiter(unsigned char ch) {
    return ch == '\t' || (ch >= 0x20 && ch < 0x7F && ch != '"');
}

}  // namespace

bool parseCsvDelimiter(std::string_view text, char &delimiter, std::string &message) {
    if (text == "\\t" || text == "tab") {
        delimiter = '\t';
        return true;
    }
    if (text.size() == 1 && allowedDelimiter(static_cast<unsigned char>(text[0]))) {
        delimiter = text[0];
        return true;
    }
    message =
        "the delimiter is one ASCII character other than a quote or a control character "
        "(\"\\t\" or \"tab\" for a tab)";
    return false;
}

// The delimiter as two hexadecimal digits, then a letter for each flag.
std::string encodeCsvForm(const CsvForm &form) {
    // A semicolon (0x3b) with ragged and lf gives "3brl". The two digits have a fixed place, so a
    // digit b is not mistaken for the flag b.
    static const char kDigits[] = "0123456789abcdef";
    const auto code = static_cast<unsigned char>(form.delimiter);
    std::string word = {kDigits[code >> 4], kDigits[code & 15]};
    if (form.ragged) word += 'r';
    if (form.bom) word += 'b';
    if (form.lf) word += 'l';
    if (form.values) word += 'v';
    return word;
}

bool decodeCsvForm(std::string_view word, CsvForm &form) {
    auto digit = [](char ch) {
        return ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
    };
    if (word.size() < 2 || digit(word[0]) < 0 || digit(word[1]) < 0) return false;
    // Filled apart from form, which stays untouched when the word is refused.
    CsvForm decoded;
    const auto code = static_cast<unsigned char>(digit(word[0]) * 16 + digit(word[1]));
    if (!allowedDelimiter(code)) return false;
    decoded.delimiter = static_cast<char>(code);
    std::string_view flags = word.substr(2);
    std::size_t at = 0;
    auto flag = [&](char letter) {
        if (at < flags.size() && flags[at] == letter) return ++at, true;
        return false;
    };
    decoded.ragged = flag('r');
    decoded.bom = flag('b');
    decoded.lf = flag('l');
    decoded.values = flag('v');
    // Letters left over are unknown, repeated or out of order: in "2cbr" the r is passed over
    // before b is taken, so the word is refused.
    if (at != flags.size()) return false;
    form = decoded;
    return true;
}

}  // namespace wbrconv
