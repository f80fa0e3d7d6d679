// The C API: opening by file and from memory, every refusal as a status and
// a message, elements with UTF-8 texts, and the lifetimes of its handles.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "hostkit/compound_writer.h"
#include "hostkit/host_environment.h"
#include "hostkit/reader_module.h"
#include "hostkit/record_builder.h"
#include "hostkit/text_encoding.h"
#include "hostkit/workbook.h"
#include "support/attribute_bytes.h"
#include "support/paths.h"
#include "wbreader/workbook.h"

namespace {

namespace fs = std::filesystem;
using hostkit::Body;
using hostkit::RecordBuilder;

// "Café €" in Windows-1252, with a header and a footer, and a number: the
// sheet "Prix" of two sheets.
std::vector<uint8_t> pricesWorkbook() {
    // Cells are given to the builder as column and row counted from 0, while the API reports both
    // from 1: integer(1, 0, 42) comes back as column 2, row 1.
    RecordBuilder b;
    b.beginFile(0x1002);
    b.record(0x109, Body().u8(0));  // print settings: header and footer
    b.record(0x26, Body().text("Head \xE9"));
    b.record(0x25, Body().text("Foot"));
    b.record(0x10A);
    b.beginSheet(0).sheetName("Prix").extent(1, 0);
    // \xE9 and \x80 are one byte each here but take two and three bytes in UTF-8, so a text passed
    // on unconverted cannot match what the tests expect.
    b.label(0, 0, "Caf\xE9 \x80").integer(1, 0, 42);
    b.endSheet();
    // No name is written for this sheet; the API reports it as "B".
    b.beginSheet(1).extent(0, 0).label(0, 0, "second").endSheet();
    // The end-of-file record takes 4 bytes. Tests that shorten the workbook count on this: 4 bytes
    // off drop exactly this record, 5 or 6 also cut into the one before it.
    b.endFile();
    return b.bytes();
}

// Owns a new directory under the system's temporary folder and removes it with its contents on
// leaving the test, also when an ASSERT returns early. The paths it hands out are of use while the
// object lives.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "wbr-capi-test-XXXXXX").string();
        // mkdtemp replaces the X characters in the string's own buffer, hence the writable data().
        // If it fails, path_ stays empty.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // With the error code argument, a folder that cannot be removed is passed over instead of
        // throwing a file system error out of the destructor.
        fs::remove_all(path_, ignored);
    }
    std::string file(const std::string &name, const std::vector<uint8_t> &bytes) const {
        std::string path = path_ + "/" + name;
        // The stream is a temporary, flushed and closed at the end of this statement, so the file
        // is complete before the caller gets its path. Empty bytes still create a file, of length
        // 0.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// Lets Book close its workbook on every way out of a test, including an ASSERT that returns early.
struct Closer {
    void operator()(wbr_workbook *book) const { wbr_close(book); }
};
using Book = std::unique_ptr<wbr_workbook, Closer>;

// What a test keeps of an element.
struct Seen {
    uint32_t kind;
    // Counted from 1 for cells; for the other kinds readAll leaves both at 0.
    uint32_t column, row;
    std::string text;
    // Tells a null text from an empty one; text alone would be "" for both.
    bool hasText;
    bool operator==(const Seen &) const = default;
};

// Reads one sheet from start to end and closes it, which frees the workbook to open a sheet again.
// It checks with EXPECT because ASSERT's bare return does not compile in a function that returns a
// value. A sheet that fails to open gives an empty list.
std::vector<Seen> readAll(wbr_workbook *book, size_t index) {
    std::vector<Seen> seen;
    wbr_sheet *sheet = nullptr;
    EXPECT_EQ(wbr_sheet_open(book, index, &sheet), WBR_OK) << wbr_error_message();
    if (!sheet) return seen;
    wbr_element e;
    int status;
    while ((status = wbr_sheet_next(sheet, &e)) == WBR_OK) {
        Seen s{e.kind, 0, 0, "", false};
        // Cells carry their text in the cell member, the other kinds directly in the element.
        const char *text = e.kind == WBR_ELEMENT_CELL ? e.cell.text : e.text;
        if (e.kind == WBR_ELEMENT_CELL) {
            s.column = e.cell.column;
            s.row = e.cell.row;
        }
        // A std::string must not be assigned a null pointer. The copy also keeps Seen free of
        // pointers into an element that the next call overwrites.
        if (text) s.text = text;
        s.hasText = text != nullptr;
        seen.push_back(s);
    }
    // The loop stops on errors as well, so the status has to show that the sheet ended regularly.
    EXPECT_EQ(status, WBR_DONE);
    EXPECT_EQ(wbr_sheet_next(sheet, &e), WBR_DONE) << "the end stays the end";
    wbr_sheet_close(sheet);
    return seen;
}

TEST(WorkbookApi, RefusalsComeAsStatusesWithAMessage) {
    TempFolder folder;
    std::vector<uint8_t> whole = pricesWorkbook();
    // Six bytes are the 4-byte end-of-file record and 2 bytes of the record before it, which is
    // therefore incomplete.
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 6);
    std::vector<uint8_t> compoundCut = hostkit::writeCompoundFile({{"PerfectOffice_MAIN", cut}});
    // The content is the complete workbook, so it is the stream's name that leads to the refusal.
    // The next file works the same way: equal bytes under another name give another status.
    std::vector<uint8_t> compoundOther = hostkit::writeCompoundFile({{"Other", whole}});
    std::vector<uint8_t> compoundLater =
        hostkit::writeCompoundFile({{"NativeContent_MAIN", whole}});
    std::vector<uint8_t> compoundDamaged = hostkit::writeCompoundFile({{"NOVELL_MAIN", whole}});
    // The first 600 bytes hold the 512-byte compound file header and 88 bytes of what follows:
    // enough to be recognised as a compound file, too little to be read as one.
    compoundDamaged.resize(600);
    std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', '\n'};
    // Begin and end records are both whole, so the refusal comes from the version 0x0406 and not
    // from damage.
    std::vector<uint8_t> lotus = RecordBuilder().beginFile(0x0406).endFile().bytes();
    ASSERT_FALSE(compoundCut.empty());

    struct Case {
        const char *what;
        std::string path;            // empty: open the bytes from memory
        std::vector<uint8_t> bytes;  // the file's or the memory's
        int status;
    };
    // Seven refusals appear twice, through a path and through memory, and must give the same
    // status both ways. "zero bytes" passes an empty vector, whose data() may be null: with size 0
    // this counts as no workbook, not as an argument error.
    const Case cases[] = {
        {"missing file", folder.path() + "/none.wb2", {}, WBR_ERROR_CANNOT_OPEN},
        {"a folder", folder.path(), {}, WBR_ERROR_CANNOT_OPEN},
        {"empty file", folder.file("empty.wb2", {}), {}, WBR_ERROR_NOT_A_WORKBOOK},
        {"text file", folder.file("text.wb2", text), {}, WBR_ERROR_NOT_A_WORKBOOK},
        {"truncated file", folder.file("cut.wb2", cut), {}, WBR_ERROR_TRUNCATED},
        {"truncated compound file", folder.file("cut.wb3", compoundCut), {}, WBR_ERROR_TRUNCATED},
        {"compound file without workbook",
         folder.file("other.wb3", compoundOther),
         {},
         WBR_ERROR_NO_WORKBOOK_STREAM},
        {"damaged compound file",
         folder.file("damaged.wb3", compoundDamaged),
         {},
         WBR_ERROR_DAMAGED_COMPOUND_FILE},
        {"later format", folder.file("later.wb3", compoundLater), {}, WBR_ERROR_LATER_FORMAT},
        {"Lotus worksheet", folder.file("lotus.wb2", lotus), {}, WBR_ERROR_UNSUPPORTED_FORMAT},
        {"zero bytes", "", {}, WBR_ERROR_NOT_A_WORKBOOK},
        {"damaged compound bytes", "", compoundDamaged, WBR_ERROR_DAMAGED_COMPOUND_FILE},
        {"Lotus bytes", "", lotus, WBR_ERROR_UNSUPPORTED_FORMAT},
        {"text bytes", "", text, WBR_ERROR_NOT_A_WORKBOOK},
        {"truncated bytes", "", cut, WBR_ERROR_TRUNCATED},
        {"truncated compound bytes", "", compoundCut, WBR_ERROR_TRUNCATED},
        {"compound bytes without workbook", "", compoundOther, WBR_ERROR_NO_WORKBOOK_STREAM},
    };
    for (const Case &c : cases) {
        // Starting from a non-null pointer makes the null check below meaningful: it shows that a
        // failing open writes to its output, where a null start would hide an open that leaves it
        // alone.
        wbr_workbook *book = reinterpret_cast<wbr_workbook *>(&folder);  // overwritten
        int status = c.path.empty() ? wbr_open_memory(c.bytes.data(), c.bytes.size(), &book)
                                    : wbr_open_file(c.path.c_str(), &book);
        EXPECT_EQ(status, c.status)
            << c.what << ": " << wbr_status_name(status) << ", " << wbr_error_message();
        EXPECT_EQ(book, nullptr) << c.what;
        std::string message = wbr_error_message();
        EXPECT_FALSE(message.empty()) << c.what;
        EXPECT_EQ(message.find('\n'), std::string::npos) << c.what;
        // The file cases lie in this folder or are the folder itself, so a message quoting its
        // path would be caught here.
        EXPECT_EQ(message.find(folder.path()), std::string::npos) << c.what << ": " << message;
        wbr_close(book);
    }
}

// A FIFO is refused before it is opened: no open waits for a writer.
TEST(WorkbookApi, AFifoIsRefusedAtOnce) {
    TempFolder folder;
    std::string fifo = folder.path() + "/pipe.wb2";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The open runs on a thread of its own, so that a blocking one shows as a wait that runs out
    // instead of a test that hangs. The message is copied on the thread that made the call.
    auto opened = std::async(std::launch::async, [&] {
        wbr_workbook *book = nullptr;
        int status = wbr_open_file(fifo.c_str(), &book);
        wbr_close(book);
        return std::make_pair(status, std::string(wbr_error_message()));
    });
    // The future of std::async waits for its task when it is destroyed. A blocked open must
    // therefore be released before FAIL leaves the test, or the test would hang after all.
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets a blocked open go on
        FAIL() << "the open waited for a writer";
    }
    auto [status, message] = opened.get();
    EXPECT_EQ(status, WBR_ERROR_CANNOT_OPEN) << message;
    // The text is fetched after wbr_close was called on the null book, so this also requires that
    // such a close leaves the last message in place.
    EXPECT_EQ(message, "cannot open the file: not a regular file");
}

// Records that stop after the last whole one are read, and the workbook says
// what it read past; a record cut in the middle is refused.
TEST(WorkbookApi, AWorkbookWithoutItsEndOfFileRecordOpensWithAWarning) {
    std::vector<uint8_t> whole = pricesWorkbook();
    // Exactly the end-of-file record goes; the record before it stays whole.
    std::vector<uint8_t> noEnd(whole.begin(), whole.end() - 4);
    wbr_workbook *raw = nullptr;
    ASSERT_EQ(wbr_open_memory(whole.data(), whole.size(), &raw), WBR_OK) << wbr_error_message();
    // An intact workbook gives a null pointer as its warning, not an empty string.
    EXPECT_EQ(wbr_workbook_warning(raw), nullptr);
    wbr_close(raw);
    ASSERT_EQ(wbr_open_memory(noEnd.data(), noEnd.size(), &raw), WBR_OK) << wbr_error_message();
    // From here the Book owns the workbook, so the failing open at the end can reuse raw without
    // losing it.
    Book book(raw);
    ASSERT_NE(wbr_workbook_warning(book.get()), nullptr);
    EXPECT_STREQ(wbr_workbook_warning(book.get()),
                 "the workbook ends without its end-of-file record; read 2 sheets");
    // The last sheet comes before the missing record, so its label must still be the last element
    // read.
    EXPECT_EQ(readAll(book.get(), 1).back().text, "second");
    EXPECT_EQ(wbr_workbook_warning(nullptr), nullptr);
    // One byte more than above: the record before the end is now incomplete, and the warning
    // becomes a refusal.
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 5);
    EXPECT_EQ(wbr_open_memory(cut.data(), cut.size(), &raw), WBR_ERROR_TRUNCATED);
}

TEST(WorkbookApi, MisuseIsAnArgumentError) {
    std::vector<uint8_t> bytes = pricesWorkbook();
    wbr_workbook *book = nullptr;
    EXPECT_EQ(wbr_open_file(nullptr, &book), WBR_ERROR_ARGUMENT);
    // The missing output pointer decides the status, so this is not reported as a file that cannot
    // be opened.
    EXPECT_EQ(wbr_open_file("x.wb2", nullptr), WBR_ERROR_ARGUMENT);
    // A null pointer with a size of 4 is misuse, unlike the empty memory of the refusal cases.
    EXPECT_EQ(wbr_open_memory(nullptr, 4, &book), WBR_ERROR_ARGUMENT);
    EXPECT_EQ(wbr_open_memory(bytes.data(), bytes.size(), nullptr), WBR_ERROR_ARGUMENT);
    wbr_sheet *sheet = nullptr;
    EXPECT_EQ(wbr_sheet_open(nullptr, 0, &sheet), WBR_ERROR_ARGUMENT);
    EXPECT_EQ(wbr_sheet_next(nullptr, nullptr), WBR_ERROR_ARGUMENT);
    // Count and name return no status, so a null workbook shows as 0 sheets and as a null name.
    EXPECT_EQ(wbr_sheet_count(nullptr), 0u);
    EXPECT_EQ(wbr_sheet_name(nullptr, 0), nullptr);
    wbr_close(nullptr);
    wbr_sheet_close(nullptr);
    EXPECT_STREQ(wbr_status_name(WBR_ERROR_TRUNCATED), "truncated");
    EXPECT_STREQ(wbr_status_name(WBR_DONE), "done");
    // Numbers that are no status get a name too, so a caller can print the result without checking
    // it first.
    EXPECT_STREQ(wbr_status_name(-7), "unknown");
}

TEST(WorkbookApi, FileAndMemoryGiveTheSameSheetsWithUtf8Texts) {
    TempFolder folder;
    std::vector<uint8_t> bytes = pricesWorkbook();
    wbr_workbook *raw = nullptr;
    ASSERT_EQ(wbr_open_file(folder.file("prices.wb2", bytes).c_str(), &raw), WBR_OK)
        << wbr_error_message();
    Book fromFile(raw);
    std::vector<uint8_t> copy = bytes;
    ASSERT_EQ(wbr_open_memory(copy.data(), copy.size(), &raw), WBR_OK) << wbr_error_message();
    Book fromMemory(raw);
    std::fill(copy.begin(), copy.end(), 0);  // the library keeps its own copy

    for (wbr_workbook *book : {fromFile.get(), fromMemory.get()}) {
        ASSERT_EQ(wbr_sheet_count(book), 2u);
        EXPECT_STREQ(wbr_sheet_name(book, 0), "Prix");
        EXPECT_STREQ(wbr_sheet_name(book, 1), "B");
        // Index 2 equals the count, one past the last sheet, and gives null.
        EXPECT_EQ(wbr_sheet_name(book, 2), nullptr);
    }
    std::vector<Seen> seen = readAll(fromFile.get(), 0);
    EXPECT_EQ(readAll(fromMemory.get(), 0), seen);
    // The sheet info comes first, then header and footer, then the cells. The integer has a
    // display text of its own, "42", though the record held a number.
    const std::vector<Seen> expected = {
        {WBR_ELEMENT_SHEET_INFO, 0, 0, "", false},
        {WBR_ELEMENT_HEADER, 0, 0, "Head \xC3\xA9", true},
        {WBR_ELEMENT_FOOTER, 0, 0, "Foot", true},
        {WBR_ELEMENT_CELL, 1, 1, "Caf\xC3\xA9 \xE2\x82\xAC", true},
        {WBR_ELEMENT_CELL, 2, 1, "42", true},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(readAll(fromFile.get(), 1).back().text, "second");
    EXPECT_EQ(readAll(fromFile.get(), 0), seen) << "a sheet reads again";
}

TEST(WorkbookApi, ElementFieldsComeAcross) {
    RecordBuilder b;
    b.beginFile(0x1002);
    b.font(12, 0x01, "Times \xC9");  // bold
    // Font 1, thin borders on every side in colours 3.
    b.attribute(testsupport::attributeBytes(
        {.font = 1, .borders = 0x55, .borderColors12 = 0x33, .borderColors34 = 0x33}));
    // The word ties the label to the attribute above, which in turn names font 1, so both the
    // borders and the font have to arrive in this one cell.
    b.beginSheet(0).extent(0, 0).label(0, 0, "x", hostkit::attributeWordFor(1)).endSheet();
    b.endFile();
    std::vector<uint8_t> bytes = b.bytes();
    wbr_workbook *raw = nullptr;
    ASSERT_EQ(wbr_open_memory(bytes.data(), bytes.size(), &raw), WBR_OK) << wbr_error_message();
    Book book(raw);

    // The same element through the reference host, for comparison.
    auto module = hostkit::ReaderModule::load(testsupport::modulePath(), nullptr);
    ASSERT_NE(module, nullptr);
    hostkit::HostEnvironment host;
    auto direct = hostkit::Workbook::openBytes(*module, host, bytes, nullptr, nullptr);
    ASSERT_NE(direct, nullptr);
    // The reference elements are collected first and then matched one by one with those of the C
    // API, so both must give the same kinds in the same order.
    std::vector<SheetElement> elements;
    direct->readSheet(
        0,
        [&](const SheetElement &e) {
            elements.push_back(e);
            return true;
        },
        nullptr, nullptr);

    wbr_sheet *sheet = nullptr;
    ASSERT_EQ(wbr_sheet_open(book.get(), 0, &sheet), WBR_OK);
    // While a sheet is open its workbook refuses to open another, even the same index again, and
    // sets the output to null.
    wbr_sheet *second = nullptr;
    EXPECT_EQ(wbr_sheet_open(book.get(), 0, &second), WBR_ERROR_BUSY);
    EXPECT_EQ(second, nullptr);
    wbr_element e;
    for (const SheetElement &want : elements) {
        ASSERT_EQ(wbr_sheet_next(sheet, &e), WBR_OK);
        // An ASSERT, because members of two different kinds cannot be compared in any useful way.
        ASSERT_EQ(e.kind, want.kind);
        if (want.kind == WBR_ELEMENT_SHEET_INFO) {
            EXPECT_EQ(e.info.row_count, want.info.rowCount);
            EXPECT_EQ(e.info.column_count, want.info.columnCount);
            EXPECT_EQ(e.info.default_column_width, want.info.defaultColumnWidth);
            // The array counts from 0 and the reference's fields from 1: [0] pairs with
            // pageValue1, [4] with pageValue5.
            EXPECT_EQ(e.info.page_values[0], want.info.pageValue1);
            EXPECT_EQ(e.info.page_values[4], want.info.pageValue5);
            EXPECT_EQ(e.info.fill_color, want.info.sheetFill);
            // The reference host gives the face in Windows-1252, the C API in UTF-8, so it is
            // converted before comparing.
            EXPECT_EQ(e.info.default_font.face, hostkit::utf8From1252(want.info.defaultFont.face));
            EXPECT_EQ(e.cell.text, nullptr) << "other members stay zero";
        } else if (want.kind == WBR_ELEMENT_CELL) {
            EXPECT_EQ(e.cell.align_flags, want.cell.alignFlags);
            EXPECT_EQ(e.cell.fill_color, want.cell.fillColor);
            EXPECT_EQ(e.cell.text_color, want.cell.textColor);
            EXPECT_EQ(e.cell.has_borders, want.cell.hasBorders);
            for (int side = 0; side < 4; ++side) {
                EXPECT_EQ(e.cell.borders[side].style, want.cell.borders[side].style);
                EXPECT_EQ(e.cell.borders[side].color, want.cell.borders[side].color);
            }
            // From here the values are those written into the workbook, because two readers that
            // agree on a wrong value would pass the comparisons above. Flag 0x01 must give bold
            // without italic, and \xC9 must become C3 89.
            EXPECT_TRUE(e.cell.has_borders);
            ASSERT_TRUE(e.cell.has_font);
            EXPECT_STREQ(e.cell.font.face, "Times \xC3\x89");
            EXPECT_EQ(e.cell.font.size, 12u);
            EXPECT_EQ(e.cell.font.bold, 1);
            EXPECT_EQ(e.cell.font.italic, 0);
        }
    }
    // The reference's list is used up here, so a surplus element from the API would fail this
    // check.
    EXPECT_EQ(wbr_sheet_next(sheet, &e), WBR_DONE);
    wbr_sheet_close(sheet);
}

TEST(WorkbookApi, ASheetOutlivesItsWorkbooksCloseAndThenRefusesToRead) {
    std::vector<uint8_t> bytes = pricesWorkbook();
    // Covers a sheet that was already being read and one that was opened but not yet read.
    for (bool readFirst : {true, false}) {
        wbr_workbook *book = nullptr;
        ASSERT_EQ(wbr_open_memory(bytes.data(), bytes.size(), &book), WBR_OK);
        wbr_sheet *sheet = nullptr;
        ASSERT_EQ(wbr_sheet_open(book, 0, &sheet), WBR_OK);
        wbr_element e;
        // Two of the sheet's five elements are taken, so it stands in the middle when the workbook
        // closes.
        if (readFirst) {
            ASSERT_EQ(wbr_sheet_next(sheet, &e), WBR_OK);
            ASSERT_EQ(wbr_sheet_next(sheet, &e), WBR_OK);
        }
        wbr_close(book);
        // The second call shows that the refusal lasts and is not used up by the first.
        for (int call = 0; call < 2; ++call) {
            // With 0xA5 in every byte beforehand, the zeros found afterwards must come from
            // wbr_sheet_next.
            std::memset(&e, 0xA5, sizeof e);
            EXPECT_EQ(wbr_sheet_next(sheet, &e), WBR_ERROR_ARGUMENT) << readFirst;
            EXPECT_EQ(e.kind, 0u) << "the element is cleared";
            EXPECT_EQ(e.text, nullptr);
            EXPECT_STREQ(wbr_error_message(), "the workbook of the sheet is closed");
        }
        wbr_sheet_close(sheet);  // frees it: the sanitizers see no leak
    }
}

TEST(WorkbookApi, CellsGiveTheirStoredValuesAndFormats) {
    RecordBuilder b;
    b.beginFile(0x1002);
    b.attribute(testsupport::attributeBytes({.format = 0x08}));  // 1: a slashed date
    b.attribute(testsupport::attributeBytes({.format = 0x04}));  // 2: hidden
    b.attribute(testsupport::attributeBytes({.format = 0x71}));  // 3: the custom format below
    b.attribute(testsupport::attributeBytes({.format = 0x32}));  // 4: currency, 2 decimals
    // Number 1 is the low digit of the attribute's format byte 0x71; that is how the cell finds
    // this text.
    b.customFormat(1, "TMM/DD/YY HH:MM \xB0");
    b.beginSheet(0).extent(5, 0);
    b.number(0, 0, 41689, hostkit::attributeWordFor(1));
    // A hidden cell has a null display text, but its stored text still comes through value_text.
    b.label(1, 0, "Caf\xE9", hostkit::attributeWordFor(2));
    // The fraction 0.5729166 of a day is 13.75 hours, hence 13:45 in both texts of this cell.
    b.number(2, 0, 41689.5729166666642, hostkit::attributeWordFor(3));
    b.formula(3, 0, -352334.47, hostkit::attributeWordFor(4));
    // Six zero bytes and then F0 7F are, low byte first, the double 0x7FF0000000000000, which is
    // infinity. The API reports this formula result as an error with value 0.
    b.formulaRaw(4, 0, Body().zeros(6).u16(0x7FF0));
    b.blank(5, 0);
    b.endSheet().endFile();
    TempFolder folder;
    wbr_workbook *book = nullptr;
    ASSERT_EQ(wbr_open_file(folder.file("values.wb2", b.bytes()).c_str(), &book), WBR_OK);
    wbr_sheet *sheet = nullptr;
    ASSERT_EQ(wbr_sheet_open(book, 0, &sheet), WBR_OK);
    // Hides the outer Seen. The texts are copied while the element is current, so the pointers
    // inside the kept wbr_cell are not followed after the sheet is closed. "<null>" keeps a null
    // text apart from an empty one.
    struct Seen {
        wbr_cell cell;
        std::string valueText, text, format;
    };
    std::vector<Seen> cells;
    wbr_element e;
    while (wbr_sheet_next(sheet, &e) == WBR_OK)
        if (e.kind == WBR_ELEMENT_CELL)
            cells.push_back({e.cell, e.cell.value_text ? e.cell.value_text : "<null>",
                             e.cell.text ? e.cell.text : "<null>",
                             e.cell.format.text ? e.cell.format.text : "<null>"});
    wbr_sheet_close(sheet);
    wbr_close(book);
    // The loop below indexes expected by the position in cells, so the count must match first.
    ASSERT_EQ(cells.size(), 6u);
    const struct {
        uint32_t type, formula;
        // For dates and date-times serial repeats the value; for the other types it is 0, as with
        // the number -352334.47.
        double value, serial;
        const char *valueText, *text;
        // The currency byte 0x32 splits into code 0x30 and 2 decimals, while 0x08, 0x04 and 0x71
        // come through whole with 0 decimals.
        uint32_t kind, code, decimals;
        const char *format;
    } expected[] = {
        {WBR_VALUE_DATE, 0, 41689, 41689, "2014-02-19", "02/19/14", WBR_FORMAT_DATE, 8, 0,
         "<null>"},
        {WBR_VALUE_TEXT, 0, 0, 0, "Caf\xC3\xA9", "<null>", WBR_FORMAT_HIDDEN, 4, 0, "<null>"},
        {WBR_VALUE_DATETIME, 0, 41689.5729166666642, 41689.5729166666642, "2014-02-19T13:45:00",
         "02/19/2014 13:45 \xC2\xB0", WBR_FORMAT_CUSTOM, 0x71, 0, "TMM/DD/YY HH:MM \xC2\xB0"},
        {WBR_VALUE_NUMBER, 1, -352334.47, 0, "<null>", "($352,334.47) ", WBR_FORMAT_CURRENCY, 0x30,
         2, "<null>"},
        // Attribute word 0 names the first attribute.
        {WBR_VALUE_ERROR, 1, 0, 0, "<null>", "ERR", WBR_FORMAT_DATE, 8, 0, "<null>"},
        {WBR_VALUE_BLANK, 0, 0, 0, "<null>", "<null>", WBR_FORMAT_DATE, 8, 0, "<null>"},
    };
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        const wbr_cell &cell = cells[i].cell;
        EXPECT_EQ(cell.type, expected[i].type);
        EXPECT_EQ(cell.formula != 0, expected[i].formula != 0);
        // Compared without tolerance: a stored number must come back as the same double.
        EXPECT_EQ(cell.value, expected[i].value);
        EXPECT_EQ(cell.serial, expected[i].serial);
        EXPECT_EQ(cells[i].valueText, expected[i].valueText);
        EXPECT_EQ(cells[i].text, expected[i].text);
        EXPECT_EQ(cell.format.kind, expected[i].kind);
        EXPECT_EQ(cell.format.code, expected[i].code);
        EXPECT_EQ(cell.format.decimals, expected[i].decimals);
        EXPECT_EQ(cells[i].format, expected[i].format);
    }
}

TEST(WorkbookApi, ASheetBeyondTheMemoryLimitEndsInAnError) {
    // Each row-height record over every row makes a node per row: 1.3 million.
    RecordBuilder b;
    b.beginFile().beginSheet(0).extent(0, 0);
    // 20 records over 65536 rows make 1,310,720 nodes. Spread over 64 MiB that leaves about 51
    // bytes for a node, so larger nodes pass the limit; fewer records might fit and the test would
    // lose its point.
    for (int i = 0; i < 20; ++i) b.record(0x105, Body().u16(0).u16(65535).u16(300));
    b.number(0, 0, 1.5).endSheet().endFile();
    std::vector<uint8_t> bytes = b.bytes();
    wbr_workbook *raw = nullptr;
    ASSERT_EQ(wbr_open_memory(bytes.data(), bytes.size(), &raw), WBR_OK) << wbr_error_message();
    Book book(raw);
    // The sheet opens and yields what the reader kept; its end tells that
    // this was not all.
    wbr_sheet *sheet = nullptr;
    ASSERT_EQ(wbr_sheet_open(book.get(), 0, &sheet), WBR_OK) << wbr_error_message();
    wbr_element e;
    int status;
    // How many elements arrive before the limit is left open; what counts is the status that ends
    // the loop.
    while ((status = wbr_sheet_next(sheet, &e)) == WBR_OK) {
    }
    EXPECT_EQ(status, WBR_ERROR_NO_MEMORY) << wbr_status_name(status);
    EXPECT_EQ(wbr_sheet_next(sheet, &e), WBR_ERROR_NO_MEMORY) << "the end stays an error";
    wbr_sheet_close(sheet);
    // The message is read after the sheet was closed, so closing must not replace it.
    EXPECT_NE(std::string(wbr_error_message()).find("memory limit of 64 MiB"), std::string::npos)
        << wbr_error_message();
}

TEST(WorkbookApi, WorkbooksOnSeveralThreadsReadAsAlone) {
    std::vector<uint8_t> bytes = pricesWorkbook();
    wbr_workbook *raw = nullptr;
    ASSERT_EQ(wbr_open_memory(bytes.data(), bytes.size(), &raw), WBR_OK);
    // A reading on one thread, with no others running, sets what the threads must reproduce.
    std::vector<Seen> expected = readAll(raw, 0);
    wbr_close(raw);

    // Each thread writes to its own int, so no lock is needed, and the counts are read after the
    // joins.
    std::vector<int> agreed(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < agreed.size(); ++t)
        threads.emplace_back([&, t] {
            wbr_workbook *book = nullptr;
            // The threads share the bytes but just read them; each opens its own workbook. A
            // failed open leaves the count at 0, which the check at the end reports.
            if (wbr_open_memory(bytes.data(), bytes.size(), &book) != WBR_OK) return;
            for (int round = 0; round < 50; ++round) agreed[t] += readAll(book, 0) == expected;
            wbr_close(book);
        });
    for (std::thread &thread : threads) thread.join();
    for (int count : agreed) EXPECT_EQ(count, 50);
}

// The cells of sheet 0 read to its end, or -1; no test macros, so that a
// forked child can use it.
long cellsOfFirstSheet(const std::vector<uint8_t> &bytes) {
    wbr_workbook *book = nullptr;
    if (wbr_open_memory(bytes.data(), bytes.size(), &book) != WBR_OK) return -1;
    wbr_sheet *sheet = nullptr;
    // Stays -1 if the sheet cannot be opened, which keeps that apart from an empty sheet with 0
    // cells.
    long cells = -1;
    if (wbr_sheet_open(book, 0, &sheet) == WBR_OK) {
        wbr_element e;
        int status;
        cells = 0;
        while ((status = wbr_sheet_next(sheet, &e)) == WBR_OK) cells += e.kind == WBR_ELEMENT_CELL;
        // An error after some cells voids the count, so a partial reading does not pass for a full
        // one.
        if (status != WBR_DONE) cells = -1;
        wbr_sheet_close(sheet);
    }
    wbr_close(book);
    return cells;
}

TEST(WorkbookApi, AChildForkedWhileAnotherThreadReadsCanRead) {
#if defined(__SANITIZE_ADDRESS__)
    // This toolchain's AddressSanitizer does not hold its allocator's locks
    // across fork, so a child forked while the other thread allocates can
    // wait for ever on the sanitizer's own lock; the plain builds test it.
    GTEST_SKIP() << "AddressSanitizer's allocator is not fork-safe here";
#endif
    RecordBuilder b;
    b.beginFile().beginSheet(0).extent(9, 4999);
    // Fills 10 columns and 5000 rows, row by row: i = 12 goes to column 2, row 1, with the value
    // 6.
    for (int i = 0; i < 50000; ++i) b.number(static_cast<uint8_t>(i % 10), i / 10, i * 0.5);
    std::vector<uint8_t> large = b.endSheet().endFile().bytes();
    std::vector<uint8_t> prices = pricesWorkbook();
    // Checked before any thread or fork exists, so a failure here has nothing to do with forking.
    ASSERT_EQ(cellsOfFirstSheet(large), 50000);

    std::atomic<bool> stop{false};
    // Counts complete readings; the last check uses it to show that the other thread really was
    // reading.
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop) reads += cellsOfFirstSheet(large) == 50000;
    });
    const int kChildren = 20;
    int exited = 0;
    // The pauses are 3 * (i % 7) milliseconds, from 0 to 18, and the children run one after
    // another.
    for (int i = 0; i < kChildren; ++i) {
        // Forks at different points of the other thread's reads.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * (i % 7)));
        // The child gets a copy of the calling thread alone. A lock the reader thread holds at
        // this moment would stay locked in the child with no thread left to release it, and the
        // child's first reading would wait on it.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(10);  // a child left waiting for the reader's lock dies of SIGALRM
            // The child reports through its exit code. _exit leaves out static destructors, exit
            // handlers and the flushing of buffers copied from the parent, which would otherwise
            // happen twice.
            _exit(cellsOfFirstSheet(prices) == 2 && cellsOfFirstSheet(large) == 50000 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Tells a child killed by a signal, such as the alarm's, from one that finished but
        // counted wrongly and exited with 1.
        EXPECT_TRUE(WIFEXITED(status))
            << "child " << i << " ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        exited += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The reader works on large, stop and reads by reference, so it must be joined before they go
    // out of scope.
    stop = true;
    reader.join();
    EXPECT_EQ(exited, kChildren);
    EXPECT_GT(reads.load(), 0);
}

TEST(WorkbookApi, SampleWorkbooksGiveTheReferenceHostsCells) {
    SKIP_WITHOUT_SAMPLES();
    auto module = hostkit::ReaderModule::load(testsupport::modulePath(), nullptr);
    ASSERT_NE(module, nullptr);
    for (const char *name : {"testQuattro.wb1", "testQuattro.wb2", "crlfq9.wb2", "gantt.wb3"}) {
        std::string path = testsupport::samplesDir() + "/" + name;
        wbr_workbook *raw = nullptr;
        ASSERT_EQ(wbr_open_file(path.c_str(), &raw), WBR_OK) << name << wbr_error_message();
        Book book(raw);

        hostkit::HostEnvironment host;
        host.setOleLibraryPath(testsupport::cfstorePath());
        auto direct = hostkit::Workbook::openFile(*module, host, path, nullptr, nullptr);
        ASSERT_NE(direct, nullptr) << name;
        ASSERT_EQ(wbr_sheet_count(book.get()), direct->sheets().size()) << name;
        std::vector<Seen> expected;
        direct->readSheet(
            0,
            [&](const SheetElement &e) {
                // Follows the same rules as readAll: a position for cells alone, and hasText for a
                // null text. A change to one needs the same change in the other, or the lists stop
                // matching.
                Seen s{e.kind, 0, 0, "", false};
                const char *text = e.kind == WBR_ELEMENT_CELL ? e.cell.displayText
                                   : e.kind == WBR_ELEMENT_HEADER || e.kind == WBR_ELEMENT_FOOTER
                                       ? e.page.text
                                       : nullptr;
                if (e.kind == WBR_ELEMENT_CELL) {
                    s.column = e.cell.column;
                    s.row = e.cell.row;
                }
                if (text) s.text = hostkit::utf8From1252(text);
                s.hasText = text != nullptr;
                expected.push_back(s);
                return true;
            },
            nullptr, nullptr);
        // Two empty lists would agree as well, so a minimum is required before they are compared.
        EXPECT_GT(expected.size(), 10u) << name;
        EXPECT_EQ(readAll(book.get(), 0), expected) << name;
    }
}

}  // namespace
