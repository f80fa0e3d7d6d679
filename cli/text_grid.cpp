#include "cli/text_grid.h"

#include <algorithm>

#include "cli/text_encoding.h"

namespace wbrcli {

namespace {

constexpr uint32_t kLastColumn = 256;  // column IV
// Bytes of replaced texts a row may hold beyond its live ones, so that small
// rows are not packed again for every replacement.
constexpr std::size_t kToleratedWaste = 256;

}  // namespace

template <typename Tag>
void TextGrid<Tag>::compactIfWasteful(Row &row) {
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
template <typename Tag>
typename TextGrid<Tag>::RowIterator TextGrid<Tag>::startRow(uint32_t row) {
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
template <typename Tag>
typename TextGrid<Tag>::RowIterator TextGrid<Tag>::findRow(uint32_t row) {
    if (recentRow_ == row) return recent_;
    auto found = rows_.find(row);
    if (found != rows_.end()) {
        recentRow_ = row;
        recent_ = found;
    }
    return found;
}

template <typename Tag>
void TextGrid<Tag>::set(uint32_t row, uint32_t column, std::string_view text1252, Tag tag) {
    if (row == 0 || column == 0 || column > kLastColumn) return;
    auto column0 = column - 1;
    auto byColumn = [](const Cell &cell, uint32_t c) { return cell.column < c; };
    auto found = findRow(row);
    if (text1252.empty() && tag == Tag()) {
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
    Cell cell{static_cast<uint32_t>(line.text.size()), column0, 0, tag};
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

template <typename Tag>
std::size_t TextGrid<Tag>::cellCount() const {
    std::size_t count = 0;
    for (const auto &row : rows_) count += row.second.cells.size();
    return count;
}

template <typename Tag>
std::size_t TextGrid<Tag>::textBytes() const {
    std::size_t bytes = 0;
    for (const auto &row : rows_) bytes += row.second.text.size();
    return bytes;
}

template <typename Tag>
uint32_t TextGrid<Tag>::lastColumn() const {
    uint32_t last = 0;
    for (const auto &row : rows_)
        if (!row.second.cells.empty())
            last = std::max(last, static_cast<uint32_t>(row.second.cells.back().column) + 1);
    return last;
}

template class TextGrid<NoTag>;
template class TextGrid<uint32_t>;

// The CSV grid pays nothing for the tags it does not keep.
static_assert(sizeof(TextGrid<NoTag>::Cell) == 8);

}  // namespace wbrcli
