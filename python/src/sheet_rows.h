// The display texts of one sheet by row and column, kept by the rules of
// wbr's CSV grid: a later cell at a place replaces an earlier one, a cell
// without text clears its place, texts become UTF-8 and are cut where the CSV
// cuts them. to_rows() is made from it, the text DataFrame from TextLog.
#ifndef WBR_PYTHON_SHEET_ROWS_H
#define WBR_PYTHON_SHEET_ROWS_H

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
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

// The same texts as they came, as Windows-1252 bytes cut where the CSV cuts
// them, for the text DataFrame: laid into its grid in the order they came, a
// later text replaces an earlier one and an empty one clears its place, so
// nothing is sorted, and texts and entries are both read front to back.
class TextLog {
public:
    struct Entry {
        uint32_t row;
        uint32_t column;      // 1-based
        uint32_t textOffset;  // in the log's bytes
        uint32_t textLength;  // 0: the place is cleared
    };
    // The rows and columns that any text came to; first > last for none.
    struct Span {
        uint32_t firstRow = UINT32_MAX, lastRow = 0;
        uint32_t firstColumn = UINT32_MAX, lastColumn = 0;
    };

    void add(const SheetElement &element);
    const std::vector<Entry> &entries() const { return entries_; }
    Span span() const { return span_; }
    // Whether a place that held a text was cleared since, so that the span
    // may be wider than the texts left.
    bool cleared() const { return cleared_; }
    std::string_view text1252(const Entry &entry) const {
        return std::string_view(texts_).substr(entry.textOffset, entry.textLength);
    }

private:
    std::vector<Entry> entries_;
    std::string texts_;
    Span span_;
    bool cleared_ = false;
};

}  // namespace wbrpy

#endif
