// What the style fields of a cell element mean, shared by the JSON and HTML
// writers: alignment word, colours, borders and cell references.
#ifndef WBR_CONVERSION_CELL_STYLE_H
#define WBR_CONVERSION_CELL_STYLE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "wbr_element.h"

namespace wbrconv {

// Bits 2-3 and 6 of the alignment word. A label without an alignment of its
// own gets 0x0C and a number 0x08, as labels sit left and numbers right.
enum class HorizontalAlign { None, Left, Center, Right, CenterAcross };
// Bits 0-1: 2 when the attribute gives none, the usual bottom of a cell.
enum class VerticalAlign { None, Top, Middle, Bottom };

struct Alignment {
    HorizontalAlign horizontal = HorizontalAlign::None;
    VerticalAlign vertical = VerticalAlign::None;
    bool wrap = false;  // 0x20; 0x80 means no wrap
};

Alignment decodeAlignment(uint16_t flags);
const char *horizontalName(HorizontalAlign align);  // null for None
const char *verticalName(VerticalAlign align);      // null for None

constexpr uint32_t kNoColor = WBR_NO_FILL;
// "#RRGGBB" of a 0x00BBGGRR colour; empty for kNoColor.
std::string colorHex(uint32_t color);
// Writes the seven characters "#RRGGBB" of any colour, kNoColor too (as
// "#FFFFFF"), to out.
void writeColorHex(uint32_t color, char *out);

// Borders arrive in the attribute record's order: left, top, right, bottom.
const char *borderSideName(int index);
// "none", "thin", "double", "thick", or null for a code with no meaning.
const char *borderStyleName(uint8_t style);

// "A" for column 1, "Z" for 26, "AA" for 27, "IV" for 256.
std::string columnLetters(uint32_t column);
std::string cellReference(uint32_t column, uint32_t row);
void appendCellReference(std::string &out, uint32_t column, uint32_t row);

// Every field of a cell but its place and text that the writers use,
// packed: equal keys, equal looks and equal style lines. Borders and font
// count only where hasBorders and hasFont are 1; the face up to its NUL.
struct CellLookKey {
    std::array<unsigned char, 96> bytes{};
    bool operator==(const CellLookKey &other) const { return bytes == other.bytes; }
};
CellLookKey cellLookKey(const CellPayload &cell);
struct CellLookKeyHash {
    std::size_t operator()(const CellLookKey &key) const;
};

// A cell's fields from alignFlags to its end as raw bytes. The cells of a
// column mostly repeat the look of the one before, which one comparison of
// these bytes finds without packing a key: equal bytes, an equal key (bytes
// that no field uses may differ; then the key decides).
struct CellLookBytes {
    static constexpr std::size_t kAt = offsetof(CellPayload, alignFlags);
    std::array<unsigned char, sizeof(CellPayload) - kAt> bytes{};

    void keep(const CellPayload &cell) {
        std::memcpy(bytes.data(), reinterpret_cast<const unsigned char *>(&cell) + kAt,
                    bytes.size());
    }
    // Eight bytes at a time, without a call.
    bool sameAs(const CellPayload &cell) const {
        const auto *other = reinterpret_cast<const unsigned char *>(&cell) + kAt;
        uint64_t differ = 0;
        std::size_t at = 0;
        for (; at + 8 <= bytes.size(); at += 8) {
            uint64_t a, b;
            std::memcpy(&a, bytes.data() + at, 8);
            std::memcpy(&b, other + at, 8);
            differ |= a ^ b;
        }
        for (; at < bytes.size(); ++at) differ |= static_cast<uint64_t>(bytes[at] ^ other[at]);
        return differ == 0;
    }
};

// The face is a fixed 32-byte field: never read past it.
std::string_view faceOf(const ElementFont &font);

}  // namespace wbrconv

#endif
