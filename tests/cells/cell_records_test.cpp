/*
 * Single hand-built cell records go straight to the cell readers, and the tests look at what each
 * reader leaves in the SheetElement and in the sheet context. RecordBuilder makes the bytes and
 * SheetFixture's feedCell runs one reader over them, giving 0 when the record was taken and 1 when
 * its body could not be read. Elements start out prefilled, so a field the reader did not touch
 * can be told from one it wrote. Formula results also go through progress.formulaPending in the
 * context, which says that the formula has not yet given its element.
 */
#include "cells/cell_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostkit/record_builder.h"
#include "support/attribute_bytes.h"
#include "support/cells_context.h"

namespace {

using cellstest::filledElement;
using cellstest::SheetFixture;
using hostkit::Body;
using hostkit::RecordBuilder;
using testsupport::attributeBytes;

using CellReader = int (*)(SheetContext *, SheetElement *);

// A null text and an empty one mean different things here, so null gets a spelling of its own
// instead of being turned into "".
std::string textOf(const SheetElement &element) {
    return element.cell.displayText ? element.cell.displayText : "<null>";
}

// A sheet as the iterator hands it to the cell readers: widths normalised.
void normaliseWidths(SheetContext *ctx) {
    // A width of -1 marks a column that was never given one. Tests that bypass the iterator have
    // to do this themselves before a numeric cell's width is used.
    for (int32_t &width : ctx->layout.columnWidths)
        if (width == -1) width = ctx->layout.defaultColumnWidth;
}

TEST(CellRecords, LabelGivesPositionAttributeIndexAndText) {
    SheetFixture sheet;
    SheetElement element = filledElement();
    ASSERT_EQ(
        sheet.feedCell(RecordBuilder().label(0, 0, "Total").bytes(), wbr::readLabelCell, &element),
        0);
    EXPECT_EQ(element.cell.column, 1u);
    EXPECT_EQ(element.cell.row, 1u);
    EXPECT_EQ(sheet.ctx()->cell.attributeIndex, 1);
    EXPECT_EQ(sheet.ctx()->cell.cellKind, wbr::CellKind::Text);
    EXPECT_EQ(textOf(element), "Total");
    EXPECT_EQ(element.cell.alignFlags, 0x008E);
}

// The largest positions are used because the element counts from 1: column byte 255 becomes 256
// and row 0xFFFE becomes 0xFFFF.
TEST(CellRecords, PositionAndAttributeWordFromTheHead) {
    SheetFixture sheet;
    normaliseWidths(sheet.ctx());
    SheetElement element = filledElement();
    ASSERT_EQ(sheet.feedCell(RecordBuilder().blank(255, 0xFFFE, 0x0FFF).bytes(), wbr::readBlankCell,
                             &element),
              0);
    EXPECT_EQ(element.cell.column, 256u);
    EXPECT_EQ(element.cell.row, 0xFFFFu);
    // The index is the word shifted right by three: 0x0FFF >> 3 is 0x01FF.
    EXPECT_EQ(sheet.ctx()->cell.attributeIndex, 0x01FF)
        << "low three bits of the word are not used";
    EXPECT_EQ(element.cell.displayText, nullptr);
}

// A text stops at its first NUL or at the end of the record body, whichever comes first. In a
// label the text starts after six head bytes and one prefix character, which is not part of it.
// The third case puts "c" behind a NUL, where it must be dropped, and the last two have no text
// bytes at all, which gives an empty text and not a null one.
TEST(CellRecords, StringAndLabelTextsEndAtNulOrBody) {
    struct Case {
        std::vector<uint8_t> record;
        CellReader reader;
        const char *text;
    } cases[] = {
        {RecordBuilder().stringResult(3, 4, "abc").bytes(), wbr::readStringCell, "abc"},
        {RecordBuilder()
             .record(wbr::record::kLabelCell, Body().zeros(6).u8('"').text("no end", false))
             .bytes(),
         wbr::readLabelCell, "no end"},
        {RecordBuilder()
             .record(wbr::record::kLabelCell, Body().zeros(6).u8('\'').text("a\r\nb").text("c"))
             .bytes(),
         wbr::readLabelCell, "a\r\nb"},
        {RecordBuilder().record(wbr::record::kLabelCell, Body().zeros(7)).bytes(),
         wbr::readLabelCell, ""},
        {RecordBuilder().record(wbr::record::kLabelCell, {2, 0, 9}).bytes(), wbr::readLabelCell,
         ""},
    };
    for (const Case &c : cases) {
        SheetFixture sheet;
        SheetElement element = filledElement();
        ASSERT_EQ(sheet.feedCell(c.record, c.reader, &element), 0) << c.text;
        EXPECT_EQ(textOf(element), c.text);
        EXPECT_EQ(sheet.ctx()->cell.cellKind, wbr::CellKind::Text);
    }
}

TEST(CellRecords, ShortHeadReadsMissingBytesAsZero) {
    SheetFixture sheet;
    SheetElement element = filledElement();
    // A long label first, so that stale bytes in the buffer would show.
    ASSERT_EQ(sheet.feedCell(RecordBuilder().label(9, 0x1234, "long text", 0x00F8).bytes(),
                             wbr::readLabelCell, &element),
              0);
    // Only three of the head's bytes are present: column 2, a zero and the low byte of the row.
    ASSERT_EQ(sheet.feedCell(RecordBuilder().record(wbr::record::kLabelCell, {2, 0, 9}).bytes(),
                             wbr::readLabelCell, &element),
              0);
    EXPECT_EQ(element.cell.column, 3u);
    // Low byte 9 with a high byte of 0 is row 9, so 10 counted from 1. Had the first label's high
    // byte 0x12 stayed in the buffer, the row would be 0x120A.
    EXPECT_EQ(element.cell.row, 10u);
    // The attribute word is missing and reads as 0, which gives index 1. The first label's word
    // 0x00F8 would have given 31.
    EXPECT_EQ(sheet.ctx()->cell.attributeIndex, 1);
    EXPECT_EQ(textOf(element), "");
}

// The cell kind is set even when the body cannot be read, while position, attribute index, text
// and the pending flag must stay as they were. A caller that gets 1 can therefore still rely on
// its element being unchanged.
TEST(CellRecords, FailedBodyReadWritesOnlyTheCellKind) {
    const CellReader readers[] = {wbr::readBlankCell, wbr::readIntegerCell, wbr::readNumberCell,
                                  wbr::readLabelCell, wbr::readFormulaCell, wbr::readStringCell};
    // The record types, the readers and the kinds are matched by index, so a new entry has to go
    // into all three arrays and into the loop's count.
    const uint16_t types[] = {0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x33};
    using wbr::CellKind;
    const CellKind kinds[] = {CellKind::Text, CellKind::Numeric, CellKind::Numeric,
                              CellKind::Text, CellKind::Numeric, CellKind::Text};
    for (int i = 0; i < 6; ++i) {
        SheetFixture sheet;
        sheet.ctx()->progress.formulaPending = 1;
        SheetElement element = filledElement();
        const SheetElement before = element;
        // The record claims 30 bytes but carries two, so the read of the body comes up short.
        EXPECT_EQ(sheet.feedCell(RecordBuilder().recordWithLength(types[i], 30, {1, 2}).bytes(),
                                 readers[i], &element),
                  1);
        EXPECT_EQ(std::memcmp(&element, &before, sizeof element), 0) << types[i];
        EXPECT_EQ(sheet.ctx()->cell.cellKind, kinds[i]);
        EXPECT_EQ(sheet.ctx()->cell.attributeIndex, 0);
        EXPECT_EQ(sheet.ctx()->progress.formulaPending, 1u);
    }
}

TEST(CellRecords, FailedTextCopyStillGivesTheCell) {
    SheetFixture sheet;
    // The next arena allocation fails, which here is the copy of the label's text. The cell still
    // counts as read, with its position set and a null text.
    sheet.arena().failAllocation(1);
    SheetElement element = filledElement();
    ASSERT_EQ(
        sheet.feedCell(RecordBuilder().label(1, 1, "lost").bytes(), wbr::readLabelCell, &element),
        0);
    EXPECT_EQ(element.cell.displayText, nullptr);
    EXPECT_EQ(element.cell.column, 2u);
}

// The last two bytes of the eight-byte result tell a special result from a plain number, and the
// two before them hold a tag. These results return 0 but give no element, and the pending flag is
// raised instead; for a string result, the text follows in a string record.
TEST(FormulaCell, ResultsWithoutElementLeaveTheElementAlone) {
    struct Case {
        const char *what;
        std::vector<uint8_t> result8;
    } cases[] = {
        {"string result", Body().zeros(6).u16(0x7FF8)},
        {"tag 1", Body().zeros(4).u16(1).u16(0x7FF0)},
        {"negative tag 2", Body().zeros(4).u16(2).u16(0xFFF0)},
    };
    for (const Case &c : cases) {
        SheetFixture sheet;
        SheetElement element = filledElement();
        const SheetElement before = element;
        ASSERT_EQ(sheet.feedCell(RecordBuilder().formulaRaw(1, 1, c.result8).bytes(),
                                 wbr::readFormulaCell, &element),
                  0)
            << c.what;
        EXPECT_EQ(sheet.ctx()->progress.formulaPending, 1u) << c.what;
        EXPECT_EQ(std::memcmp(&element, &before, sizeof element), 0) << c.what;
    }
}

TEST(FormulaCell, ErrorResultShowsErr) {
    for (uint16_t top : {uint16_t{0x7FF0}, uint16_t{0xFFF0}}) {
        SheetFixture sheet;
        // The flag starts at 1 so that the reader is seen to clear it.
        sheet.ctx()->progress.formulaPending = 1;
        SheetElement element = filledElement();
        // With tag 0 the result is an error, whatever the sign bit of the top word and whatever
        // the low four bytes hold.
        ASSERT_EQ(
            sheet.feedCell(
                RecordBuilder().formulaRaw(4, 2, Body().u32(0xDEADBEEF).u16(0).u16(top)).bytes(),
                wbr::readFormulaCell, &element),
            0);
        EXPECT_EQ(sheet.ctx()->progress.formulaPending, 0u);
        EXPECT_EQ(sheet.ctx()->cell.cellKind, wbr::CellKind::Numeric);
        EXPECT_EQ(element.cell.column, 5u);
        EXPECT_EQ(element.cell.row, 3u);
        EXPECT_EQ(textOf(element), "ERR");
    }
}

TEST(CellRecords, HiddenFormatGivesNoTextAndNoFormatterCall) {
    RecordBuilder styles;
    styles.attribute(attributeBytes({.format = 0x04}));
    // Records and readers are matched by index. The three formulas cover a plain number, an error
    // and a whole number under tag 3, since each takes its own way to a text.
    const std::vector<uint8_t> records[] = {
        RecordBuilder().label(0, 0, "secret").bytes(),
        RecordBuilder().stringResult(0, 0, "secret").bytes(),
        RecordBuilder().integer(0, 0, 5).bytes(),
        RecordBuilder().number(0, 0, 2.5).bytes(),
        RecordBuilder().formula(0, 0, 2.5).bytes(),
        RecordBuilder().formulaRaw(0, 0, Body().zeros(6).u16(0x7FF0)).bytes(),
        RecordBuilder().formulaRaw(0, 0, Body().u32(12).u16(3).u16(0x7FF0)).bytes(),
    };
    const CellReader readers[] = {wbr::readLabelCell,  wbr::readStringCell,  wbr::readIntegerCell,
                                  wbr::readNumberCell, wbr::readFormulaCell, wbr::readFormulaCell,
                                  wbr::readFormulaCell};
    for (int i = 0; i < 7; ++i) {
        SheetFixture sheet;
        normaliseWidths(sheet.ctx());
        ASSERT_EQ(sheet.loadStyles(styles.bytes()), 0);
        SheetElement element = filledElement();
        ASSERT_EQ(sheet.feedCell(records[i], readers[i], &element), 0) << i;
        EXPECT_EQ(element.cell.displayText, nullptr) << i;
        // Not even an attempt to store a text is made, so the null is not the outcome of a failed
        // copy.
        EXPECT_EQ(sheet.arena().attempts(), 0u) << i;
        EXPECT_EQ(sheet.ctx()->cell.formatCode, 4);
    }
}

// Integers are signed 16-bit values, so 0xFFFF is -1. For tag 3 the two words combine as 3 * 65536
// + 42 = 196650 and 3 * 65536 + 65535 = 262143; the sign bit in 0xFFF0 does not make the second
// one negative.
TEST(CellRecords, NumericValuesReachTheFormatter) {
    SheetFixture sheet;
    normaliseWidths(sheet.ctx());
    struct Case {
        std::vector<uint8_t> record;
        CellReader reader;
        const char *text;
    } cases[] = {
        {RecordBuilder()
             .record(wbr::record::kIntegerCell, Body().zeros(6).u8(0xFF).u8(0xFF))
             .bytes(),
         wbr::readIntegerCell, "-1"},
        {RecordBuilder()
             .record(wbr::record::kNumberCell,
                     Body().zeros(6).bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}))
             .bytes(),
         wbr::readNumberCell, "1.5"},
        {RecordBuilder().formula(0, 0, 100.25).bytes(), wbr::readFormulaCell, "100.25"},
        // Tag 3: the whole number is the four bytes at offsets 8 to 11, whose
        // upper half is the tag itself.
        {RecordBuilder().formulaRaw(0, 0, Body().u16(0xEEEE).u16(42).u16(3).u16(0x7FF0)).bytes(),
         wbr::readFormulaCell, "196650"},
        {RecordBuilder().formulaRaw(0, 0, Body().u16(0).u16(0xFFFF).u16(3).u16(0xFFF0)).bytes(),
         wbr::readFormulaCell, "262143"},
        // A number record cut after two value bytes: the rest reads as 0.
        {RecordBuilder()
             .record(wbr::record::kNumberCell, Body().zeros(6).u8(0x00).u8(0x00))
             .bytes(),
         wbr::readNumberCell, "0"},
    };
    // One sheet serves all the cases, so nothing a case leaves in the context may change the next
    // one's text.
    for (const Case &c : cases) {
        SheetElement element = filledElement();
        ASSERT_EQ(sheet.feedCell(c.record, c.reader, &element), 0) << c.text;
        EXPECT_EQ(textOf(element), c.text);
        EXPECT_EQ(sheet.ctx()->progress.formulaPending, 0u);
    }
}

TEST(CellRecords, ColumnWidthOfTheCellsOwnColumnGoesToTheFormatter) {
    SheetFixture sheet;
    normaliseWidths(sheet.ctx());
    // Widths are indexed by the record's zero-based column, so entry 255 belongs to the cell that
    // the element calls column 256. An index off by one would hide the text of the neighbour fed
    // below instead.
    sheet.ctx()->layout.columnWidths[255] = 0;
    SheetElement element = filledElement();
    ASSERT_EQ(
        sheet.feedCell(RecordBuilder().number(255, 0, 7).bytes(), wbr::readNumberCell, &element),
        0);
    EXPECT_EQ(element.cell.column, 256u);
    EXPECT_EQ(element.cell.displayText, nullptr) << "column 256 has width 0";
    ASSERT_EQ(
        sheet.feedCell(RecordBuilder().number(254, 0, 7).bytes(), wbr::readNumberCell, &element),
        0);
    EXPECT_EQ(textOf(element), "7");
}

}  // namespace
