/*
 * Turns packed style values into the words and cell names that output uses: flag bits become an
 * Alignment, and enums, colours and border codes become text. The functions share no state, and a
 * value without a name yields nullptr or an empty string, which callers have to test for.
 */
#include "cli/cell_style.h"

#include <cstdio>

namespace wbrcli {

Alignment decodeAlignment(uint16_t flags) {
    Alignment align;
    // The horizontal choice is a pattern over three bits, not one bit each: 0x0C is left, not
    // centre plus right. Flags 0x2E give left, bottom and wrapped.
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

std::string colorHex(uint32_t color) {
    if (color == kNoColor) return {};
    // Room for exactly the # sign, six digits and the ending zero. Red is the lowest byte, so
    // 0x0000FF becomes #FF0000.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF,
                  (color >> 16) & 0xFF);
    return text;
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

// Columns count from 1 and there is no zero digit, hence the minus one: 28 gives B, then A in
// front, so AB; 0 gives an empty string.
std::string columnLetters(uint32_t column) {
    std::string letters;
    while (column > 0) {
        uint32_t digit = (column - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

std::string cellReference(uint32_t column, uint32_t row) {
    return columnLetters(column) + std::to_string(row);
}

}  // namespace wbrcli
