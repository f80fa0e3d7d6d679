/*
 * Makes file stems from sheet names, keeps names apart within a folder and shortens long paths for
 * messages. safeFileStem replaces what file systems refuse and converts the rest to UTF-8.
 * UniqueNames::claim compares full names through foldedCase, which decodes each character, maps it
 * with foldedLetter and encodes it again, and adds a number when a name is taken. The taken names
 * and the next numbers live in the UniqueNames object, so one object has to serve all the names of
 * a folder.
 */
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
    // The cast matters: std::tolower is undefined for negative values other than EOF, which bytes
    // of UTF-8 are where char is signed.
    for (char &ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// The device names of Windows, which every folder holds whatever follows
// them after a dot: CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM and LPT with
// a digit or a superscript one, two or three.
bool reservedOnWindows(const std::string &stem) {
    // What stands before the first dot decides, so "CON.data" gives "con"; without a dot, find
    // returns npos and the whole stem is taken.
    std::string base = lowerAscii(stem.substr(0, stem.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static const char *const kNames[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (const char *name : kNames)
        if (base == name) return true;
    // A bare "com" is too short to be reserved. The rest is compared as text because a superscript
    // digit takes two bytes in UTF-8; "com10" leaves "10" and is not reserved.
    if (base.size() < 4 || (base.compare(0, 3, "com") != 0 && base.compare(0, 3, "lpt") != 0))
        return false;
    std::string_view digit = std::string_view(base).substr(3);
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
           digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// Simple case folding of one code point (see foldedCase).
char32_t foldedLetter(char32_t c) {
    // For ranges where capital and small letter alternate, starting with a capital: 0x100 is a
    // capital and folds to 0x101, which itself stays.
    auto evenUpper = [&](char32_t first, char32_t last) {
        return c >= first && c <= last && (c - first) % 2 == 0;
    };
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c < 0x100) {
        if (c == 0xB5) return 0x3BC;  // micro sign: Greek mu
        // Latin-1 capitals lie 32 below their small letters; 0xD7 in their midst is the
        // multiplication sign.
        return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? c + 32 : c;
    }
    if (c < 0x180) {
        if (c == 0x178) return 0xFF;
        if (c == 0x17F) return 's';  // long s
        if (evenUpper(0x100, 0x12E) || evenUpper(0x132, 0x136) || evenUpper(0x14A, 0x176))
            return c + 1;
        // In these two ranges the capitals have odd numbers, as 0x139 with its small letter 0x13A,
        // so evenUpper with an even start would not fit.
        if ((c >= 0x139 && c <= 0x147 && c % 2 == 1) || (c >= 0x179 && c <= 0x17D && c % 2 == 1))
            return c + 1;
        return c;
    }
    if (c >= 0x370 && c < 0x400) {
        switch (c) {
            case 0x386: return 0x3AC;
            case 0x38C: return 0x3CC;
            case 0x38E:
            case 0x38F: return c + 63;
            case 0x3C2: return 0x3C3;  // final sigma
            case 0x3CF: return 0x3D7;
            case 0x3D0: return 0x3B2;
            case 0x3D1: return 0x3B8;
            case 0x3D5: return 0x3C6;
            case 0x3D6: return 0x3C0;
            case 0x3F0: return 0x3BA;
            case 0x3F1: return 0x3C1;
            case 0x3F4: return 0x3B8;
            case 0x3F5: return 0x3B5;
            case 0x3F7: return 0x3F8;
            case 0x3F9: return 0x3F2;
            case 0x3FA: return 0x3FB;
            default: break;
        }
        if (c >= 0x388 && c <= 0x38A) return c + 37;
        // 0x3A2 is unassigned; its partner 32 higher would be the final sigma, which is handled
        // above.
        if ((c >= 0x391 && c <= 0x3AB && c != 0x3A2)) return c + 32;
        if (evenUpper(0x3D8, 0x3EE) || c == 0x370 || c == 0x372 || c == 0x376) return c + 1;
        return c;
    }
    if (c >= 0x400 && c < 0x530) {
        // Cyrillic capitals come in two blocks: 0x400 to 0x40F fold by 80, so 0x401 gives 0x451,
        // and 0x410 to 0x42F by 32.
        if (c < 0x410) return c + 80;
        if (c < 0x430) return c + 32;
        if (c == 0x4C0) return 0x4CF;
        if (evenUpper(0x460, 0x480) || evenUpper(0x48A, 0x4BE) || evenUpper(0x4D0, 0x52E))
            return c + 1;
        if (c >= 0x4C1 && c <= 0x4CD && c % 2 == 1) return c + 1;
        return c;
    }
    if (c >= 0x1E00 && c < 0x1F00) {
        if (c == 0x1E9E) return 0xDF;  // capital sharp s
        if (evenUpper(0x1E00, 0x1E94) || evenUpper(0x1EA0, 0x1EFE)) return c + 1;
    }
    return c;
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
    // Replaced rather than dropped, up to the first other character: " .a" becomes "__a". A name
    // of dots alone thus ends as "_" and does not reach the fallback.
    for (char &ch : stem) {
        if (ch != '.' && ch != ' ') break;
        ch = '_';
    }
    // Cut on a character boundary, then drop what some systems strip.
    if (stem.size() > kMaxStemBytes) {
        // A byte of the form 10xxxxxx continues a character, so the cut moves back to that
        // character's first byte: a two-byte letter at 119 and 120 is left out whole.
        std::size_t cut = kMaxStemBytes;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
    if (stem.empty()) return fallback;
    // The prefix changes the part before the dot, the one that makes a name reserved: "con.data"
    // becomes "_con.data".
    if (reservedOnWindows(stem)) stem.insert(stem.begin(), '_');
    return stem;
}

std::string foldedCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[at]);
        // The lead byte's high bits give the length; 0 marks a byte that cannot start a character.
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        char32_t c = lead;
        bool whole = length > 0 && at + length <= utf8.size();
        if (whole && length > 1) {
            // The mask keeps the lead byte's payload, 0x1F for two bytes. C3 89 gives 3, then 3 <<
            // 6 | 9 = 0xC9, which folds to 0xE9.
            c = lead & (0x7F >> length);
            for (std::size_t i = 1; i < length && whole; ++i) {
                auto next = static_cast<unsigned char>(utf8[at + i]);
                whole = (next & 0xC0) == 0x80;
                c = c << 6 | (next & 0x3F);
            }
        }
        // Copies a single byte and tries again at the next one, so a broken sequence does not
        // swallow a good character after it.
        if (!whole) {
            out.push_back(utf8[at++]);
            continue;
        }
        appendUtf8(out, foldedLetter(c));
        at += length;
    }
    return out;
}

std::string abbreviatedPath(const std::string &path) {
    constexpr std::size_t kLongest = 160, kHead = 60, kTail = 90;
    if (path.size() <= kLongest) return path;
    auto boundary = [&](std::size_t at) {
        while (at > 0 && (static_cast<unsigned char>(path[at]) & 0xC0) == 0x80) --at;
        return at;
    };
    std::size_t head = boundary(kHead);
    // Moving back can lengthen the tail by a few bytes, for which the limits leave room. A path of
    // 200 ASCII bytes keeps its first 60 and those from 110 on, 153 with the dots.
    std::size_t tail = boundary(path.size() - kTail);
    return path.substr(0, head) + "..." + path.substr(tail);
}

std::string UniqueNames::claim(const std::string &stem, const std::string &extension) {
    std::string name = stem + extension;
    std::string key = foldedCase(name);
    // The case-folded name is what is stored, while the caller gets its own spelling: after
    // "Data.csv", "DATA.csv" is taken and becomes "DATA-2.csv".
    if (taken_.insert(key).second) return name;
    // The search goes on from the suffix after the last one this stem got,
    // so that many sheets of one name cost one try each.
    uint64_t &next = nextSuffix_[key];
    // A new map entry starts at 0, and the first name handed out had no number, so numbering
    // begins at 2.
    if (next < 2) next = 2;
    for (;; ++next) {
        name = stem + "-" + std::to_string(next) + extension;
        // A numbered name may itself be taken, by a sheet really called "Data-2" for instance; the
        // loop then tries 3.
        if (taken_.insert(foldedCase(name)).second) break;
    }
    ++next;
    return name;
}

}  // namespace wbrconv
