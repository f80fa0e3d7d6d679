// What every workbook fuzz target demands of a run: a finding aborts, so that
// libFuzzer keeps the input.
#ifndef FUZZ_FUZZ_CHECKS_H
#define FUZZ_FUZZ_CHECKS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/hostile_driver.h"

namespace wbrfuzz {

// A host pool of this size refuses the rest, as a real host would; a file
// that asks for more (a row-height range makes a node for each of up to 65,535
// rows) meets refusals instead of spending the fuzzer's time on bookkeeping.
// Every workbook built in code or sampled needs well below this.
constexpr std::size_t kPoolByteLimit = 256u << 10;

inline void requireSound(const hostile::RunResult &run) {
    std::string problem = run.problem();
    if (problem.empty()) return;
    std::fprintf(stderr, "finding: %s\n", problem.c_str());
    std::abort();
}

// Offsets a careless or hostile host might pass to openSheet, taken from the
// input: its last four bytes as they stand and folded into the file, and 0.
inline std::vector<uint32_t> offsetsFrom(const uint8_t *data, std::size_t size) {
    std::vector<uint32_t> out{0};
    if (size >= 4) {
        uint32_t raw = data[size - 4] | data[size - 3] << 8 | data[size - 2] << 16 |
                       static_cast<uint32_t>(data[size - 1]) << 24;
        out.push_back(raw);
        out.push_back(static_cast<uint32_t>(raw % (size + 1)));
    }
    return out;
}

inline hostile::RunOptions fuzzOptions(const uint8_t *data, std::size_t size) {
    hostile::RunOptions options;
    options.keepElements = false;
    options.poolByteLimit = kPoolByteLimit;
    options.extraOffsets = offsetsFrom(data, size);
    return options;
}

}  // namespace wbrfuzz

#endif
