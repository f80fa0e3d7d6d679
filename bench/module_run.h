// One read of a workbook's first sheet straight through the module's table,
// the way a conversion host drives it: one zero-filled element record reused
// for every call, display texts released after each element.
#ifndef BENCH_MODULE_RUN_H
#define BENCH_MODULE_RUN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wbr_reader.h"

namespace bench {

struct ModuleRun {
    bool ok = false;
    std::string error;                    // why the run failed, when it did
    double seconds = 0;                   // openSheet to closeSheet
    std::size_t elements = 0;             // every element, cells included
    std::size_t cells = 0;                // kind-15 elements
    std::size_t textless = 0;             // cells without display text
    std::size_t textBytes = 0;            // characters of all display texts
    std::size_t peakPoolBytes = 0;        // the host pool's peak over the whole run
    std::size_t leakedBlocks = 0;         // pool blocks still live after destroyReader
    std::vector<std::string> firstTexts;  // display texts of the first cells
    // With digest: a hash of every byte of the element record after each
    // call (its text pointers replaced by the texts), so that two builds of
    // the module can be shown to give the same element stream.
    uint64_t digest = 0;
};

// sampleCells: how many leading cells' texts to keep in firstTexts. table:
// the module to read with; null for the one linked into the benchmark.
ModuleRun readFirstSheet(const std::vector<uint8_t> &workbook, std::size_t sampleCells = 0,
                         bool digest = false, const SheetReaderInterface *module = nullptr);

// One walk of the floor (floor_walk.h) over the same bytes in this process,
// in seconds: what readFirstSheet's time is a ratio to.
double floorWalkSeconds(const std::vector<uint8_t> &workbook);

}  // namespace bench

#endif
