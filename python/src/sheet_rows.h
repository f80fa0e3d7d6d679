// The display texts of one sheet by row and column, kept by the rules of
// wbr's CSV grid: a later cell at a place replaces an earlier one, a cell
// without text clears its place, texts become UTF-8 and are cut where the CSV
// cuts them. to_rows() and to_pandas() are made from it.
#ifndef WBR_PYTHON_SHEET_ROWS_H
#define WBR_PYTHON_SHEET_ROWS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "wbr_element.h"

namespace wbrpy {

class SheetRows {
public:
    struct Text {
        uint32_t column;  // 1-based
        std::string utf8;
    };

    // Takes the display text of a cell element; other kinds are ignored.
    void add(const SheetElement &element);

    // Rows that hold text, by 1-based number, each with its texts in column
    // order.
    const std::map<uint32_t, std::vector<Text>> &rows() const { return rows_; }
    // The last column that holds text in any row; 0 for an empty sheet.
    uint32_t width() const;

private:
    std::map<uint32_t, std::vector<Text>> rows_;
};

}  // namespace wbrpy

#endif
