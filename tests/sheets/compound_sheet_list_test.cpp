// The sheet list of compound files, through a stand-in helper library that
// logs every call: the order of use and of clean-up on every path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/structure_compound.h"
#include "support/structure_fake_ole.h"
#include "support/structure_workbench.h"

namespace {

using hostkit::RecordBuilder;
using structuretest::CompoundBench;
using structuretest::FakeOle;
using structuretest::Workbench;

// Returns a book of two sheets, the first named by a record and the second left to its default
// name. The offset in *second counts from the start of the workbook stream.
std::vector<uint8_t> twoSheetBook(uint32_t *second) {
    RecordBuilder book;
    book.beginFile().beginSheet(0).sheetName("First").extent(1, 1).endSheet();
    *second = book.offset();
    book.beginSheet(1).extent(2, 2).endSheet().endFile();
    return book.bytes();
}

// Lists the same bytes once as a plain file and once per stream name. The plain list is the
// expectation, and the call log fixes the order in which the library is used.
TEST(CompoundSheetList, EitherStreamNameListsTheSameSheets) {
    uint32_t second = 0;
    const std::vector<uint8_t> book = twoSheetBook(&second);
    Workbench plain(book);
    SheetList plainList{};
    ASSERT_EQ(plain.enumerate(&plainList), 1);

    const char *names[] = {"PerfectOffice_MAIN", "NOVELL_MAIN"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        CompoundBench compound;
        compound.fake.streams[name] = book;
        compound.fake.streams["Other"] = {1, 2, 3};
        SheetList list{};
        ASSERT_EQ(compound.bench.enumerate(&list), 1);
        ASSERT_EQ(list.count, plainList.count);
        for (uint32_t i = 0; i < list.count; ++i) {
            EXPECT_STREQ(list.entries[i].name, plainList.entries[i].name);
            EXPECT_EQ(list.entries[i].offset, plainList.entries[i].offset);
        }
        // The offset is the one inside the workbook stream, not a position in the compound file
        // around it.
        EXPECT_EQ(list.entries[1].offset, second);

        // PerfectOffice_MAIN is tried first and NOVELL_MAIN after it is not found, so a book under
        // the second name logs two attempts to open a stream but a single close.
        std::string opened = std::string(name) == "NOVELL_MAIN"
                                 ? "openStream:PerfectOffice_MAIN openStream:NOVELL_MAIN"
                                 : "openStream:PerfectOffice_MAIN";
        // No close of the workbook stream object here, unlike at the close of a sheet.
        EXPECT_EQ(compound.fake.log(), "load:cfstore.dll entry:GetOLEInterface fill openStorage " +
                                           opened + " streamObject release closeStream:" + name +
                                           " closeStorage free");
        EXPECT_EQ(compound.fake.liveLibraries(), 0);
        EXPECT_FALSE(compound.bench.file.isOpen());
        EXPECT_EQ(compound.bench.file.closes(), 2) << "once by the walk, once by the storage";
    }
}

// Makes one step fail per case and compares the whole call log. The tail of the log shows that
// clean-up runs backwards from the last step that succeeded: stream object, stream, storage,
// library. A change that moves a check or a release shows up here as a different tail.
TEST(CompoundSheetList, FailuresGiveBackWhatWasAcquired) {
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas cannot capture and can change nothing but the
        // fake they are given.
        void (*arrange)(FakeOle &);
        const char *logTail;  // the log after "load:cfstore.dll"
    };
    const char *head = "load:cfstore.dll";
    // A null in slot 0, 2, 8, 10, 11 or 12 is noticed right after the table is filled and before
    // the storage is opened, hence the short tail "fill free". Where no stream object is handed
    // out, the tail has closeStream but no release, since there is nothing to release.
    const Case cases[] = {
        {"no library", [](FakeOle &f) { f.loadFails = true; }, ""},
        {"no entry point", [](FakeOle &f) { f.noEntryPoint = true; },
         " entry:GetOLEInterface free"},
        {"no openStorage", [](FakeOle &f) { f.nullSlot = 0; }, " entry:GetOLEInterface fill free"},
        {"no openStream", [](FakeOle &f) { f.nullSlot = 2; }, " entry:GetOLEInterface fill free"},
        {"no closeStorage", [](FakeOle &f) { f.nullSlot = 8; }, " entry:GetOLEInterface fill free"},
        {"no closeStream", [](FakeOle &f) { f.nullSlot = 10; }, " entry:GetOLEInterface fill free"},
        {"no streamObject", [](FakeOle &f) { f.nullSlot = 11; },
         " entry:GetOLEInterface fill free"},
        {"no releaseStreamObject", [](FakeOle &f) { f.nullSlot = 12; },
         " entry:GetOLEInterface fill free"},
        {"storage refused", [](FakeOle &f) { f.storageFails = true; },
         " entry:GetOLEInterface fill openStorage free"},
        {"neither stream", [](FakeOle &f) { f.streams.clear(); },
         " entry:GetOLEInterface fill openStorage openStream:PerfectOffice_MAIN "
         "openStream:NOVELL_MAIN closeStorage free"},
        {"no stream object", [](FakeOle &f) { f.noStreamObject = true; },
         " entry:GetOLEInterface fill openStorage openStream:PerfectOffice_MAIN streamObject "
         "closeStream:PerfectOffice_MAIN closeStorage free"},
        {"workbook stream too short",
         [](FakeOle &f) {
             // The stream ends inside its first record. By then the stream object exists, so the
             // tail includes its release.
             f.streams["PerfectOffice_MAIN"] = {0, 0};
         },
         " entry:GetOLEInterface fill openStorage openStream:PerfectOffice_MAIN streamObject "
         "release closeStream:PerfectOffice_MAIN closeStorage free"},
        {"not a workbook",
         [](FakeOle &f) {
             // Here the first record can be read but does not begin a file, and the clean-up is
             // the same as for the short stream.
             f.streams["PerfectOffice_MAIN"] = {1, 0, 0, 0};
         },
         " entry:GetOLEInterface fill openStorage openStream:PerfectOffice_MAIN streamObject "
         "release closeStream:PerfectOffice_MAIN closeStorage free"},
    };
    uint32_t second = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CompoundBench compound;
        // The good book goes in before arrange runs, so that a case may replace or clear it; in
        // the other cases the arranged fault is the sole reason to fail.
        compound.fake.streams["PerfectOffice_MAIN"] = twoSheetBook(&second);
        c.arrange(compound.fake);
        SheetList list{};
        EXPECT_EQ(compound.bench.enumerate(&list), 0);
        // The list started zeroed, so a null here means that the failure handed out no array.
        EXPECT_EQ(list.entries, nullptr);
        EXPECT_EQ(compound.fake.log(), std::string(head) + c.logTail);
        EXPECT_EQ(compound.fake.liveLibraries(), 0);
        EXPECT_FALSE(compound.bench.file.isOpen());
        // The block left is the reader; no array from a partly finished listing remains.
        EXPECT_EQ(compound.bench.host.pool().liveBlocks(), 1u);
    }
}

// Slot 1 is not among the slots that the listing requires, so a null there must not refuse the
// library. The book sits under NOVELL_MAIN, which takes the listing through the second attempt as
// well.
TEST(CompoundSheetList, UnusedSlotMayBeNull) {
    CompoundBench compound;
    uint32_t second = 0;
    compound.fake.streams["NOVELL_MAIN"] = twoSheetBook(&second);
    compound.fake.nullSlot = 1;
    SheetList list{};
    EXPECT_EQ(compound.bench.enumerate(&list), 1);
    EXPECT_EQ(list.count, 2u);
}

}  // namespace
