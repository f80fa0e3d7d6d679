// wbr_sheet_next_cells: the cells of a sheet in batches, each field as
// wbr_sheet_next gives it, with the end and every error after the cells
// before it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "hostkit/record_builder.h"
#include "support/attribute_bytes.h"
#include "support/paths.h"
#include "wbreader/workbook.h"

namespace {

namespace fs = std::filesystem;
using hostkit::Body;
using hostkit::RecordBuilder;

// Every field of a cell, its texts copied.
struct CellCopy {
    wbr_cell fields;  // its pointers are not looked at
    std::optional<std::string> text, face, valueText, formatText;

    // The struct copy is shallow, so the four strings are taken here; they are what can still be
    // compared after the next read or after the workbook is closed.
    explicit CellCopy(const wbr_cell &cell) : fields(cell) {
        // A null pointer becomes nullopt, so a missing text and an empty one compare as different.
        // Copying stops at the first NUL.
        const auto copy = [](const char *text) {
            return text ? std::optional<std::string>(text) : std::nullopt;
        };
        text = copy(cell.text);
        face = copy(cell.font.face);
        valueText = copy(cell.value_text);
        formatText = copy(cell.format.text);
    }
    // Compares member by member, because a memcmp of the whole record would also compare padding
    // and the text pointers, which differ between two reads of the same cell. The doubles are
    // compared by their bits, so 0.0 and -0.0 count as different.
    bool operator==(const CellCopy &other) const {
        const wbr_cell &a = fields, &b = other.fields;
        bool borders = true;
        for (int i = 0; i < 4; ++i)
            borders = borders && a.borders[i].style == b.borders[i].style &&
                      a.borders[i].color == b.borders[i].color;
        // Bit for bit, so that NaN equals itself.
        const auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
        return a.column == b.column && a.row == b.row && a.align_flags == b.align_flags &&
               a.fill_color == b.fill_color && a.text_color == b.text_color &&
               a.has_borders == b.has_borders && borders && a.has_font == b.has_font &&
               a.font.size == b.font.size && a.font.bold == b.font.bold &&
               a.font.italic == b.font.italic && a.font.underline == b.font.underline &&
               a.font.strikeout == b.font.strikeout && a.type == b.type && a.formula == b.formula &&
               same(a.value, b.value) && same(a.serial, b.serial) &&
               a.format.kind == b.format.kind && a.format.code == b.format.code &&
               a.format.decimals == b.format.decimals && text == other.text && face == other.face &&
               valueText == other.valueText && formatText == other.formatText;
    }
};

// GoogleTest finds this by argument-dependent lookup and prints a failed comparison's cells with
// it, instead of dumping their raw bytes.
std::ostream &operator<<(std::ostream &out, const CellCopy &cell) {
    return out << "cell " << cell.fields.column << "," << cell.fields.row << " \""
               << cell.text.value_or("<null>") << "\" type " << cell.fields.type;
}

// Keeps the cells beside the status, so a test can check what was delivered before an error as
// well as the error.
struct Read {
    std::vector<CellCopy> cells;
    int status = WBR_OK;  // the status that ended the reading
};

// Sheet index's cells one element at a time.
Read readPerCell(wbr_workbook *book, size_t index) {
    Read read;
    wbr_sheet *sheet = nullptr;
    if ((read.status = wbr_sheet_open(book, index, &sheet)) != WBR_OK) return read;
    wbr_element e;
    // Anything but WBR_OK ends the loop, so status tells a normal end (WBR_DONE) from an error.
    // Elements of other kinds are dropped, which leaves the same sequence that batches should
    // give.
    while ((read.status = wbr_sheet_next(sheet, &e)) == WBR_OK)
        if (e.kind == WBR_ELEMENT_CELL) read.cells.emplace_back(e.cell);
    wbr_sheet_close(sheet);
    return read;
}

// Sheet index's cells in batches of capacity; each batch is copied once it is
// whole, so its texts must have lived through the call.
Read readBatched(wbr_workbook *book, size_t index, size_t capacity) {
    Read read;
    wbr_sheet *sheet = nullptr;
    if ((read.status = wbr_sheet_open(book, index, &sheet)) != WBR_OK) return read;
    std::vector<wbr_cell> cells(capacity);
    // Starts nonzero, so that the check for 0 after the loop shows that the call itself wrote the
    // count, even when the first call already ends the reading.
    size_t count = 99;
    bool short_ = false;
    while ((read.status = wbr_sheet_next_cells(sheet, cells.data(), capacity, &count)) == WBR_OK) {
        EXPECT_GE(count, 1u);
        EXPECT_LE(count, capacity);
        // Judges the batch before this one, so it must come before short_ is updated. With
        // capacity 7, 15 cells arrive as 7, 7 and 1, and the next call has to end the reading;
        // another batch after the 1 would fail here.
        EXPECT_FALSE(short_) << "a batch short of capacity before the end";
        short_ = count < capacity;
        for (size_t i = 0; i < count; ++i) read.cells.emplace_back(cells[i]);
    }
    // The call that reports the end or an error must bring no cells with it; those read earlier
    // have to arrive in a batch of their own with WBR_OK.
    EXPECT_EQ(count, 0u) << wbr_status_name(read.status);
    EXPECT_EQ(wbr_sheet_next_cells(sheet, cells.data(), capacity, &count), read.status)
        << "the end stays";
    wbr_sheet_close(sheet);
    return read;
}

// Reads the first sheet only. A capacity of 0 chooses reading one element at a time; any other
// value is the batch size. If the open fails, the result holds that status and no cells.
Read openAndRead(const std::vector<uint8_t> &bytes, size_t capacity) {
    wbr_workbook *book = nullptr;
    Read read;
    if ((read.status = wbr_open_memory(bytes.data(), bytes.size(), &book)) != WBR_OK) return read;
    read = capacity ? readBatched(book, 0, capacity) : readPerCell(book, 0);
    wbr_close(book);
    return read;
}

// Cells under every kind of value and format, more font faces than a batch
// keeps converted, Windows-1252 texts beyond ASCII, a blank, an error
// result, and a label whose UTF-8 is larger than a text block.
std::vector<uint8_t> mixedWorkbook() {
    RecordBuilder b;
    b.beginFile(0x1002);
    // Bytes beyond ASCII are hex escapes, which run on as long as hex digits follow; in the tenth
    // name the escape ends before the u.
    const char *faces[] = {"Arial",    "Times \xC9",   "Courier", "Caf\xE9",
                           "Symbol",   "Wingdings",    "Tahoma",  "Verdana",
                           "Garamond", "\x80uro Sans", "Impact"};
    for (size_t i = 0; i < std::size(faces); ++i)
        b.font(static_cast<uint16_t>(8 + i), static_cast<uint8_t>(i & 0x0F), faces[i]);
    // There are as many formats as faces, so font numbers 1 to 11 each name a font written above.
    // The borders byte peaks at 10 * 0x15 = 210 and does not overflow.
    const uint8_t formats[] = {0x08, 0x04, 0x71, 0x32, 0x00, 0x12, 0x0B, 0x43, 0x22, 0x09, 0x0D};
    for (size_t i = 0; i < std::size(formats); ++i)
        b.attribute(testsupport::attributeBytes({.format = formats[i],
                                                 .alignment = static_cast<uint8_t>(i),
                                                 .font = static_cast<uint8_t>(i + 1),
                                                 .borders = static_cast<uint8_t>(i * 0x15),
                                                 .borderColors12 = 0x21,
                                                 .borderColors34 = 0x43}));
    b.customFormat(1, "TMM/DD/YY HH:MM \xB0");
    b.beginSheet(0).extent(11, 399);
    for (uint16_t row = 0; row < 400; ++row)
        for (uint8_t column = 0; column < 12; ++column) {
            // Attributes 1 to 11 shift by one with each row, while the switch below goes by the
            // cell's running number modulo 9. Within a column the case repeats every 3 rows and
            // the attribute every 11, so 33 rows pair them in every way, and columns 0 to 2
            // together bring all nine cases under all eleven attributes.
            uint16_t word =
                hostkit::attributeWordFor(static_cast<uint16_t>(1 + (row + column) % 11));
            switch ((row * 12 + column) % 9) {
                case 0: b.number(column, row, 41689.5 + row, word); break;
                case 1: b.label(column, row, "Caf\xE9 \x80 " + std::to_string(row), word); break;
                // Runs from -200 to 199, so negative values, zero and positive values all occur.
                case 2: b.integer(column, row, static_cast<int16_t>(row - 200), word); break;
                case 3: b.formula(column, row, -352334.47 * row, word); break;
                // In row 0 the product is -0.0, which the bitwise comparison tells apart from 0.0.
                case 4: b.formulaRaw(column, row, Body().zeros(6).u16(0x7FF0), word); break;
                // Passes the result as raw bytes: six zero bytes below a top word of 0x7FF0, which
                // as a little-endian double has every exponent bit set and so is no finite number.
                case 5: b.blank(column, row, word); break;
                case 6: b.label(column, row, std::string(row % 50, 'x'), word); break;
                // A NUL inside a label: the text ends before its block does.
                case 8:
                    if (row % 4 == 0) {
                        // The explicit length 3 keeps the NUL and the b; built from the bare
                        // literal, the string would end after the a.
                        b.label(column, row, std::string("a\0b", 3) + std::string(row % 13, 'z'),
                                word);
                        break;
                    }
                    // The largest product, 399 * 1e300, is still well within the range of a
                    // double.
                    b.number(column, row, 1e300 * row, word);
                    break;
                case 7: b.number(column, row, 0.000123 * row, word); break;
                default: b.number(column, row, 1e300 * row, word); break;
            }
        }
    // Each 0x80 byte is the euro sign in Windows-1252 and takes three bytes in UTF-8, so 30000
    // bytes grow to 90000. The loop has already written a number at column 0, row 399, so the file
    // holds two records for that position.
    b.label(0, 399, std::string(30000, '\x80'));
    b.endSheet();
    // A second sheet with a single cell, so that batches are also tried on a sheet smaller than
    // most of the capacities.
    b.beginSheet(1).extent(0, 0).label(0, 0, "second").endSheet();
    b.endFile();
    return b.bytes();
}

TEST(CellBatch, BatchesGiveEveryFieldOfEveryCellAsOneByOne) {
    std::vector<uint8_t> bytes = mixedWorkbook();
    wbr_workbook *book = nullptr;
    ASSERT_EQ(wbr_open_memory(bytes.data(), bytes.size(), &book), WBR_OK) << wbr_error_message();
    for (size_t index = 0; index < wbr_sheet_count(book); ++index) {
        Read one = readPerCell(book, index);
        ASSERT_EQ(one.status, WBR_DONE);
        // Also guards the last capacity below, which is the number of cells: 0 would be an
        // argument error and not a batch size.
        ASSERT_FALSE(one.cells.empty());
        // With a capacity equal to the number of cells, one full batch takes them all, and the end
        // has to come from a further call with a count of 0.
        for (size_t capacity : {size_t{1}, size_t{7}, size_t{4096}, one.cells.size()}) {
            Read batched = readBatched(book, index, capacity);
            EXPECT_EQ(batched.status, WBR_DONE) << capacity;
            EXPECT_EQ(batched.cells, one.cells) << "sheet " << index << ", capacity " << capacity;
        }
    }
    wbr_close(book);
}

TEST(CellBatch, SampleWorkbooksGiveTheSameCellsInBatches) {
    SKIP_WITHOUT_SAMPLES();
    size_t cells = 0;
    for (const auto &entry : fs::directory_iterator(testsupport::samplesDir())) {
        if (entry.path().extension() == ".md") continue;
        std::string path = entry.path().string();
        wbr_workbook *book = nullptr;
        ASSERT_EQ(wbr_open_file(path.c_str(), &book), WBR_OK) << path << wbr_error_message();
        for (size_t index = 0; index < wbr_sheet_count(book); ++index) {
            Read one = readPerCell(book, index);
            EXPECT_EQ(one.status, WBR_DONE) << path;
            cells += one.cells.size();
            for (size_t capacity : {size_t{1}, size_t{1000}})
                EXPECT_EQ(readBatched(book, index, capacity).cells, one.cells)
                    << path << " sheet " << index << ", capacity " << capacity;
        }
        wbr_close(book);
    }
    // Without this total, a samples directory with no workbooks in it would pass with nothing
    // compared.
    EXPECT_GT(cells, 100u);
}

// The elements before the first cell come from wbr_sheet_next; a batch goes
// on from where it stopped, and it from where a batch stopped.
TEST(CellBatch, MixesWithOneByOne) {
    std::vector<uint8_t> bytes = mixedWorkbook();
    Read all = openAndRead(bytes, 0);
    ASSERT_GT(all.cells.size(), 10u);
    wbr_workbook *book = nullptr;
    ASSERT_EQ(wbr_open_memory(bytes.data(), bytes.size(), &book), WBR_OK);
    wbr_sheet *sheet = nullptr;
    ASSERT_EQ(wbr_sheet_open(book, 0, &sheet), WBR_OK);
    wbr_element e;
    // Takes the sheet's opening element singly. The loop then starts with a batch, so that every
    // later single read is expected to give a cell.
    ASSERT_EQ(wbr_sheet_next(sheet, &e), WBR_OK);
    EXPECT_EQ(e.kind, WBR_ELEMENT_SHEET_INFO);
    std::vector<CellCopy> seen;
    wbr_cell cells[3];
    size_t count = 0;
    int status = WBR_OK;
    // Alternates three cells by batch with one by itself: cells 1 to 3, then 4, then 5 to 7, then
    // 8. A cell lost or repeated at a changeover would make seen differ from the plain reading.
    for (bool batch = true; status == WBR_OK; batch = !batch) {
        if (batch) {
            status = wbr_sheet_next_cells(sheet, cells, 3, &count);
            // On the closing call count is 0, so no stale record from the previous batch is added
            // again.
            for (size_t i = 0; i < count; ++i) seen.emplace_back(cells[i]);
        } else if ((status = wbr_sheet_next(sheet, &e)) == WBR_OK) {
            ASSERT_EQ(e.kind, WBR_ELEMENT_CELL);
            seen.emplace_back(e.cell);
        }
    }
    EXPECT_EQ(status, WBR_DONE);
    EXPECT_EQ(seen, all.cells);
    EXPECT_EQ(wbr_sheet_next(sheet, &e), WBR_DONE);
    wbr_sheet_close(sheet);
    wbr_close(book);
}

TEST(CellBatch, MisuseIsAnArgumentErrorWithNoCells) {
    std::vector<uint8_t> bytes = mixedWorkbook();
    wbr_workbook *book = nullptr;
    ASSERT_EQ(wbr_open_memory(bytes.data(), bytes.size(), &book), WBR_OK);
    wbr_sheet *sheet = nullptr;
    ASSERT_EQ(wbr_sheet_open(book, 0, &sheet), WBR_OK);
    wbr_cell cells[4];
    size_t count = 99;
    EXPECT_EQ(wbr_sheet_next_cells(nullptr, cells, 4, &count), WBR_ERROR_ARGUMENT);
    EXPECT_EQ(count, 0u);
    // Set back to 99 before each call, so that a 0 afterwards was written by that call and is not
    // left from the one before.
    count = 99;
    EXPECT_EQ(wbr_sheet_next_cells(sheet, nullptr, 4, &count), WBR_ERROR_ARGUMENT);
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_EQ(wbr_sheet_next_cells(sheet, cells, 0, &count), WBR_ERROR_ARGUMENT);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(wbr_sheet_next_cells(sheet, cells, 4, nullptr), WBR_ERROR_ARGUMENT);
    EXPECT_STREQ(wbr_error_message(), "no sheet, no cell records or no place for their count");
    // The misuse took nothing: the first cell is still the first.
    ASSERT_EQ(wbr_sheet_next_cells(sheet, cells, 1, &count), WBR_OK);
    // The builder counts columns and rows from 0 and the cell records from 1, so the cell written
    // at 0, 0 comes back as 1, 1.
    EXPECT_EQ(cells[0].column, 1u);
    EXPECT_EQ(cells[0].row, 1u);

    // Closed before its sheet on purpose: the sheet handle must stay usable enough to be refused
    // with a message, and it still needs its own close afterwards.
    wbr_close(book);
    count = 99;
    EXPECT_EQ(wbr_sheet_next_cells(sheet, cells, 4, &count), WBR_ERROR_ARGUMENT);
    EXPECT_EQ(count, 0u);
    EXPECT_STREQ(wbr_error_message(), "the workbook of the sheet is closed");
    wbr_sheet_close(sheet);
}

// Holds the bytes in a file on disk for as long as the object lives, so that a test can change the
// file while a workbook has it open.
class TempFile {
public:
    explicit TempFile(const std::vector<uint8_t> &bytes) {
        // mkstemp needs the six X at the end and overwrites them in place with the name it chose,
        // hence the writable data().
        std::string pattern = (fs::temp_directory_path() / "wbr-capi-batch-XXXXXX").string();
        int fd = mkstemp(pattern.data());
        if (fd >= 0) ::close(fd);
        path_ = pattern;
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file closed before the constructor returns.
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() {
        // The overload taking an error_code reports failure through it instead of throwing, which
        // a destructor must not do.
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// A file cut short after its sheets were listed: the cells read before the
// cut come in their batches, and then the error, as from wbr_sheet_next.
TEST(CellBatch, AFileDamagedMidSheetGivesItsCellsAndThenTheError) {
    RecordBuilder b;
    b.beginFile(0x1002).beginSheet(0).extent(19, 4999);
    for (uint16_t row = 0; row < 5000; ++row)
        for (uint8_t column = 0; column < 20; ++column) b.integer(column, row, row);
    std::vector<uint8_t> bytes = b.endSheet().endFile().bytes();
    // The undamaged reading, 20 columns by 5000 rows, is the reference for what comes before the
    // cut.
    Read whole = openAndRead(bytes, 0);
    ASSERT_EQ(whole.cells.size(), 100000u);

    std::vector<Read> reads;
    // Capacity 0 reads one at a time, so reads[0] is what both batch sizes are compared with at
    // the end.
    for (size_t capacity : {size_t{0}, size_t{1}, size_t{1000}}) {
        // Each round needs a fresh file, since the one before was cut in half.
        TempFile file(bytes);
        wbr_workbook *book = nullptr;
        ASSERT_EQ(wbr_open_file(file.path().c_str(), &book), WBR_OK) << wbr_error_message();
        // The cut must follow the open, so that the error arises in reading the sheet and not in
        // wbr_open_file.
        fs::resize_file(file.path(), bytes.size() / 2);
        reads.push_back(capacity ? readBatched(book, 0, capacity) : readPerCell(book, 0));
        wbr_close(book);
        const Read &read = reads.back();
        EXPECT_EQ(read.status, WBR_ERROR_CANNOT_OPEN) << capacity;
        // Searching backwards from position 0 can match only there, so this asks whether the
        // message begins with the text. It is read after wbr_close, so the close has to leave the
        // message in place.
        EXPECT_EQ(std::string(wbr_error_message()).rfind("the sheet is incomplete: cannot read", 0),
                  0u)
            << wbr_error_message();
        ASSERT_GT(read.cells.size(), 0u) << capacity;
        // Besides showing that cells are missing, this keeps std::equal below within whole.cells,
        // as that form checks only the end of the first range.
        ASSERT_LT(read.cells.size(), whole.cells.size()) << capacity;
        EXPECT_TRUE(std::equal(read.cells.begin(), read.cells.end(), whole.cells.begin()))
            << capacity << ": the cells before the error are the file's first";
    }
    EXPECT_EQ(reads[1].cells, reads[0].cells);
    EXPECT_EQ(reads[2].cells, reads[0].cells);
}

// A sheet beyond the memory limit: the cells the reader kept, then the
// error.
TEST(CellBatch, ASheetBeyondTheMemoryLimitGivesItsCellsAndThenTheError) {
    RecordBuilder b;
    b.beginFile().beginSheet(0).extent(0, 0);
    for (int i = 0; i < 20; ++i) b.record(0x105, Body().u16(0).u16(65535).u16(300));
    b.number(0, 0, 1.5).number(1, 0, 2.5).endSheet().endFile();
    std::vector<uint8_t> bytes = b.bytes();
    Read one = openAndRead(bytes, 0);
    // The capacity exceeds the two cells written, so whatever was kept comes in one short batch,
    // and the error has to wait for the next call.
    Read batched = openAndRead(bytes, 64);
    EXPECT_EQ(one.status, WBR_ERROR_NO_MEMORY);
    EXPECT_EQ(batched.status, WBR_ERROR_NO_MEMORY);
    EXPECT_EQ(batched.cells, one.cells);
    // An open that failed would give two equal, empty lists; cells here show that the error came
    // while reading the sheet.
    EXPECT_FALSE(batched.cells.empty());
}

}  // namespace
