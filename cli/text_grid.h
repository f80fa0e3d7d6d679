// The texts of one sheet, kept sparse: rows of cells that hold something,
// each row's texts one after another in UTF-8 and its cells in column order.
// The CSV writer keeps the texts alone; the HTML page keeps a tag (its style
// class) with each, so that a cell without text can keep its place.
#ifndef WBR_CLI_TEXT_GRID_H
#define WBR_CLI_TEXT_GRID_H

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace wbrcli {

// The tag of a grid that keeps texts alone.
struct NoTag {
    bool operator==(const NoTag &) const = default;
};

template <typename Tag>
class TextGrid {
public:
    // The longest Windows-1252 text kept whole; a longer one is cut there. A
    // record holds at most 65,535 bytes, so no text from a workbook is cut.
    static constexpr std::size_t kLongestText1252 = 0x55555;

    // A later cell at the same place replaces an earlier one; an empty text
    // with the empty tag clears its place. Rows from 1, columns 1 to 256;
    // others are ignored.
    void set(uint32_t row, uint32_t column, std::string_view text1252, Tag tag = Tag());

    bool empty() const { return rows_.empty(); }
    std::size_t cellCount() const;
    // The UTF-8 bytes held for the texts, replaced ones not yet dropped too.
    std::size_t textBytes() const;

    // Where a cell's UTF-8 text lies in its row's text. Three bytes of UTF-8
    // at most for each byte of kLongestText1252 fit the length.
    struct Cell {
        uint32_t offset;
        uint32_t column : 8;  // column - 1, so A to IV
        uint32_t length : 24;
        [[no_unique_address]] Tag tag;
    };
    // A row's texts one after another and its cells in column order. Cells
    // mostly arrive in that order, so a row grows at its end; a replaced or
    // cleared text leaves its bytes behind until they outweigh the rest.
    struct Row {
        std::string text;
        std::vector<Cell> cells;
        std::string_view textOf(const Cell &cell) const {
            return std::string_view(text).substr(cell.offset, cell.length);
        }
    };
    // By row number, in order.
    const std::map<uint32_t, Row> &rows() const { return rows_; }
    // The last column (1-based) that holds a cell; 0 for none.
    uint32_t lastColumn() const;

private:
    using RowIterator = typename std::map<uint32_t, Row>::iterator;

    static void compactIfWasteful(Row &row);
    RowIterator startRow(uint32_t row);
    RowIterator findRow(uint32_t row);

    std::map<uint32_t, Row> rows_;
    uint32_t newestRow_ = 0;  // the row made last; 0 for none
    uint32_t recentRow_ = 0;  // the row found or made last, at recent_; 0 for none
    RowIterator recent_;
};

extern template class TextGrid<NoTag>;
extern template class TextGrid<uint32_t>;

}  // namespace wbrcli

#endif
