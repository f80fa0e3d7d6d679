// The display texts of one sheet as CSV: by default every row padded to the
// sheet's width, or each row ending after its last text as the spreadsheet's
// own export writes it (CsvForm).
#ifndef WBR_CONVERSION_CSV_GRID_H
#define WBR_CONVERSION_CSV_GRID_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/csv_form.h"
#include "conversion/text_grid.h"
#include "hostkit/payload_arena.h"
#include "wbr_element.h"

namespace wbrconv {

// While cells come in order (each after the one before it, row after row
// and in a row column after column, as most sheets are read) their CSV is
// made as they come, which the write then hands on as it is. While they come
// column after column, each column's cells in ascending rows (the order in
// which the spreadsheet writes its files), each cell's CSV field is logged
// with its row and the write merges the columns row by row. The first cell
// out of either order moves what was made into the grid, which takes it from
// there.
//
// The sheet's width (its last column with text) is known only at its end when
// the cells come row by row. Each row made as they come is padded, when it
// ends, to the widest row so far, and where the width grew after rows were
// made, the end of those rows is noted (at most once a column): the write
// pads them again, and hands the rows after the last such mark on as they
// are.
class CsvGrid : public TextGrid<NoTag> {
public:
    explicit CsvGrid(const CsvForm &form = CsvForm());
    const CsvForm &form() const { return options_; }

    // Takes the display text of a cell element; other kinds are ignored. A
    // later cell at the same place replaces an earlier one; a cell without
    // text clears its place.
    void add(const SheetElement &element);
    // The same for an element whose texts come from `arena`: the display
    // text's end is found in the scan that converts it.
    void add(const SheetElement &element, const hostkit::PayloadArena &arena) {
        if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
        const char *text = element.cell.displayText;
        if (text)
            setTerminated(element.cell.row, element.cell.column, text, arena.lastBlockSize(text));
        else
            set(element.cell.row, element.cell.column, std::string_view());
    }

    // Rows 1 to the last row with text, columns from A, so every text keeps
    // its place; each row with the fields up to the sheet's last column with
    // text (or, ragged, ending after its last text) and a line end. UTF-8.
    // A row without text of a one-column sheet is an empty quoted field, so
    // that every line holds a field.
    std::string write() const;
    // The same in pieces of about 64 KiB; false as soon as sink returns false.
    bool write(const std::function<bool(std::string_view)> &sink) const;

    // The grid's own, in either form.
    void set(uint32_t row, uint32_t column, std::string_view text1252);
    void setTerminated(uint32_t row, uint32_t column, const char *text1252, std::size_t blockBytes);
    bool empty() const { return form_ != Form::Grid ? orderedCells_ == 0 : TextGrid::empty(); }
    std::size_t cellCount() const {
        return form_ != Form::Grid ? orderedCells_ : TextGrid::cellCount();
    }
    std::size_t textBytes() const {
        return form_ != Form::Grid ? orderedBytes_ : TextGrid::textBytes();
    }

private:
    enum class Form : uint8_t {
        Rows,     // csv_ holds the CSV of the cells so far
        Columns,  // fields_ and entries_ hold them column by column
        Grid,     // the grid holds them
    };
    // One logged cell: its row and where its field ends in fields_ (it
    // starts where the one before it ends).
    struct Entry {
        uint32_t row;
        uint32_t end;
    };
    // Takes a cell while they come in either order; false, with what was
    // made so far moved into the grid, for one that does not.
    template <bool Comma>
    bool take(uint32_t row, uint32_t column, std::string_view text1252);
    template <bool Comma>
    bool takeInOrder(uint32_t row, uint32_t column, std::string_view text1252,
                     const TextScan &scan);
    template <bool Comma>
    bool takeByColumn(uint32_t row, uint32_t column0, std::string_view text1252,
                      const TextScan &scan);
    // In order: the row at hand ends, and `row` begins.
    [[gnu::noinline]] void beginRow(uint32_t row);
    // The cells of csv_, all in one column, logged instead.
    void logRowsByColumn();
    void moveIntoGrid();
    bool writeInOrder(const std::function<bool(std::string_view)> &sink) const;
    bool writeByColumn(const std::function<bool(std::string_view)> &sink) const;
    bool writeGrid(const std::function<bool(std::string_view)> &sink) const;
    Entry entryAt(std::size_t index) const;
    // Calls visit(row, column, field) for every field of csv_, as it stands
    // there (quoted or not).
    template <typename Visit>
    void forEachField(Visit &&visit) const;
    // Writes `count` delimiters at `at`; returns where the next byte goes.
    char *putDelimiters(char *at, std::size_t count) const;
    char *putLineEnd(char *at) const;
    // Appends a row of `width` fields that holds no text, and its line end.
    void appendEmptyLine(RowText &out, uint32_t width) const;
    std::size_t emptyLineBytes(uint32_t width) const;

    CsvForm options_;
    char lineEnd_[2];
    uint32_t lineEndBytes_;

    Form form_ = Form::Rows;
    bool oneColumn_ = true;     // csv_ holds cells of column lastColumn0_ alone
    RowText csv_;               // the CSV of the cells so far, without the last row's end
    uint32_t lastRow_ = 0;      // of the last cell with text; 0 for none
    uint32_t lastColumn0_ = 0;  // its 0-based column
    std::size_t orderedCells_ = 0;
    std::size_t orderedBytes_ = 0;  // their UTF-8 texts
    // In order and padded: the widest row ended so far (when ragged the most
    // there is, so that it never widens), where the row at hand starts in
    // csv_, and the marks of the rows padded to less: each the end of such
    // rows in csv_ and the width they were padded to.
    uint32_t width_ = 0;
    uint32_t rowStart_ = 0;
    std::vector<std::pair<uint32_t, uint32_t>> narrower_;
    // By column: the CSV fields one after another, an Entry for each, and
    // for each column with text its 0-based number and its first entry.
    RowText fields_;
    RowText entries_;
    std::vector<std::pair<uint32_t, uint32_t>> columns_;
};

// One field: quoted only when it holds the delimiter, a quote or a line
// break, with quotes doubled.
void appendCsvField(std::string &out, std::string_view utf8, char delimiter = ',');

}  // namespace wbrconv

#endif
