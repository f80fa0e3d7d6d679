// The blocks of cells of a sheet: joins through the eight neighbours, the
// reading order of the blocks, and each block's cells in row order.
#include "conversion/sheet_regions.h"

#include <gtest/gtest.h>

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

// Each region as "firstRow:lastRow firstColumn:lastColumn n=cells".
std::vector<std::string> described(const RegionList &list) {
    std::vector<std::string> out;
    for (const SheetRegion &r : list.regions)
        out.push_back(std::to_string(r.firstRow) + ":" + std::to_string(r.lastRow) + " " +
                      std::to_string(r.firstColumn) + ":" + std::to_string(r.lastColumn) +
                      " n=" + std::to_string(r.endMember - r.firstMember));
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
    EXPECT_EQ(std::vector<uint32_t>(list.members.begin(), list.members.begin() + 7),
              (std::vector<uint32_t>{0, 1, 3, 4, 5, 6, 2}));
    EXPECT_EQ(list.members.size(), 9u);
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
    EXPECT_EQ(list.members, (std::vector<uint32_t>{0, 1, 3, 4, 5, 6, 7, 2}));
    EXPECT_TRUE(findRegions(CellPlaces{{}, {0}, {}}).regions.empty());
}

}  // namespace
}  // namespace wbrconv
