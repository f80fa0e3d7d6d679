#include "conversion/sheet_regions.h"

#include <algorithm>
#include <numeric>

namespace wbrconv {

namespace {

// Sets of cells by their index; the root of a set is its first cell in row
// order, so that regions come out in reading order.
class Sets {
public:
    explicit Sets(std::size_t count) : parent_(count) {
        std::iota(parent_.begin(), parent_.end(), uint32_t{0});
    }
    uint32_t root(uint32_t at) {
        while (parent_[at] != at) {
            parent_[at] = parent_[parent_[at]];  // halves the path
            at = parent_[at];
        }
        return at;
    }
    void join(uint32_t a, uint32_t b) {
        a = root(a);
        b = root(b);
        if (a < b)
            parent_[b] = a;
        else if (b < a)
            parent_[a] = b;
    }
    // Gives the words back for another use.
    std::vector<uint32_t> release() { return std::move(parent_); }

private:
    std::vector<uint32_t> parent_;
};

}  // namespace

RegionList findRegions(const CellPlaces &places) {
    const std::size_t count = places.columns.size();
    RegionList list;
    if (count == 0) return list;
    Sets sets(count);
    const std::vector<uint8_t> &columns = places.columns;
    for (std::size_t r = 0; r < places.rows.size(); ++r) {
        const uint32_t begin = places.rowStarts[r], end = places.rowStarts[r + 1];
        for (uint32_t i = begin + 1; i < end; ++i)
            if (columns[i] == columns[i - 1] + 1) sets.join(i - 1, i);
        if (r == 0 || places.rows[r - 1] + 1 != places.rows[r]) continue;
        // The row above: its cells in the columns next to each cell's own
        // and that column itself, found by walking both rows together.
        uint32_t above = places.rowStarts[r - 1];
        const uint32_t aboveEnd = begin;
        for (uint32_t i = begin; i < end; ++i) {
            const int column = columns[i];
            while (above < aboveEnd && columns[above] + 1 < column) ++above;
            for (uint32_t j = above; j < aboveEnd && columns[j] <= column + 1; ++j) sets.join(j, i);
        }
    }
    // Each cell's region; a root starts one.
    std::vector<uint32_t> regionOf(count);
    std::vector<uint32_t> sizes;
    std::size_t row = 0;
    for (uint32_t i = 0; i < count; ++i) {
        while (places.rowStarts[row + 1] <= i) ++row;
        const uint32_t root = sets.root(i);
        const uint32_t number = places.rows[row];
        if (root == i) {
            regionOf[i] = static_cast<uint32_t>(list.regions.size());
            list.regions.push_back({number, number, columns[i], columns[i], 0, 0});
            sizes.push_back(0);
        } else {
            regionOf[i] = regionOf[root];
        }
        SheetRegion &region = list.regions[regionOf[i]];
        region.lastRow = number;
        region.firstColumn = std::min<uint32_t>(region.firstColumn, columns[i]);
        region.lastColumn = std::max<uint32_t>(region.lastColumn, columns[i]);
        ++sizes[regionOf[i]];
    }
    // The cells grouped by region, each group in the order of the cells.
    uint32_t at = 0;
    for (std::size_t k = 0; k < list.regions.size(); ++k) {
        list.regions[k].firstMember = list.regions[k].endMember = at;
        at += sizes[k];
    }
    list.members = sets.release();
    for (uint32_t i = 0; i < count; ++i) list.members[list.regions[regionOf[i]].endMember++] = i;
    return list;
}

}  // namespace wbrconv
