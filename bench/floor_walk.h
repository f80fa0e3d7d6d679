// The floor of the benchmark: the least work any converter of these
// workbooks must do. It walks the record stream once, and for every cell
// record writes the cell's value (a number with std::to_chars, a label's
// bytes) and a line break; nothing is resolved, formatted or checked. Every
// other figure is given as a ratio to it, measured in the same run.
#ifndef BENCH_FLOOR_WALK_H
#define BENCH_FLOOR_WALK_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace bench {

struct FloorCounts {
    std::size_t cells = 0;
    std::size_t bytes = 0;  // written to the sink
};

// Walks bytes, handing the text to sink in pieces of about 64 KiB.
FloorCounts floorWalk(const uint8_t *bytes, std::size_t size,
                      const std::function<void(std::string_view)> &sink);

}  // namespace bench

#endif
