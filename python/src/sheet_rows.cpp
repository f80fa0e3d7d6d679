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

void ColumnTexts::add(const SheetElement &element) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    const CellPayload &cell = element.cell;
    if (cell.row == 0 || cell.column == 0 || cell.column > kLastColumn) return;
    std::string_view text = cell.displayText ? std::string_view(cell.displayText) : "";
    text = text.substr(0, wbrconv::CsvGrid::kLongestText1252);
    Entry entry{cell.row, static_cast<uint32_t>(texts_.size()), static_cast<uint32_t>(text.size())};
    texts_.append(text);
    std::vector<Entry> &column = columns_[cell.column - 1];
    if (!column.empty() && column.back().row >= cell.row) unordered_[cell.column - 1] = true;
    column.push_back(entry);
}

const std::vector<std::vector<ColumnTexts::Entry>> &ColumnTexts::settle() {
    span_ = settleColumns(columns_, unordered_, [](const Entry &e) { return e.textLength == 0; });
    return columns_;
}

}  // namespace wbrpy
