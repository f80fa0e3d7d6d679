#include "sheet_rows.h"

#include <algorithm>
#include <string_view>

#include "conversion/csv_grid.h"
#include "conversion/text_encoding.h"

namespace wbrpy {

namespace {

constexpr uint32_t kLastColumn = 256;  // column IV, the last the CSV writes

}  // namespace

void SheetRows::add(const SheetElement &element) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    const CellPayload &cell = element.cell;
    if (cell.row == 0 || cell.column == 0 || cell.column > kLastColumn) return;
    std::string_view text = cell.displayText ? std::string_view(cell.displayText) : "";
    auto byColumn = [](const Text &entry, uint32_t column) { return entry.column < column; };
    auto found = rows_.find(cell.row);
    if (text.empty()) {
        if (found == rows_.end()) return;
        auto &texts = found->second;
        auto at = std::lower_bound(texts.begin(), texts.end(), cell.column, byColumn);
        if (at == texts.end() || at->column != cell.column) return;
        texts.erase(at);
        if (texts.empty()) rows_.erase(found);
        return;
    }
    if (found == rows_.end())
        found = rows_.emplace_hint(rows_.end(), cell.row, std::vector<Text>());
    auto &texts = found->second;
    std::string utf8 = wbrconv::utf8From1252(text.substr(0, wbrconv::CsvGrid::kLongestText1252));
    if (texts.empty() || texts.back().column < cell.column) {
        texts.push_back({cell.column, std::move(utf8)});
        return;
    }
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
            entries_.push_back({cell.row, cell.column, 0, 0});
            cleared_ = true;
        }
        return;
    }
    entries_.push_back({cell.row, cell.column, static_cast<uint32_t>(texts_.size()),
                        static_cast<uint32_t>(text.size())});
    texts_.append(text);
    span_.firstRow = std::min(span_.firstRow, cell.row);
    span_.lastRow = std::max(span_.lastRow, cell.row);
    span_.firstColumn = std::min(span_.firstColumn, cell.column);
    span_.lastColumn = std::max(span_.lastColumn, cell.column);
}

}  // namespace wbrpy
