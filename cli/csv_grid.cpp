#include "cli/csv_grid.h"

#include <algorithm>

#include "cli/text_encoding.h"

namespace wbrcli {

namespace {

constexpr uint32_t kLastColumn = 256;  // column IV

}  // namespace

void CsvGrid::add(const SheetElement &element) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    const char *text = element.cell.displayText;
    set(element.cell.row, element.cell.column, text ? std::string_view(text) : std::string_view());
}

void CsvGrid::set(uint32_t row, uint32_t column, std::string_view text1252) {
    if (row == 0 || column == 0 || column > kLastColumn) return;
    auto found = rows_.find(row);
    if (text1252.empty()) {
        if (found == rows_.end()) return;
        auto &cells = found->second;
        auto at = std::lower_bound(cells.begin(), cells.end(), column,
                                   [](const auto &cell, uint32_t c) { return cell.first < c; });
        if (at != cells.end() && at->first == column) cells.erase(at);
        if (cells.empty()) rows_.erase(found);
        return;
    }
    auto &cells = found != rows_.end() ? found->second : rows_[row];
    std::string text = utf8From1252(text1252);
    if (cells.empty() || cells.back().first < column) {
        cells.emplace_back(column, std::move(text));
        return;
    }
    auto at = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const auto &cell, uint32_t c) { return cell.first < c; });
    if (at != cells.end() && at->first == column)
        at->second = std::move(text);
    else
        cells.emplace(at, column, std::move(text));
}

std::size_t CsvGrid::cellCount() const {
    std::size_t count = 0;
    for (const auto &row : rows_) count += row.second.size();
    return count;
}

void appendCsvField(std::string &out, std::string_view utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(utf8);
        return;
    }
    out.push_back('"');
    for (char ch : utf8) {
        if (ch == '"') out.push_back('"');
        out.push_back(ch);
    }
    out.push_back('"');
}

std::string CsvGrid::write() const {
    std::string out;
    uint32_t nextRow = 1;
    for (const auto &[row, cells] : rows_) {
        for (; nextRow < row; ++nextRow) out.append("\r\n");
        uint32_t nextColumn = 1;
        for (const auto &[column, text] : cells) {
            for (; nextColumn < column; ++nextColumn) out.push_back(',');
            appendCsvField(out, text);
        }
        out.append("\r\n");
        nextRow = row + 1;
    }
    return out;
}

}  // namespace wbrcli
