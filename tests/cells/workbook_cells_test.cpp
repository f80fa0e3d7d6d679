// Whole workbooks through the reader's table: built ones and the real samples.
#include <gtest/gtest.h>

#include <string>

#include "hostkit/record_builder.h"
#include "support/attribute_bytes.h"
#include "support/cells_context.h"
#include "support/cells_workbook.h"
#include "support/paths.h"

namespace {

using cellstest::readSheet;
using cellstest::SheetRead;
using hostkit::attributeWordFor;
using hostkit::Body;
using hostkit::RecordBuilder;
using testsupport::attributeBytes;

// The kind of the element that a sheet delivers first, ahead of its cells; the tests below count
// it in the number of elements.
constexpr uint32_t kInfo = 10;

// Keeps two outcomes apart that are easily confused: "<missing>" when the sheet gave no cell
// there, and "<null>" when it gave a cell without text. Column and row count from 1 here, while
// the record builder counts from 0, so label(2, 0, ...) is read back at 3, 1.
std::string textAt(const SheetRead &read, uint32_t column, uint32_t row) {
    const cellstest::ReadElement *cell = read.cellAt(column, row);
    if (!cell) return "<missing>";
    return cell->hasText ? cell->text : "<null>";
}

// The counters were taken after the sheet and reader were closed, so a block or library left over
// here was leaked by the reading itself.
void expectClosedCleanly(const SheetRead &read) {
    EXPECT_EQ(read.liveBlocksAfterClose, 0u);
    EXPECT_EQ(read.liveLibrariesAfterClose, 0);
}

TEST(WorkbookCells, StylesOfTheWorkbookReachTheCells) {
    RecordBuilder book;
    book.beginFile();
    book.font(10, 0, "Arial").font(14, 0x01, "Georgia");
    book.attribute(attributeBytes({}));
    book.attribute(attributeBytes({.format = 0x04}));  // hidden
    // Cells name attributes counting from 1 in the order they are written, so this third one is
    // what attributeWordFor(3) on the label "styled" selects.
    book.attribute(attributeBytes({.alignment = 0x82,
                                   .colors = 0x52,
                                   .patternAndText = 0x42,
                                   .font = 2,
                                   .borders = 0x01,
                                   .borderColors12 = 0x04}));  // styled
    book.attribute(attributeBytes({.namedStyle = 3}));         // named style 3
    book.namedStyle(3, attributeWordFor(2), "Heading");
    book.beginSheet(0);
    book.label(0, 0, "plain");
    book.label(1, 0, "hidden", attributeWordFor(2));
    book.label(2, 0, "styled", attributeWordFor(3));
    // A record of a type that gives no element: the count of six below holds only if the reader
    // steps over its nine bytes and finds the next record.
    book.record(0x0ABC, Body().zeros(9));
    // Six zero bytes and then 0x7FF8 make, in little-endian order, a double that is not a number.
    // The formula thus has no numeric result, and its text comes from the string record behind it;
    // the two together give one cell.
    book.formulaRaw(3, 0, Body().zeros(6).u16(0x7FF8)).stringResult(3, 0, "result");
    book.blank(4, 0, attributeWordFor(4));
    book.endSheet();
    book.endFile();

    SheetRead read = readSheet(book.bytes());
    ASSERT_TRUE(read.opened);
    // One info element and five cells; a string record counted as a cell of its own would make
    // seven.
    ASSERT_EQ(read.elements.size(), 6u);
    EXPECT_EQ(read.elements[0].element.kind, kInfo);
    EXPECT_EQ(read.cells().size(), 5u);

    EXPECT_EQ(textAt(read, 1, 1), "plain");
    // A hidden value still gives a cell, but with no text, the same as the blank in column 5.
    EXPECT_EQ(textAt(read, 2, 1), "<null>");
    EXPECT_EQ(textAt(read, 3, 1), "styled");
    EXPECT_EQ(textAt(read, 4, 1), "result");
    EXPECT_EQ(textAt(read, 5, 1), "<null>");

    const CellPayload &styled = read.cellAt(3, 1)->element.cell;
    EXPECT_EQ(styled.alignFlags, 0x0026);
    // Half of 0x808080 and half of 0x00FF00, channel by channel: 0x80 / 2 is 0x40, and (0x80 +
    // 0xFF) / 2 is 0xBF, which gives 40 BF 40.
    EXPECT_EQ(styled.fillColor, 0x0040BF40u) << "half grey, half green";
    EXPECT_EQ(styled.textColor, 0x0000FFu);
    EXPECT_EQ(styled.hasBorders, 1u);
    EXPECT_EQ(styled.borders[0].style, 5);
    EXPECT_EQ(styled.borders[0].color, 0x0000FFu);
    EXPECT_STREQ(styled.font.face, "Georgia");
    EXPECT_EQ(styled.font.size, 14u);
    EXPECT_EQ(styled.font.bold, 1);

    // The named style stands for the styled attribute; the cell's own gives
    // no alignment, borders or known font, so the style's border and font stay.
    const CellPayload &named = read.cellAt(5, 1)->element.cell;
    EXPECT_EQ(named.alignFlags, 0x008E);
    EXPECT_EQ(named.fillColor, 0x00FFFFFFu);
    EXPECT_EQ(named.textColor, 0x00FFFFFFu);
    // The flag goes by the cell's own attribute, which has no borders, while the array keeps what
    // the named style put there; the two need not agree.
    EXPECT_EQ(named.hasBorders, 0u);
    EXPECT_EQ(named.borders[0].style, 5);
    EXPECT_STREQ(named.font.face, "Georgia");
    expectClosedCleanly(read);
}

// The table of testQuattro: X, Y, Z over rows 1 to 11, Z = X * Y as formulas.
void expectQuattroTable(const char *name) {
    SheetRead read = readSheet(testsupport::readSample(name));
    ASSERT_TRUE(read.opened) << name;
    EXPECT_EQ(read.elements.front().element.kind, kInfo);
    // Three columns over eleven rows, the heading row included.
    EXPECT_EQ(read.cells().size(), 33u) << name;
    EXPECT_EQ(textAt(read, 1, 1), "X");
    EXPECT_EQ(textAt(read, 2, 1), "Y");
    EXPECT_EQ(textAt(read, 3, 1), "Z");
    for (uint32_t row = 2; row <= 11; ++row) {
        // X climbs while Y falls: row 2 gives 1, 10 and the product 10, row 6 gives 5, 6 and 30,
        // row 11 gives 10, 1 and 10.
        const int x = static_cast<int>(row) - 1, y = 12 - static_cast<int>(row);
        for (uint32_t column = 1; column <= 3; ++column) {
            const int value = column == 1 ? x : column == 2 ? y : x * y;
            EXPECT_EQ(textAt(read, column, row), std::to_string(value))
                << name << " " << column << "," << row;
        }
    }
    expectClosedCleanly(read);
}

TEST(SampleCells, QuattroTableOfWb1) {
    SKIP_WITHOUT_SAMPLES();
    expectQuattroTable("testQuattro.wb1");
}

TEST(SampleCells, QuattroTableOfWb2) {
    SKIP_WITHOUT_SAMPLES();
    expectQuattroTable("testQuattro.wb2");
}

TEST(SampleCells, LabelsWithLineBreaks) {
    SKIP_WITHOUT_SAMPLES();
    SheetRead read = readSheet(testsupport::readSample("crlfq9.wb2"));
    ASSERT_TRUE(read.opened);
    // Three cells in column 1 and thirty-two in column 2, the rows that the checks below go
    // through.
    EXPECT_EQ(read.cells().size(), 35u);
    EXPECT_EQ(textAt(read, 1, 1), "Normal");
    EXPECT_EQ(textAt(read, 1, 2), "Formula");
    EXPECT_EQ(textAt(read, 1, 3), "Test");
    EXPECT_EQ(textAt(read, 2, 1), "abcdef");
    EXPECT_EQ(textAt(read, 2, 2), "abc\r\ndef") << "the string record after its formula";
    // These cells exist without text, so a dropped cell would show as "<missing>" and fail.
    for (uint32_t row = 3; row <= 32; ++row) EXPECT_EQ(textAt(read, 2, row), "<null>") << row;
    expectClosedCleanly(read);
}

TEST(SampleCells, GanttChartInACompoundFile) {
    SKIP_WITHOUT_SAMPLES();
    SheetRead read = readSheet(testsupport::readSample("gantt.wb3"));
    ASSERT_TRUE(read.opened);
    EXPECT_EQ(read.attributeCount, 19u);

    struct Run {
        uint32_t first, last;
        int32_t size;
    } const runs[] = {{1, 1, 2400}, {2, 2, 1140}, {4, 4, 1140}};
    // The info element and three runs must be there before the loop indexes up to elements[3].
    ASSERT_GE(read.elements.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        const SheetElement &run = read.elements[1 + i].element;
        EXPECT_EQ(run.kind, 11u);
        EXPECT_EQ(run.range.rangeFirst, runs[i].first);
        EXPECT_EQ(run.range.rangeLast, runs[i].last);
        EXPECT_EQ(run.range.rangeSize, runs[i].size);
    }

    // Four columns over one heading row and twelve task rows come to 52.
    EXPECT_EQ(read.cells().size(), 52u);
    const char *headings[] = {"Task", "Start Date", "Duration", "End Date"};
    for (uint32_t column = 1; column <= 4; ++column) {
        EXPECT_EQ(textAt(read, column, 5), headings[column - 1]);
        EXPECT_EQ(read.cellAt(column, 5)->element.cell.font.bold, 1);
    }
    const char *tasks[] = {"Board Meeting",           "Distribute to Board",
                           "Finalize Report",         "Solicit Comments",
                           "Distribute Draft Report", "Write Report",
                           "Data Analysis",           "Data Entry",
                           "Receive Responses",       "Print and Mail Questionnaire",
                           "Develop Questionnaire",   "Planning Meeting"};
    const char *starts[] = {"03/17", "03/09", "03/02", "02/24", "02/23", "02/09",
                            "02/03", "01/16", "01/16", "01/13", "12/30", "12/29"};
    const char *ends[] = {"03/17", "03/09", "03/06", "02/27", "02/23", "02/20",
                          "02/06", "02/02", "01/30", "01/21", "01/09", "12/29"};
    // Task i stands in row 6 + i, right under the headings in row 5; the texts of column 3 are not
    // compared.
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(textAt(read, 1, 6 + i), tasks[i]);
        EXPECT_EQ(textAt(read, 2, 6 + i), starts[i]);
        EXPECT_EQ(textAt(read, 4, 6 + i), ends[i]);
        EXPECT_EQ(read.cellAt(2, 6 + i)->element.cell.alignFlags, 0x008A);
    }
    expectClosedCleanly(read);
}

}  // namespace
