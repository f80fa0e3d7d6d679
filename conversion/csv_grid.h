// The display texts of one sheet, written the way a spreadsheet's own CSV
// export writes them.
#ifndef WBR_CONVERSION_CSV_GRID_H
#define WBR_CONVERSION_CSV_GRID_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
class CsvGrid : public TextGrid<NoTag> {
public:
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
    // its place; each row ends after its last text and with CRLF. UTF-8.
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
    bool takeInOrder(uint32_t row, uint32_t column, std::string_view text1252,
                     const TextScan &scan);
    bool takeByColumn(uint32_t row, uint32_t column0, std::string_view text1252,
                      const TextScan &scan);
    // The cells of csv_, all in one column, logged instead.
    void logRowsByColumn();
    void moveIntoGrid();
    bool writeByColumn(const std::function<bool(std::string_view)> &sink) const;
    Entry entryAt(std::size_t index) const;

    Form form_ = Form::Rows;
    bool oneColumn_ = true;     // csv_ holds cells of column lastColumn0_ alone
    RowText csv_;               // the CSV of the cells so far, without the last row's end
    uint32_t lastRow_ = 0;      // of the last cell with text; 0 for none
    uint32_t lastColumn0_ = 0;  // its 0-based column
    std::size_t orderedCells_ = 0;
    std::size_t orderedBytes_ = 0;  // their UTF-8 texts
    // By column: the CSV fields one after another, an Entry for each, and
    // for each column with text its 0-based number and its first entry.
    RowText fields_;
    RowText entries_;
    std::vector<std::pair<uint32_t, uint32_t>> columns_;
};

// One field: quoted only when it holds a comma, a quote or a line break, with
// quotes doubled.
void appendCsvField(std::string &out, std::string_view utf8);

}  // namespace wbrconv

#endif
