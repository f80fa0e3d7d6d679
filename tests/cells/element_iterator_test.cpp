/*
 * Sheets are set up from built records and context settings, then read one element at a time with
 * readSheetElement until it returns something other than 0. The sheet information comes first,
 * taken from the context alone; column runs, row heights and page texts also come from the
 * context, and cells come from the record stream. Most tests go through drain, which collects the
 * whole sequence for comparison by kind and payload. Reading uses up context state as it goes: row
 * heights are unlinked, page texts are emptied and unset column widths are filled in, so a fixture
 * serves for one pass.
 */
#include "cells/element_iterator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostkit/record_builder.h"
#include "support/cells_context.h"

namespace {

using cellstest::filledElement;
using cellstest::SheetFixture;
using hostkit::Body;
using hostkit::RecordBuilder;

// These are the values the host sees in element.kind, and they decide which payload is valid:
// range for runs and rows, page for header and footer, info and cell for the other two.
constexpr uint32_t kInfo = 10, kRun = 11, kRow = 12, kHeader = 13, kFooter = 14, kCell = 15;

// Used on elements prefilled with 0xAB, to show that bytes outside a payload were left alone.
bool bytesAre(const void *area, std::size_t size, uint8_t value) {
    const auto *bytes = static_cast<const uint8_t *>(area);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != value) return false;
    return true;
}

// A sheet's records, with the sheet context's offset pointing at its start.
void useSheet(SheetFixture &sheet, const RecordBuilder &records, uint32_t sheetOffset = 0) {
    sheet.setRecords(records.bytes());
    // The iterator seeks to this offset before it reads cells, so the stream's earlier position
    // does not matter.
    sheet.ctx()->input.sheetOffset = sheetOffset;
}

// Every element up to the result 1, each read into a fresh 0xAB record; the
// page texts the host receives are released here.
std::vector<SheetElement> drain(SheetFixture &sheet,
                                std::vector<std::string> *pageTexts = nullptr) {
    std::vector<SheetElement> elements;
    // The bound turns a stream that never ends into a failure instead of a hang.
    for (int guard = 0; guard < 1000; ++guard) {
        SheetElement element = filledElement();
        if (wbr::readSheetElement(sheet.ctx(), &element) != 0) return elements;
        EXPECT_EQ(element.hostWord, 0xABABABABu) << "the host's word is never written";
        if (element.kind == kHeader || element.kind == kFooter) {
            // The text has to be copied here, before its block goes back to the host's pool.
            if (pageTexts) pageTexts->push_back(element.page.text ? element.page.text : "<null>");
            if (element.page.text)
                sheet.host().services()->free(&sheet.host().services()->pool, element.page.text);
        }
        // For a header or footer, the stored element keeps a pointer to text that has just been
        // freed. Callers must take those texts from pageTexts and not read page.text. Cell texts
        // are not freed here.
        elements.push_back(element);
    }
    ADD_FAILURE() << "the element stream does not end";
    return elements;
}

std::vector<uint32_t> kindsOf(const std::vector<SheetElement> &elements) {
    std::vector<uint32_t> kinds;
    for (const SheetElement &element : elements) kinds.push_back(element.kind);
    return kinds;
}

void addRowHeight(SheetFixture &sheet, uint16_t row, uint16_t height) {
    HostServices *host = sheet.host().services();
    auto *node =
        static_cast<wbr::RowHeightNode *>(host->alloc(&host->pool, sizeof(wbr::RowHeightNode)));
    node->row = row;
    node->height = height;
    // Each node goes in at the head of the list, so the row added last is the first to be read.
    node->next = sheet.ctx()->layout.rowHeights;
    sheet.ctx()->layout.rowHeights = node;
}

char *hostText(SheetFixture &sheet, const std::string &text) {
    HostServices *host = sheet.host().services();
    // The extra byte is for the terminating NUL, which the copy below includes.
    auto *copy =
        static_cast<char *>(host->alloc(&host->pool, static_cast<uint32_t>(text.size() + 1)));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// With no cells in the stream, whatever is read after the sheet information comes from the
// context.
RecordBuilder emptySheet() {
    RecordBuilder records;
    records.beginSheet(0).endSheet();
    return records;
}

TEST(ElementIterator, SheetInfoCarriesTheContextsSettingsAndFixedFont) {
    SheetFixture sheet;
    useSheet(sheet, emptySheet());
    SheetContext *ctx = sheet.ctx();
    ctx->layout.rowCount = 12;
    // Values near the top of 16 bits check that they arrive as large positive numbers and are
    // neither clipped nor sign-extended.
    ctx->layout.columnCount = 0xFFFF;
    ctx->page.printFlag1 = 1;
    ctx->layout.defaultColumnWidth = 0xFFF0;
    ctx->layout.defaultRowHeight = 300;
    SheetElement element = filledElement();
    ASSERT_EQ(wbr::readSheetElement(ctx, &element), 0);
    const SheetInfoPayload &info = element.info;
    EXPECT_EQ(element.kind, kInfo);
    EXPECT_EQ(info.infoTag, 1u);
    EXPECT_EQ(info.rowCount, 12u);
    EXPECT_EQ(info.columnCount, 0xFFFFu);
    EXPECT_EQ(info.printFlag1, 1u);
    EXPECT_EQ(info.printFlag2, 0u);
    EXPECT_EQ(info.defaultColumnWidth, 0xFFF0u);
    EXPECT_EQ(info.defaultRowHeight, 300u);
    EXPECT_EQ(info.pageValue1, 576u);
    EXPECT_EQ(info.pageValue3, 480u);
    EXPECT_EQ(info.pageValue5, 0u);
    EXPECT_EQ(info.hasDefaultFont, 1u);
    // The initialiser zeroes the rest of the array, so comparing all 32 bytes also catches prefill
    // left behind the name.
    const char face[32] = "Arial";
    EXPECT_EQ(std::memcmp(info.defaultFont.face, face, sizeof face), 0) << "cleared, then Arial";
    EXPECT_EQ(info.defaultFont.size, 10u);
    // The flags are joined with OR, so one set bit in any of them fails the check.
    EXPECT_EQ(info.defaultFont.bold | info.defaultFont.italic | info.defaultFont.underline |
                  info.defaultFont.strikeout | info.defaultFont.extra1,
              0);
    EXPECT_EQ(info.defaultFont.extra2, 0x12);
    EXPECT_EQ(info.sheetFill, 0xFFFFFFFFu);
    // The payloads share storage, and the cell payload reaches past the sheet information. Those
    // further bytes must keep their prefill.
    const auto *tail = reinterpret_cast<const uint8_t *>(&element.info) + sizeof info;
    EXPECT_TRUE(bytesAre(tail, sizeof element.cell - sizeof info, 0xAB))
        << "bytes past the sheet-info payload are not written";
}

// A fill of -1 means that the column has none, and the same bits, 0xFFFFFFFF, tell the host that
// the sheet has no common fill. The odd column is tried at the start, in the middle and at the
// very end, because a comparison that stops one column early would miss the last.
TEST(ElementIterator, SheetFillOnlyWhenAll256ColumnsShareOne) {
    struct Case {
        const char *what;
        int column;
        int32_t other;
        uint32_t fill;
    } cases[] = {
        {"all equal", -1, 0, 0x00C0C0C0},
        {"last has none", 255, -1, 0xFFFFFFFF},
        {"one differs", 100, 0x00FFFFFF, 0xFFFFFFFF},
        {"first has none", 0, -1, 0xFFFFFFFF},
    };
    for (const Case &c : cases) {
        SheetFixture sheet;
        useSheet(sheet, emptySheet());
        for (int32_t &fill : sheet.ctx()->layout.columnFills) fill = 0x00C0C0C0;
        // A column of -1 in the table leaves all 256 fills equal.
        if (c.column >= 0) sheet.ctx()->layout.columnFills[c.column] = c.other;
        SheetElement element = filledElement();
        ASSERT_EQ(wbr::readSheetElement(sheet.ctx(), &element), 0);
        EXPECT_EQ(element.info.sheetFill, c.fill) << c.what;
    }
}

// A run is a stretch of neighbouring columns that share a width other than the default, with both
// ends counted from 1 and included. In the first case columns 2 and 3 join at 500, column 4
// differs at 700, and column 5 keeps the default, so column 6 starts a run of its own although it
// is 500 again. A width of 0 is a real width and gives a run; a column set to exactly the default
// gives none.
TEST(ElementIterator, ColumnWidthRuns) {
    struct Width {
        int column;  // 1-based; 0 sets all 256
        int32_t width;
    };
    struct Run {
        uint32_t first, last;
        int32_t size;
    };
    struct Case {
        const char *what;
        std::vector<Width> widths;
        std::vector<Run> runs;
    } cases[] = {
        {"runs split by width and by default",
         {{2, 500}, {3, 500}, {4, 700}, {6, 500}},
         {{2, 3, 500}, {4, 4, 700}, {6, 6, 500}}},
        {"column 256 alone", {{256, 500}}, {{256, 256, 500}}},
        {"all 256 equal", {{0, 700}}, {{1, 256, 700}}},
        {"hidden column", {{5, 0}}, {{5, 5, 0}}},
        {"set to the default", {{7, 964}}, {}},
        {"never set", {}, {}},
        {"first and last", {{1, 10}, {256, 10}}, {{1, 1, 10}, {256, 256, 10}}},
    };
    for (const Case &c : cases) {
        SheetFixture sheet;
        useSheet(sheet, emptySheet());
        for (const Width &w : c.widths) {
            if (w.column == 0)
                for (int32_t &width : sheet.ctx()->layout.columnWidths) width = w.width;
            else
                sheet.ctx()->layout.columnWidths[w.column - 1] = w.width;
        }
        std::vector<SheetElement> elements = drain(sheet);
        std::vector<Run> runs;
        for (const SheetElement &element : elements)
            if (element.kind == kRun)
                runs.push_back(
                    {element.range.rangeFirst, element.range.rangeLast, element.range.rangeSize});
        // The counts must agree before the loop below indexes both lists.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.what;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].first, c.runs[i].first) << c.what;
            EXPECT_EQ(runs[i].last, c.runs[i].last) << c.what;
            EXPECT_EQ(runs[i].size, c.runs[i].size) << c.what;
        }
        // The pass has replaced every -1 with the default width, which the cell readers depend on
        // when they look up a cell's column.
        for (int32_t width : sheet.ctx()->layout.columnWidths) ASSERT_NE(width, -1) << c.what;
        // Apart from the sheet information and the runs, nothing else may appear, so a run that is
        // split or repeated shows up here too.
        EXPECT_EQ(elements.size(), 1 + c.runs.size()) << c.what;
    }
}

// Rows are added as 5, 7, 9 and come back as 9, 7, 5, each as a range of a single row. Header and
// footer follow the rows.
TEST(ElementIterator, RowHeightsNewestFirstThenHeaderAndFooterOnce) {
    SheetFixture sheet;
    useSheet(sheet, emptySheet());
    addRowHeight(sheet, 5, 300);
    addRowHeight(sheet, 7, 0);
    addRowHeight(sheet, 9, 0xFFFF);
    sheet.ctx()->page.headerText = hostText(sheet, "Budget");
    sheet.ctx()->page.footerText = hostText(sheet, "Page #");
    std::vector<std::string> texts;
    std::vector<SheetElement> elements = drain(sheet, &texts);
    EXPECT_EQ(kindsOf(elements),
              (std::vector<uint32_t>{kInfo, kRow, kRow, kRow, kHeader, kFooter}));
    const uint32_t rows[] = {9, 7, 5};
    // Heights are unsigned 16-bit values in a signed 32-bit field: 0xFFFF has to arrive as 65535
    // and not as -1, and 0 is passed on like any other height.
    const int32_t heights[] = {0xFFFF, 0, 300};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(elements[1 + i].range.rangeFirst, rows[i]);
        EXPECT_EQ(elements[1 + i].range.rangeLast, rows[i]);
        EXPECT_EQ(elements[1 + i].range.rangeSize, heights[i]);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Budget", "Page #"}));
    EXPECT_EQ(sheet.ctx()->layout.rowHeights, nullptr);
    // A page text that has been given out is left as an empty string, not null, and an empty text
    // yields no element, so it cannot come a second time.
    EXPECT_STREQ(sheet.ctx()->page.headerText, "");
    EXPECT_STREQ(sheet.ctx()->page.footerText, "");
}

// An empty header is passed over without an element or an allocation. A footer whose copy fails
// still yields its element, with a null text, and is emptied all the same, so the next call moves
// on instead of trying again.
TEST(ElementIterator, EmptyHeaderYieldsNothingAndFailedCopyIsStillConsumed) {
    SheetFixture sheet;
    useSheet(sheet, emptySheet());
    addRowHeight(sheet, 2, 100);
    sheet.ctx()->page.headerText = hostText(sheet, "");
    sheet.ctx()->page.footerText = hostText(sheet, "Total");
    // The first host allocation from now on is the footer's copy.
    sheet.host().pool().failAllocation(1);
    std::vector<std::string> texts;
    std::vector<SheetElement> elements = drain(sheet, &texts);
    EXPECT_EQ(kindsOf(elements), (std::vector<uint32_t>{kInfo, kRow, kFooter}));
    EXPECT_EQ(texts, (std::vector<std::string>{"<null>"}));
    EXPECT_STREQ(sheet.ctx()->page.footerText, "");
}

// Labels stand before the sheet and after its end record, and neither may appear. A formula with a
// string result gives no element itself, so it and the string record after it make one cell,
// "abc". The formula with tag 1 gives none at all, which is why column 4 is missing from the
// expected columns 1, 2, 3 and 5.
TEST(ElementIterator, CellsInFileOrderFromTheSheetsFirstRecord) {
    SheetFixture sheet;
    RecordBuilder records;
    records.label(0, 0, "before the sheet");
    // Taken after the stray label, so the pass has to start in the middle of the stream.
    const uint32_t sheetOffset = records.offset();
    records.beginSheet(0);
    records.label(0, 0, "X").blank(1, 0);
    records.formulaRaw(2, 0, Body().zeros(6).u16(0x7FF8)).stringResult(2, 0, "abc");
    records.formulaRaw(3, 0, Body().zeros(4).u16(1).u16(0x7FF0));
    records.formulaRaw(4, 0, Body().zeros(6).u16(0xFFF0));
    records.endSheet();
    records.label(0, 0, "next sheet");
    useSheet(sheet, records, sheetOffset);
    // As the open leaves it: just past the first cell's header.
    sheet.file().stream()->seek(sheet.file().stream(), static_cast<int32_t>(sheetOffset + 12), 0);

    std::vector<SheetElement> elements = drain(sheet);
    ASSERT_EQ(kindsOf(elements), (std::vector<uint32_t>{kInfo, kCell, kCell, kCell, kCell}));
    const char *texts[] = {"X", nullptr, "abc", "ERR"};
    const uint32_t columns[] = {1, 2, 3, 5};
    for (int i = 0; i < 4; ++i) {
        const CellPayload &cell = elements[1 + i].cell;
        EXPECT_EQ(cell.column, columns[i]);
        if (texts[i])
            EXPECT_STREQ(cell.displayText, texts[i]);
        else
            EXPECT_EQ(cell.displayText, nullptr);
        EXPECT_EQ(cell.cellCode, 7u);
        EXPECT_EQ(cell.cellSubCode, 0u);
        EXPECT_EQ(cell.auxFlag, 0);
        EXPECT_EQ(cell.alignFlags, 0x008E);
        EXPECT_TRUE(bytesAre(&cell.font, sizeof cell.font, 0xAB)) << "no fonts: block untouched";
    }
}

TEST(ElementIterator, UnknownRecordsAreSkippedByLengthNeverRead) {
    SheetFixture sheet;
    RecordBuilder records;
    records.beginSheet(0).label(0, 0, "a");
    // The body is filled with 0x0C, the type of a blank cell, and the next one with 0x0F, the type
    // of a label. A reader that lost its place inside either would find what look like cells.
    records.record(0x0777, std::vector<uint8_t>(77, 0x0C));
    // A row height record among the cells is skipped as well: heights reach the host through the
    // context's list.
    records.recordWithLength(wbr::record::kRowHeight, 77, std::vector<uint8_t>(77, 0x0F));
    records.label(0, 1, "b").endSheet();
    sheet.setRecords(records.bytes());
    // Both skipped bodies are 77 bytes long, the length given to the wrapper, so a read of a whole
    // body would be counted.
    cellstest::PoisonedStream poisoned(sheet.file(), 77);
    sheet.ctx()->input.stream = poisoned.stream();
    std::vector<SheetElement> elements = drain(sheet);
    ASSERT_EQ(kindsOf(elements), (std::vector<uint32_t>{kInfo, kCell, kCell}));
    EXPECT_STREQ(elements[2].cell.displayText, "b");
    EXPECT_EQ(poisoned.poisonedReads(), 0);
}

// A pass can end at an end record, at the end of the stream or at a cell whose body cannot be
// read. Blanks differ from numbers in one point: a number too long for the buffer ends the pass,
// so the label behind it is lost, while an oversized blank is dropped and the label after it is
// still delivered.
TEST(ElementIterator, EndsOfTheStream) {
    struct Case {
        const char *what;
        RecordBuilder records;
        std::vector<uint32_t> kinds;
    } cases[] = {
        {"sheet without cells", emptySheet(), {kInfo}},
        {"end-of-file record",
         RecordBuilder().beginSheet(0).label(0, 0, "a").endFile().label(0, 1, "b"),
         {kInfo, kCell}},
        {"stream ends without end records",
         RecordBuilder().beginSheet(0).label(0, 0, "a"),
         {kInfo, kCell}},
        {"a label cut short ends the stream",
         RecordBuilder().beginSheet(0).recordWithLength(wbr::record::kLabelCell, 40,
                                                        {0, 0, 0, 0, 0, 0, 0x27, 'x'}),
         {kInfo}},
        {"a number too long for the buffer ends it",
         RecordBuilder()
             .beginSheet(0)
             .recordWithLength(wbr::record::kNumberCell, 6000, {})
             .label(0, 0, "a"),
         {kInfo}},
        {"a blank too long for the buffer is passed over",
         RecordBuilder()
             .beginSheet(0)
             .record(wbr::record::kBlankCell, std::vector<uint8_t>(5200, 0x0F))
             .label(0, 0, "after")
             .endSheet(),
         {kInfo, kCell}},
        {"a blank cut short at the end",
         RecordBuilder().beginSheet(0).recordWithLength(wbr::record::kBlankCell, 6, {1}),
         {kInfo}},
        {"a header cut short", RecordBuilder().beginSheet(0).raw({0x0F, 0x00}), {kInfo}},
    };
    for (const Case &c : cases) {
        SheetFixture sheet;
        useSheet(sheet, c.records);
        EXPECT_EQ(kindsOf(drain(sheet)), c.kinds) << c.what;
    }
}

TEST(ElementIterator, EndOfSheetReadsItsBodyAndNothingAfter) {
    SheetFixture sheet;
    RecordBuilder records;
    records.beginSheet(0).endSheet();
    const uint32_t afterEnd = records.offset();
    records.label(0, 0, "next");
    useSheet(sheet, records);
    drain(sheet);
    // The stream must stand exactly behind the end record: its body has been consumed, and no
    // header has been read ahead from the next record.
    EXPECT_EQ(sheet.file().stream()->tell(sheet.file().stream()), static_cast<int32_t>(afterEnd));
}

TEST(ElementIterator, FailedRewindEndsTheStream) {
    SheetFixture sheet;
    // The stream's seek takes a signed 32-bit offset, in which 0x80000000 is negative, so the seek
    // fails. The sheet information still comes, since it needs no stream.
    useSheet(sheet, emptySheet(), 0x80000000u);
    EXPECT_EQ(kindsOf(drain(sheet)), (std::vector<uint32_t>{kInfo}));
}

TEST(ElementIterator, RunElementWritesOnlyItsFields) {
    SheetFixture sheet;
    useSheet(sheet, emptySheet());
    // Index 3 is column 4; one column off the default is enough for one run.
    sheet.ctx()->layout.columnWidths[3] = 1;
    SheetElement element = filledElement();
    ASSERT_EQ(wbr::readSheetElement(sheet.ctx(), &element), 0);
    // The first call gave the sheet information. Filling the element again makes sure that the
    // bytes checked below were left alone by the second call.
    element = filledElement();
    ASSERT_EQ(wbr::readSheetElement(sheet.ctx(), &element), 0);
    EXPECT_EQ(element.kind, kRun);
    const auto *tail = reinterpret_cast<const uint8_t *>(&element.range) + sizeof element.range;
    EXPECT_TRUE(bytesAre(tail, sizeof element.cell - sizeof element.range, 0xAB));
}

}  // namespace

// A sheet without its end-of-sheet record ends where the next sheet begins,
// as if the record stood there; with it nothing changes.
TEST(ElementIterator, SheetEndsAtTheNextBeginningOfSheet) {
    // A beginning record is passed over only where the pass starts; at any later place it ends the
    // sheet. The third case starts behind the sheet's own beginning record, so the first one met
    // already belongs to the next sheet. A reader that simply skipped the first it saw would run
    // on and return "b1" with "a1".
    struct Case {
        const char *what;
        bool endRecords;
        bool ownBeginningFirst;  // the pass starts at the sheet's own 0xCA
    } cases[] = {
        {"without end-of-sheet records", false, true},
        {"with end-of-sheet records", true, true},
        {"an offset that is not the beginning record", false, false},
    };
    for (const Case &c : cases) {
        RecordBuilder records;
        records.beginFile();
        // Both offsets are taken before beginSheet, so they point at the beginning record itself.
        const uint32_t first = records.offset();
        records.beginSheet(0).label(0, 0, "a1");
        if (c.endRecords) records.endSheet();
        const uint32_t second = records.offset();
        records.beginSheet(1).label(0, 0, "b1").label(0, 1, "b2");
        if (c.endRecords) records.endSheet();
        // The third sheet is not read on its own; it gives the second one a beginning record to
        // end at.
        records.beginSheet(2).label(0, 0, "c1");
        records.endFile();
        const std::vector<std::pair<uint32_t, std::vector<std::string>>> expected = {
            {first, {"a1"}}, {second, {"b1", "b2"}}};
        for (const auto &[offset, texts] : expected) {
            SheetFixture sheet;
            // An offset just past the sheet's 6-byte beginning record: the
            // next sheet's beginning record still ends the pass.
            const uint32_t start = c.ownBeginningFirst ? offset : offset + 6;
            useSheet(sheet, records, start);
            std::vector<std::string> got;
            for (const SheetElement &element : drain(sheet))
                if (element.kind == kCell) got.push_back(element.cell.displayText);
            EXPECT_EQ(got, texts) << c.what << " at " << offset;
        }
    }
}
