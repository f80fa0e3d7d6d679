#include "conversion/cell_style.h"

#include <gtest/gtest.h>

namespace wbrconv {
namespace {

TEST(CellStyle, ReferencesAtTheLetterAndDigitBoundaries) {
    const struct {
        uint32_t column;
        uint32_t row;
        const char *reference;
    } cases[] = {
        {1, 1, "A1"},
        {26, 9, "Z9"},
        {27, 10, "AA10"},
        {52, 99, "AZ99"},
        {256, 65536, "IV65536"},
        {702, 1, "ZZ1"},
        {703, 1, "AAA1"},
        {0, 0, "0"},
        {4294967295u, 4294967295u, "MWLQKWU4294967295"},  // the longest there is
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cellReference(c.column, c.row), c.reference) << c.column << "," << c.row;
        std::string appended = "x";
        appendCellReference(appended, c.column, c.row);
        EXPECT_EQ(appended, std::string("x") + c.reference);
    }
    EXPECT_EQ(columnLetters(256), "IV");
    EXPECT_EQ(columnLetters(0), "");
}

TEST(CellStyle, ColoursAreRedGreenBlueOfTheLowThreeBytes) {
    const struct {
        uint32_t color;
        const char *hex;
    } cases[] = {
        {0x00000000, "#000000"}, {0x000000FF, "#FF0000"}, {0x00ABCDEF, "#EFCDAB"},
        {0x00FFFFFF, "#FFFFFF"}, {0xFE123456, "#563412"}, {kNoColor, ""},
    };
    for (const auto &c : cases) EXPECT_EQ(colorHex(c.color), c.hex) << std::hex << c.color;
}

TEST(CellStyle, ALooksKeyHoldsTheFaceUpToItsEndAndNothingAfter) {
    // The face goes into the key eight bytes at a time: for every length,
    // what lies after its NUL does not count, every byte before it does, and
    // a face of all 32 bytes without a NUL is kept whole.
    auto cellWith = [](std::size_t length, char after) {
        CellPayload cell{};
        cell.hasFont = 1;
        for (std::size_t i = 0; i < sizeof cell.font.face; ++i)
            cell.font.face[i] = i < length ? static_cast<char>('a' + i % 26) : after;
        if (length < sizeof cell.font.face) cell.font.face[length] = '\0';
        return cell;
    };
    for (std::size_t length = 0; length <= 32; ++length) {
        const CellLookKey key = cellLookKey(cellWith(length, 'z'));
        EXPECT_EQ(key, cellLookKey(cellWith(length, '\0'))) << length;
        if (length > 0) {
            CellPayload other = cellWith(length, 'z');
            other.font.face[length - 1] = '#';
            EXPECT_FALSE(key == cellLookKey(other)) << length;
        }
        if (length < 32) {
            EXPECT_FALSE(key == cellLookKey(cellWith(length + 1, 'z'))) << length;
        }
    }
}

}  // namespace
}  // namespace wbrconv
