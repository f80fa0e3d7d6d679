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

// Set in the environment (fuzz/run.sh does, for one pass over each corpus):
// the host's own pool with its default limit instead of the small one.
inline bool withHostDefaultPool() {
    static const bool set = std::getenv("WBR_FUZZ_HOST_DEFAULT_POOL") != nullptr;
    return set;
}

inline hostile::RunOptions fuzzOptions(const uint8_t *data, std::size_t size) {
    hostile::RunOptions options;
    options.keepElements = false;
    options.poolByteLimit = withHostDefaultPool() ? 0 : kPoolByteLimit;
    // The lookup tables (65,536 pointers each) never fit the small pool;
    // inputs of odd length are granted them, so both ways of finding rows and
    // attributes are fuzzed.
    options.lookupTablesBeyondLimit = !withHostDefaultPool() && size % 2 == 1;
    options.extraOffsets = hostile::offsetsFromInput(data, size);
    return options;
}

}  // namespace wbrfuzz

#endif
