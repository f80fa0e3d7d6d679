#include "cli/csv_grid.h"

#include <algorithm>

#include "cli/text_encoding.h"

namespace wbrcli {

namespace {

constexpr uint32_t kLastColumn = 256;  // column IV
constexpr std::size_t kPieceBytes = 1 << 16;
// Bytes of replaced texts a row may hold beyond its live ones, so that small
// rows are not packed again for every replacement.
constexpr std::size_t kToleratedWaste = 256;

}  // namespace

void CsvGrid::add(const SheetElement &element) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    const char *text = element.cell.displayText;
    set(element.cell.row, element.cell.column, text ? std::string_view(text) : std::string_view());
}

void CsvGrid::compactIfWasteful(Row &row) {
    std::size_t live = 0;
    for (const Cell &cell : row.cells) live += cell.length;
    if (row.text.size() - live <= live + kToleratedWaste) return;
    std::string packed;
    packed.reserve(live);
    for (Cell &cell : row.cells) {
        auto offset = static_cast<uint32_t>(packed.size());
        packed.append(row.text, cell.offset, cell.length);
        cell.offset = offset;
    }
    row.text.swap(packed);
}

// Rows of a sheet are mostly alike, and a row is mostly done when the next
// one starts: room for what the newest row holds (its text and a quarter)
// saves growing the new one by doubling.
std::map<uint32_t, CsvGrid::Row>::iterator CsvGrid::startRow(uint32_t row) {
    Row fresh;
    auto newest = newestRow_ != 0 ? rows_.find(newestRow_) : rows_.end();
    if (newest != rows_.end()) {
        std::size_t bytes = newest->second.text.size();
        fresh.text.reserve(bytes + bytes / 4);
        fresh.cells.reserve(newest->second.cells.size());
    }
    newestRow_ = row;
    return rows_.emplace(row, std::move(fresh)).first;
}

// Cells come row after row or column after column; either way the row of
// the cell before is the likeliest.
std::map<uint32_t, CsvGrid::Row>::iterator CsvGrid::findRow(uint32_t row) {
    if (recentRow_ == row) return recent_;
    auto found = rows_.find(row);
    if (found != rows_.end()) {
        recentRow_ = row;
        recent_ = found;
    }
    return found;
}

void CsvGrid::set(uint32_t row, uint32_t column, std::string_view text1252) {
    if (row == 0 || column == 0 || column > kLastColumn) return;
    auto column0 = column - 1;
    auto byColumn = [](const Cell &cell, uint32_t c) { return cell.column < c; };
    auto found = findRow(row);
    if (text1252.empty()) {
        if (found == rows_.end()) return;
        auto &cells = found->second.cells;
        auto at = std::lower_bound(cells.begin(), cells.end(), column0, byColumn);
        if (at == cells.end() || at->column != column0) return;
        cells.erase(at);
        if (!cells.empty()) {
            compactIfWasteful(found->second);
            return;
        }
        if (row == newestRow_) newestRow_ = 0;
        if (row == recentRow_) recentRow_ = 0;
        rows_.erase(found);
        return;
    }
    if (found == rows_.end()) {
        found = startRow(row);
        recentRow_ = row;
        recent_ = found;
    }
    Row &line = found->second;
    // A row stays well below 4 GiB: at most 256 live texts of at most 1 MiB
    // each, and no more waste than live bytes.
    Cell cell{static_cast<uint32_t>(line.text.size()), column0, 0};
    appendUtf8From1252(line.text, text1252.substr(0, kLongestText1252));
    cell.length = static_cast<uint32_t>(line.text.size() - cell.offset);
    auto &cells = line.cells;
    if (cells.empty() || cells.back().column < column0) {
        cells.push_back(cell);
        return;
    }
    auto at = std::lower_bound(cells.begin(), cells.end(), column0, byColumn);
    if (at != cells.end() && at->column == column0) {
        *at = cell;
        compactIfWasteful(line);
    } else {
        cells.insert(at, cell);
    }
}

std::size_t CsvGrid::cellCount() const {
    std::size_t count = 0;
    for (const auto &row : rows_) count += row.second.cells.size();
    return count;
}

std::size_t CsvGrid::textBytes() const {
    std::size_t bytes = 0;
    for (const auto &row : rows_) bytes += row.second.text.size();
    return bytes;
}

void appendCsvField(std::string &out, std::string_view utf8) {
    bool plain = true;
    for (char ch : utf8)
        if (ch == ',' || ch == '"' || ch == '\r' || ch == '\n') {
            plain = false;
            break;
        }
    if (plain) {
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

bool CsvGrid::write(const std::function<bool(std::string_view)> &sink) const {
    std::string piece;
    uint32_t nextRow = 1;
    for (const auto &[row, line] : rows_) {
        for (; nextRow < row; ++nextRow) {
            piece.append("\r\n");
            if (piece.size() >= kPieceBytes) {
                if (!sink(piece)) return false;
                piece.clear();
            }
        }
        uint32_t reached = 0;  // the 0-based column the line has come to
        for (const Cell &cell : line.cells) {
            uint32_t column = cell.column;
            piece.append(column - reached, ',');
            appendCsvField(piece, std::string_view(line.text).substr(cell.offset, cell.length));
            reached = column;
        }
        piece.append("\r\n");
        nextRow = row + 1;
        if (piece.size() >= kPieceBytes) {
            if (!sink(piece)) return false;
            piece.clear();
        }
    }
    return piece.empty() || sink(piece);
}

std::string CsvGrid::write() const {
    std::string out;
    write([&](std::string_view piece) {
        out.append(piece);
        return true;
    });
    return out;
}

}  // namespace wbrcli
