#include "conversion/csv_grid.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "conversion/text_encoding.h"
#include "support/cli_elements.h"

namespace wbrconv {
namespace {

// Today's form of the spreadsheet's own export: each row ends after its last
// text.
const CsvForm kRagged{',', true};

// What write hands on, joined, each piece under 128 KiB; `pieces` counts them.
std::string writtenInPieces(const CsvGrid &grid, std::size_t &pieces) {
    std::string joined;
    EXPECT_TRUE(grid.write([&](std::string_view piece) {
        EXPECT_LT(piece.size(), std::size_t{1} << 17);
        joined.append(piece);
        ++pieces;
        return true;
    }));
    return joined;
}

TEST(CsvGrid, KeepsPositionsFromRowOneAndColumnA) {
    CsvGrid grid(kRagged);
    grid.add(clitest::cellElement(3, 2, "x"));
    grid.add(clitest::cellElement(2, 4, "y"));
    grid.add(clitest::cellElement(4, 4, "z"));
    EXPECT_EQ(grid.write(), "\r\n,,x\r\n\r\n,y,,z\r\n");
}

TEST(CsvGrid, RowsEndAtTheirLastTextAndTheSheetAtItsLastRowWithText) {
    CsvGrid grid(kRagged);
    grid.add(clitest::cellElement(1, 1, "a"));
    grid.add(clitest::cellElement(5, 1, nullptr));  // a blank cell
    grid.add(clitest::cellElement(3, 2, ""));
    grid.add(clitest::cellElement(1, 9, nullptr));
    EXPECT_EQ(grid.write(), "a\r\n");
}

TEST(CsvGrid, CellsOfARowMayArriveInAnyOrder) {
    CsvGrid grid(kRagged);
    grid.add(clitest::cellElement(4, 1, "d"));
    grid.add(clitest::cellElement(1, 1, "a"));
    grid.add(clitest::cellElement(3, 1, "c"));
    grid.add(clitest::cellElement(4, 1, "D"));
    grid.add(clitest::cellElement(1, 1, nullptr));  // a blank over the text
    EXPECT_EQ(grid.write(), ",,c,D\r\n");
}

TEST(CsvGrid, ACellOutOfOrderKeepsEveryCellBeforeIt) {
    struct Place {
        uint32_t row, column;
        const char *text;
    };
    const Place inOrder[] = {
        {1, 1, "a,b"},     {1, 3, "say \"hi\""}, {2, 2, "two\r\nlines"},
        {4, 1, "caf\xE9"}, {4, 2, "plain"},      {4, 256, "iv"},
    };
    const std::string csv =
        "\"a,b\",,\"say \"\"hi\"\"\"\r\n,\"two\r\nlines\"\r\n\r\ncaf\xC3\xA9,plain" +
        std::string(254, ',') + "iv\r\n";
    CsvGrid ordered(kRagged);
    for (const Place &p : inOrder) ordered.set(p.row, p.column, p.text);
    EXPECT_EQ(ordered.write(), csv);
    EXPECT_EQ(ordered.cellCount(), 6u);
    // After the first n cells the first one comes again, out of order.
    for (std::size_t n = 1; n <= std::size(inOrder); ++n) {
        CsvGrid grid(kRagged);
        for (std::size_t i = 0; i < std::size(inOrder); ++i) {
            if (i == n) grid.set(1, 1, "a,b");
            grid.set(inOrder[i].row, inOrder[i].column, inOrder[i].text);
        }
        if (n == std::size(inOrder)) grid.set(1, 1, "a,b");
        EXPECT_EQ(grid.write(), csv) << n;
        EXPECT_EQ(grid.cellCount(), 6u) << n;
    }
}

// Cells column after column, each column's in ascending rows, as the
// spreadsheet writes its files: the first row with text below row 1, the
// first column past A, blanks, a gap wider than a few thousand rows, and
// fields quoted, converted, long and at column IV.
struct Place {
    uint32_t row, column;
    const char *text;
};
const Place kByColumn[] = {
    {3, 2, "b3"},
    {4, 2, "1,234.50"},
    {1, 3, ""},  // a blank, then texts below it
    {3, 3, "say \"hi\""},
    {4, 3, "caf\xE9"},
    {5000, 3, "far"},
    {5001, 3, ""},
    {2, 4, ""},  // a column of blanks alone
    {2, 5, "a text longer than sixteen bytes"},
    {5000, 5, "two\r\nlines"},
    {4, 256, "iv"},
};
const std::string kByColumnCsv = "\r\n,,,,a text longer than sixteen bytes\r\n" +
                                 std::string(",b3,\"say \"\"hi\"\"\"\r\n") +
                                 ",\"1,234.50\",caf\xC3\xA9" + std::string(253, ',') + "iv\r\n" +
                                 std::string(2 * 4995, '\0') + ",,far,,\"two\r\nlines\"\r\n";

std::string byColumnCsv() {
    std::string csv = kByColumnCsv;
    for (std::size_t at = csv.find('\0'); at != std::string::npos; at = csv.find('\0', at + 2)) {
        csv[at] = '\r';
        csv[at + 1] = '\n';
    }
    return csv;
}

TEST(CsvGrid, CellsByColumnWriteWhatTheGridWrites) {
    const std::string csv = byColumnCsv();
    CsvGrid byColumn(kRagged);
    for (const Place &p : kByColumn) byColumn.set(p.row, p.column, p.text);
    EXPECT_EQ(byColumn.write(), csv);
    EXPECT_EQ(byColumn.cellCount(), 8u);
    // The same cells last to first leave every order at once: the grid.
    CsvGrid grid(kRagged);
    for (std::size_t i = std::size(kByColumn); i-- > 0;)
        grid.set(kByColumn[i].row, kByColumn[i].column, kByColumn[i].text);
    EXPECT_EQ(grid.write(), csv);
    EXPECT_EQ(grid.cellCount(), 8u);
    EXPECT_EQ(byColumn.textBytes(), grid.textBytes());
    // And in pieces, the rows without text too.
    std::string joined;
    EXPECT_TRUE(byColumn.write([&](std::string_view piece) {
        EXPECT_LT(piece.size(), std::size_t{1} << 17);
        joined.append(piece);
        return true;
    }));
    EXPECT_EQ(joined, csv);
}

TEST(CsvGrid, DenseAndSparseColumnsWriteWhatTheGridWrites) {
    // Columns whose rows mostly all hold text, then the same with most
    // cells left out, so that lines hold a column or two.
    for (uint32_t keepOneIn : {1u, 2u, 40u}) {
        std::vector<std::pair<uint32_t, uint32_t>> places;
        for (uint32_t column = 2; column <= 9; ++column)
            for (uint32_t row = 3; row <= 400; ++row)
                if ((row * 7 + column * 3) % keepOneIn == 0 && (row + column) % 11 != 0)
                    places.emplace_back(row, column);
        auto textOf = [](uint32_t row, uint32_t column) {
            return std::to_string(row) + (column % 3 == 0 ? ",5" : "") + (row % 5 ? "" : "\"q\"");
        };
        CsvGrid byColumn;
        for (const auto &[row, column] : places) byColumn.set(row, column, textOf(row, column));
        CsvGrid grid;
        for (std::size_t i = places.size(); i-- > 0;)
            grid.set(places[i].first, places[i].second, textOf(places[i].first, places[i].second));
        EXPECT_EQ(byColumn.write(), grid.write()) << keepOneIn;
        EXPECT_EQ(byColumn.cellCount(), places.size()) << keepOneIn;
    }
}

TEST(CsvGrid, ACellOutOfColumnOrderKeepsEveryCellBeforeIt) {
    const std::string csv = byColumnCsv();
    // After the first n cells one comes again, out of order: in the middle
    // of a column (a cell above the last one) or in a column before it.
    for (std::size_t again : {std::size_t{0}, std::size_t{1}, std::size_t{8}}) {
        for (std::size_t n = again + 1; n <= std::size(kByColumn); ++n) {
            CsvGrid grid(kRagged);
            for (std::size_t i = 0; i < std::size(kByColumn); ++i) {
                if (i == n) grid.set(kByColumn[again].row, kByColumn[again].column, "x");
                if (i == n)
                    grid.set(kByColumn[again].row, kByColumn[again].column, kByColumn[again].text);
                grid.set(kByColumn[i].row, kByColumn[i].column, kByColumn[i].text);
            }
            if (n == std::size(kByColumn)) {
                grid.set(kByColumn[again].row, kByColumn[again].column, "x");
                grid.set(kByColumn[again].row, kByColumn[again].column, kByColumn[again].text);
            }
            EXPECT_EQ(grid.write(), csv) << again << " " << n;
            EXPECT_EQ(grid.cellCount(), 8u) << again << " " << n;
        }
    }
    // A blank over a text already logged clears it.
    CsvGrid cleared(kRagged);
    for (const Place &p : kByColumn) cleared.set(p.row, p.column, p.text);
    cleared.set(5000, 3, "");
    cleared.set(5000, 5, "");
    cleared.set(4, 256, "");
    EXPECT_EQ(cleared.write(), csv.substr(0, csv.find("iv\r\n") - 253) + "\r\n");
    EXPECT_EQ(cleared.cellCount(), 5u);
}

TEST(CsvGrid, ColumnsOfFarApartRowsWriteTheirLineEndsInPieces) {
    CsvGrid grid(kRagged);
    for (uint32_t column = 1; column <= 3; ++column)
        for (uint32_t row = column; row <= 200000; row += 3000) grid.set(row, column, "cell");
    std::size_t pieces = 0;
    std::string joined = writtenInPieces(grid, pieces);
    EXPECT_GT(pieces, 2u);
    // Rows 1, 2, 3, 3001, ... hold one text each, at columns A, B, C.
    EXPECT_EQ(joined.size(), 198003u * 2 + 67 * (4 + 5 + 6));
    EXPECT_EQ(joined.substr(0, 16), "cell\r\n,cell\r\n,,c");
    EXPECT_EQ(joined.substr(joined.size() - 8), ",,cell\r\n");
    std::size_t calls = 0;
    EXPECT_FALSE(grid.write([&](std::string_view) { return ++calls, false; }));
    EXPECT_EQ(calls, 1u);
}

TEST(CsvGrid, AnEmptySheetWritesNothing) {
    CsvGrid grid;
    grid.add(clitest::cellElement(1, 1, nullptr));
    EXPECT_TRUE(grid.empty());
    EXPECT_EQ(grid.write(), "");
}

TEST(CsvGrid, QuotesOnlyFieldsThatNeedIt) {
    struct Case {
        const char *text;
        const char *field;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {" spaced out ", " spaced out "},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"lf\nonly", "\"lf\nonly\""},
        {"cr\ronly", "\"cr\ronly\""},
        {"'quote", "'quote"},
    };
    for (const Case &c : cases) {
        std::string out;
        appendCsvField(out, c.text);
        EXPECT_EQ(out, c.field) << c.text;
    }
}

TEST(CsvGrid, ConvertsTextsToUtf8) {
    CsvGrid grid;
    grid.add(clitest::cellElement(1, 1, "\x80 caf\xE9"));
    EXPECT_EQ(grid.write(), "\xE2\x82\xAC caf\xC3\xA9\r\n");
}

TEST(CsvGrid, ATextEndsAtItsFirstZeroByteWhateverItsBlockSize) {
    struct Case {
        std::string block;
        std::size_t blockBytes;  // as the payload arena tells it; 0: unknown
        const char *field;
    };
    const Case cases[] = {
        {std::string("", 1), 1, ""},
        {std::string("ab\0", 3), 3, "ab"},
        {std::string("abcdef\0", 7), 7, "abcdef"},
        {std::string("1,234.50\0", 9), 9, "\"1,234.50\""},
        {std::string("a longer text, of 27 bytes\0", 28), 28, "\"a longer text, of 27 bytes\""},
        {std::string("caf\xE9 au lait\0", 13), 13, "caf\xC3\xA9 au lait"},
        {std::string("ab\0cdef\0", 8), 8, "ab"},  // a zero before the block's end
        {std::string("abcdefghij\0k,lmnop\0", 20), 20, "abcdefghij"},
        {std::string("ab\0cdef", 7), 7, "ab"},  // the block does not end with zero
        {std::string("abc\0", 4), 0, "abc"},
    };
    for (const Case &c : cases) {
        CsvGrid grid;
        grid.setTerminated(1, 1, c.block.data(), c.blockBytes);
        EXPECT_EQ(grid.write(), std::string(c.field) + (*c.field ? "\r\n" : "")) << c.block;
    }
}

TEST(CsvGrid, ALaterCellAtThePlaceWinsAndOtherKindsAreIgnored) {
    CsvGrid grid;
    grid.add(clitest::cellElement(1, 1, "old"));
    grid.add(clitest::cellElement(1, 1, "new"));
    char header[] = "not a cell";
    grid.add(clitest::textElement(SheetElementKind::HeaderText, header));
    grid.add(clitest::sheetInfoElement());
    EXPECT_EQ(grid.write(), "new\r\n");
    EXPECT_EQ(grid.cellCount(), 1u);
}

TEST(CsvGrid, TheFirstAndLastColumnsAndNoneBeyond) {
    CsvGrid grid(kRagged);
    grid.set(1, 256, "iv");
    grid.set(1, 1, "a");
    grid.set(1, 257, "past IV");
    grid.set(1, 0, "no column");
    grid.set(0, 1, "no row");
    EXPECT_EQ(grid.write(), "a" + std::string(255, ',') + "iv\r\n");
    EXPECT_EQ(grid.cellCount(), 2u);
}

TEST(CsvGrid, ReplacedTextsDoNotPileUp) {
    CsvGrid grid(kRagged);
    for (uint32_t column = 1; column <= 4; ++column) grid.set(7, column, "keep");
    for (int round = 0; round < 20000; ++round) {
        grid.set(7, 2, std::string(static_cast<std::size_t>(100 + round % 50), 'x'));
        if (round % 3 == 0) grid.set(7, 3, "");
        if (round % 3 == 1) grid.set(7, 3, "back");
    }
    grid.set(7, 2, "last");
    EXPECT_EQ(grid.write(), "\r\n\r\n\r\n\r\n\r\n\r\nkeep,last,back,keep\r\n");
    // The live texts are 16 bytes; what stays of the replaced ones is bounded.
    EXPECT_LT(grid.textBytes(), 1000u);
}

TEST(CsvGrid, AnOverlongTextIsCutAtTheLongestKept) {
    CsvGrid grid(kRagged);
    grid.set(1, 2, std::string(CsvGrid::kLongestText1252 + 10, '\x80'));  // 3 bytes each
    grid.set(1, 3, "after");
    std::string euros;
    for (std::size_t i = 0; i < CsvGrid::kLongestText1252; ++i) euros += "\xE2\x82\xAC";
    EXPECT_EQ(grid.write(), "," + euros + ",after\r\n");
}

TEST(CsvGrid, WritesInPiecesAndStopsWhenTheSinkFails) {
    CsvGrid grid(kRagged);
    for (uint32_t row = 1; row <= 20000; row += 2)
        for (uint32_t column = 1; column <= 3; ++column) grid.set(row, column, "cell");
    grid.set(100000, 1, "far down");
    std::string whole = grid.write();
    std::size_t pieces = 0;
    std::string joined = writtenInPieces(grid, pieces);
    EXPECT_EQ(joined, whole);
    EXPECT_GT(pieces, 2u);
    EXPECT_EQ(whole.size(), 10000 * 16 + 89999 * 2 + 10);

    std::size_t calls = 0;
    EXPECT_FALSE(grid.write([&](std::string_view) { return ++calls, false; }));
    EXPECT_EQ(calls, 1u);
}

// The CSV of a sheet's texts written the plain way, to hold the writer's
// three forms against.
std::string referenceCsv(const std::map<std::pair<uint32_t, uint32_t>, std::string> &cells,
                         const CsvForm &form) {
    uint32_t lastRow = 0, width = 0;
    for (const auto &[place, text] : cells) {
        lastRow = std::max(lastRow, place.first);
        width = std::max(width, place.second);
    }
    std::string csv(form.bom ? kUtf8ByteOrderMark : "");
    for (uint32_t row = 1; row <= lastRow; ++row) {
        uint32_t last = form.ragged ? 0 : width;
        for (auto at = cells.lower_bound({row, 0}); at != cells.end() && at->first.first == row;
             ++at)
            last = std::max(last, at->first.second);
        if (!form.ragged && width == 1 && !cells.count({row, 1})) csv += "\"\"";
        for (uint32_t column = 1; column <= last; ++column) {
            if (column > 1) csv += form.delimiter;
            auto found = cells.find({row, column});
            if (found != cells.end())
                appendCsvField(csv, utf8From1252(found->second), form.delimiter);
        }
        csv += form.lineEnd();
    }
    return csv;
}

struct Text {
    uint32_t row, column;
    std::string text;
};

// Every form a CSV takes, and the cells in the orders that keep each of the
// writer's forms, against the plain writing: a sheet that widens at its
// last row (after rows with line breaks in quotes, and rows without text
// at one column, then two), one column with gaps, a first text below row
// 1 and right of column A, and fields holding each delimiter.
TEST(CsvGrid, EveryFormAndOrderWritesWhatThePlainWritingWrites) {
    const std::vector<std::vector<Text>> sheets = {
        {{1, 1, "a"},
         {3, 1, "two\r\nlines, \"q\""},
         {4, 2, "b;c"},
         {6, 2, "d\te"},
         {6, 3, "caf\xE9"},
         {8, 1, "1,5"},
         {8, 7, "wide"}},
        {{2, 1, "x"}, {5, 1, "y;z"}, {6, 1, "\"q\""}},
        {{3, 4, "first"}, {3, 5, "1,234.50"}, {4, 4, "a\tb"}, {5, 6, "last"}},
    };
    const CsvForm forms[] = {CsvForm(), kRagged, CsvForm{';', false, true, true},
                             CsvForm{'\t', false, false, true}, CsvForm{'|', true, true, false}};
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        std::map<std::pair<uint32_t, uint32_t>, std::string> cells;
        for (const Text &t : sheets[s]) cells[{t.row, t.column}] = t.text;
        std::vector<Text> byRow = sheets[s], byColumn = sheets[s];
        std::sort(byRow.begin(), byRow.end(), [](const Text &a, const Text &b) {
            return std::pair(a.row, a.column) < std::pair(b.row, b.column);
        });
        std::sort(byColumn.begin(), byColumn.end(), [](const Text &a, const Text &b) {
            return std::pair(a.column, a.row) < std::pair(b.column, b.row);
        });
        std::vector<Text> lastFirst(byRow.rbegin(), byRow.rend());
        for (const CsvForm &form : forms) {
            const std::string expected = referenceCsv(cells, form);
            for (const std::vector<Text> *order : {&byRow, &byColumn, &lastFirst}) {
                // Whole, and with the first text set again after n cells,
                // which moves what was made into the grid there.
                for (std::size_t n = 0; n <= order->size(); ++n) {
                    CsvGrid grid(form);
                    for (std::size_t i = 0; i < order->size(); ++i) {
                        if (i == n && n > 0)
                            grid.set((*order)[0].row, (*order)[0].column, (*order)[0].text);
                        grid.set((*order)[i].row, (*order)[i].column, (*order)[i].text);
                    }
                    std::size_t pieces = 0;
                    EXPECT_EQ(writtenInPieces(grid, pieces), expected)
                        << "sheet " << s << " form " << encodeCsvForm(form) << " order "
                        << (order == &byRow      ? "rows"
                            : order == &byColumn ? "columns"
                                                 : "last first")
                        << " again after " << n;
                }
            }
        }
    }
}

TEST(CsvGrid, RowsMadeBeforeTheSheetWidensArePaddedInPieces) {
    // Many rows of one column with gaps, then a wide last row: every line
    // made before it is written again, the quoted breaks kept inside their
    // fields.
    CsvGrid grid;
    std::map<std::pair<uint32_t, uint32_t>, std::string> cells;
    for (uint32_t row = 1; row <= 30000; row += 3) {
        const std::string text = row % 2 ? "odd\r\nrow" : "even";
        grid.set(row, 1, text);
        cells[{row, 1}] = text;
    }
    grid.set(30001, 2, "b");
    grid.set(30001, 40, "wide");
    cells[{30001, 2}] = "b";
    cells[{30001, 40}] = "wide";
    std::size_t pieces = 0;
    EXPECT_EQ(writtenInPieces(grid, pieces), referenceCsv(cells, CsvForm()));
    EXPECT_GT(pieces, 2u);
    std::size_t calls = 0;
    EXPECT_FALSE(grid.write([&](std::string_view) { return ++calls, false; }));
    EXPECT_EQ(calls, 1u);
}

TEST(CsvGrid, AByteOrderMarkAloneForAnEmptySheet) {
    CsvGrid grid(CsvForm{',', false, true, false});
    EXPECT_EQ(grid.write(), kUtf8ByteOrderMark);
}

TEST(CsvForm, DelimitersAndTheWorkersWord) {
    const struct {
        const char *text;
        bool ok;
        char delimiter;
    } cases[] = {{";", true, ';'},  {"\t", true, '\t'}, {"\\t", true, '\t'}, {"tab", true, '\t'},
                 {"|", true, '|'},  {" ", true, ' '},   {"\"", false, 0},    {"\n", false, 0},
                 {"\r", false, 0},  {"", false, 0},     {";;", false, 0},    {"\xE9", false, 0},
                 {"\x01", false, 0}};
    for (const auto &c : cases) {
        char delimiter = 0;
        std::string message;
        EXPECT_EQ(parseCsvDelimiter(c.text, delimiter, message), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(delimiter, c.delimiter) << c.text;
        } else {
            EXPECT_FALSE(message.empty());
        }
    }
    for (const CsvForm &form :
         {CsvForm(), kRagged, CsvForm{'\t', true, true, true}, CsvForm{';', false, false, true}}) {
        CsvForm back{'x', true, true, true};
        EXPECT_TRUE(decodeCsvForm(encodeCsvForm(form), back)) << encodeCsvForm(form);
        EXPECT_EQ(back, form);
    }
    EXPECT_EQ(encodeCsvForm(CsvForm()), "2c");
    CsvForm form;
    for (const char *bad : {"", "2", "zz", "22", "0a", "2cx", "2clr", "2crr"})
        EXPECT_FALSE(decodeCsvForm(bad, form)) << bad;
}

}  // namespace
}  // namespace wbrconv
