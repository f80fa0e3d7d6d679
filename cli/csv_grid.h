// The display texts of one sheet, kept sparse (rows of cells that hold text),
// written the way a spreadsheet's own CSV export writes them.
#ifndef WBR_CLI_CSV_GRID_H
#define WBR_CLI_CSV_GRID_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "wbr_element.h"

namespace wbrcli {

class CsvGrid {
public:
    // The longest Windows-1252 text kept whole; a longer one is cut there. A
    // record holds at most 65,535 bytes, so no text from a workbook is cut.
    static constexpr std::size_t kLongestText1252 = 0x55555;

    // Takes the display text of a cell element; other kinds are ignored. A
    // later cell at the same place replaces an earlier one; a cell without
    // text clears its place.
    void add(const SheetElement &element);
    void set(uint32_t row, uint32_t column, std::string_view text1252);

    bool empty() const { return rows_.empty(); }
    std::size_t cellCount() const;
    // The UTF-8 bytes held for the texts, replaced ones not yet dropped too.
    std::size_t textBytes() const;

    // Rows 1 to the last row with text, columns from A, so every text keeps
    // its place; each row ends after its last text and with CRLF. UTF-8.
    std::string write() const;
    // The same in pieces of about 64 KiB; false as soon as sink returns false.
    bool write(const std::function<bool(std::string_view)> &sink) const;

private:
    // Where a cell's UTF-8 text lies in its row's text. Three bytes of
    // UTF-8 at most for each byte of kLongestText1252 fit the length.
    struct Cell {
        uint32_t offset;
        uint32_t column : 8;  // column - 1, so A to IV
        uint32_t length : 24;
    };
    // A row's texts one after another and its cells in column order. Cells
    // mostly arrive in that order, so a row grows at its end; a replaced or
    // cleared text leaves its bytes behind until they outweigh the rest.
    struct Row {
        std::string text;
        std::vector<Cell> cells;
    };

    static void compactIfWasteful(Row &row);

    std::map<uint32_t, Row>::iterator startRow(uint32_t row);
    std::map<uint32_t, Row>::iterator findRow(uint32_t row);

    std::map<uint32_t, Row> rows_;
    uint32_t newestRow_ = 0;  // the row made last; 0 for none
    uint32_t recentRow_ = 0;  // the row found or made last, at recent_; 0 for none
    std::map<uint32_t, Row>::iterator recent_;
};

// One field: quoted only when it holds a comma, a quote or a line break, with
// quotes doubled.
void appendCsvField(std::string &out, std::string_view utf8);

}  // namespace wbrcli

#endif
