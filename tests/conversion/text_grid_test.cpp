#include "conversion/text_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace wbrconv {
namespace {

// A grid's cells as forEachRow hands them on, with what the grid says of itself.
struct Seen {
    std::vector<std::tuple<uint32_t, uint32_t, std::string, uint32_t, bool>> cells;
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> places;
    uint32_t lastRow, lastColumn;
    std::size_t count;
    bool empty;
    bool operator==(const Seen &) const = default;
};

template <typename Tag>
Seen seen(const TextGrid<Tag> &grid) {
    Seen out{{}, {}, grid.lastRow(), grid.lastColumn(), grid.cellCount(), grid.empty()};
    grid.forEachRow([&](uint32_t row, const typename TextGrid<Tag>::Row &cells) {
        for (const auto &cell : cells.cells)
            out.cells.emplace_back(row, cell.column, std::string(cells.textOf(cell)),
                                   static_cast<uint32_t>(cell.tag), cell.separators != 0);
        return true;
    });
    grid.forEachRowOfPlaces([&](uint32_t row, const typename TextGrid<Tag>::Row &cells) {
        for (const auto &cell : cells.cells)
            out.places.emplace_back(row, cell.column, static_cast<uint32_t>(cell.tag));
        return true;
    });
    return out;
}

struct Put {
    uint32_t row, column;
    std::string text;
    uint32_t tag;
};

// A sheet of a few columns of rows that hold a cell or not, texts short,
// with high bytes or separators, and now and then long enough to fill a
// piece of the log; every cell in column order.
std::vector<Put> columnsOf(std::mt19937 &random) {
    std::vector<Put> puts;
    const auto columns = static_cast<uint32_t>(1 + random() % 6);
    const auto rows = static_cast<uint32_t>(1 + random() % 40);
    for (auto column = static_cast<uint32_t>(1 + random() % 3); column < 4 + columns * 2;
         column += static_cast<uint32_t>(1 + random() % 2))
        for (auto row = static_cast<uint32_t>(1 + random() % 3); row <= rows; ++row) {
            if (random() % 4 == 0) continue;
            std::string text = std::to_string(random() % 100000);
            switch (random() % 8) {
                case 0: text += "caf\xE9"; break;
                case 1: text += ",\"q\""; break;
                case 2: text.clear(); break;  // a cell without text keeps its tag
                case 3:
                    if (random() % 8 == 0) text.assign(40000 + random() % 30000, 'x');
                    break;
            }
            puts.push_back({row, column, text, static_cast<uint32_t>(1 + random() % 7)});
        }
    return puts;
}

template <typename Tag>
void expectLogReadsAsRows(const std::vector<Put> &puts, std::size_t breakAt, const Put &late) {
    TextGrid<Tag> logged, rows;
    logged.logColumnOrder();
    for (std::size_t i = 0; i < puts.size(); ++i) {
        if (i == breakAt) {
            // A cell out of column order: the log goes into rows.
            logged.set(late.row, late.column, late.text, static_cast<Tag>(late.tag));
            rows.set(late.row, late.column, late.text, static_cast<Tag>(late.tag));
        }
        const Put &put = puts[i];
        logged.set(put.row, put.column, put.text, static_cast<Tag>(put.tag));
        rows.set(put.row, put.column, put.text, static_cast<Tag>(put.tag));
        EXPECT_EQ(logged.logged(), i < breakAt || breakAt >= puts.size());
    }
    EXPECT_EQ(seen(logged), seen(rows));
    if (logged.logged()) {
        EXPECT_EQ(logged.textBytes(), rows.textBytes());
    }
    logged.settle();
    EXPECT_FALSE(logged.logged());
    EXPECT_EQ(seen(logged), seen(rows));
}

TEST(TextGrid, CellsLoggedInColumnOrderReadAsTheRowsHoldThem) {
    std::mt19937 random(26);
    for (int sheet = 0; sheet < 300; ++sheet) {
        const std::vector<Put> puts = columnsOf(random);
        if (puts.empty()) continue;
        // Through, or broken at some cell by an earlier place: a replaced
        // text, a cleared one, or a new cell above the last.
        const std::size_t breakAt =
            sheet % 3 == 0 ? puts.size() : 1 + random() % std::max<std::size_t>(puts.size(), 1);
        Put late = puts[random() % std::min(breakAt, puts.size())];
        late.text = sheet % 2 ? "replaced" : "";
        late.tag = sheet % 2 ? 3 : 0;
        SCOPED_TRACE(sheet);
        expectLogReadsAsRows<uint32_t>(puts, breakAt, late);
        expectLogReadsAsRows<uint8_t>(puts, breakAt, late);
    }
}

TEST(TextGrid, AClearPastTheLogsEndLeavesTheLog) {
    TextGrid<uint32_t> grid;
    grid.logColumnOrder();
    grid.set(5, 2, "a", 1);
    grid.set(2, 3, "", 0);  // nothing there to clear
    grid.set(9, 2, "", 0);
    EXPECT_TRUE(grid.logged());
    EXPECT_EQ(grid.cellCount(), 1u);
    grid.set(5, 2, "", 0);  // clears the logged cell
    EXPECT_FALSE(grid.logged());
    EXPECT_TRUE(grid.empty());
}

TEST(TextGrid, AGridWithCellsDoesNotStartALog) {
    TextGrid<uint32_t> grid;
    grid.set(1, 1, "a", 1);
    grid.logColumnOrder();
    EXPECT_FALSE(grid.logged());
    grid.set(1, 2, "b", 1);
    EXPECT_EQ(grid.cellCount(), 2u);
}

}  // namespace
}  // namespace wbrconv
