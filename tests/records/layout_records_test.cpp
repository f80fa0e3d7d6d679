/*
 * Checks how opening a sheet turns layout records into the row height list, column widths and
 * fills, default sizes and row and column counts. Each test builds raw record bytes, opens a
 * one-sheet workbook holding them and compares the sheet's layout state. Records take effect in
 * stream order, so the order of the joined parts is part of each case. A new row node goes to the
 * head of the list, so expected lists run from newest to oldest. Records count rows from 0 and
 * nodes count them from 1, while columns count from 0 in both.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cells/attribute_resolution.h"
#include "records/settings_records.h"
#include "support/attribute_bytes.h"
#include "support/structure_workbench.h"

namespace {

using hostkit::Body;
using hostkit::RecordBuilder;
using structuretest::OpenedSheet;
using structuretest::rowHeightNodes;
using Rows = std::vector<std::pair<int, int>>;

std::vector<uint8_t> rowHeight(uint16_t row, uint16_t sizeWord) {
    return RecordBuilder().rowHeight(row, sizeWord).bytes();
}
// Both ends are included. The range is added in ascending order, so 2 to 4 reads back from the
// head as rows 5, 4, 3.
std::vector<uint8_t> rowRange(uint16_t first, uint16_t last, uint16_t sizeWord) {
    return RecordBuilder().rowHeights(first, last, sizeWord).bytes();
}
std::vector<uint8_t> columnWidth(uint16_t column, uint16_t sizeWord) {
    return RecordBuilder().columnWidth(column, sizeWord).bytes();
}
std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(LayoutRecords, SizeWords) {
    const std::pair<uint16_t, uint16_t> cases[] = {{0x80F4, 244},  {0x70F4, 28916}, {0x8FFF, 4095},
                                                   {0xFFFF, 4095}, {0x00F4, 244},   {0, 0}};
    // With the top bit set only the low 12 bits count, so 0x80F4 gives 0x0F4 = 244 and 0xFFFF
    // gives 4095. Without it the whole word is the size, so 0x70F4 stays 28916.
    for (auto [word, size] : cases) EXPECT_EQ(wbr::decodeSizeWord(word), size) << word;
}

TEST(LayoutRecords, DimensionsThenExtent) {
    // The record holds the last column and last row, counted from 0, so the counts are one higher:
    // 10 and 100.
    auto dimensions = RecordBuilder().dimensions(9, 99).bytes();
    OpenedSheet withoutExtent(dimensions, {});
    ASSERT_NE(withoutExtent.sheet, nullptr);
    EXPECT_EQ(withoutExtent.sheet->layout.columnCount, 10);
    EXPECT_EQ(withoutExtent.sheet->layout.rowCount, 100);

    // Three entries and a stray byte: the last whole entry decides.
    auto extent =
        RecordBuilder()
            .record(wbr::record::kSheetExtent,
                    Body().u16(7).u16(0).u16(70).u16(1).u16(0).u16(2).u16(4).u16(0).u16(19).u8(9))
            .bytes();
    // An entry takes six bytes. The last whole one holds 4, 0, 19, which gives 5 columns and 20
    // rows and replaces the counts from the dimensions.
    OpenedSheet withExtent(dimensions, extent);
    ASSERT_NE(withExtent.sheet, nullptr);
    EXPECT_EQ(withExtent.sheet->layout.columnCount, 5);
    EXPECT_EQ(withExtent.sheet->layout.rowCount, 20);

    // An extent without entries still overrides the dimensions, and both counts drop to 0.
    OpenedSheet emptyExtent(dimensions, RecordBuilder().record(wbr::record::kSheetExtent).bytes());
    ASSERT_NE(emptyExtent.sheet, nullptr);
    EXPECT_EQ(emptyExtent.sheet->layout.columnCount, 0);
    EXPECT_EQ(emptyExtent.sheet->layout.rowCount, 0);
}

TEST(LayoutRecords, DefaultSizes) {
    // Defaults go through the same size word rule: 0x8120 loses its top bit, 0x0500 is kept whole.
    auto defaults = RecordBuilder().defaultRowHeight(0x8120).defaultColumnWidth(0x0500).bytes();
    OpenedSheet opened({}, defaults);
    ASSERT_NE(opened.sheet, nullptr);
    EXPECT_EQ(opened.sheet->layout.defaultRowHeight, 0x120);
    EXPECT_EQ(opened.sheet->layout.defaultColumnWidth, 0x500);
}

TEST(LayoutRecords, RowHeightLists) {
    struct Case {
        const char *what;
        std::vector<uint8_t> records;
        Rows expected;
    };
    // Bits run from the lowest up, so 0x05 names rows 1 and 3.
    auto hiddenFirstByte05 = RecordBuilder().hiddenRows(Body().u8(0x05)).bytes();
    // A height equal to the default in force makes no node; that is 244 until a record changes it.
    // A repeated row gets a second node in front of the first, and rows past 65535 are dropped.
    // Hiding sets an existing node to 0 where it stands and adds a node at the head only for a row
    // without one, hence 3, 7, 1 in the first hidden-rows case.
    const Case cases[] = {
        {"row 4 at 300", rowHeight(4, 300), {{5, 300}}},
        {"row 4 at the default", rowHeight(4, 0x80F4), {}},
        {"default taken when the record is read",
         join(
             {rowHeight(1, 300), RecordBuilder().defaultRowHeight(300).bytes(), rowHeight(2, 300)}),
         {{2, 300}}},
        {"two records for one row",
         join({rowHeight(4, 300), rowHeight(4, 400)}),
         {{5, 400}, {5, 300}}},
        {"range 2 to 4", rowRange(2, 4, 500), {{5, 500}, {4, 500}, {3, 500}}},
        {"range at the default", rowRange(2, 4, 244), {}},
        {"range backwards", rowRange(4, 2, 500), {}},
        {"range ending at 65534",
         rowRange(65532, 65534, 500),
         {{65535, 500}, {65534, 500}, {65533, 500}}},
        {"range reaching past the last row",
         rowRange(65533, 65535, 500),
         {{65535, 500}, {65534, 500}}},
        {"row past the last row", rowHeight(65535, 300), {}},
        {"hidden rows over rows 1 and 7",
         join({rowHeight(0, 300), rowHeight(6, 400), hiddenFirstByte05}),
         {{3, 0}, {7, 400}, {1, 0}}},
        {"hidden rows with no row heights", hiddenFirstByte05, {{3, 0}, {1, 0}}},
        {"hidden rows, second byte",
         RecordBuilder().hiddenRows(Body().u8(0).u8(0x80)).bytes(),
         {{16, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpenedSheet opened({}, c.records);
        ASSERT_NE(opened.sheet, nullptr);
        EXPECT_EQ(rowHeightNodes(opened.sheet), c.expected);
        EXPECT_TRUE(opened.closeAndCheck()) << opened.bench.host.pool().report();
    }
}

TEST(LayoutRecords, LostRowNodesCostTheirRowsOnly) {
    // Allocations after the reader: the sheet context, then one per row node.
    OpenedSheet range({}, {});
    // The first open is closed at once so that the same bench can read other data, with the
    // reader's own allocations already made.
    range.closeAndCheck();
    uint32_t offset = 0;
    range.bench.file.setData(structuretest::oneSheetWorkbook(
        {}, join({rowRange(0, 3, 300), rowHeight(9, 300)}), &offset));
    // Allocation 1 is the context, 2 and 3 are rows 1 and 2, and 4 is row 3. The refusal ends the
    // range, so row 4 gets no node either, but the later record for row 10 does.
    range.bench.host.pool().failAllocation(4);
    SheetContext *sheet = range.bench.open(offset);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(rowHeightNodes(sheet), (Rows{{10, 300}, {2, 300}, {1, 300}}));
    range.bench.close(sheet);

    range.bench.file.setData(structuretest::oneSheetWorkbook(
        {}, RecordBuilder().hiddenRows(Body().u8(0x07)).bytes(), &offset));
    // The list is empty, so no index is allocated before the nodes: row 1 takes allocation 2 and
    // row 2 is refused. Row 3 is then not tried.
    range.bench.host.pool().failAllocation(3);
    sheet = range.bench.open(offset);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(rowHeightNodes(sheet), (Rows{{1, 0}}));
    range.bench.close(sheet);
    EXPECT_EQ(range.bench.host.pool().liveBlocks(), 1u);
}

// Row records too long to read are lost, and the reading goes on after them:
// their bodies are not taken for records.
TEST(LayoutRecords, OverlongRowRecordsArePassedOver) {
    // The oversized body begins with a well-formed width record for column 2. Reading on from
    // inside the body would set that width to 500.
    std::vector<uint8_t> body(6000, 0);
    const std::vector<uint8_t> fake = columnWidth(2, 500);
    std::copy(fake.begin(), fake.end(), body.begin());
    for (uint16_t type : {0xD6, 0xDC, 0x105}) {
        SCOPED_TRACE(type);
        OpenedSheet opened({},
                           join({RecordBuilder().record(type, body).bytes(), columnWidth(3, 600)}));
        ASSERT_NE(opened.sheet, nullptr);
        EXPECT_EQ(rowHeightNodes(opened.sheet), Rows{});
        EXPECT_EQ(opened.sheet->layout.columnWidths[2], -1);
        // The record after the overlong one must still be found at its proper place.
        EXPECT_EQ(opened.sheet->layout.columnWidths[3], 600);
        EXPECT_TRUE(opened.closeAndCheck());
    }
}

TEST(LayoutRecords, HiddenRowsGiveTheSameListWithOrWithoutTheirIndex) {
    // Rows 1 and 7 (twice: the newer node is the one found), then rows 1, 3
    // and 7 hidden. Allocations after the reader: the context, three nodes,
    // then the hidden-rows record's row index.
    auto records = join({rowHeight(0, 300), rowHeight(6, 400), rowHeight(6, 500),
                         RecordBuilder().hiddenRows(Body().u8(0x45)).bytes()});
    // Row 3 had no node and gets one at the head. Of the two nodes for row 7 only the newer, 500,
    // becomes 0; the older keeps 400.
    const Rows expected{{3, 0}, {7, 0}, {7, 400}, {1, 0}};
    for (bool refuseIndex : {false, true}) {
        SCOPED_TRACE(refuseIndex);
        OpenedSheet opened({}, {});
        opened.closeAndCheck();
        uint32_t offset = 0;
        opened.bench.file.setData(structuretest::oneSheetWorkbook({}, records, &offset));
        // Allocation 5 is the index itself, so the lookups must do without it and row 3's node is
        // still made.
        if (refuseIndex) opened.bench.host.pool().failAllocation(5);
        opened.sheet = opened.bench.open(offset);
        ASSERT_NE(opened.sheet, nullptr);
        EXPECT_EQ(rowHeightNodes(opened.sheet), expected);
        EXPECT_TRUE(opened.closeAndCheck());
    }

    // The longest range and the longest bitmap: every named row is found in
    // the index, none is added.
    OpenedSheet large({},
                      join({rowRange(0, 65534, 300),
                            RecordBuilder().hiddenRows(std::vector<uint8_t>(5120, 0xFF)).bytes()}));
    // The bitmap has 5120 bytes of eight rows, so it hides rows 1 to 40960.
    ASSERT_NE(large.sheet, nullptr);
    Rows nodes = rowHeightNodes(large.sheet);
    // One node for each row from 65535 down to 1, so row r stands at position 65535 - r. A larger
    // size would mean that a lookup missed an existing node.
    ASSERT_EQ(nodes.size(), 65535u);
    EXPECT_EQ(nodes.front(), std::make_pair(65535, 300));
    EXPECT_EQ(nodes[65535 - 40961], std::make_pair(40961, 300));
    EXPECT_EQ(nodes[65535 - 40960], std::make_pair(40960, 0));
    EXPECT_EQ(nodes.back(), std::make_pair(1, 0));
}

TEST(LayoutRecords, ColumnWidthsAndHiddenColumns) {
    auto hidden = [](std::vector<uint8_t> bitmap) {
        return RecordBuilder().hiddenColumns(bitmap).bytes();
    };
    // 320 bits, 64 more than there are columns; the surplus must be ignored.
    std::vector<uint8_t> allBits(40, 0xFF);
    struct Case {
        const char *what;
        std::vector<uint8_t> records;
        std::vector<std::pair<int, int>> widths;  // column, width
    };
    // A width of -1 means that no record set one, and 0 means hidden. Column 44 is checked because
    // 300 cut to one byte is 44. Bit 6 of the second byte is column 8 + 6 = 14, and column 6 would
    // change if the byte position were lost. Of a width and a hiding for one column, the later
    // record wins.
    const Case cases[] = {
        {"width", columnWidth(3, 0x8200), {{3, 0x200}, {2, -1}, {4, -1}}},
        {"width 0 hides", columnWidth(3, 0), {{3, 0}}},
        {"column 300 changes nothing", columnWidth(300, 500), {{255, -1}, {44, -1}}},
        {"column 255", columnWidth(255, 500), {{255, 500}}},
        {"second byte 0x40", hidden({0x00, 0x40}), {{14, 0}, {13, -1}, {15, -1}, {6, -1}}},
        {"first byte 0x02", hidden({0x02}), {{1, 0}, {0, -1}, {2, -1}}},
        {"bitmap past column 255", hidden(allBits), {{0, 0}, {255, 0}}},
        {"width after hiding shows again", join({hidden({0x08}), columnWidth(3, 700)}), {{3, 700}}},
        {"hiding after a width", join({columnWidth(3, 700), hidden({0x08})}), {{3, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpenedSheet opened({}, c.records);
        ASSERT_NE(opened.sheet, nullptr);
        for (auto [column, width] : c.widths)
            EXPECT_EQ(opened.sheet->layout.columnWidths[column], width) << "column " << column;
    }
}

TEST(LayoutRecords, ColumnAttributeGivesFillAndStyleName) {
    // Attribute 1: colours A index 3, B index 6, pattern 0, named style 2.
    // Attribute 2: colours A index 4, B index 5, pattern 3, named style 9.
    RecordBuilder styles;
    styles.namedStyle(2, 0, "A style name well over thirty-one characters")
        .attribute(testsupport::attributeBytes({.colors = 0x63, .namedStyle = 2}))
        .attribute(
            testsupport::attributeBytes({.colors = 0x54, .patternAndText = 0x03, .namedStyle = 9}));
    auto columnAttribute = [](uint16_t column, uint16_t id) {
        return RecordBuilder().columnAttribute(column, id).bytes();
    };
    // Colours 0x54 hold A in the low four bits and B in the high four, so A is index 4 and B index
    // 5.
    const uint32_t blendOfTwo = wbr::blendFill(0x0000FF, 0x00FF00, 3);

    OpenedSheet opened(styles.bytes(), join({columnAttribute(4, 0), columnAttribute(5, 2),
                                             columnAttribute(6, 7), columnAttribute(300, 2)}));
    ASSERT_NE(opened.sheet, nullptr);
    EXPECT_EQ(opened.sheet->layout.columnFills[4], 0xFF0000)
        << "id 0 is attribute 1, pattern 0 is B";
    EXPECT_EQ(opened.sheet->layout.columnFills[5], static_cast<int32_t>(blendOfTwo));
    EXPECT_EQ(opened.sheet->layout.columnFills[6], -1) << "attribute 7 does not exist";
    EXPECT_EQ(opened.sheet->layout.columnFills[255], -1);
    // Column 300 has no fill slot, yet its record is still noted as the latest column and
    // attribute.
    EXPECT_EQ(opened.sheet->layout.fillColumn, 300);
    EXPECT_EQ(opened.sheet->cell.attributeIndex, 2);
    // Attribute 2 names a style that does not exist: the name of attribute 1's stays.
    EXPECT_STREQ(opened.sheet->cell.styleName, "A style name well over thirty-o");
}

}  // namespace
