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

}  // namespace
}  // namespace wbrconv
