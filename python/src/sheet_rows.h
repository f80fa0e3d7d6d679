// The display texts of one sheet by row and column, kept by the rules of
// wbr's CSV grid: a later cell at a place replaces an earlier one, a cell
// without text clears its place, texts become UTF-8 and are cut where the CSV
// cuts them. to_rows() is made from it, the text DataFrame from ColumnTexts.
#ifndef WBR_PYTHON_SHEET_ROWS_H
#define WBR_PYTHON_SHEET_ROWS_H

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "column_order.h"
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

// The same texts column by column (column_order.h), as Windows-1252 bytes
// cut where the CSV cuts them, for the text DataFrame.
class ColumnTexts {
public:
    struct Entry {
        uint32_t row;
        uint32_t textOffset;  // in the arena
        uint32_t textLength;  // 0: the place is cleared
    };

    void add(const SheetElement &element);
    // Each column's entries in row order, one a row, without cleared places;
    // by 0-based column, empty for a column without text.
    const std::vector<std::vector<Entry>> &settle();
    RowSpan span() const { return span_; }
    std::string_view text1252(const Entry &entry) const {
        return std::string_view(texts_).substr(entry.textOffset, entry.textLength);
    }

private:
    std::vector<std::vector<Entry>> columns_ = std::vector<std::vector<Entry>>(256);
    std::vector<bool> unordered_ = std::vector<bool>(256);
    std::string texts_;
    RowSpan span_;
};

}  // namespace wbrpy

#endif
