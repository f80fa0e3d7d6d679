/*
 * Takes workbooks through their whole life: bytes or a file go in through openBytes or openFile,
 * the sheet list is compared, and sheets are then read by callback or cursor. Many inputs are
 * built record by record, so that the expected offsets, texts and errors are known beforehand. The
 * fixture gives each test a fresh host and module, and the host's pool and library counts show
 * whether anything stayed live. A workbook has to be open before its sheets are read, and one
 * sheet has to be closed before the next is opened.
 */
#include "hostkit/workbook.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <tuple>

#include "hostkit/compound_writer.h"
#include "hostkit/file_stream.h"
#include "hostkit/record_builder.h"
#include "hostkit/record_stream_check.h"
#include "support/attribute_bytes.h"
#include "support/crafted_compound.h"
#include "support/paths.h"

namespace {

using hostkit::Body;
using hostkit::HostEnvironment;
using hostkit::RecordBuilder;
using hostkit::Workbook;
using hostkit::WorkbookError;

// What a test keeps of one element, copied inside the callback.
struct Seen {
    uint32_t kind = 0;
    // Column and row count from 1, as the module reports them: the label written at (2, 1) is seen
    // at column 3, row 2.
    uint32_t column = 0;
    uint32_t row = 0;
    std::string text;
    // Tells a null text from an empty one; the string alone cannot, as both leave it empty.
    bool hasText = false;
};

// A workbook of two sheets: "Data" with a header, a footer and three cells,
// and an unnamed second sheet (listed as "B") with one label.
struct TwoSheets {
    std::vector<uint8_t> bytes;
    // Where each begin-sheet record starts, counted from the first byte of the record stream and
    // not of a compound file around it.
    uint32_t first = 0;
    uint32_t second = 0;
};

// Cells are written as column, then row, both from 0. The page texts stand before the first sheet
// in the stream, yet they are delivered as elements when sheet 0 is read.
TwoSheets twoSheets() {
    TwoSheets book;
    RecordBuilder b;
    b.beginFile(0x1002);
    b.printSettingsBegin(Body().u8(0));
    b.pageHeader("Head");
    b.pageFooter("Foot");
    b.printSettingsEnd();
    // Taken before the begin-sheet record is appended, so it is the offset of that record itself
    // and not of the one after it.
    book.first = b.offset();
    b.beginSheet(0).sheetName("Data").extent(2, 1);
    b.label(0, 0, "Total").integer(1, 0, 42).label(2, 1, "last");
    b.endSheet();
    book.second = b.offset();
    // This sheet gets no sheetName, so the list has to make a name from its position: index 1
    // gives "B".
    b.beginSheet(1).extent(0, 0).label(0, 0, "second").endSheet();
    b.endFile();
    book.bytes = b.bytes();
    return book;
}

// One unnamed sheet with one label in its first cell. The stream ends with the 4-byte end-of-file
// record, which a later test cuts off.
std::vector<uint8_t> plainWorkbook(const std::string &label) {
    RecordBuilder b;
    b.beginFile(0x1002).beginSheet(0).extent(0, 0).label(0, 0, label).endSheet().endFile();
    return b.bytes();
}

// Members are destroyed in reverse order, so the module goes before the host. The workbooks are
// locals of the test bodies and go before both, which matters because a workbook holds blocks of
// the host's pool until its end. A workbook kept as a member would have to be declared after
// these.
class WorkbookTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp makes the framework leave out the test body, so the tests may
        // use *module without a check of their own.
        module = hostkit::ReaderModule::linked(&wbrGetSheetReaderInterface);
        ASSERT_NE(module, nullptr);
        host.setOleLibraryPath(testsupport::cfstorePath());
    }

    // Records a failure but still returns the null pointer, because the ASSERT macros need a
    // function that returns void. A test that needs the workbook has to assert on the pointer
    // itself. The outcome is left in the fixture's error and message.
    std::unique_ptr<Workbook> open(std::vector<uint8_t> bytes) {
        auto book = Workbook::openBytes(*module, host, std::move(bytes), &error, &message);
        EXPECT_NE(book, nullptr) << message;
        return book;
    }

    // Reads one sheet, counted from 0, to its end and returns copies of its elements. A failed
    // read is recorded as a test failure, and what came before it is still returned.
    std::vector<Seen> read(Workbook &book, std::size_t index) {
        std::vector<Seen> seen;
        // Starts as an error, so that None after the call shows that readSheet set it on success
        // and did not just leave it alone.
        WorkbookError sheetError = WorkbookError::CannotOpen;
        std::string sheetMessage;
        bool ok = book.readSheet(
            index,
            [&](const SheetElement &element) {
                Seen s;
                s.kind = element.kind;
                // The kind says which part of the element holds meaning, so it is tested before
                // cell or page is touched.
                if (element.kind == static_cast<uint32_t>(SheetElementKind::Cell)) {
                    s.column = element.cell.column;
                    s.row = element.cell.row;
                    s.hasText = element.cell.displayText != nullptr;
                    if (s.hasText) s.text = element.cell.displayText;
                } else if (element.kind == static_cast<uint32_t>(SheetElementKind::HeaderText) ||
                           element.kind == static_cast<uint32_t>(SheetElementKind::FooterText)) {
                    s.hasText = element.page.text != nullptr;
                    if (s.hasText) s.text = element.page.text;
                }
                seen.push_back(s);
                // True asks for the next element. False would end the sheet early, which readSheet
                // also counts as success.
                return true;
            },
            &sheetError, &sheetMessage);
        EXPECT_TRUE(ok) << sheetMessage;
        EXPECT_EQ(sheetError, WorkbookError::None);
        return seen;
    }

    // Keeps the cells in the order they came, so that the tests can index them by position.
    static std::vector<Seen> cells(const std::vector<Seen> &seen) {
        std::vector<Seen> out;
        for (const Seen &s : seen)
            if (s.kind == static_cast<uint32_t>(SheetElementKind::Cell)) out.push_back(s);
        return out;
    }

    HostEnvironment host;
    std::unique_ptr<hostkit::ReaderModule> module;
    WorkbookError error = WorkbookError::None;
    std::string message;
};

TEST_F(WorkbookTest, ListsTheSheetsWithNamesAndOffsets) {
    TwoSheets book = twoSheets();
    auto workbook = open(book.bytes);
    ASSERT_NE(workbook, nullptr);
    EXPECT_EQ(error, WorkbookError::None);
    ASSERT_EQ(workbook->sheets().size(), 2u);
    EXPECT_EQ(workbook->sheets()[0].name, "Data");
    EXPECT_EQ(workbook->sheets()[0].offset, book.first);
    EXPECT_EQ(workbook->sheets()[1].name, "B");
    EXPECT_EQ(workbook->sheets()[1].offset, book.second);
}

TEST_F(WorkbookTest, ReadsEachSheetInElementOrderAndFreesEveryText) {
    auto workbook = open(twoSheets().bytes);
    ASSERT_NE(workbook, nullptr);
    // An open workbook already holds pool blocks, so reading is measured against this count and
    // not against 0. Destroying the workbook then has to bring the count down to 0.
    std::size_t baseline = host.pool().liveBlocks();

    std::vector<Seen> seen = read(*workbook, 0);
    // At least one sheet info, one header, one footer and three cells: 1 + 1 + 1 + 3 = 6. This
    // also makes the call of front() below valid.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen.front().kind, static_cast<uint32_t>(SheetElementKind::SheetInfo));
    // Collected by kind, so that a text that never came shows up as an empty string in the
    // comparison and not as a bad index.
    std::map<uint32_t, std::string> pageTexts;
    for (const Seen &s : seen)
        if (s.kind == 13 || s.kind == 14) pageTexts[s.kind] = s.text;
    EXPECT_EQ(pageTexts[13], "Head");
    EXPECT_EQ(pageTexts[14], "Foot");
    std::vector<Seen> data = cells(seen);
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].column, 1u);
    EXPECT_EQ(data[0].row, 1u);
    EXPECT_EQ(data[0].text, "Total");
    EXPECT_EQ(data[1].text, "42");
    EXPECT_EQ(data[2].column, 3u);
    EXPECT_EQ(data[2].row, 2u);

    std::vector<Seen> second = cells(read(*workbook, 1));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].text, "second");

    EXPECT_EQ(host.pool().liveBlocks(), baseline) << host.pool().report();
    EXPECT_EQ(workbook->payloadArena().liveBlocks(), 0u);
    workbook.reset();
    EXPECT_EQ(host.pool().liveBlocks(), 0u) << host.pool().report();
}

TEST_F(WorkbookTest, OneElementRecordServesTheWholeSheetAndTextsDieAfterTheCallback) {
    RecordBuilder b;
    // extent takes the last column and the last row, not counts: rows 0 to 2999 make 3000 cells.
    b.beginFile().beginSheet(0).extent(0, 2999);
    for (uint16_t row = 0; row < 3000; ++row) b.label(0, row, "cell " + std::to_string(row));
    b.endSheet().endFile();
    auto workbook = open(b.bytes());
    ASSERT_NE(workbook, nullptr);

    const SheetElement *record = nullptr;
    std::size_t cellsSeen = 0, mostLiveTexts = 0, mostPoolBlocks = 0;
    bool sameRecord = true;
    ASSERT_TRUE(workbook->readSheet(
        0,
        [&](const SheetElement &element) {
            if (!record) record = &element;
            // Once false, this stays false, so one check after the read covers the element address
            // of all the calls.
            sameRecord = sameRecord && record == &element;
            if (element.kind == static_cast<uint32_t>(SheetElementKind::Cell)) ++cellsSeen;
            // Sampled inside the callback, while the current text is still alive. If texts were
            // kept until the sheet's end, this would climb towards 3000; the bound of 1 below
            // rules that out.
            mostLiveTexts = std::max(mostLiveTexts, workbook->payloadArena().liveBlocks());
            mostPoolBlocks = std::max(mostPoolBlocks, host.pool().liveBlocks());
            return true;
        },
        nullptr, nullptr));
    EXPECT_TRUE(sameRecord);
    EXPECT_EQ(cellsSeen, 3000u);
    EXPECT_LE(mostLiveTexts, 1u) << "only the current element's text is alive";
    EXPECT_LT(mostPoolBlocks, 50u) << "the pool does not grow with the sheet";
}

TEST_F(WorkbookTest, StoppingEarlyClosesTheSheetAndAllowsAnotherRead) {
    auto workbook = open(twoSheets().bytes);
    ASSERT_NE(workbook, nullptr);
    std::size_t baseline = host.pool().liveBlocks();
    int calls = 0;
    // The first call makes calls 1, and 1 < 2 goes on; the second makes it 2, and 2 < 2 stops the
    // sheet there. Stopping is the caller's choice and no error, so readSheet returns true.
    EXPECT_TRUE(workbook->readSheet(
        0, [&](const SheetElement &) { return ++calls < 2; }, nullptr, nullptr));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(host.pool().liveBlocks(), baseline) << host.pool().report();
    EXPECT_EQ(cells(read(*workbook, 0)).size(), 3u);
}

TEST_F(WorkbookTest, ACursorReadsTheSameElementsAndHoldsTheSheetUntilItGoes) {
    auto workbook = open(twoSheets().bytes);
    ASSERT_NE(workbook, nullptr);
    std::size_t baseline = host.pool().liveBlocks();
    // This read has to be over before the cursor is opened, since one sheet at a time may be open.
    // Its copies are what the cursor's elements are compared with.
    std::vector<Seen> expected = read(*workbook, 0);

    auto cursor = workbook->openSheet(0, &error, &message);
    ASSERT_NE(cursor, nullptr) << message;
    // The cursor on sheet 0 is alive, so sheet 1 is refused. The refusal must not disturb that
    // cursor, which the loop below still reads from its first element.
    EXPECT_EQ(workbook->openSheet(1, &error, &message), nullptr);
    EXPECT_EQ(error, WorkbookError::CannotOpenSheet);
    std::size_t count = 0;
    while (const SheetElement *element = cursor->next()) {
        // Stops a cursor that gives too many elements before expected is indexed past its end.
        ASSERT_LT(count, expected.size());
        EXPECT_EQ(element->kind, expected[count].kind) << count;
        if (element->kind == static_cast<uint32_t>(SheetElementKind::Cell) &&
            element->cell.displayText) {
            EXPECT_EQ(element->cell.displayText, expected[count].text);
        }
        ++count;
    }
    EXPECT_EQ(count, expected.size());
    EXPECT_EQ(cursor->next(), nullptr) << "the end stays the end";
    // Destroying the cursor is what closes its sheet, so the pool count and the read of sheet 1
    // have to come after this.
    cursor.reset();
    EXPECT_EQ(host.pool().liveBlocks(), baseline) << host.pool().report();
    EXPECT_EQ(cells(read(*workbook, 1)).size(), 1u);
}

TEST_F(WorkbookTest, AnExceptionFromTheCallbackStillClosesTheSheet) {
    auto workbook = open(twoSheets().bytes);
    ASSERT_NE(workbook, nullptr);
    std::size_t baseline = host.pool().liveBlocks();
    EXPECT_THROW(workbook->readSheet(
                     0,
                     [&](const SheetElement &element) -> bool {
                         // Kind 13 carries the text "Head", so the exception leaves while the
                         // sheet is open and a text has been handed out. The arena count of 0
                         // below shows that this text was freed as well.
                         if (element.kind == 13) throw std::runtime_error("stop");
                         return true;
                     },
                     nullptr, nullptr),
                 std::runtime_error);
    EXPECT_EQ(host.pool().liveBlocks(), baseline) << host.pool().report();
    EXPECT_EQ(workbook->payloadArena().liveBlocks(), 0u);
}

TEST_F(WorkbookTest, SheetErrorsAreReported) {
    auto workbook = open(twoSheets().bytes);
    ASSERT_NE(workbook, nullptr);
    auto never = [](const SheetElement &) { return true; };
    EXPECT_FALSE(workbook->readSheet(2, never, &error, &message));
    EXPECT_EQ(error, WorkbookError::CannotOpenSheet);
    // The index counts from 0 and the message from 1, so index 2 is reported as sheet 3.
    EXPECT_EQ(message, "no sheet 3: the workbook has 2");

    // With 1, pool allocations fail from the first one on; 0 lifts this again, so that the failure
    // does not outlast the check. The workbook was opened before, so the error comes from the
    // sheet.
    host.pool().failFrom(1);
    EXPECT_FALSE(workbook->readSheet(0, never, &error, &message));
    EXPECT_EQ(error, WorkbookError::OutOfMemory);
    host.pool().failFrom(0);
}

TEST_F(WorkbookTest, ASheetCannotBeReadFromInsideAnotherSheetsCallback) {
    auto workbook = open(twoSheets().bytes);
    ASSERT_NE(workbook, nullptr);
    // Starts as true, so that false afterwards proves that the inner call ran and was refused. The
    // outer callback returns false at its first element, so the inner read is tried once.
    bool nested = true;
    WorkbookError nestedError = WorkbookError::None;
    EXPECT_TRUE(workbook->readSheet(
        0,
        [&](const SheetElement &) {
            nested = workbook->readSheet(
                1, [](const SheetElement &) { return true; }, &nestedError, nullptr);
            return false;
        },
        nullptr, nullptr));
    EXPECT_FALSE(nested);
    EXPECT_EQ(nestedError, WorkbookError::CannotOpenSheet);
    EXPECT_EQ(cells(read(*workbook, 1)).size(), 1u) << "the guard is lifted after the read";
}

TEST_F(WorkbookTest, RefusedWorkbookCannotOpenItsSheet) {
    RecordBuilder b;
    // The flag does not hinder the listing, so the workbook opens and the error comes from
    // readSheet. The sheet has no name record, and the message uses the name made from its
    // position, "A".
    b.beginFile().refusalFlag(1).beginSheet(0).extent(0, 0).label(0, 0, "x");
    b.endSheet().endFile();
    auto workbook = open(b.bytes());
    ASSERT_NE(workbook, nullptr);
    EXPECT_FALSE(workbook->readSheet(
        0, [](const SheetElement &) { return true; }, &error, &message));
    EXPECT_EQ(error, WorkbookError::CannotOpenSheet);
    EXPECT_EQ(message, "cannot open sheet \"A\"");
}

TEST_F(WorkbookTest, CompoundFilesUnderEitherNameReadLikeThePlainStream) {
    for (const char *name : {"PerfectOffice_MAIN", "NOVELL_MAIN"}) {
        SCOPED_TRACE(name);
        TwoSheets book = twoSheets();
        auto workbook = open(hostkit::writeCompoundFile({{name, book.bytes}}));
        ASSERT_NE(workbook, nullptr);
        ASSERT_EQ(workbook->sheets().size(), 2u);
        // Offsets stay those within the workbook stream; where the compound file stores that
        // stream is not added to them.
        EXPECT_EQ(workbook->sheets()[1].offset, book.second);
        std::vector<Seen> data = cells(read(*workbook, 0));
        ASSERT_EQ(data.size(), 3u);
        EXPECT_EQ(data[0].text, "Total");
        // Checked while the workbook is still open: the helper library is no longer loaded by
        // then, although the sheets can still be read.
        EXPECT_EQ(host.liveLibraries(), 0);
    }
    EXPECT_EQ(host.pool().liveBlocks(), 0u) << host.pool().report();
}

TEST_F(WorkbookTest, UnreadableInputsAreToldApart) {
    std::vector<uint8_t> damaged = hostkit::writeCompoundFile({{"PerfectOffice_MAIN", {}}});
    damaged.resize(600);
    std::vector<uint8_t> garbage(2048, 0x5A);
    // These four bytes are enough for the data to be treated as a compound file, so the filler
    // after them is reported as damage and not as something that is no workbook.
    std::memcpy(garbage.data(), "\xD0\xCF\x11\xE0", 4);
    // The rows follow the steps of an open: there are bytes, they start in a known way, the
    // container can be read, it has a stream of a known name, and that stream is a workbook. The
    // "Contents" row wraps a good workbook, so it is refused for its stream's name and not for
    // what the stream holds.
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        WorkbookError error;
        const char *message;
    } cases[] = {
        {"empty", {}, WorkbookError::NotAWorkbook, "not a Quattro Pro workbook: the file is empty"},
        {"text",
         {'h', 'e', 'l', 'l', 'o'},
         WorkbookError::NotAWorkbook,
         "not a Quattro Pro workbook"},
        {"signature only",
         {0xD0, 0xCF, 0x11, 0xE0},
         WorkbookError::DamagedCompoundFile,
         "a damaged compound file"},
        {"garbage compound", garbage, WorkbookError::DamagedCompoundFile,
         "a damaged compound file"},
        {"cut compound", damaged, WorkbookError::DamagedCompoundFile, "a damaged compound file"},
        {"no workbook stream", hostkit::writeCompoundFile({{"Contents", plainWorkbook("x")}}),
         WorkbookError::NoWorkbookStream, "a compound file without a workbook stream"},
        {"workbook stream of text",
         hostkit::writeCompoundFile({{"NOVELL_MAIN", {'h', 'e', 'l', 'l', 'o'}}}),
         WorkbookError::NotAWorkbook,
         "the workbook stream of the compound file is not a Quattro Pro workbook"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Workbook::openBytes(*module, host, c.bytes, &error, &message), nullptr);
        EXPECT_EQ(error, c.error) << hostkit::workbookErrorName(error);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(host.liveLibraries(), 0);
        // Checked in every row, so a failed open has to give back what it took, however far it
        // got.
        EXPECT_EQ(host.pool().liveBlocks(), 0u) << host.pool().report();
    }
}

TEST_F(WorkbookTest, CompoundFileWithoutTheHelperSaysSo) {
    host.setOleLibraryPath("");
    std::vector<uint8_t> bytes = hostkit::writeCompoundFile({{"NOVELL_MAIN", plainWorkbook("x")}});
    EXPECT_EQ(Workbook::openBytes(*module, host, bytes, &error, &message), nullptr);
    // The compound file itself is well formed, so the error has to be NoReader and not
    // DamagedCompoundFile: the host lacks something, not the data.
    EXPECT_EQ(error, WorkbookError::NoReader);
    EXPECT_NE(message.find("compound-file helper"), std::string::npos) << message;
    EXPECT_EQ(host.libraryLoads(), 0) << "no other library is tried";
}

TEST_F(WorkbookTest, OutOfMemoryWhileOpeningIsReported) {
    // The reader itself, then every allocation from the enumeration's first on
    // (one refused growth alone still leaves the fallback entry).
    for (uint64_t nth : {1, 2}) {
        SCOPED_TRACE(nth);
        // failAllocation refuses that one allocation and lets later ones through, while failFrom
        // refuses it and those that follow.
        if (nth == 1)
            host.pool().failAllocation(1);
        else
            host.pool().failFrom(2);
        EXPECT_EQ(Workbook::openBytes(*module, host, plainWorkbook("x"), &error, &message),
                  nullptr);
        EXPECT_EQ(error, WorkbookError::OutOfMemory);
        EXPECT_EQ(message, "out of memory");
        EXPECT_EQ(host.pool().liveBlocks(), 0u);
        host.pool().failFrom(0);
    }
}

TEST_F(WorkbookTest, FilesOpenThroughTheFileStreamOrSayWhyNot) {
    // The process id keeps test runs that share the temporary directory apart.
    auto dir =
        std::filesystem::temp_directory_path() / ("hostkit-workbook-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "book.wb2").string();
    std::vector<uint8_t> bytes = twoSheets().bytes;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before openFile reads it. A named stream could still hold the last bytes in its buffer.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    auto workbook = Workbook::openFile(*module, host, path, &error, &message);
    ASSERT_NE(workbook, nullptr) << message;
    EXPECT_EQ(workbook->sheets().size(), 2u);
    EXPECT_EQ(cells(read(*workbook, 1)).size(), 1u);

    EXPECT_EQ(Workbook::openFile(*module, host, (dir / "missing.wb2").string(), &error, &message),
              nullptr);
    EXPECT_EQ(error, WorkbookError::CannotOpen);
    // The part after the colon is the system's text for the error code. The directory below gets a
    // wording of its own.
    EXPECT_EQ(message, "cannot open the file: No such file or directory");
    EXPECT_EQ(Workbook::openFile(*module, host, dir.string(), &error, &message), nullptr);
    EXPECT_EQ(error, WorkbookError::CannotOpen);
    EXPECT_EQ(message, "cannot open the file: it is a directory");
    std::filesystem::remove_all(dir);
}

// The sheet enumeration's reads show a whole record stream only when every
// record up to the end-of-file record was there, and the open then reads the
// file no further; otherwise the full check decides, as it did before.
TEST_F(WorkbookTest, TheEnumerationShowsAWholeRecordStreamOrLeavesItToTheCheck) {
    auto dir =
        std::filesystem::temp_directory_path() / ("hostkit-walk-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> whole = twoSheets().bytes;
    // Many records, so that the walk goes through more than one buffer; a
    // label of each length from 1 to 11 shifts the records across the
    // buffer's ends, so that some header lies across one.
    auto large = [](std::size_t shift) {
        RecordBuilder b;
        b.beginFile(0x1002).beginSheet(0).extent(255, 999);
        b.label(0, 1000, std::string(shift, 'x'));
        for (uint16_t row = 0; row < 1000; ++row)
            for (uint8_t column = 0; column < 20; ++column) b.integer(column, row, row);
        b.endSheet().endFile();
        return b.bytes();
    };
    // The end-of-file record is 4 bytes, all of them header. Dropping 4 ends the data right after
    // a whole record, dropping 2 leaves half a header, and dropping 7 takes that record and 3
    // bytes of the one before it.
    auto cut = [](std::vector<uint8_t> bytes, std::size_t drop) {
        bytes.resize(bytes.size() - drop);
        return bytes;
    };
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        // What recordStreamSeenWhole has to answer, which is not whether the open succeeds: the
        // stream without its end-of-file record and the compound file both open without an error,
        // and both expect false here.
        bool seenWhole;
        WorkbookError error;  // of the open
    };
    const std::vector<Case> cases = {
        {"whole", whole, true, WorkbookError::None},
        {"large", large(1), true, WorkbookError::None},
        {"no end-of-file record", cut(whole, 4), false, WorkbookError::None},
        {"cut inside a header", cut(whole, 2), false, WorkbookError::Truncated},
        {"large, cut inside a body", cut(large(1), 7), false, WorkbookError::Truncated},
        {"compound", hostkit::writeCompoundFile({{"PerfectOffice_MAIN", whole}}), false,
         WorkbookError::None},
    };
    std::vector<Case> all = cases;
    // Lengths 2 to 11 join the length of 1 already in the table, which makes eleven shifts in all.
    for (std::size_t shift = 2; shift <= 11; ++shift)
        all.push_back({"shifted", large(shift), true, WorkbookError::None});
    for (const Case &c : all) {
        std::string path = (dir / "book.wb2").string();
        // Each round writes to the same path. The former content is dropped, so a short case does
        // not keep the tail of a longer one before it.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        auto workbook = Workbook::openFile(*module, host, path, &error, &message);
        EXPECT_EQ(error, c.error) << c.name << ": " << message;
        // The truncated cases give no workbook to ask, so they end here once their error has been
        // compared.
        if (!workbook) continue;
        EXPECT_EQ(workbook->recordStreamSeenWhole(), c.seenWhole) << c.name;
        // The same bytes in memory are walked where they are, to the same end.
        auto inMemory = Workbook::openBytes(*module, host, c.bytes, &error, &message);
        EXPECT_EQ(error, c.error) << c.name << " in memory: " << message;
        ASSERT_NE(inMemory, nullptr) << c.name;
        EXPECT_EQ(inMemory->recordStreamSeenWhole(), c.seenWhole) << c.name << " in memory";
        EXPECT_EQ(inMemory->warning(), workbook->warning()) << c.name;
        // Never "whole" where the check finds a fault.
        if (c.seenWhole) {
            hostkit::MemoryStream copy(c.bytes);
            EXPECT_EQ(hostkit::checkWorkbookStream(host, copy.stream()).error, WorkbookError::None)
                << c.name;
        }
    }
    std::filesystem::remove_all(dir);
}

TEST_F(WorkbookTest, TheLoadedModuleDrivesTheSameWay) {
    std::string loadError;
    auto loaded = hostkit::ReaderModule::load(testsupport::modulePath(), &loadError);
    ASSERT_NE(loaded, nullptr) << loadError;
    // Locals are destroyed in reverse order, so this workbook is gone before the module it was
    // opened with.
    auto workbook = Workbook::openBytes(*loaded, host, twoSheets().bytes, &error, &message);
    ASSERT_NE(workbook, nullptr) << message;
    EXPECT_EQ(workbook->sheets()[0].name, "Data");
    EXPECT_EQ(cells(read(*workbook, 0)).size(), 3u);
}

// The real workbooks: each lists its one sheet "A" at the offset an
// independent tool reports, and reads to its end without leaving anything live.
TEST_F(WorkbookTest, SampleWorkbooksListAndReadTheirSheet) {
    SKIP_WITHOUT_SAMPLES();
    struct Sample {
        const char *name;
        uint32_t offset;
    } samples[] = {
        {"testQuattro.wb1", 3765},
        {"testQuattro.wb2", 3777},
        {"crlfq9.wb2", 1858},
        {"gantt.wb3", 6784},
    };
    for (const Sample &sample : samples) {
        SCOPED_TRACE(sample.name);
        auto workbook = Workbook::openFile(
            *module, host, testsupport::samplesDir() + "/" + sample.name, &error, &message);
        ASSERT_NE(workbook, nullptr) << message;
        ASSERT_EQ(workbook->sheets().size(), 1u);
        EXPECT_EQ(workbook->sheets()[0].name, "A");
        EXPECT_EQ(workbook->sheets()[0].offset, sample.offset);
        std::vector<Seen> data = cells(read(*workbook, 0));
        EXPECT_FALSE(data.empty());
        // A search from position 0 backwards can match at the start and nowhere else, so this is a
        // test for a prefix. It picks the two testQuattro files, whose first row holds X, Y and Z
        // in columns 1 to 3.
        if (std::string(sample.name).rfind("testQuattro", 0) == 0) {
            std::vector<std::string> heads;
            for (const Seen &s : data)
                if (s.row == 1 && s.column <= 3) heads.push_back(s.text);
            EXPECT_EQ(heads, (std::vector<std::string>{"X", "Y", "Z"}));
        }
        // Ended inside the loop, so that the pool can be compared with 0 and a leftover block is
        // put down to the right sample.
        workbook.reset();
        EXPECT_EQ(host.pool().liveBlocks(), 0u) << host.pool().report();
        EXPECT_EQ(host.liveLibraries(), 0);
    }
}

}  // namespace

namespace {

// Copies of the fields under test, since the next element overwrites the shared record. The braces
// that fill this struct go by position, so the order here has to match the push_back in the test
// below.
struct CellFields {
    uint16_t alignFlags;
    uint32_t fillColor, textColor, hasBorders, hasFont;
};

}  // namespace

// The sheet-level elements leave bytes in the shared record; the host sets
// the cell fields to a sheet without attributes' values before the first
// cell, once: later cells keep what the cells before them left, as the
// module expects.
TEST_F(WorkbookTest, CellFieldsStartNeutralAtTheFirstCellOnly) {
    RecordBuilder b;
    b.beginFile()
        .font(12, 0, "Courier")
        .attribute(
            testsupport::attributeBytes({.colors = 0x11, .patternAndText = 0x20, .font = 1}));
    // The width record puts a sheet-level element in front of the cells, so the shared record has
    // been used before the first cell comes. Without it, the first cell could look neutral just
    // because nothing had been written yet.
    b.beginSheet(0).extent(0, 2).record(0xD8, Body().u16(0).u16(3000));  // column A width
    b.number(0, 0, 1, hostkit::attributeWordFor(9));                     // no such attribute
    b.number(0, 1, 2, hostkit::attributeWordFor(1));
    b.number(0, 2, 3, hostkit::attributeWordFor(9));
    b.endSheet().endFile();
    auto workbook = open(b.bytes());
    ASSERT_NE(workbook, nullptr);
    std::vector<CellFields> cells;
    ASSERT_TRUE(workbook->readSheet(
        0,
        [&](const SheetElement &element) {
            if (element.kind == static_cast<uint32_t>(SheetElementKind::Cell))
                cells.push_back({element.cell.alignFlags, element.cell.fillColor,
                                 element.cell.textColor, element.cell.hasBorders,
                                 element.cell.hasFont});
            return true;
        },
        nullptr, nullptr));
    ASSERT_EQ(cells.size(), 3u);
    // Cell 0 points to attribute 9, and just one attribute is defined, so these fields still show
    // the values that the host set before the first cell.
    EXPECT_EQ(cells[0].alignFlags, 0x008E);
    EXPECT_EQ(cells[0].fillColor, 0xFFFFFFFFu);
    EXPECT_EQ(cells[0].textColor, 0u);
    EXPECT_EQ(cells[0].hasBorders, 0u);
    EXPECT_EQ(cells[0].hasFont, 0u);
    EXPECT_EQ(cells[1].hasFont, 1u);
    // Cell 2 points to the same missing attribute as cell 0 but follows cell 1, which has
    // attribute 1, so it shows that cell's font and fill. A reset before every cell would give
    // hasFont 0 here.
    EXPECT_EQ(cells[2].hasFont, 1u) << "not reset between cells";
    EXPECT_EQ(cells[2].fillColor, cells[1].fillColor);
}

// Many records before the first sheet, re-read by every sheet's open: the
// read budget stops the reading with a message that says why.
TEST_F(WorkbookTest, TheReadBudgetStopsAWorkbookThatRereadsTooMuch) {
    RecordBuilder b;
    b.beginFile();
    // Opening a sheet goes through these 2000 records again. At more than two stream calls for
    // each of them, one sheet costs over 4000 calls, which is the bound checked below.
    for (int i = 0; i < 2000; ++i) b.record(0x999, {0});
    for (int sheet = 0; sheet < 40; ++sheet)
        b.beginSheet(0).extent(0, 0).label(0, 0, "x").endSheet();
    b.endFile();
    auto workbook = open(b.bytes());
    ASSERT_NE(workbook, nullptr);
    ASSERT_EQ(workbook->sheets().size(), 40u);
    EXPECT_EQ(workbook->readBudget(), hostkit::readBudgetFor(b.bytes().size()));
    // The calls spent on opening and listing, subtracted below so that perSheet is the cost of one
    // sheet alone.
    const uint64_t listing = workbook->streamCallsUsed();
    ASSERT_TRUE(workbook->readSheet(
        0, [](const SheetElement &) { return true; }, nullptr, nullptr));
    const uint64_t perSheet = workbook->streamCallsUsed() - listing;
    EXPECT_GT(perSheet, 4000u) << "the records before the first sheet, read again";

    // The count runs on from the opening, so what is already used is added to the room for ten
    // more sheets. Sheet 0 has been read; sheets 1 to 10 should fit, which puts the stop near read
    // == 11. The bounds of 10 and 12 allow for sheets that cost slightly more or less.
    workbook->setReadBudget(workbook->streamCallsUsed() + 10 * perSheet);
    std::size_t read = 1;
    for (; read < 40; ++read)
        if (!workbook->readSheet(
                read, [](const SheetElement &) { return true; }, &error, &message))
            break;
    EXPECT_EQ(error, WorkbookError::ReadBudget);
    EXPECT_GE(read, 10u);
    EXPECT_LE(read, 12u);
    EXPECT_NE(message.find("read budget"), std::string::npos) << message;
    EXPECT_NE(message.find("of 40"), std::string::npos) << message;
    workbook->setReadBudget(0);
    EXPECT_TRUE(workbook->readSheet(
        39, [](const SheetElement &) { return true; }, nullptr, nullptr))
        << "0: no budget";
}

// Large records before the first sheet, re-read by every sheet's open: few
// calls but many bytes, which the budget counts too, and its message says
// which of the two ran out.
TEST_F(WorkbookTest, TheReadBudgetCountsBytesAsWellAsCalls) {
    RecordBuilder b;
    b.beginFile();
    // 100 bodies of 5000 bytes put 500000 bytes in front of the first sheet, in few records.
    // Reading them again for each sheet is what uses up the bytes long before the calls.
    for (int i = 0; i < 100; ++i)
        b.printSettingsBegin(std::vector<uint8_t>(5000, 1)).printSettingsEnd();
    for (int sheet = 0; sheet < 40; ++sheet)
        b.beginSheet(0).extent(0, 0).label(0, 0, "x").endSheet();
    b.endFile();
    auto workbook = open(b.bytes());
    ASSERT_NE(workbook, nullptr);
    EXPECT_EQ(workbook->readByteBudget(), hostkit::readByteBudgetFor(b.bytes().size()));
    const uint64_t listing = workbook->streamBytesUsed();
    ASSERT_TRUE(workbook->readSheet(
        0, [](const SheetElement &) { return true; }, nullptr, nullptr));
    const uint64_t perSheet = workbook->streamBytesUsed() - listing;
    EXPECT_GT(perSheet, 500000u) << "the records before the first sheet, read again";

    workbook->setReadByteBudget(workbook->streamBytesUsed() + 10 * perSheet);
    std::size_t read = 1;
    for (; read < 40; ++read)
        if (!workbook->readSheet(
                read, [](const SheetElement &) { return true; }, &error, &message))
            break;
    EXPECT_EQ(error, WorkbookError::ReadBudget);
    EXPECT_GE(read, 10u);
    EXPECT_LE(read, 12u);
    EXPECT_NE(message.find("read budget of " + std::to_string(workbook->readByteBudget()) +
                           " bytes read"),
              std::string::npos)
        << message;
    // Less than a thousandth of the call budget is used, so the stop above came from the bytes.
    EXPECT_LT(workbook->streamCallsUsed(), workbook->readBudget() / 1000) << "calls to spare";

    // The budgets now change parts: bytes are unlimited, and the call budget equals what is
    // already used, so the next call goes over it and the message has to speak of calls.
    workbook->setReadByteBudget(0);
    workbook->setReadBudget(workbook->streamCallsUsed());
    EXPECT_FALSE(workbook->readSheet(
        39, [](const SheetElement &) { return true; }, &error, &message));
    EXPECT_NE(message.find("reads and seeks"), std::string::npos) << message;
}

// A compound workbook of many sheets: its allocation table grows with the
// file, and every sheet's open used to read it again. Each open now costs
// about the same calls and bytes whatever the file's size.
TEST_F(WorkbookTest, EachSheetOfACompoundWorkbookCostsTheSameWhateverItsSize) {
    // Averages for one sheet, without the cost of the opening.
    struct Cost {
        double calls, bytes;
    };
    auto perSheet = [&](uint32_t sheets) {
        auto workbook = open(hostkit::writeCompoundFile(
            {{"PerfectOffice_MAIN", crafted::manySheetsStream(sheets)}}));
        // The failure has already been recorded by open; the zeros just keep the null pointer from
        // being used.
        if (!workbook) return Cost{0, 0};
        EXPECT_EQ(workbook->sheets().size(), sheets);
        // Both counters are read after the open, so that the listing, which does grow with the
        // number of sheets, stays out of the averages.
        const uint64_t calls = workbook->streamCallsUsed(), bytes = workbook->streamBytesUsed();
        for (std::size_t i = 0; i < sheets; ++i)
            EXPECT_TRUE(workbook->readSheet(
                i, [](const SheetElement &) { return true; }, nullptr, nullptr));
        return Cost{static_cast<double>(workbook->streamCallsUsed() - calls) / sheets,
                    static_cast<double>(workbook->streamBytesUsed() - bytes) / sheets};
    };
    const Cost small = perSheet(1000);
    const Cost large = perSheet(16000);  // a file of 544 KB, its table of 4.5 KB
    // Sixteen times the sheets may add less than a fifth to the calls for one sheet and less than
    // a tenth to its bytes. A table read again at every open would make the bytes grow with the
    // file. The last bound, 12 KB, also catches a cost that is too high at both sizes.
    EXPECT_LT(large.calls / small.calls, 1.2) << small.calls << " and " << large.calls;
    EXPECT_LT(large.bytes / small.bytes, 1.1) << small.bytes << " and " << large.bytes;
    EXPECT_LT(large.bytes, 12 * 1024.0);
}

namespace {

// The file is closed by the time its path is returned, and an older file of that name is replaced.
// Removing it is left to the caller. Empty bytes give an empty file.
std::string writeTemp(const std::string &name, const std::vector<uint8_t> &bytes) {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("hostkit-" + std::to_string(getpid()) + "-" + name))
                           .string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace

// The DOS-era spreadsheets frame their records alike; their first record's
// version word tells them, and the module never lists a sheet of one.
TEST_F(WorkbookTest, DosEraAndLotusFilesAreToldForWhatTheyAre) {
    const struct {
        uint16_t version;
        const char *message;
    } cases[] = {
        {0x5120,
         "a DOS-era Quattro Pro workbook (.wq1, version word 0x5120), which this reader does not "
         "read: it reads the Windows workbooks (.wb1, .wb2, .wb3)"},
        {0x5121, "a DOS-era Quattro Pro workbook (.wq2, version word 0x5121)"},
        {0x0404, "a Lotus 1-2-3 worksheet (.wk1, version word 0x0404)"},
        {0x0406, "a Lotus 1-2-3 worksheet (.wk1, version word 0x0406)"},
        {0x1000, "a Lotus 1-2-3 worksheet (.wk3, version word 0x1000)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        RecordBuilder b;
        b.beginFile(c.version).beginSheet(0).extent(0, 0).label(0, 0, "x").endSheet().endFile();
        EXPECT_EQ(Workbook::openBytes(*module, host, b.bytes(), &error, &message), nullptr);
        EXPECT_EQ(error, WorkbookError::UnsupportedFormat);
        // Compares the start of the message, so a row of the table may hold just the first part of
        // the wording.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        EXPECT_EQ(host.pool().liveBlocks(), 0u);
    }
    // No live blocks could also mean that blocks were made and freed. No attempts shows that the
    // version word was judged before the pool was asked for anything.
    EXPECT_EQ(host.pool().attempts(), 0u) << "no reader was made for them";
}

// A record stream that stops right after a whole record is read as far as
// it goes, with a warning; strict refuses it, as it refuses a cut record.
TEST_F(WorkbookTest, RecordsEndingWithoutTheEndOfFileRecordAreReadWithAWarning) {
    std::vector<uint8_t> whole = twoSheets().bytes;
    // This loses exactly the 4-byte end-of-file record and so ends between two records. cut loses
    // 2 bytes more and ends inside the record before it, 0xCB.
    std::vector<uint8_t> noEnd(whole.begin(), whole.end() - 4);
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 6);
    const hostkit::OpenOptions strict{true};
    const struct {
        const char *what;
        std::vector<uint8_t> bytes;
    } forms[] = {
        {"record stream", noEnd},
        {"compound file", hostkit::writeCompoundFile({{"PerfectOffice_MAIN", noEnd}})},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form.what);
        auto workbook = Workbook::openBytes(*module, host, form.bytes, &error, &message);
        ASSERT_NE(workbook, nullptr) << message;
        EXPECT_EQ(workbook->warning(),
                  "the workbook ends without its end-of-file record; read 2 sheets");
        EXPECT_EQ(cells(read(*workbook, 1)).size(), 1u);
        // The same bytes with strict set: what was a warning above is now the error Truncated.
        EXPECT_EQ(Workbook::openBytes(*module, host, form.bytes, &error, &message, strict),
                  nullptr);
        EXPECT_EQ(error, WorkbookError::Truncated);
        EXPECT_NE(message.find("without an end-of-file record"), std::string::npos) << message;
    }
    // Opened without strict and refused all the same: a missing last record is let pass, a broken
    // one is not.
    EXPECT_EQ(Workbook::openBytes(*module, host, cut, &error, &message), nullptr);
    EXPECT_EQ(error, WorkbookError::Truncated);
    EXPECT_EQ(message.rfind("truncated: record 0xCB at byte ", 0), 0u) << message;
    EXPECT_TRUE(open(whole)->warning().empty());
    // One sheet is one sheet.
    std::vector<uint8_t> one = plainWorkbook("x");
    one.resize(one.size() - 4);
    EXPECT_EQ(open(one)->warning(),
              "the workbook ends without its end-of-file record; read 1 sheet");
    EXPECT_EQ(host.pool().liveBlocks(), 0u);
}

// A file that shrinks after its sheets were listed: the sheet read from
// what is left fails, as a read error, rather than end early as if whole.
TEST_F(WorkbookTest, AFileThatShrinksWhileItIsReadFailsTheSheet) {
    // Larger than the file stream's buffer, so that the sheet's reads go to
    // the file again.
    RecordBuilder b;
    b.beginFile(0x1002).beginSheet(0).extent(19, 4999);
    for (uint16_t row = 0; row < 5000; ++row)
        for (uint8_t column = 0; column < 20; ++column) b.integer(column, row, row);
    b.endSheet().endFile();
    ASSERT_GT(b.bytes().size(), 4 * hostkit::FileStream::kBufferSize);
    std::string path = writeTemp("shrinks.wb2", b.bytes());
    auto workbook = Workbook::openFile(*module, host, path, &error, &message);
    ASSERT_NE(workbook, nullptr) << message;
    // The file is halved after the open, which has by then listed the sheet and accepted the
    // stream. Halved before it, the file would be refused as truncated and no sheet would be read.
    std::filesystem::resize_file(path, b.bytes().size() / 2);
    std::size_t seen = 0;
    EXPECT_FALSE(workbook->readSheet(
        0,
        [&](const SheetElement &) {
            ++seen;
            return true;
        },
        &error, &message));
    EXPECT_EQ(error, WorkbookError::CannotOpen);
    EXPECT_EQ(message.rfind("cannot read the file: the file shrank while it was read", 0), 0u)
        << message;
    // 20 columns times 5000 rows make 100000 cells, so fewer calls than that show that the read
    // broke off before the sheet's end.
    EXPECT_LT(seen, 100000u);
    // Every later read of it fails too.
    EXPECT_FALSE(workbook->readSheet(
        0, [](const SheetElement &) { return true; }, &error, &message));
    EXPECT_EQ(error, WorkbookError::CannotOpen);
    std::filesystem::remove(path);
}

// What is no regular file is refused by what its path names, before any
// open: a FIFO never makes the open wait for a writer.
TEST_F(WorkbookTest, AFifoOrADeviceIsRefusedBeforeItIsOpened) {
    std::string fifo = writeTemp("fifo.wb2", {});
    // mkfifo fails on a name that exists, so the file that writeTemp made along with the path has
    // to go first.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The open runs on its own thread so that a wait inside it can be timed. It hands back its own
    // error and text, so the fixture's are not written from a second thread.
    auto opened = std::async(std::launch::async, [&] {
        WorkbookError why = WorkbookError::None;
        std::string text;
        bool refused = Workbook::openFile(*module, host, fifo, &why, &text) == nullptr;
        return std::make_tuple(refused, why, text);
    });
    // A future from std::async waits for its thread when it is destroyed, so leaving through FAIL
    // with the open still blocked would hang the test. Opening the write end lets the blocked open
    // go on, and O_NONBLOCK keeps this second open from waiting in its turn.
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets a blocked open go on
        FAIL() << "the open waited for a writer";
    }
    auto [refused, why, text] = opened.get();
    EXPECT_TRUE(refused);
    EXPECT_EQ(why, WorkbookError::CannotOpen);
    EXPECT_EQ(text, "cannot open the file: not a regular file");
    std::filesystem::remove(fifo);
    EXPECT_EQ(Workbook::openFile(*module, host, "/dev/null", &error, &message), nullptr);
    EXPECT_EQ(message, "cannot open the file: not a regular file");
    // An empty regular file gets past the test of the file type and fails later, as no workbook,
    // with the same text that empty bytes in memory get below.
    std::string empty = writeTemp("empty.wb2", {});
    EXPECT_EQ(Workbook::openFile(*module, host, empty, &error, &message), nullptr);
    EXPECT_EQ(error, WorkbookError::NotAWorkbook);
    EXPECT_EQ(message, "not a Quattro Pro workbook: the file is empty");
    EXPECT_EQ(Workbook::openBytes(*module, host, {}, &error, &message), nullptr);
    EXPECT_EQ(message, "not a Quattro Pro workbook: the file is empty") << "one wording";
    std::filesystem::remove(empty);
}
