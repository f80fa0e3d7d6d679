/*
 * Builds small workbooks in memory, opens a sheet by its byte offset and checks the resulting
 * context, then checks that closing or failing gives everything back. An open first reads the
 * workbook records from the start of the file up to the first sheet, then jumps to the requested
 * offset and reads sheet records until the first cell or the end of the sheet. The tests follow
 * that path: first values, the stopping point, the jump, and failures in either stage. The reader
 * is created on first use and survives each sheet, which is why the clean state is one live block
 * and not zero.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/structure_workbench.h"

namespace {

using hostkit::Body;
using hostkit::RecordBuilder;
using structuretest::oneSheetWorkbook;
using structuretest::Workbench;

// After a failed open or a close only the reader itself is live and the
// input stream is closed again.
void expectReleased(Workbench &bench) {
    // The pool's report is printed on failure to show which blocks were left behind.
    EXPECT_EQ(bench.host.pool().liveBlocks(), 1u) << bench.host.pool().report();
    EXPECT_FALSE(bench.file.isOpen());
    EXPECT_EQ(bench.host.liveLibraries(), 0);
}

TEST(OpenSheet, SheetWithoutCellsOpensWithFirstValues) {
    uint32_t offset = 0;
    Workbench bench(oneSheetWorkbook({}, {}, &offset));
    SheetContext *sheet = bench.open(offset);
    ASSERT_NE(sheet, nullptr);
    // 0xCB is the record that ends a sheet. With no cell to stop at, the open runs on to it and
    // leaves it as the current record.
    EXPECT_EQ(sheet->input.recordType, 0xCB);
    EXPECT_EQ(sheet->reader, bench.reader);
    EXPECT_EQ(sheet->host, bench.host.services());
    EXPECT_EQ(sheet->input.stream, bench.file.stream());
    EXPECT_EQ(sheet->payloadHandle, bench.arena.handle());
    EXPECT_EQ(sheet->payloadAlloc, hostkit::PayloadArena::allocator());
    EXPECT_EQ(sheet->input.sheetOffset, offset);
    EXPECT_EQ(sheet->input.oleStreamKind, wbr::kNoOleStream);
    EXPECT_EQ(sheet->input.oleStorage, nullptr);
    EXPECT_EQ(sheet->input.oleLibrary, nullptr);
    EXPECT_EQ(sheet->input.swapBytes, 0u);
    // Nothing in this workbook sets sizes, widths or heights, so these are the values a context
    // holds before records change them.
    EXPECT_EQ(sheet->layout.rowCount, 254);
    EXPECT_EQ(sheet->layout.columnCount, 254);
    EXPECT_EQ(sheet->layout.defaultColumnWidth, 964);
    EXPECT_EQ(sheet->layout.defaultRowHeight, 244);
    const uint32_t pageValues[5] = {576, 576, 480, 480, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sheet->page.pageValues[i], pageValues[i]);
    // Entries 0 and 255 are the two ends of the tables; -1 marks a column for which no record gave
    // a value.
    EXPECT_EQ(sheet->layout.columnWidths[0], -1);
    EXPECT_EQ(sheet->layout.columnWidths[255], -1);
    EXPECT_EQ(sheet->layout.columnFills[0], -1);
    EXPECT_EQ(sheet->layout.columnFills[255], -1);
    EXPECT_EQ(sheet->page.fileVersion, 0x1002);
    EXPECT_EQ(sheet->styles.fonts, nullptr);
    EXPECT_EQ(sheet->layout.rowHeights, nullptr);
    EXPECT_EQ(sheet->page.headerText, nullptr);
    EXPECT_TRUE(bench.file.isOpen());
    EXPECT_EQ(bench.close(sheet), 0);
    expectReleased(bench);
}

TEST(OpenSheet, StopsAtTheFirstCellWithItsBodyUnread) {
    RecordBuilder cells;
    // The extent is consumed during the open, while the number must stop it; the label after it
    // must not be reached.
    cells.extent(3, 9).number(1, 2, 4.5).label(0, 0, "later");
    uint32_t offset = 0;
    Workbench bench(oneSheetWorkbook({}, cells.bytes(), &offset));
    SheetContext *sheet = bench.open(offset);
    ASSERT_NE(sheet, nullptr);
    // The header of the number record has been read, so its type and length are known, but the
    // stream still stands at the first of its 14 body bytes. Reading the cell later depends on
    // that position.
    EXPECT_EQ(sheet->input.recordType, 0x0E);
    EXPECT_EQ(sheet->input.recordLength, 14);
    // The next read delivers the number's body.
    uint8_t body[14];
    ASSERT_EQ(sheet->input.stream->read(sheet->input.stream, body, sizeof body), sizeof body);
    // The first two words of the body are the 1 and 2 passed to number(), low byte first, so bytes
    // 0 and 2 hold them.
    EXPECT_EQ(body[0], 1);
    EXPECT_EQ(body[2], 2);
    EXPECT_EQ(bench.close(sheet), 0);
    expectReleased(bench);
}

TEST(OpenSheet, ReadsWorkbookRecordsThenJumpsToTheRequestedSheet) {
    RecordBuilder book;
    book.beginFile().dimensions(9, 99);
    // Each offset is taken just before beginSheet, so it is the position of that sheet's first
    // record.
    uint32_t first = book.offset();
    book.beginSheet(0).extent(1, 1).endSheet();
    uint32_t second = book.offset();
    book.beginSheet(1).defaultColumnWidth(500).endSheet().endFile();
    Workbench bench(book.bytes());
    SheetContext *sheet = bench.open(second);
    ASSERT_NE(sheet, nullptr);
    // The first sheet's extent is never read; the dimensions record stays.
    EXPECT_EQ(sheet->layout.columnCount, 10);
    // The dimensions record holds last indexes and the layout holds counts: 9 gives 10 columns and
    // 99 gives 100 rows.
    EXPECT_EQ(sheet->layout.rowCount, 100);
    EXPECT_EQ(sheet->layout.defaultColumnWidth, 500);
    bench.close(sheet);
    // Reopening with the same reader must start from a fresh context. The width of 500 from the
    // other sheet is gone and 964 is back, while this sheet's own extent replaces the 10 columns
    // with 1 + 1 = 2.
    sheet = bench.open(first);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->layout.columnCount, 2);
    EXPECT_EQ(sheet->layout.defaultColumnWidth, 964);
    bench.close(sheet);
    expectReleased(bench);
}

TEST(OpenSheet, FailsAndReleasesEverything) {
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    RecordBuilder noSheet;
    noSheet.beginFile().font(10, 0, "Arial").endFile();
    RecordBuilder endsEarly;
    endsEarly.beginFile().font(10, 0, "Arial");
    RecordBuilder twoBeginnings;
    // A second beginning-of-file record fails the open even though a complete sheet follows it.
    twoBeginnings.beginFile().beginFile().beginSheet(0).endSheet().endFile();
    RecordBuilder sheetEndsEarly;
    sheetEndsEarly.beginFile().beginSheet(0).extent(1, 1);
    RecordBuilder endOfFileInSheet;
    // Inside a sheet the end-of-file record is no substitute for the end-of-sheet record.
    endOfFileInSheet.beginFile().beginSheet(0).extent(1, 1).endFile();
    RecordBuilder shortBodyInWorkbook;
    // The header promises 40 bytes but only 2 follow, so the body cannot be read in full.
    shortBodyInWorkbook.beginFile().recordWithLength(wbr::record::kFont, 40, Body().u16(10));
    const Case cases[] = {
        {"end of file before any sheet", noSheet.bytes()},
        {"end of data before any sheet", endsEarly.bytes()},
        {"two beginning-of-file records", twoBeginnings.bytes()},
        {"sheet without end", sheetEndsEarly.bytes()},
        {"end of file inside the sheet", endOfFileInSheet.bytes()},
        {"short workbook record", shortBodyInWorkbook.bytes()},
        {"fewer than 8 bytes", {0x00, 0x00, 0x02, 0x00, 0x02, 0x10}},
        {"empty file", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Workbench bench(c.bytes);
        // Offset 6 is where the record after the beginning of the file starts: a 4-byte header
        // plus a 2-byte version. In the two cases whose sheet is broken, that is the sheet itself.
        EXPECT_EQ(bench.open(6), nullptr);
        expectReleased(bench);
    }
}

TEST(OpenSheet, FailsWithoutTouchingWhatItCannotHave) {
    uint32_t offset = 0;
    Workbench refusedStream(oneSheetWorkbook({}, {}, &offset));
    // A stream that did not open must not be closed, hence no closes below, yet the context
    // allocated for the open must still be freed.
    refusedStream.file.setOpenFails(true);
    EXPECT_EQ(refusedStream.open(offset), nullptr);
    EXPECT_EQ(refusedStream.host.pool().liveBlocks(), 1u);
    EXPECT_EQ(refusedStream.file.closes(), 0);

    Workbench noMemory(oneSheetWorkbook({}, {}, &offset));
    noMemory.enumerate(nullptr);  // creates the reader; a null list does nothing
    // Since the reader already exists, the next allocation is the sheet context. It comes before
    // the stream is opened, so its failure leaves the file untouched.
    noMemory.host.pool().failAllocation(1);
    EXPECT_EQ(noMemory.open(offset), nullptr);
    EXPECT_EQ(noMemory.file.opens(), 0);

    SheetReaderInterface table{};
    wbrGetSheetReaderInterface(&table);
    // Null arguments are answered with the failure values, null from an open and -1 from a close,
    // where a successful close gives 0.
    EXPECT_EQ(table.openSheet(nullptr, 0, 0, nullptr, 0), nullptr);
    EXPECT_EQ(table.closeSheet(nullptr), -1);
}

TEST(OpenSheet, OnlySomeFailingSheetHandlersStopTheOpen) {
    // A body longer than the record buffer is never read: its handler fails.
    // Row records are then passed over by their length and the open goes on.
    struct Case {
        uint16_t type;
        bool opens;
    };
    const Case cases[] = {
        {0xD6, true},  {0xDC, true},  {0x105, true}, {0x96, false}, {0xD2, false},
        {0xD4, false}, {0xD8, false}, {0xDE, false}, {0xE0, false}, {0xE7, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        RecordBuilder sheetRecords;
        // The 6000 bytes are really present, so a handler fails here because of the buffer limit
        // and not because the data runs out.
        sheetRecords.record(c.type, Body().zeros(6000));
        uint32_t offset = 0;
        Workbench bench(oneSheetWorkbook({}, sheetRecords.bytes(), &offset));
        SheetContext *sheet = bench.open(offset);
        EXPECT_EQ(sheet != nullptr, c.opens);
        if (sheet) {
            // Reaching the end-of-sheet record proves that the whole oversized body was skipped; a
            // shorter skip would have taken its zeros for record headers.
            EXPECT_EQ(sheet->input.recordType, 0xCB);
            bench.close(sheet);
        }
        expectReleased(bench);
    }
}

TEST(OpenSheet, OverlongBeginningOfFileIsPassedOver) {
    // Inside the body, a refusal record that must not be read as one.
    std::vector<uint8_t> body(6000, 0);
    // The refusal record sits at the very start of the body. If the open carried on from there
    // instead of from the next record, it would read the flag and refuse the workbook.
    const std::vector<uint8_t> refusal = RecordBuilder().refusalFlag(1).bytes();
    std::copy(refusal.begin(), refusal.end(), body.begin());
    RecordBuilder book;
    book.record(wbr::record::kBeginningOfFile, body);
    const uint32_t offset = book.offset();
    book.beginSheet(0).extent(1, 1).endSheet().endFile();
    Workbench bench(book.bytes());
    SheetContext *sheet = bench.open(offset);
    ASSERT_NE(sheet, nullptr);
    bench.close(sheet);
    expectReleased(bench);
}

// Among the workbook records an oversized body is fatal for each of these types, unlike the
// beginning-of-file record in the previous test and the row records in a sheet.
TEST(OpenSheet, FailedHandlersInTheWorkbookRecordsStopTheOpen) {
    namespace R = wbr::record;
    const uint16_t types[] = {R::kDimensions,  R::kPageFooter, R::kPageHeader,
                              R::kRefusalFlag, R::kAttribute,  R::kFont,
                              R::kNamedStyle,  R::kFormat,     R::kWorkbookUnused,
                              R::kPrintFlag1,  R::kPrintFlag2, R::kPrintSettingsBegin};
    for (uint16_t type : types) {
        SCOPED_TRACE(type);
        RecordBuilder workbookRecords;
        workbookRecords.record(type, Body().zeros(6000));
        uint32_t offset = 0;
        Workbench bench(oneSheetWorkbook(workbookRecords.bytes(), {}, &offset));
        EXPECT_EQ(bench.open(offset), nullptr);
        expectReleased(bench);
    }
}

}  // namespace
