// The row order the spreadsheet writers take the cells in, whatever order
// they came in: the counting sort for cells that came column after column
// and the comparison sort for the rest, against a plain stable sort.
#include "conversion/spreadsheet_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using wbrconv::SpreadsheetCells;

struct Placed {
    uint32_t row, column;
    std::string text;
    bool operator==(const Placed &other) const {
        return std::tie(row, column, text) == std::tie(other.row, other.column, other.text);
    }
};

std::ostream &operator<<(std::ostream &out, const Placed &p) {
    return out << "(" << p.row << "," << p.column << " " << p.text << ")";
}

// The cells as the writers see them after they arrived in the order given.
std::vector<Placed> inRowOrder(SpreadsheetCells &cells, const std::vector<Placed> &arrived) {
    cells.beginSheet(1, "Sheet");
    for (const Placed &p : arrived) {
        SheetElement element{};
        element.kind = static_cast<uint32_t>(SheetElementKind::Cell);
        element.cell.row = p.row;
        element.cell.column = p.column;
        element.cell.displayText = const_cast<char *>(p.text.c_str());
        cells.add(element, nullptr);
    }
    cells.finishSheet();
    std::vector<Placed> out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const wbrconv::SpreadsheetCell &cell = cells.at(i);
        out.push_back({cell.row, cell.column, std::string(cells.textOf(cell))});
    }
    return out;
}

// A stable sort by place, the last of a place's cells kept.
std::vector<Placed> expected(std::vector<Placed> cells) {
    std::stable_sort(cells.begin(), cells.end(), [](const Placed &a, const Placed &b) {
        return std::tie(a.row, a.column) < std::tie(b.row, b.column);
    });
    std::vector<Placed> out;
    for (const Placed &p : cells) {
        if (!out.empty() && out.back().row == p.row && out.back().column == p.column)
            out.back() = p;
        else
            out.push_back(p);
    }
    return out;
}

std::vector<Placed> byColumns(uint32_t columns, uint32_t rows, uint32_t firstRow = 1) {
    std::vector<Placed> out;
    for (uint32_t c = 1; c <= columns; ++c)
        for (uint32_t r = firstRow; r < firstRow + rows; ++r)
            out.push_back({r, c, std::to_string(r) + ":" + std::to_string(c)});
    return out;
}

TEST(SpreadsheetCells, CellsComeOutInRowOrderWhateverOrderTheyCameIn) {
    std::vector<std::pair<const char *, std::vector<Placed>>> cases;
    cases.emplace_back("column after column", byColumns(7, 50));
    std::vector<Placed> rows = expected(byColumns(7, 50));
    cases.emplace_back("row after row", rows);
    std::vector<Placed> twice = rows;
    twice.insert(twice.begin() + 10, {rows[10].row, rows[10].column, "first of two"});
    cases.emplace_back("row after row, a place twice", twice);
    std::vector<Placed> again = byColumns(3, 20);
    for (uint32_t r = 5; r < 9; ++r) again.push_back({r, 2, "again " + std::to_string(r)});
    cases.emplace_back("a column given again", again);
    std::vector<Placed> backwards = byColumns(4, 30);
    std::reverse(backwards.begin(), backwards.end());
    cases.emplace_back("columns from the last", backwards);
    cases.emplace_back(
        "rows far apart",
        std::vector<Placed>{
            {4000000000u, 1, "far"}, {1, 2, "near"}, {1, 1, "first"}, {70000, 3, "x"}});
    cases.emplace_back("from a high row", byColumns(2, 40, 0xFFFFFF00u));
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<Placed> shuffled = byColumns(1 + round % 5, 30);
        std::uniform_int_distribution<uint32_t> row(1, 40), column(1, 6);
        for (int extra = 0; extra < round * 3; ++extra)
            shuffled.push_back({row(random), column(random), "extra " + std::to_string(extra)});
        if (round % 2) std::shuffle(shuffled.begin(), shuffled.end(), random);
        cases.emplace_back("random", shuffled);
    }
    wbrconv::FallbackList fallbacks;
    SpreadsheetCells cells(wbrconv::SpreadsheetTarget::Ods, fallbacks);
    for (const auto &[name, arrived] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(inRowOrder(cells, arrived), expected(arrived));
    }
    EXPECT_TRUE(inRowOrder(cells, {}).empty());
}

// A column's last look is kept as raw bytes, which find a cell's style
// without its key: held against the key, with one element reused from cell
// to cell as a host reuses it, now and then changing bytes the key leaves
// out (a face past its NUL, the font of a cell without one).
TEST(SpreadsheetCells, EachCellsStyleIsTheOneItsLookKeyFinds) {
    wbrconv::FallbackList fallbacks;
    SpreadsheetCells cells(wbrconv::SpreadsheetTarget::Ods, fallbacks);
    cells.beginSheet(1, "Sheet");
    std::mt19937 random(11);
    SheetElement element{};
    element.kind = static_cast<uint32_t>(SheetElementKind::Cell);
    std::vector<wbrconv::CellLookKey> keys;
    for (uint32_t i = 0; i < 4000; ++i) {
        CellPayload &cell = element.cell;
        cell.row = i / 5 + 1;
        cell.column = i % 5 + 1;
        const uint32_t pick = random();
        // Mostly the look of the cell above, as columns are.
        if (pick % 4 == 0) {
            cell.fillColor = pick & 16 ? WBR_NO_FILL : 0x0000FFu;
            cell.alignFlags = pick & 32 ? 0x08 : 0x0C;
            cell.hasFont = (pick >> 6) & 1;
            cell.font.bold = (pick >> 7) & 1;
            cell.font.size = pick & 256 ? 10 : 12;
            std::snprintf(cell.font.face, sizeof cell.font.face, "%s",
                          pick & 512 ? "Arial" : "Times");
        }
        if (pick % 7 == 0) cell.font.face[20] = static_cast<char>(pick >> 24);
        cells.add(element, nullptr);
        keys.push_back(wbrconv::cellLookKey(cell));
    }
    cells.finishSheet();
    ASSERT_EQ(cells.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const wbrconv::SpreadsheetCell &cell = cells.at(i);
        ASSERT_TRUE(wbrconv::cellLookKey(cells.styles()[cell.style].look) == keys[i]) << i;
    }
    // One style for each look.
    std::vector<wbrconv::CellLookKey> distinct;
    for (const wbrconv::CellLookKey &key : keys)
        if (std::find(distinct.begin(), distinct.end(), key) == distinct.end())
            distinct.push_back(key);
    EXPECT_EQ(cells.styles().size(), distinct.size());
    EXPECT_GT(distinct.size(), 4u);
}

}  // namespace
