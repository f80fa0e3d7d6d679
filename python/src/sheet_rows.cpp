/*
 * Collects the display texts of one sheet's cells in two forms. SheetRows edits as it goes: its
 * rows stay sorted by column and hold no empty texts. TextLog only appends, so replacing and
 * clearing happen when its entries are replayed in order through forEach. Both pass over other
 * element kinds, row or column 0 and columns past the limit.
 */
#include "sheet_rows.h"

#include <algorithm>
#include <string_view>

#include "conversion/csv_grid.h"
#include "conversion/text_encoding.h"

namespace wbrpy {

namespace {

// TextLog::log also leans on this limit: column - 1 is then at most 255 and fits the low 8 bits of
// an entry's head.
constexpr uint32_t kLastColumn = 256;  // column IV, the last the CSV writes

}  // namespace

void SheetRows::add(const SheetElement &element) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    const CellPayload &cell = element.cell;
    if (cell.row == 0 || cell.column == 0 || cell.column > kLastColumn) return;
    // A null displayText counts as empty text, so such a cell clears its place.
    std::string_view text = cell.displayText ? std::string_view(cell.displayText) : "";
    auto byColumn = [](const Text &entry, uint32_t column) { return entry.column < column; };
    auto found = rows_.find(cell.row);
    if (text.empty()) {
        if (found == rows_.end()) return;
        auto &texts = found->second;
        auto at = std::lower_bound(texts.begin(), texts.end(), cell.column, byColumn);
        if (at == texts.end() || at->column != cell.column) return;
        texts.erase(at);
        // A row goes with its last text, as width() calls back() on each row and needs one there.
        if (texts.empty()) rows_.erase(found);
        return;
    }
    // The end hint makes the insertion cheap when rows arrive in ascending order; in another order
    // it costs a search but still lands correctly.
    if (found == rows_.end())
        found = rows_.emplace_hint(rows_.end(), cell.row, std::vector<Text>());
    auto &texts = found->second;
    // The cut comes before the conversion, so the limit counts Windows-1252 bytes and cannot split
    // a UTF-8 sequence.
    std::string utf8 = wbrconv::utf8From1252(text.substr(0, wbrconv::CsvGrid::kLongestText1252));
    if (texts.empty() || texts.back().column < cell.column) {
        texts.push_back({cell.column, std::move(utf8)});
        return;
    }
    // Reached for a repeated or out-of-order column. With columns 1, 3 and 5 held, 4 is inserted
    // before 5, while 3 replaces its text.
    auto at = std::lower_bound(texts.begin(), texts.end(), cell.column, byColumn);
    if (at != texts.end() && at->column == cell.column)
        at->utf8 = std::move(utf8);
    else
        texts.insert(at, {cell.column, std::move(utf8)});
}

uint32_t SheetRows::width() const {
    uint32_t width = 0;
    for (const auto &row : rows_) width = std::max(width, row.second.back().column);
    return width;
}

void TextLog::add(const SheetElement &element) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    const CellPayload &cell = element.cell;
    if (cell.row == 0 || cell.column == 0 || cell.column > kLastColumn) return;
    std::string_view text = cell.displayText ? std::string_view(cell.displayText) : "";
    text = text.substr(0, wbrconv::CsvGrid::kLongestText1252);
    if (text.empty()) {
        // Only a place within the span can hold a text to clear.
        if (cell.row >= span_.firstRow && cell.row <= span_.lastRow &&
            cell.column >= span_.firstColumn && cell.column <= span_.lastColumn) {
            // The span is a rectangle and does not shrink, so this place may never have held a
            // text; replaying the clear is then harmless.
            log(cell.row, cell.column, text);
            cleared_ = true;
        }
        return;
    }
    log(cell.row, cell.column, text);
    span_.firstRow = std::min(span_.firstRow, cell.row);
    span_.lastRow = std::max(span_.lastRow, cell.row);
    span_.firstColumn = std::min(span_.firstColumn, cell.column);
    span_.lastColumn = std::max(span_.lastColumn, cell.column);
}

void TextLog::log(uint32_t row, uint32_t column, std::string_view text) {
    static_assert(wbrconv::CsvGrid::kLongestText1252 + kHeadBytes <= kBlockBytes &&
                      wbrconv::CsvGrid::kLongestText1252 < (1u << 24),
                  "a text and its head fit a block, its length 24 bits");
    const std::size_t bytes = kHeadBytes + text.size();
    // An entry is never split over two blocks, since forEach hands out its text as one contiguous
    // view. The rest of a block too full for it stays unused.
    if (blocks_.empty() || blocks_.back().used + bytes > kBlockBytes)
        blocks_.push_back({std::unique_ptr<char[]>(new char[kBlockBytes]), 0});
    Block &block = blocks_.back();
    char *at = block.bytes.get() + block.used;
    // Length 5 in column 3 gives (5 << 8) | 2 = 1282; forEach gets back 2 + 1 = 3 and 1282 >> 8 =
    // 5.
    const uint32_t tail = (static_cast<uint32_t>(text.size()) << 8) | (column - 1);
    // Texts of any length leave the next head unaligned, hence memcpy here and in forEach.
    std::memcpy(at, &row, 4);
    std::memcpy(at + 4, &tail, 4);
    std::memcpy(at + kHeadBytes, text.data(), text.size());
    block.used += bytes;
}

}  // namespace wbrpy
