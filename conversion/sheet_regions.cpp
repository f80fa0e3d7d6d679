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

private:
    std::vector<uint32_t> parent_;
};

}  // namespace

RegionList findRegions(const CellPlaces &places) {
    const std::size_t count = places.columns.size();
    RegionList list;
    if (count == 0) return list;
    const std::vector<uint8_t> &columns = places.columns;
    // The runs of neighbouring cells in each row: a run is joined whole, so a
    // row of adjacent cells costs one join, and the runs of the row above
    // that touch it one each.
    std::vector<CellRun> runs;
    std::vector<uint32_t> rowRuns{0};  // where each row's runs start in runs
    rowRuns.reserve(places.rows.size() + 1);
    for (std::size_t r = 0; r < places.rows.size(); ++r) {
        const uint32_t begin = places.rowStarts[r], end = places.rowStarts[r + 1];
        for (uint32_t i = begin; i < end;) {
            uint32_t last = i + 1;
            while (last < end && columns[last] == columns[last - 1] + 1) ++last;
            runs.push_back({static_cast<uint32_t>(r), i, last});
            i = last;
        }
        rowRuns.push_back(static_cast<uint32_t>(runs.size()));
    }
    Sets sets(runs.size());
    for (std::size_t r = 1; r < places.rows.size(); ++r) {
        if (places.rows[r - 1] + 1 != places.rows[r]) continue;
        // The runs of the row above that reach the column before a run's
        // first, its own columns or the one after its last, found by walking
        // both rows together.
        uint32_t above = rowRuns[r - 1];
        const uint32_t aboveEnd = rowRuns[r];
        for (uint32_t k = rowRuns[r]; k < rowRuns[r + 1]; ++k) {
            const int first = columns[runs[k].first], last = columns[runs[k].end - 1];
            while (above < aboveEnd && columns[runs[above].end - 1] + 1 < first) ++above;
            for (uint32_t j = above; j < aboveEnd && columns[runs[j].first] <= last + 1; ++j)
                sets.join(j, k);
        }
    }
    // Each run's region; a root starts one.
    std::vector<uint32_t> regionOf(runs.size());
    std::vector<uint32_t> sizes;
    for (uint32_t k = 0; k < runs.size(); ++k) {
        const CellRun &run = runs[k];
        const uint32_t root = sets.root(k);
        const uint32_t number = places.rows[run.row];
        const uint32_t first = columns[run.first], last = columns[run.end - 1];
        if (root == k) {
            regionOf[k] = static_cast<uint32_t>(list.regions.size());
            list.regions.push_back({number, number, first, last, 0, 0});
            sizes.push_back(0);
        } else {
            regionOf[k] = regionOf[root];
        }
        SheetRegion &region = list.regions[regionOf[k]];
        region.lastRow = number;
        region.firstColumn = std::min(region.firstColumn, first);
        region.lastColumn = std::max(region.lastColumn, last);
        ++sizes[regionOf[k]];
    }
    // The runs grouped by region, each group in the order of the cells.
    uint32_t at = 0;
    for (std::size_t k = 0; k < list.regions.size(); ++k) {
        list.regions[k].firstRun = list.regions[k].endRun = at;
        at += sizes[k];
    }
    // Mostly, as for a sheet of one block, the runs are grouped already.
    if (std::is_sorted(regionOf.begin(), regionOf.end())) {
        for (SheetRegion &region : list.regions)
            region.endRun = region.firstRun + sizes[&region - list.regions.data()];
        list.runs = std::move(runs);
        return list;
    }
    list.runs.resize(runs.size());
    for (uint32_t k = 0; k < runs.size(); ++k)
        list.runs[list.regions[regionOf[k]].endRun++] = runs[k];
    return list;
}

}  // namespace wbrconv
