/*
 * Checks the sheet list built from plain workbook streams made in memory. The walk takes a sheet's
 * number and name records as it meets them and adds an entry at the sheet's first extent record
 * that has a body; if none turns up, a single fallback entry stands in. The list given to the
 * caller points at an array that the reader owns, so it holds until the next successful
 * enumeration or the reader's destruction. Block counts and refused allocations check that
 * ownership: one live block is the reader alone, two are the reader and its array.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/reader_context.h"
#include "support/structure_workbench.h"

namespace {

using hostkit::Body;
using hostkit::RecordBuilder;
using structuretest::Workbench;

// The two fields that differ from sheet to sheet. The others are the same for all entries built
// from data, and expectListed checks them as constants.
struct Listed {
    std::string name;
    uint32_t offset;
};

// Compares a list entry by entry. The count is asserted first, so the loop cannot run past the
// array; a failed ASSERT here leaves this helper but not the test that called it. An all-zero
// entry of a sheet without data does not pass, since kind and marker would differ.
void expectListed(const SheetList &list, const std::vector<Listed> &expected) {
    ASSERT_EQ(list.count, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const SheetEntry &entry = list.entries[i];
        EXPECT_STREQ(entry.name, expected[i].name.c_str());
        EXPECT_EQ(entry.nameLength, expected[i].name.size());
        EXPECT_EQ(entry.offset, expected[i].offset);
        EXPECT_EQ(entry.flag, 0);
        EXPECT_EQ(entry.kind, 0x4000u);
        EXPECT_EQ(entry.marker, 0xFFFFFFFFu);
    }
}

// Fills the list with 0x5A so that a stray write into the host's area can be seen. Count and
// entries are then cleared, because the failure tests expect to find them 0 and null.
SheetList freshList() {
    SheetList list;
    std::memset(&list, 0x5A, sizeof list);
    list.count = 0;
    list.entries = nullptr;
    return list;
}

void expectHostAreaUntouched(const SheetList &list) {
    for (uint8_t byte : list.hostArea) ASSERT_EQ(byte, 0x5A);
}

// The numbers sit on both sides of each change in the naming. From 26 on, the first letter is
// number / 26 - 1 and the second number % 26: 52 gives 1 and 0, "BA", and 255 gives 8 and 21,
// "IV".
TEST(SheetList, DefaultNamesFollowTheSheetNumber) {
    const uint8_t numbers[] = {0, 25, 26, 51, 52, 255};
    const char *names[] = {"A", "Z", "AA", "AZ", "BA", "IV"};
    RecordBuilder book;
    book.beginFile();
    std::vector<Listed> expected;
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        expected.push_back({names[i], book.offset()});
        book.beginSheet(numbers[i]).extent(1, 1).number(0, 0, 1.0).endSheet();
    }
    book.endFile();
    Workbench bench(book.bytes());
    SheetList list = freshList();
    ASSERT_EQ(bench.enumerate(&list), 1);
    expectListed(list, expected);
    expectHostAreaUntouched(list);
    EXPECT_FALSE(bench.file.isOpen());
    // One open is enough for the whole list: the names and offsets come from a single walk.
    EXPECT_EQ(bench.file.opens(), 1);
}

// A name body of up to 63 bytes, its NUL included, is kept whole. A longer one becomes " ... " and
// its last 58 bytes, which is 63 again. With a NUL those 58 bytes are 57 characters and the NUL,
// so the name has 62; without one they are all characters, and the name has 63.
TEST(SheetList, NameRecords) {
    const std::string chars62(62, 'n');
    std::string tail57;
    // The letters run through the alphabet, so a tail cut one byte too early or too late does not
    // compare equal.
    for (int i = 0; i < 57; ++i) tail57 += static_cast<char>('a' + i % 26);
    struct Case {
        const char *what;
        std::vector<uint8_t> body;
        std::string name;
    };
    // The totals count the NUL that text() adds: "123456" and the tail make 63 characters and 64
    // bytes, the shortest body that is cut. The 300 bytes are 242 + 57 + 1.
    const Case cases[] = {
        {"63 bytes kept whole", Body().text(chars62), chars62},
        {"63 bytes without NUL", Body().text(chars62 + "x", false), chars62 + "x"},
        {"64 bytes", Body().text("123456" + tail57), " ... " + tail57},
        {"300 bytes", Body().text(std::string(242, 'q') + tail57), " ... " + tail57},
        {"long without NUL", Body().text("1234567" + tail57 + "!", false), " ... " + tail57 + "!"},
        {"text up to its NUL", Body().text("Sales").text("junk"), "Sales"},
        {"empty body", {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordBuilder book;
        book.beginFile();
        uint32_t offset = book.offset();
        // Sheet number 3 would be called "D" by default, so the case with the empty body shows
        // that an empty name record still replaces the default name.
        book.beginSheet(3)
            .record(wbr::record::kSheetName, c.body)
            .extent(1, 1)
            .endSheet()
            .endFile();
        Workbench bench(book.bytes());
        SheetList list = freshList();
        ASSERT_EQ(bench.enumerate(&list), 1);
        expectListed(list, {{c.name, offset}});
        EXPECT_LE(list.entries[0].nameLength, 63u);
    }
}

// The entry is made at the first extent, with the name known by then. "After" and the second
// extent add no entry and do not rename the one made, and "Late" does not pass to the next sheet,
// which has its own name.
TEST(SheetList, OneEntryPerSheetFromItsFirstExtentRecord) {
    RecordBuilder book;
    book.beginFile();
    uint32_t first = book.offset();
    book.beginSheet(0).sheetName("Before").extent(1, 1).sheetName("After").extent(2, 2);
    book.record(wbr::record::kSheetName, Body().text("Late")).endSheet();
    uint32_t second = book.offset();
    // A sheet-name record of the next sheet, before its extent, names it.
    book.beginSheet(1).sheetName("Second").extent(1, 1).endSheet().endFile();
    Workbench bench(book.bytes());
    SheetList list = freshList();
    ASSERT_EQ(bench.enumerate(&list), 1);
    expectListed(list, {{"Before", first}, {"Second", second}});
}

// An extent record without a body makes no entry by itself. When a sheet with data follows, the
// empty sheet still takes its place in the array, as an entry of zeros, so the index of an entry
// matches the order of the sheets.
TEST(SheetList, SheetsWithoutDataAndTheFallbackEntry) {
    RecordBuilder emptyThenFull;
    emptyThenFull.beginFile().beginSheet(0).record(wbr::record::kSheetExtent).endSheet();
    uint32_t full = emptyThenFull.offset();
    emptyThenFull.beginSheet(1).extent(1, 1).endSheet().endFile();
    Workbench bench(emptyThenFull.bytes());
    SheetList list = freshList();
    ASSERT_EQ(bench.enumerate(&list), 1);
    ASSERT_EQ(list.count, 2u);
    const SheetEntry zero{};
    EXPECT_EQ(std::memcmp(&list.entries[0], &zero, sizeof zero), 0);
    EXPECT_STREQ(list.entries[1].name, "B");
    EXPECT_EQ(list.entries[1].offset, full);

    // No extent with a body: one entry "A" at the last beginning-of-sheet record.
    RecordBuilder noData;
    noData.beginFile().beginSheet(4).record(wbr::record::kSheetExtent).endSheet();
    uint32_t last = noData.offset();
    noData.beginSheet(5).sheetName("Named").endSheet().endFile();
    Workbench fallback(noData.bytes());
    list = freshList();
    ASSERT_EQ(fallback.enumerate(&list), 1);
    // The fallback takes its offset from the last sheet but ignores that sheet's number and name:
    // neither "F" nor "Named" appears.
    expectListed(list, {{"A", last}});

    // No sheet at all: the entry points at the start of the stream.
    RecordBuilder noSheet;
    noSheet.beginFile().font(10, 0, "Arial").endFile();
    Workbench none(noSheet.bytes());
    list = freshList();
    ASSERT_EQ(none.enumerate(&list), 1);
    expectListed(list, {{"A", 0}});
}

// Running out of data after at least one entry counts as success, and the list holds the sheets
// found so far.
TEST(SheetList, EndOfDataKeepsWhatWasFound) {
    RecordBuilder book;
    book.beginFile();
    uint32_t first = book.offset();
    book.beginSheet(0).extent(1, 1).endSheet();
    // The size at this point is where the second sheet's records start, so the cuts below can be
    // given relative to it.
    const std::size_t afterFirst = book.bytes().size();
    book.beginSheet(1).sheetName("Cut").extent(1, 1).endSheet().endFile();
    const std::vector<uint8_t> whole = book.bytes();

    // Cut anywhere inside the second sheet up to its extent's header.
    const std::size_t cuts[] = {afterFirst + 2, afterFirst + 5, afterFirst + 9, afterFirst + 14,
                                afterFirst + 16};
    // "Cut" has been named in the later cuts but its extent is never reached whole, so it must not
    // appear in the list.
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        Workbench bench(std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
        SheetList list = freshList();
        ASSERT_EQ(bench.enumerate(&list), 1);
        expectListed(list, {{"A", first}});
        EXPECT_FALSE(bench.file.isOpen());
    }

    // Bodies that would not fit the working buffer end the walk as well.
    const uint16_t bigTypes[] = {0xCA, 0xCC};
    for (uint16_t type : bigTypes) {
        RecordBuilder big;
        big.beginFile().beginSheet(0).extent(1, 1).endSheet();
        // The 0xCC record needs a second sheet to belong to. An extent follows the oversized
        // record, so a walk that carried on past it would list that sheet too, and the count of 1
        // shows that it stopped.
        if (type == 0xCC) big.beginSheet(1);
        big.record(type, Body().zeros(5121)).extent(1, 1).endSheet().endFile();
        Workbench bench(big.bytes());
        SheetList list = freshList();
        ASSERT_EQ(bench.enumerate(&list), 1);
        EXPECT_EQ(list.count, 1u) << type;
    }
}

// These inputs fail outright, with no fallback entry: a stream that starts with another record,
// one that ends inside its first record, and an empty one.
TEST(SheetList, Failures) {
    RecordBuilder notBeginningOfFile;
    notBeginningOfFile.font(10, 0, "Arial").beginSheet(0).extent(1, 1).endSheet().endFile();
    const std::vector<uint8_t> cases[] = {notBeginningOfFile.bytes(), {0x00, 0x00, 0x02}, {}};
    for (const auto &bytes : cases) {
        Workbench bench(bytes);
        SheetList list = freshList();
        EXPECT_EQ(bench.enumerate(&list), 0);
        EXPECT_EQ(list.count, 0u);
        EXPECT_EQ(list.entries, nullptr);
        EXPECT_FALSE(bench.file.isOpen());
        EXPECT_EQ(bench.host.pool().liveBlocks(), 1u);
        bench.destroy();
        EXPECT_EQ(bench.host.pool().liveBlocks(), 0u);
    }

    RecordBuilder good;
    good.beginFile().beginSheet(0).extent(1, 1).endSheet().endFile();
    Workbench refused(good.bytes());
    // When the file cannot be opened there is nothing to close, so the count of closes must stay
    // at 0.
    refused.file.setOpenFails(true);
    SheetList list = freshList();
    EXPECT_EQ(refused.enumerate(&list), 0);
    EXPECT_EQ(refused.file.closes(), 0);

    SheetReaderInterface table{};
    wbrGetSheetReaderInterface(&table);
    hostkit::HostEnvironment host;
    // This reader is made through the interface table because it gets a null where the workbench
    // would supply its stream. Enumerating must then return 0, and the reader can still be
    // destroyed.
    ReaderContext *noStream = table.createReader(0, 0, nullptr, host.services(), 0, 0);
    EXPECT_EQ(table.enumerateSheets(noStream, &list, 0), 0);
    table.destroyReader(noStream);
}

// After the second enumeration first.entries points to freed memory, so the test reads second
// alone from there on.
TEST(SheetList, EveryBlockGoesBackAndARepeatReplacesTheArray) {
    RecordBuilder book;
    book.beginFile();
    for (uint8_t n = 0; n < 5; ++n) book.beginSheet(n).extent(1, 1).endSheet();
    book.endFile();
    Workbench bench(book.bytes());
    SheetList first = freshList();
    ASSERT_EQ(bench.enumerate(&first), 1);
    EXPECT_EQ(bench.host.pool().liveBlocks(), 2u);
    SheetList second = freshList();
    ASSERT_EQ(bench.enumerate(&second), 1);
    EXPECT_EQ(bench.host.pool().liveBlocks(), 2u) << "the first array is freed";
    EXPECT_EQ(second.count, 5u);
    // Equal pointers show that the caller gets the reader's own array and not a copy, so the
    // caller must not free it.
    EXPECT_EQ(bench.reader->sheets.entries, second.entries);
    EXPECT_EQ(bench.reader->sheets.count, 5u);

    // A failed enumeration keeps the reader's array.
    bench.file.setData({0x01, 0x00, 0x00, 0x00});
    SheetList third = freshList();
    EXPECT_EQ(bench.enumerate(&third), 0);
    // The old array is replaced on success alone. A list obtained earlier therefore stays valid
    // through a failed repeat.
    EXPECT_EQ(bench.reader->sheets.entries, second.entries);
    bench.destroy();
    EXPECT_EQ(bench.host.pool().liveBlocks(), 0u);
}

TEST(SheetList, ArrayThatCannotGrowEndsTheWalk) {
    RecordBuilder book;
    book.beginFile();
    for (uint8_t n = 0; n < 5; ++n) book.beginSheet(n).extent(1, 1).endSheet();
    book.endFile();
    // Allocations after the reader: the array for one entry, its growth to 2,
    // 4 and 8 entries (at sheets 2, 3 and 5), then its trim to 5. A refused
    // doubling asks for the exact size next. The sheets kept so far stay
    // listed; with none kept the enumeration fails rather than list a
    // fallback entry for a sheet it could not keep.
    struct Case {
        // Counted from 1, starting with the first allocation after the failure has been set up.
        uint64_t failing;
        bool onward;  // every allocation from `failing` on fails
        uint32_t count;
    };
    // With {3, true, 2} the array for one entry and the growth to 2 succeed; at the third sheet
    // both the doubling to 4 and the request for exactly 3 are refused, so two sheets stay. With
    // {3, false, 5} the doubling alone is refused, the exact size is granted and the walk goes on
    // to all five. In {5, true, 5} the trim is refused, which costs no entry.
    const Case cases[] = {{1, true, 0}, {2, true, 1},  {3, true, 2}, {4, true, 4},
                          {5, true, 5}, {3, false, 5}, {4, false, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.failing << (c.onward ? " onward" : " alone"));
        Workbench bench(book.bytes());
        // This call comes before the failure is set up, so that allocation 1 is the array and not
        // the reader.
        bench.enumerate(nullptr);
        if (c.onward)
            bench.host.pool().failFrom(c.failing);
        else
            bench.host.pool().failAllocation(c.failing);
        SheetList list = freshList();
        EXPECT_EQ(bench.enumerate(&list), c.count > 0 ? 1 : 0);
        EXPECT_EQ(list.count, c.count);
        EXPECT_EQ(bench.host.pool().liveBlocks(), c.count > 0 ? 2u : 1u);
        EXPECT_FALSE(bench.file.isOpen());
        // With no sheet kept there is no array to look at: the reader and the list are not
        // compared.
        if (c.count == 0) continue;
        EXPECT_EQ(bench.reader->sheets.entries, list.entries);
        // The sheets kept are the first ones in file order, so their default names run from "A"
        // without a gap.
        for (uint32_t i = 0; i < c.count; ++i) EXPECT_EQ(list.entries[i].name[0], 'A' + int(i));
    }

    // The fallback entry itself cannot be had.
    RecordBuilder noData;
    noData.beginFile().beginSheet(0).endSheet().endFile();
    Workbench bench(noData.bytes());
    bench.enumerate(nullptr);
    // A single refusal is enough here, although later allocations would succeed: the array for one
    // entry is not asked for again.
    bench.host.pool().failAllocation(1);
    SheetList list = freshList();
    EXPECT_EQ(bench.enumerate(&list), 0);
    EXPECT_EQ(list.entries, nullptr);
    EXPECT_EQ(bench.host.pool().liveBlocks(), 1u);
}

// Many sheets, some without data between them: the array grows by doubling,
// yet every entry and the count are what a growth by one entry per sheet
// gives, with the empty sheets' entries all zero.
TEST(SheetList, ManySheetsListedAsOneByOneGrowthLists) {
    RecordBuilder book;
    book.beginFile();
    std::vector<uint32_t> offsets;
    // More than the 256 values of a sheet number, so the numbers wrap: sheet 256 is "A" again and
    // sheet 299 has number 43, "AR". Offsets keep the repeated names apart.
    const uint32_t sheets = 300;
    for (uint32_t n = 0; n < sheets; ++n) {
        offsets.push_back(book.offset());
        book.beginSheet(uint8_t(n));
        // Sheets 3, 10, 17 and so on have no data. The last one, 299, leaves a remainder of 5 and
        // has data, which is why the count reaches the full 300; empty sheets at the end would not
        // be counted.
        if (n % 7 == 3)
            book.record(wbr::record::kSheetExtent);
        else
            book.extent(1, 1);
        book.endSheet();
    }
    // A trailing sheet without data adds nothing.
    book.beginSheet(0).record(wbr::record::kSheetExtent).endSheet().endFile();
    Workbench bench(book.bytes());
    SheetList list = freshList();
    ASSERT_EQ(bench.enumerate(&list), 1);
    ASSERT_EQ(list.count, sheets);
    // Cleared with memset and not by an initializer, because memcmp also compares any padding
    // bytes, and an initializer need not set those.
    SheetEntry zero;
    std::memset(&zero, 0, sizeof zero);
    for (uint32_t n = 0; n < sheets; ++n) {
        SCOPED_TRACE(n);
        const SheetEntry &entry = list.entries[n];
        if (n % 7 == 3) {
            EXPECT_EQ(std::memcmp(&entry, &zero, sizeof entry), 0);
            continue;
        }
        SheetEntry expected;
        std::memset(&expected, 0, sizeof expected);
        // The expected name follows the wrapped number that was stored in the file, not the
        // sheet's place in the list.
        const uint8_t number = uint8_t(n);
        if (number < 26) {
            expected.name[0] = char('A' + number);
        } else {
            expected.name[0] = char('A' + number / 26 - 1);
            expected.name[1] = char('A' + number % 26);
        }
        expected.nameLength = uint32_t(std::strlen(expected.name));
        expected.kind = 0x4000;
        expected.offset = offsets[n];
        expected.marker = 0xFFFFFFFF;
        EXPECT_EQ(std::memcmp(&entry, &expected, sizeof entry), 0);
    }
    EXPECT_EQ(bench.host.pool().liveBlocks(), 2u);
}

}  // namespace
