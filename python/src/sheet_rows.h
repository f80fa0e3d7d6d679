// The display texts of one sheet by row and column, kept by the rules of
// wbr's CSV grid: a later cell at a place replaces an earlier one, a cell
// without text clears its place, texts become UTF-8 and are cut where the CSV
// cuts them. to_rows() is made from it, the text DataFrame from TextLog.
#ifndef WBR_PYTHON_SHEET_ROWS_H
#define WBR_PYTHON_SHEET_ROWS_H

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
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
// nothing is sorted. Each text is logged as an 8-byte head (row, column,
// length) and its bytes, in blocks that are filled and read front to back
// and never moved as the log grows.
class TextLog {
public:
    // The rows and columns that any text came to; first > last for none.
    struct Span {
        uint32_t firstRow = UINT32_MAX, lastRow = 0;
        uint32_t firstColumn = UINT32_MAX, lastColumn = 0;
    };

    void add(const SheetElement &element);
    // visit(row, column, text1252) for each logged text in the order they
    // came; an empty text clears its place.
    template <typename Visit>
    void forEach(Visit &&visit) const;
    Span span() const { return span_; }
    // Whether a place that held a text was cleared since, so that the span
    // may be wider than the texts left.
    bool cleared() const { return cleared_; }

private:
    static constexpr std::size_t kHeadBytes = 8;
    static constexpr std::size_t kBlockBytes = std::size_t(1) << 20;  // > the longest text
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t used = 0;
    };
    void log(uint32_t row, uint32_t column, std::string_view text);

    std::vector<Block> blocks_;
    Span span_;
    bool cleared_ = false;
};

template <typename Visit>
void TextLog::forEach(Visit &&visit) const {
    for (const Block &block : blocks_) {
        const char *at = block.bytes.get();
        const char *end = at + block.used;
        while (at < end) {
            uint32_t row, tail;
            std::memcpy(&row, at, 4);
            std::memcpy(&tail, at + 4, 4);
            const uint32_t column = (tail & 0xFF) + 1, length = tail >> 8;
            at += kHeadBytes;
            visit(row, column, std::string_view(at, length));
            at += length;
        }
    }
}

}  // namespace wbrpy

#endif
