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

class CsvGrid : public TextGrid<NoTag> {
public:
    // Takes the display text of a cell element; other kinds are ignored. A
    // later cell at the same place replaces an earlier one; a cell without
    // text clears its place.
    void add(const SheetElement &element);
    // The same for an element whose texts come from `arena`: the display
    // text's end is found in the scan that converts it.
    void add(const SheetElement &element, const hostkit::PayloadArena &arena);

    // Rows 1 to the last row with text, columns from A, so every text keeps
    // its place; each row ends after its last text and with CRLF. UTF-8.
    std::string write() const;
    // The same in pieces of about 64 KiB; false as soon as sink returns false.
    bool write(const std::function<bool(std::string_view)> &sink) const;
};

// One field: quoted only when it holds a comma, a quote or a line break, with
// quotes doubled.
void appendCsvField(std::string &out, std::string_view utf8);

}  // namespace wbrcli

#endif
