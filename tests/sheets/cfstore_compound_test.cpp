// Compound files read through the built helper library: both stream names
// give what the plain stream gives, and the library never stays loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostkit/compound_writer.h"
#include "support/paths.h"
#include "support/structure_sheet_state.h"
#include "support/structure_workbench.h"

namespace {

using hostkit::Body;
using hostkit::RecordBuilder;
using structuretest::describeSheetState;
using structuretest::Workbench;

// Builds a book of two sheets and reports in *second where the second one starts. The offset is
// taken after the first sheet has ended and before the second begins, which makes it the value
// that the sheet list gives and that open() takes. Fonts, print settings, a row height and a
// column width are there to give the state comparison something to differ in.
std::vector<uint8_t> twoSheetBook(uint32_t *second) {
    RecordBuilder book;
    book.beginFile()
        .font(10, 0x01, "Arial")
        .printSettingsBegin()
        .pageHeader("Header")
        .printSettingsEnd()
        .beginSheet(0)
        .sheetName("First")
        .extent(1, 1)
        .endSheet();
    *second = book.offset();
    book.beginSheet(1)
        .extent(4, 19)
        .rowHeight(2, 400)
        .columnWidth(1, 2000)
        .number(0, 0, 1.5)
        .endSheet()
        .endFile();
    return book.bytes();
}

// Holds copies of the names and offsets, so that two listings can be compared with == whatever
// becomes of the readers' own arrays.
struct Listing {
    int result;
    std::vector<std::string> names;
    std::vector<uint32_t> offsets;
};

Listing listSheets(Workbench &bench) {
    SheetList list{};
    Listing out{bench.enumerate(&list), {}, {}};
    // Testing out.result in the loop leaves both vectors empty after a failed enumeration,
    // whatever the count says.
    for (uint32_t i = 0; out.result && i < list.count; ++i) {
        out.names.push_back(list.entries[i].name);
        out.offsets.push_back(list.entries[i].offset);
    }
    return out;
}

TEST(CfstoreCompound, BothStreamNamesGiveThePlainSheets) {
    uint32_t second = 0;
    const std::vector<uint8_t> book = twoSheetBook(&second);
    Workbench plain(book);
    Listing plainListing = listSheets(plain);
    ASSERT_EQ(plainListing.result, 1);
    // The plain sheet stays open through both passes of the loop, because its state is described
    // again for each stream name. It is closed after the loop.
    SheetContext *plainSheet = plain.open(second);
    ASSERT_NE(plainSheet, nullptr);

    const std::pair<const char *, wbr::OleStreamKind> names[] = {
        {"PerfectOffice_MAIN", wbr::kPerfectOfficeStream}, {"NOVELL_MAIN", wbr::kNovellStream}};
    for (auto [name, kind] : names) {
        SCOPED_TRACE(name);
        // The workbook is the second stream of the file, so it has to be found by its name and not
        // by its position.
        std::vector<uint8_t> file =
            hostkit::writeCompoundFile({{"Other", {1, 2, 3, 4}}, {name, book}});
        ASSERT_FALSE(file.empty());
        Workbench bench(file);
        bench.host.setOleLibraryPath(testsupport::cfstorePath());

        Listing listing = listSheets(bench);
        EXPECT_EQ(listing.result, 1);
        EXPECT_EQ(listing.names, plainListing.names);
        EXPECT_EQ(listing.offsets, plainListing.offsets);
        // Listing loads the library and lets it go again before it returns. An open sheet, in
        // contrast, holds one library until it is closed, as the count of 1 further down shows.
        EXPECT_EQ(bench.host.liveLibraries(), 0);
        EXPECT_FALSE(bench.file.isOpen());

        SheetContext *sheet = bench.open(second);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(describeSheetState(sheet), describeSheetState(plainSheet));
        EXPECT_EQ(sheet->input.oleStreamKind, kind);
        EXPECT_NE(sheet->input.oleStorage, nullptr);
        EXPECT_NE(sheet->input.oleLibrary, nullptr);
        EXPECT_EQ(bench.host.liveLibraries(), 1);
        EXPECT_EQ(bench.close(sheet), 0);
        EXPECT_EQ(bench.host.liveLibraries(), 0);
        EXPECT_FALSE(bench.file.isOpen());
        // The two blocks left are the reader and the sheet array from the listing; closing the
        // sheet has given back its own.
        EXPECT_EQ(bench.host.pool().liveBlocks(), 2u) << bench.host.pool().report();
    }
    plain.close(plainSheet);
}

TEST(CfstoreCompound, WithoutAWorkbookStreamNothingStays) {
    uint32_t second = 0;
    // The stream's name shares its beginning with a workbook stream's name, so a match on the
    // prefix alone would wrongly succeed. The call also sets second, which the open below needs.
    std::vector<uint8_t> file =
        hostkit::writeCompoundFile({{"PerfectOffice_OTHER", twoSheetBook(&second)}});
    ASSERT_FALSE(file.empty());
    Workbench bench(file);
    bench.host.setOleLibraryPath(testsupport::cfstorePath());
    EXPECT_EQ(listSheets(bench).result, 0);
    EXPECT_EQ(bench.open(second), nullptr);
    // One load comes from the listing and one from the open: the failed listing leaves no library
    // behind for the open to reuse.
    EXPECT_EQ(bench.host.libraryLoads(), 2);
    EXPECT_EQ(bench.host.liveLibraries(), 0);
    EXPECT_FALSE(bench.file.isOpen());
    EXPECT_EQ(bench.host.pool().liveBlocks(), 1u) << bench.host.pool().report();

    // A host that cannot load the helper: both fail without a trace.
    Workbench noHelper(file);
    // No library path was set on this host.
    EXPECT_EQ(listSheets(noHelper).result, 0);
    EXPECT_EQ(noHelper.open(second), nullptr);
    EXPECT_FALSE(noHelper.file.isOpen());
    EXPECT_EQ(noHelper.host.pool().liveBlocks(), 1u);
}

}  // namespace
