// The blocks of cells of a sheet, as people read a sheet: cells joined
// through neighbours that hold text, the eight around each cell (so a cell
// that touches a block at a corner belongs to it). Found over the cells' places
// alone, a byte a cell, joined and kept a run of neighbours in a row at a time.
#ifndef WBR_CONVERSION_SHEET_REGIONS_H
#define WBR_CONVERSION_SHEET_REGIONS_H

#include <cstdint>
#include <vector>

namespace wbrconv {

// The places of a sheet's cells: the rows that hold one, in ascending order,
// where each row's cells start in the list of columns (one more entry for
// the end), and each cell's 0-based column, ascending within its row.
struct CellPlaces {
    std::vector<uint32_t> rows;
    std::vector<uint32_t> rowStarts;
    std::vector<uint8_t> columns;
};

// Cells side by side in one row.
struct CellRun {
    uint32_t row;         // its index in CellPlaces::rows
    uint32_t first, end;  // its cells, by index in CellPlaces::columns
};

struct SheetRegion {
    uint32_t firstRow, lastRow;        // 1-based
    uint32_t firstColumn, lastColumn;  // 0-based
    uint32_t firstRun, endRun;         // its cells in RegionList::runs
};

struct RegionList {
    // In reading order: by the place of their first cell, row after row.
    std::vector<SheetRegion> regions;
    // The runs of cells of each region, one region after another, each
    // region's in the order of their cells: row order, then column order.
    // A run a row rather than a word a cell, so that a large sheet's regions
    // take little room beside its texts.
    std::vector<CellRun> runs;
};

// Every cell is in one region; every row and column of a region's range holds
// one of its cells.
RegionList findRegions(const CellPlaces &places);

}  // namespace wbrconv

#endif
