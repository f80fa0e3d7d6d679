// The blocks of cells of a sheet: joins through the eight neighbours, the
// reading order of the blocks, and each block's cells in row order.
#include "conversion/sheet_regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace wbrconv {
namespace {

// A sheet drawn as rows of text, "#" a cell; the rows given by number.
CellPlaces placesOf(const std::map<uint32_t, std::string> &rows) {
    CellPlaces places;
    places.rowStarts.push_back(0);
    for (const auto &[number, line] : rows) {
        places.rows.push_back(number);
        for (std::size_t column = 0; column < line.size(); ++column)
            if (line[column] == '#') places.columns.push_back(static_cast<uint8_t>(column));
        places.rowStarts.push_back(static_cast<uint32_t>(places.columns.size()));
    }
    return places;
}

// The cells of region k, by their index, in the order of the runs.
std::vector<uint32_t> cellsOf(const RegionList &list, std::size_t k) {
    std::vector<uint32_t> cells;
    for (uint32_t r = list.regions[k].firstRun; r < list.regions[k].endRun; ++r)
        for (uint32_t i = list.runs[r].first; i < list.runs[r].end; ++i) cells.push_back(i);
    return cells;
}

// Every region's cells, one region after another.
std::vector<uint32_t> allCells(const RegionList &list) {
    std::vector<uint32_t> cells;
    for (std::size_t k = 0; k < list.regions.size(); ++k)
        for (uint32_t i : cellsOf(list, k)) cells.push_back(i);
    return cells;
}

// Each region as "firstRow:lastRow firstColumn:lastColumn n=cells".
std::vector<std::string> described(const RegionList &list) {
    std::vector<std::string> out;
    for (const SheetRegion &r : list.regions)
        out.push_back(std::to_string(r.firstRow) + ":" + std::to_string(r.lastRow) + " " +
                      std::to_string(r.firstColumn) + ":" + std::to_string(r.lastColumn) +
                      " n=" + std::to_string(cellsOf(list, &r - list.regions.data()).size()));
    return out;
}

TEST(SheetRegions, CellsJoinThroughTheirEightNeighbours) {
    const RegionList list = findRegions(placesOf({
        {1, "##...#"},  // A1:B1 go on at corners down to E4; F1 has no
        {2, "..#..."},  // neighbour with text
        {3, "...#.#"},  // F3 joins through E4 below it on the left
        {4, "....#."},
        {6, "#....."},  // row 5 is empty: a block of its own
        {7, ".....#"},
    }));
    EXPECT_EQ(described(list), (std::vector<std::string>{"1:4 0:5 n=6", "1:1 5:5 n=1",
                                                         "6:6 0:0 n=1", "7:7 5:5 n=1"}));
    // The first block's cells, row after row and in each row by column.
    EXPECT_EQ(allCells(list), (std::vector<uint32_t>{0, 1, 3, 4, 5, 6, 2, 7, 8}));
}

TEST(SheetRegions, ABlockFoundLateStillComesInTheOrderOfItsFirstCell) {
    // Two arms joined only at the bottom: the right arm's first cell comes
    // second in reading order although the join is found last.
    const RegionList list = findRegions(placesOf({
        {1, "#.#.#"},
        {2, "#.#.."},
        {3, "###.."},
    }));
    EXPECT_EQ(described(list), (std::vector<std::string>{"1:3 0:2 n=7", "1:1 4:4 n=1"}));
    EXPECT_EQ(allCells(list), (std::vector<uint32_t>{0, 1, 3, 4, 5, 6, 7, 2}));
    EXPECT_TRUE(findRegions(CellPlaces{{}, {0}, {}}).regions.empty());
}

TEST(SheetRegions, RunsOfCellsJoinAsTheirCellsWould) {
    // Random sheets against a flood fill over the eight neighbours of each
    // cell: the same blocks in the same order with the same cells.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (int sheet = 0; sheet < 200; ++sheet) {
        std::map<uint32_t, std::string> rows;
        const uint32_t fill = 1 + next() % 4;
        for (uint32_t row = 1; row <= 12; ++row) {
            std::string line(1 + next() % 20, '.');
            for (char &c : line)
                if (next() % 5 < fill) c = '#';
            if (next() % 6 != 0) rows[row + (sheet % 3 == 0 && row > 6 ? 1 : 0)] = line;
        }
        const CellPlaces places = placesOf(rows);
        const std::size_t count = places.columns.size();
        // Each cell's row number; regions by flood fill from each cell not
        // yet taken, in the order of the cells.
        std::vector<uint32_t> rowOf(count);
        for (std::size_t r = 0; r < places.rows.size(); ++r)
            for (uint32_t i = places.rowStarts[r]; i < places.rowStarts[r + 1]; ++i)
                rowOf[i] = places.rows[r];
        std::vector<int> regionOf(count, -1);
        std::vector<std::vector<uint32_t>> expected;
        for (uint32_t start = 0; start < count; ++start) {
            if (regionOf[start] >= 0) continue;
            std::vector<uint32_t> members{start}, todo{start};
            regionOf[start] = static_cast<int>(expected.size());
            while (!todo.empty()) {
                const uint32_t at = todo.back();
                todo.pop_back();
                for (uint32_t j = 0; j < count; ++j)
                    if (regionOf[j] < 0 && rowOf[j] + 1 >= rowOf[at] && rowOf[j] <= rowOf[at] + 1 &&
                        places.columns[j] + 1 >= places.columns[at] &&
                        places.columns[j] <= places.columns[at] + 1) {
                        regionOf[j] = regionOf[start];
                        members.push_back(j);
                        todo.push_back(j);
                    }
            }
            std::sort(members.begin(), members.end());
            expected.push_back(members);
        }
        const RegionList list = findRegions(places);
        ASSERT_EQ(list.regions.size(), expected.size()) << sheet;
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(cellsOf(list, k), expected[k]) << sheet << " " << k;
    }
}

}  // namespace
}  // namespace wbrconv
