#include "conversion/file_names.h"

#include <algorithm>
#include <cctype>

#include "conversion/text_encoding.h"

namespace wbrconv {

namespace {

constexpr std::size_t kMaxStemBytes = 120;

bool refused(unsigned char byte) {
    if (byte < 0x20 || byte == 0x7F) return true;
    switch (byte) {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|': return true;
        default: return false;
    }
}

// The code point is a C1 control (U+0080 to U+009F).
bool c1Control(unsigned char byte) {
    char32_t c = codePointFrom1252(byte);
    return c >= 0x80 && c <= 0x9F;
}

std::string lowerAscii(std::string text) {
    for (char &ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

bool reservedOnWindows(const std::string &stem) {
    std::string base = lowerAscii(stem.substr(0, stem.find('.')));
    static const char *const kNames[] = {"con", "prn", "aux", "nul"};
    for (const char *name : kNames)
        if (base == name) return true;
    return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::string safeFileStem(std::string_view sheetName1252, const std::string &fallback) {
    std::string stem;
    for (char ch : sheetName1252) {
        auto byte = static_cast<unsigned char>(ch);
        if (refused(byte) || c1Control(byte)) {
            stem.push_back('_');
        } else if (ch == '.' && !stem.empty() && stem.back() == '.') {
            continue;
        } else {
            char one[1] = {ch};
            appendUtf8From1252(stem, std::string_view(one, 1));
        }
    }
    for (char &ch : stem) {
        if (ch != '.' && ch != ' ') break;
        ch = '_';
    }
    // Cut on a character boundary, then drop what some systems strip.
    if (stem.size() > kMaxStemBytes) {
        std::size_t cut = kMaxStemBytes;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
    if (stem.empty()) return fallback;
    if (reservedOnWindows(stem)) stem.insert(stem.begin(), '_');
    return stem;
}

std::string UniqueNames::claim(const std::string &stem, const std::string &extension) {
    std::string name = stem + extension;
    std::string key = lowerAscii(name);
    if (taken_.insert(key).second) return name;
    // The search goes on from the suffix after the last one this stem got,
    // so that many sheets of one name cost one try each.
    uint64_t &next = nextSuffix_[key];
    if (next < 2) next = 2;
    for (;; ++next) {
        name = stem + "-" + std::to_string(next) + extension;
        if (taken_.insert(lowerAscii(name)).second) break;
    }
    ++next;
    return name;
}

}  // namespace wbrconv
