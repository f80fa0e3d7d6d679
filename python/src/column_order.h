// Cells kept column by column as they come, for a DataFrame's columns: each
// column's entries are put in row order, the last at a row counting, only
// when they are read out. Most sheets come row by row or column by column,
// so a column is seldom out of order and is then sorted once.
#ifndef WBR_PYTHON_COLUMN_ORDER_H
#define WBR_PYTHON_COLUMN_ORDER_H

#include <algorithm>
#include <cstdint>
#include <vector>

namespace wbrpy {

// The rows that hold an entry, first to last; first > last for none.
struct RowSpan {
    uint32_t first = 1;
    uint32_t last = 0;
};

// Each column in row order, one entry a row (the last that came), without
// the entries that clear their place. unordered[c]: column c's entries may
// be out of row order (or hold one row twice); cleared at the end.
template <typename Entry, typename Cleared>
RowSpan settleColumns(std::vector<std::vector<Entry>> &columns, std::vector<bool> &unordered,
                      const Cleared &cleared) {
    RowSpan span{UINT32_MAX, 0};
    for (std::size_t c = 0; c < columns.size(); ++c) {
        std::vector<Entry> &column = columns[c];
        if (unordered[c]) {
            std::stable_sort(column.begin(), column.end(),
                             [](const Entry &a, const Entry &b) { return a.row < b.row; });
            std::size_t kept = 0;
            for (std::size_t i = 0; i < column.size(); ++i) {
                if (i + 1 < column.size() && column[i + 1].row == column[i].row) continue;
                column[kept++] = column[i];
            }
            column.resize(kept);
            unordered[c] = false;
        }
        column.erase(std::remove_if(column.begin(), column.end(), cleared), column.end());
        if (column.empty()) continue;
        span.first = std::min(span.first, column.front().row);
        span.last = std::max(span.last, column.back().row);
    }
    if (span.last == 0) span.first = 1;
    return span;
}

}  // namespace wbrpy

#endif
