// One run of the wbr tool as a child process, its output thrown away, with
// its wall time and peak resident memory, taken by the measuring helper
// wbr-bench-measure (see measure_child.c for why a helper).
#ifndef BENCH_CHILD_RUN_H
#define BENCH_CHILD_RUN_H

#include <string>
#include <vector>

namespace bench {

struct ChildRun {
    bool ok = false;
    std::string error;   // why the run failed, when it did
    double seconds = 0;  // from spawn to exit of the tool
    long maxRssKiB = 0;  // the tool's peak resident set
};

// Runs program with arguments through the helper; the tool's standard output
// goes to /dev/null (or to outputFile when given), its standard error stays
// the caller's.
ChildRun runChild(const std::string &helper, const std::string &program,
                  const std::vector<std::string> &arguments, const std::string &outputFile = {});

}  // namespace bench

#endif
