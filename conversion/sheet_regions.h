// The blocks of cells of a sheet, as people read a sheet: cells joined
// through neighbours that hold text, the eight around each cell (so a cell
// that touches a block at a corner belongs to it). Found over the cells' places
// alone, a byte a cell, with two 32-bit words a cell while they are found.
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

struct SheetRegion {
    uint32_t firstRow, lastRow;        // 1-based
    uint32_t firstColumn, lastColumn;  // 0-based
    uint32_t firstMember, endMember;   // its cells in RegionList::members
};

struct RegionList {
    // In reading order: by the place of their first cell, row after row.
    std::vector<SheetRegion> regions;
    // The cells (their index in CellPlaces::columns) of each region, one
    // region after another, each region's in row order and then column order.
    std::vector<uint32_t> members;
};

// Every cell is in one region; every row and column of a region's range holds
// one of its cells.
RegionList findRegions(const CellPlaces &places);

}  // namespace wbrconv

#endif
