/*
 * Gathers the stored values of one sheet's cells, by row in SheetValues and by column in
 * ColumnValues. SheetValues applies replacements and clears at once, in vectors sorted by column.
 * ColumnValues appends in arrival order, with the texts in one shared string, and leaves ordering,
 * replacing and clearing to settle(), which has to run before span() is read.
 */
#include "sheet_values.h"

#include <algorithm>

#include "conversion/text_encoding.h"

namespace wbrpy {

namespace {

constexpr uint32_t kLastColumn = 256;  // column IV, the last the CSV writes

}  // namespace

void SheetValues::add(const SheetElement &element, const wbr::CellValue &value) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    const CellPayload &cell = element.cell;
    if (cell.row == 0 || cell.column == 0 || cell.column > kLastColumn) return;
    auto byColumn = [](const StoredValue &entry, uint32_t column) { return entry.column < column; };
    auto found = rows_.find(cell.row);
    if (value.type == wbr::ValueType::Blank || value.type == wbr::ValueType::Error) {
        if (found == rows_.end()) return;
        auto &values = found->second;
        auto at = std::lower_bound(values.begin(), values.end(), cell.column, byColumn);
        if (at == values.end() || at->column != cell.column) return;
        values.erase(at);
        // An emptied row is removed because width() reads the last value of each row.
        if (values.empty()) rows_.erase(found);
        return;
    }
    StoredValue stored{cell.column, value.type, value.number, std::string()};
    // Only texts arrive as Windows-1252 and need converting; the ISO forms are plain ASCII and are
    // copied as they are.
    if (value.type == wbr::ValueType::Text)
        stored.text = wbrconv::utf8From1252(std::string_view(value.text, value.textLength));
    else
        stored.text.assign(value.iso, value.isoLength);
    if (found == rows_.end())
        found = rows_.emplace_hint(rows_.end(), cell.row, std::vector<StoredValue>());
    auto &values = found->second;
    if (values.empty() || values.back().column < cell.column) {
        values.push_back(std::move(stored));
        return;
    }
    // The vector is sorted by column, so this finds either the cell's own earlier value, to be
    // overwritten, or the first one to its right, to insert before.
    auto at = std::lower_bound(values.begin(), values.end(), cell.column, byColumn);
    if (at != values.end() && at->column == cell.column)
        *at = std::move(stored);
    else
        values.insert(at, std::move(stored));
}

uint32_t SheetValues::width() const {
    uint32_t width = 0;
    for (const auto &row : rows_) width = std::max(width, row.second.back().column);
    return width;
}

void ColumnValues::add(const SheetElement &element, const wbr::CellValue &value) {
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    const CellPayload &cell = element.cell;
    if (cell.row == 0 || cell.column == 0 || cell.column > kLastColumn) return;
    Entry entry;
    entry.row = cell.row;
    // A cleared place is stored as a Blank entry, not skipped, so that it can cancel an earlier
    // value in the same row when the column is settled. Errors become Blank too, which leaves
    // settle() one type to test for.
    entry.type = value.type == wbr::ValueType::Error ? wbr::ValueType::Blank : value.type;
    if (value.type == wbr::ValueType::Number) {
        entry.number = value.number;
    } else {
        // Places are kept as offsets because texts_ may move its bytes as it grows. With 10 bytes
        // held, a text of 5 gets offset 10 and length 5; a value with neither text nor ISO form
        // gets length 0, which text() reads as empty.
        entry.text.offset = static_cast<uint32_t>(texts_.size());
        if (value.type == wbr::ValueType::Text)
            texts_.append(value.text, value.textLength);
        else if (value.isoLength)
            texts_.append(value.iso, value.isoLength);
        entry.text.length = static_cast<uint32_t>(texts_.size() - entry.text.offset);
    }
    std::vector<Entry> &column = columns_[cell.column - 1];
    // An equal row counts as unordered too: rows 1, 2, 2 set the flag, since the second 2 must
    // replace the first.
    if (!column.empty() && column.back().row >= cell.row) unordered_[cell.column - 1] = true;
    column.push_back(entry);
}

// The result refers to the member itself, so a later add() changes what the caller sees.
const std::vector<std::vector<ColumnValues::Entry>> &ColumnValues::settle() {
    span_ = settleColumns(columns_, unordered_,
                          [](const Entry &e) { return e.type == wbr::ValueType::Blank; });
    return columns_;
}

}  // namespace wbrpy
