// Opening a sheet of a compound file, through a stand-in helper library that
// logs every call: the same state as the plain stream, and the clean-up order
// at close and on every failed open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/attribute_bytes.h"
#include "support/structure_compound.h"
#include "support/structure_fake_ole.h"
#include "support/structure_sheet_state.h"
#include "support/structure_workbench.h"

namespace {

using hostkit::Body;
using hostkit::RecordBuilder;
using structuretest::CompoundBench;
using structuretest::describeSheetState;
using structuretest::FakeOle;
using structuretest::Workbench;

// A workbook that touches every list, text and layout field.
std::vector<uint8_t> richBook(uint32_t *sheetOffset) {
    RecordBuilder book;
    book.beginFile(0x1007)
        .font(10, 0x01, "Arial")
        .font(12, 0x22, "Times")
        .namedStyle(1, 0x0008, "Heading")
        .attribute(testsupport::attributeBytes({.format = 0x12,
                                                .alignment = 0x8B,
                                                .colors = 0x63,
                                                .patternAndText = 0x21,
                                                .font = 2,
                                                .borders = 0xE4,
                                                .namedStyle = 1,
                                                .borderColors12 = 0x12,
                                                .borderColors34 = 0x34}))
        .attribute(testsupport::attributeBytes({.format = 0x05, .font = 1}))
        .customFormat(3, "N0.00")
        .dimensions(9, 99)
        .printSettingsBegin(Body().u16(0))
        .printFlag1(0)
        .pageHeader("Header")
        .pageFooter("Footer")
        .printSettingsEnd();
    *sheetOffset = book.offset();
    book.beginSheet(0)
        .extent(4, 19)
        .defaultRowHeight(300)
        .defaultColumnWidth(0x8400)
        .rowHeight(2, 400)
        .rowHeights(5, 6, 500)
        .hiddenRows(Body().u8(0x01))
        .columnWidth(1, 2000)
        .hiddenColumns(Body().u8(0x04))
        .columnAttribute(3, 1)
        .number(0, 0, 1.5)
        .endSheet()
        .endFile();
    return book.bytes();
}

// Both benches hold the same bytes, one as a plain file and one as a stream of the compound file,
// so equal state descriptions show that record reading does not depend on where the stream comes
// from.
TEST(OpenCompound, NovellStreamGivesTheStateOfThePlainStream) {
    uint32_t offset = 0;
    const std::vector<uint8_t> book = richBook(&offset);
    Workbench plain(book);
    SheetContext *plainSheet = plain.open(offset);
    ASSERT_NE(plainSheet, nullptr);

    CompoundBench compound;
    // With no PerfectOffice_MAIN stream here, the open must fall back to NOVELL_MAIN. The log
    // below shows that order: the first name is tried and fails, then the second one is opened.
    compound.fake.streams["NOVELL_MAIN"] = book;
    SheetContext *sheet = compound.bench.open(offset);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(describeSheetState(sheet), describeSheetState(plainSheet));
    EXPECT_EQ(sheet->input.oleStreamKind, wbr::kNovellStream);
    EXPECT_NE(sheet->input.oleStorage, nullptr);
    EXPECT_NE(sheet->input.oleLibrary, nullptr);
    EXPECT_NE(sheet->input.ole.openStorage, nullptr);
    EXPECT_NE(sheet->input.ole.releaseStreamObject, nullptr);
    // Records are read through the stream object made by the library, not through the file's own
    // stream.
    EXPECT_NE(sheet->input.stream, compound.bench.file.stream());
    EXPECT_EQ(compound.fake.log(),
              "load:cfstore.dll entry:#26 fill openStorage openStream:PerfectOffice_MAIN "
              "openStream:NOVELL_MAIN streamObject");
    EXPECT_TRUE(compound.bench.file.isOpen()) << "the storage holds the file it reopened";

    // Emptying the log lets the closing calls be compared on their own.
    compound.fake.calls.clear();
    EXPECT_EQ(compound.bench.close(sheet), 0);
    // Clean-up runs backwards through the acquisitions: the stream object is closed and released,
    // then the stream, then the storage. The library goes last because the earlier calls run
    // through functions it supplied.
    EXPECT_EQ(compound.fake.log(), "close release closeStream:NOVELL_MAIN closeStorage free");
    EXPECT_EQ(compound.fake.liveLibraries(), 0);
    EXPECT_FALSE(compound.bench.file.isOpen());
    // The block still live is the reader, which outlasts the sheets opened through it.
    EXPECT_EQ(compound.bench.host.pool().liveBlocks(), 1u);
    plain.close(plainSheet);
    EXPECT_EQ(plain.host.pool().liveBlocks(), 1u);
}

// The cases fail at ever later steps of the open. Each log must show what had been acquired by
// then being given back in reverse order, and nothing released that was not acquired.
TEST(OpenCompound, FailedOpensGiveBackWhatWasAcquired) {
    struct Case {
        const char *what;
        void (*arrange)(FakeOle &);
        // Null stands for a failure after the stream object exists, while records are read. The
        // expected log is then the whole opening sequence followed by the whole clean-up.
        const char *log;
    };
    const char *opened =
        "load:cfstore.dll entry:#26 fill openStorage openStream:PerfectOffice_MAIN streamObject";
    const Case cases[] = {
        {"no library", [](FakeOle &f) { f.loadFails = true; }, "load:cfstore.dll"},
        {"no entry point", [](FakeOle &f) { f.noEntryPoint = true; },
         "load:cfstore.dll entry:#26 free"},
        {"a needed slot is null", [](FakeOle &f) { f.nullSlot = 10; },
         "load:cfstore.dll entry:#26 fill free"},
        {"storage refused", [](FakeOle &f) { f.storageFails = true; },
         "load:cfstore.dll entry:#26 fill openStorage free"},
        {"neither stream", [](FakeOle &f) { f.streams.clear(); },
         "load:cfstore.dll entry:#26 fill openStorage openStream:PerfectOffice_MAIN "
         "openStream:NOVELL_MAIN closeStorage free"},
        {"no stream object", [](FakeOle &f) { f.noStreamObject = true; },
         "load:cfstore.dll entry:#26 fill openStorage openStream:PerfectOffice_MAIN streamObject "
         "closeStream:PerfectOffice_MAIN closeStorage free"},
        {"workbook without sheets",
         [](FakeOle &f) {
             // The compound part succeeds here and the workbook is well formed, but its
             // end-of-file record arrives before a sheet does.
             f.streams["PerfectOffice_MAIN"] = RecordBuilder().beginFile().endFile().bytes();
         },
         nullptr},
        {"refused workbook",
         [](FakeOle &f) {
             // The refusal flag stops the open among the workbook records, so this case too must
             // undo every acquisition.
             f.streams["PerfectOffice_MAIN"] = RecordBuilder().beginFile().refusalFlag(1).bytes();
         },
         nullptr},
    };
    uint32_t offset = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CompoundBench compound;
        // The good workbook goes in before arrange runs, because some cases clear or replace it.
        // The offset keeps pointing into this book even when the stream is replaced; those opens
        // fail before a sheet is reached.
        compound.fake.streams["PerfectOffice_MAIN"] = richBook(&offset);
        c.arrange(compound.fake);
        EXPECT_EQ(compound.bench.open(offset), nullptr);
        std::string expected =
            c.log ? c.log
                  : std::string(opened) +
                        " close release closeStream:PerfectOffice_MAIN closeStorage free";
        EXPECT_EQ(compound.fake.log(), expected);
        EXPECT_EQ(compound.fake.liveLibraries(), 0);
        EXPECT_FALSE(compound.bench.file.isOpen());
        // A count above 1 would mean that the failed open leaked its context or something hanging
        // from it.
        EXPECT_EQ(compound.bench.host.pool().liveBlocks(), 1u)
            << compound.bench.host.pool().report();
    }
}

}  // namespace
