// The display texts of one sheet, kept sparse (rows of cells that hold text),
// written the way a spreadsheet's own CSV export writes them.
#ifndef WBR_CLI_CSV_GRID_H
#define WBR_CLI_CSV_GRID_H

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wbr_element.h"

namespace wbrcli {

class CsvGrid {
public:
    // Takes the display text of a cell element; other kinds are ignored. A
    // later cell at the same place replaces an earlier one; a cell without
    // text clears its place.
    void add(const SheetElement &element);
    void set(uint32_t row, uint32_t column, std::string_view text1252);

    bool empty() const { return rows_.empty(); }
    std::size_t cellCount() const;

    // Rows 1 to the last row with text, columns from A, so every text keeps
    // its place; each row ends after its last text and with CRLF. UTF-8.
    std::string write() const;

private:
    // Each row's texts by column, in column order; cells mostly arrive in
    // that order, so a row grows at its end.
    std::map<uint32_t, std::vector<std::pair<uint32_t, std::string>>> rows_;
};

// One field: quoted only when it holds a comma, a quote or a line break, with
// quotes doubled.
void appendCsvField(std::string &out, std::string_view utf8);

}  // namespace wbrcli

#endif
