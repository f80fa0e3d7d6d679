// The display texts of one sheet, written the way a spreadsheet's own CSV
// export writes them.
#ifndef WBR_CLI_CSV_GRID_H
#define WBR_CLI_CSV_GRID_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cli/text_grid.h"
#include "hostkit/payload_arena.h"
#include "wbr_element.h"

namespace wbrcli {

// While cells come in order (each after the one before it, row after row
// and in a row column after column, as most sheets are read) their CSV is
// made as they come, which the write then hands on as it is; the first cell
// out of that order moves what was made into the grid, which takes it from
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
    bool empty() const { return inOrder_ ? orderedCells_ == 0 : TextGrid::empty(); }
    std::size_t cellCount() const { return inOrder_ ? orderedCells_ : TextGrid::cellCount(); }
    std::size_t textBytes() const { return inOrder_ ? orderedBytes_ : TextGrid::textBytes(); }

private:
    // Takes a cell while they come in order; false, with the CSV made so far
    // moved into the grid, for one that does not.
    bool takeInOrder(uint32_t row, uint32_t column, std::string_view text1252,
                     const TextScan &scan);
    void moveIntoGrid();

    bool inOrder_ = true;
    RowText csv_;               // the CSV of the cells so far, without the last row's end
    uint32_t lastRow_ = 0;      // of the last cell with text; 0 for none
    uint32_t lastColumn0_ = 0;  // its 0-based column
    std::size_t orderedCells_ = 0;
    std::size_t orderedBytes_ = 0;  // their UTF-8 texts
};

// One field: quoted only when it holds a comma, a quote or a line break, with
// quotes doubled.
void appendCsvField(std::string &out, std::string_view utf8);

}  // namespace wbrcli

#endif
