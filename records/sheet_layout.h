// The sheet's extent and sizes, read between its beginning-of-sheet record
// and its first cell: dimensions, default and single sizes of rows and
// columns, hidden rows and columns, column fills.
#ifndef WBR_RECORDS_SHEET_LAYOUT_H
#define WBR_RECORDS_SHEET_LAYOUT_H

#include <cstdint>

namespace wbr {

constexpr int kColumnLimit = 256;

// Values at open.
constexpr uint16_t kOpenRowCount = 254;
constexpr uint16_t kOpenColumnCount = 254;
constexpr uint16_t kOpenColumnWidth = 964;
constexpr uint16_t kOpenRowHeight = 244;

struct RowHeightNode {
    RowHeightNode *next;
    uint16_t row;     // 1-based
    uint16_t height;  // 0 for a hidden row
};

// Entries of the row index: one for every 16-bit 1-based row number.
constexpr uint32_t kRowIndexEntries = 65536;

struct SheetLayout {
    uint16_t rowCount;
    uint16_t columnCount;
    uint16_t defaultColumnWidth;
    uint16_t defaultRowHeight;
    uint16_t fillColumn;                 // the column of the last column-attribute record
    int32_t columnWidths[kColumnLimit];  // -1 not set, 0 hidden
    int32_t columnFills[kColumnLimit];   // -1 none
    RowHeightNode *rowHeights;           // newest first
    // While the open reads the sheet's records: for each 1-based row, the node
    // a walk of rowHeights from its head finds first. A pool block of
    // kRowIndexEntries made by the first hidden-rows record that needs it,
    // kept up to date by every new row node, freed when the open ends; null
    // before and after, and whenever the pool could not hold it.
    RowHeightNode **rowHeightIndex;
};

// Sets the values a layout has at open, over a zero-filled one.
inline void setOpenValues(SheetLayout &layout) {
    layout.rowCount = kOpenRowCount;
    layout.columnCount = kOpenColumnCount;
    layout.defaultColumnWidth = kOpenColumnWidth;
    layout.defaultRowHeight = kOpenRowHeight;
    for (int column = 0; column < kColumnLimit; ++column) {
        layout.columnWidths[column] = -1;
        layout.columnFills[column] = -1;
    }
}

}  // namespace wbr

#endif
