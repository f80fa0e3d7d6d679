/*
 * Turns the packed style fields of a cell into words and text, and into a key by which cells that
 * look alike can be matched. Flags are first decoded into enumerators, which the name functions
 * then map to strings, with a null pointer where there is nothing to name. Colours and cell
 * references are built in small stack buffers of fixed size. The key packs the style fields into a
 * byte array, leaving out what the flags switch off, and the hash runs over those same bytes. The
 * functions share only a constant table of hex digits.
 */
#include "conversion/cell_style.h"

#include <bit>
#include <cstring>

namespace wbrconv {

// Three independent fields share the flags. 0x2D, for example, gives 0x0C under the mask 0x4C
// (left), 1 under 0x03 (top), and has 0x20 set (wrap). Combinations not listed, such as 0x44, keep
// the default of Alignment.
Alignment decodeAlignment(uint16_t flags) {
    Alignment align;
    switch (flags & 0x4C) {
        case 0x0C: align.horizontal = HorizontalAlign::Left; break;
        case 0x04: align.horizontal = HorizontalAlign::Center; break;
        case 0x08: align.horizontal = HorizontalAlign::Right; break;
        case 0x40: align.horizontal = HorizontalAlign::CenterAcross; break;
        default: break;
    }
    switch (flags & 0x03) {
        case 1: align.vertical = VerticalAlign::Top; break;
        case 2: align.vertical = VerticalAlign::Bottom; break;
        case 3: align.vertical = VerticalAlign::Middle; break;
        default: break;
    }
    align.wrap = (flags & 0x20) != 0;
    return align;
}

const char *horizontalName(HorizontalAlign align) {
    switch (align) {
        case HorizontalAlign::Left: return "left";
        case HorizontalAlign::Center: return "center";
        case HorizontalAlign::Right: return "right";
        case HorizontalAlign::CenterAcross: return "centerAcross";
        case HorizontalAlign::None: break;
    }
    return nullptr;
}

const char *verticalName(VerticalAlign align) {
    switch (align) {
        case VerticalAlign::Top: return "top";
        case VerticalAlign::Middle: return "middle";
        case VerticalAlign::Bottom: return "bottom";
        case VerticalAlign::None: break;
    }
    return nullptr;
}

namespace {

// The two upper-case hex digits of every byte, so a colour is three lookups.
struct HexPairs {
    char digits[256][2];
};

constexpr HexPairs makeHexPairs() {
    HexPairs pairs{};
    const char hex[] = "0123456789ABCDEF";
    for (int byte = 0; byte < 256; ++byte) {
        pairs.digits[byte][0] = hex[byte >> 4];
        pairs.digits[byte][1] = hex[byte & 0x0F];
    }
    return pairs;
}

constexpr HexPairs kHexPairs = makeHexPairs();

}  // namespace

// Writes exactly seven characters and no NUL. The lowest byte comes first and the highest is
// ignored: 0x00123456 becomes "#563412". kNoColor is not recognised here, so callers test for it
// as colorHex does.
void writeColorHex(uint32_t color, char *out) {
    out[0] = '#';
    for (int i = 0; i < 3; ++i) {
        const char *pair = kHexPairs.digits[(color >> (8 * i)) & 0xFF];
        out[1 + 2 * i] = pair[0];
        out[2 + 2 * i] = pair[1];
    }
}

std::string colorHex(uint32_t color) {
    if (color == kNoColor) return {};
    char text[7];
    writeColorHex(color, text);
    return std::string(text, sizeof text);
}

const char *borderSideName(int index) {
    static const char *const kSides[4] = {"left", "top", "right", "bottom"};
    return index >= 0 && index < 4 ? kSides[index] : nullptr;
}

const char *borderStyleName(uint8_t style) {
    switch (style) {
        case 0: return "none";
        case 5: return "thin";
        case 6: return "double";
        case 8: return "thick";
        default: return nullptr;
    }
}

namespace {

// The letters of a column, written backwards from the end of a buffer that
// holds the longest (seven letters for 2^32 - 1); returns the first letter.
char *columnLettersBefore(char *end, uint32_t column) {
    // Columns count from 1 and there is no zero digit, hence the column - 1: 28 gives 27 % 26 = 1,
    // "B", then 27 / 26 = 1, "A", so "AB". Column 0 gives no letters.
    while (column > 0) {
        uint32_t digit = (column - 1) % 26;
        *--end = static_cast<char>('A' + digit);
        column = (column - 1) / 26;
    }
    return end;
}

}  // namespace

std::string columnLetters(uint32_t column) {
    char letters[8];
    char *first = columnLettersBefore(letters + sizeof letters, column);
    return std::string(first, letters + sizeof letters);
}

void appendCellReference(std::string &out, uint32_t column, uint32_t row) {
    char text[8 + 10];  // the letters and at most ten digits
    char *end = text + sizeof text;
    char *first = end;
    // The text grows backwards, so the row's digits come before the letters. The do loop writes
    // "0" even for row 0.
    do {
        *--first = static_cast<char>('0' + row % 10);
        row /= 10;
    } while (row > 0);
    first = columnLettersBefore(first, column);
    out.append(first, static_cast<std::size_t>(end - first));
}

std::string cellReference(uint32_t column, uint32_t row) {
    std::string text;
    appendCellReference(text, column, row);
    return text;
}

// The view points into font and is valid only as long as it. A face that fills the array without a
// NUL is taken whole.
std::string_view faceOf(const ElementFont &font) {
    std::size_t length = 0;
    while (length < sizeof font.face && font.face[length] != '\0') ++length;
    return std::string_view(font.face, length);
}

namespace {

// The face up to its NUL into the 32 bytes at `at`, the rest zero, as
// faceOf gives it, eight bytes at a time.
void appendFace(unsigned char *at, const ElementFont &font) {
    static_assert(sizeof font.face == 32);
    if constexpr (std::endian::native != std::endian::little) {
        const std::string_view face = faceOf(font);
        std::memcpy(at, face.data(), face.size());
        return;
    }
    constexpr uint64_t kEveryByte = 0x0101010101010101u;
    bool ended = false;
    for (std::size_t i = 0; i < sizeof font.face; i += 8) {
        uint64_t word = 0;
        if (!ended) {
            std::memcpy(&word, font.face + i, 8);
            // The lowest mark is the first zero byte's (marks above it may be
            // false).
            const uint64_t zeros = (word - kEveryByte) & ~word & (kEveryByte << 7);
            if (zeros) {
                // Keeps the bytes below the first zero byte. With that byte third, the lowest mark
                // is 0x800000; shifted by 7 it is 0x10000, and less 1 it is the mask 0xFFFF, two
                // bytes. Later words stay zero, so leftovers behind the NUL cannot make equal
                // faces differ.
                word &= ((zeros & (~zeros + 1)) >> 7) - 1;
                ended = true;
            }
        }
        std::memcpy(at + i, &word, 8);
    }
}

}  // namespace

CellLookKey cellLookKey(const CellPayload &cell) {
    CellLookKey key;
    unsigned char *at = key.bytes.data();
    auto put = [&](const auto &value) {
        std::memcpy(at, &value, sizeof value);
        at += sizeof value;
    };
    // Borders and font count only where their flags let the writers use them.
    const bool borders = cell.hasBorders == 1;
    const bool font = cell.hasFont == 1;
    put(cell.fillColor);
    put(cell.textColor);
    put(cell.hasBorders);
    if (borders)
        for (const ElementBorder &border : cell.borders) put(border.color);
    // Each flag is stored even when its fields are left out, so that a cell without a font differs
    // from one that has it.
    put(cell.hasFont);
    if (font) put(cell.font.size);
    put(cell.auxValue);
    put(cell.cellCode);
    put(cell.cellSubCode);
    put(cell.alignFlags);
    if (borders)
        for (const ElementBorder &border : cell.borders) put(border.style);
    if (font) {
        put(cell.font.bold);
        put(cell.font.italic);
        put(cell.font.underline);
        put(cell.font.strikeout);
        put(cell.font.extra1);
        put(cell.font.extra2);
    }
    put(cell.auxFlag);
    if (font) appendFace(at, cell.font);
    return key;
}

std::size_t CellLookKeyHash::operator()(const CellLookKey &key) const {
    uint64_t hash = 0x9E3779B97F4A7C15ull;
    // Each step reads eight bytes, so the key's size must be a multiple of eight.
    for (std::size_t i = 0; i < key.bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, key.bytes.data() + i, sizeof word);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        // Multiplication carries changes only towards higher bits; the shift brings them back down
        // to the low ones.
        hash ^= hash >> 29;
    }
    return static_cast<std::size_t>(hash);
}

}  // namespace wbrconv
