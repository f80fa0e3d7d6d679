/*
 * Feeds single cells to a CsvGrid and compares the whole CSV text that write() returns. Cells are
 * given as column, row and text, in no required order, and the grid turns them into CRLF-ended
 * rows that keep the sheet's positions. The cases also cover blank cells, field quoting,
 * conversion to UTF-8 and elements that are not cells.
 */
#include "cli/csv_grid.h"

#include <gtest/gtest.h>

#include "support/cli_elements.h"

namespace wbrcli {
namespace {

TEST(CsvGrid, KeepsPositionsFromRowOneAndColumnA) {
    CsvGrid grid;
    grid.add(clitest::cellElement(3, 2, "x"));
    grid.add(clitest::cellElement(2, 4, "y"));
    grid.add(clitest::cellElement(4, 4, "z"));
    // Rows 1 and 3 have no cells but still give an empty line, so later rows keep their numbers.
    // In row 2, x in column 3 needs two commas before it.
    EXPECT_EQ(grid.write(), "\r\n,,x\r\n\r\n,y,,z\r\n");
}

TEST(CsvGrid, RowsEndAtTheirLastTextAndTheSheetAtItsLastRowWithText) {
    CsvGrid grid;
    grid.add(clitest::cellElement(1, 1, "a"));
    grid.add(clitest::cellElement(5, 1, nullptr));  // a blank cell
    grid.add(clitest::cellElement(3, 2, ""));
    grid.add(clitest::cellElement(1, 9, nullptr));
    // Neither a null text nor an empty string extends the output: column 5 adds no commas to row
    // 1, and the cells in rows 2 and 9 add no lines.
    EXPECT_EQ(grid.write(), "a\r\n");
}

TEST(CsvGrid, CellsOfARowMayArriveInAnyOrder) {
    CsvGrid grid;
    grid.add(clitest::cellElement(4, 1, "d"));
    grid.add(clitest::cellElement(1, 1, "a"));
    grid.add(clitest::cellElement(3, 1, "c"));
    grid.add(clitest::cellElement(4, 1, "D"));
    grid.add(clitest::cellElement(1, 1, nullptr));  // a blank over the text
    // The blank clears "a" and "D" replaces "d". Columns 1 and 2 are then both empty, which gives
    // the two leading commas.
    EXPECT_EQ(grid.write(), ",,c,D\r\n");
}

TEST(CsvGrid, AnEmptySheetWritesNothing) {
    CsvGrid grid;
    grid.add(clitest::cellElement(1, 1, nullptr));
    EXPECT_TRUE(grid.empty());
    EXPECT_EQ(grid.write(), "");
}

TEST(CsvGrid, QuotesOnlyFieldsThatNeedIt) {
    struct Case {
        const char *text;
        const char *field;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {" spaced out ", " spaced out "},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"lf\nonly", "\"lf\nonly\""},
        {"cr\ronly", "\"cr\ronly\""},
        {"'quote", "'quote"},
    };
    // A comma, a double quote, a CR or an LF each forces quoting, and inner quotes are doubled.
    // Outer spaces and an apostrophe do not.
    for (const Case &c : cases) {
        std::string out;
        appendCsvField(out, c.text);
        EXPECT_EQ(out, c.field) << c.text;
    }
}

TEST(CsvGrid, ConvertsTextsToUtf8) {
    CsvGrid grid;
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this input
    // tells the two apart. The space after it also ends the hex escape, which would otherwise take
    // in the "c".
    grid.add(clitest::cellElement(1, 1, "\x80 caf\xE9"));
    EXPECT_EQ(grid.write(), "\xE2\x82\xAC caf\xC3\xA9\r\n");
}

TEST(CsvGrid, ALaterCellAtThePlaceWinsAndOtherKindsAreIgnored) {
    CsvGrid grid;
    grid.add(clitest::cellElement(1, 1, "old"));
    grid.add(clitest::cellElement(1, 1, "new"));
    char header[] = "not a cell";
    grid.add(clitest::textElement(SheetElementKind::HeaderText, header));
    grid.add(clitest::sheetInfoElement());
    EXPECT_EQ(grid.write(), "new\r\n");
    EXPECT_EQ(grid.cellCount(), 1u);
}

}  // namespace
}  // namespace wbrcli
