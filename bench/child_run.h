// One run of the wbr tool as a child process, its output thrown away, with
// its wall time and peak resident memory.
//
// A child's peak resident set as the kernel reports it starts from the peak
// of the process image it was spawned from, so a child spawned straight from
// the benchmark (which holds the generated workbooks) would report at least
// the benchmark's own size. The benchmark therefore starts a fresh, small
// copy of itself (the measuring helper), which spawns the tool, waits for it
// and reports its time and peak back through a pipe.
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

// The first argument that puts the benchmark into the measuring helper.
inline constexpr const char *kMeasureChildArgument = "--measure-child";

// Runs program with arguments through the measuring helper; the tool's
// standard output goes to /dev/null, its standard error stays the caller's.
ChildRun runChild(const std::string &program, const std::vector<std::string> &arguments);

// The measuring helper: argv holds the program and its arguments. Writes
// "<exit status> <seconds> <max RSS KiB>" to standard output; returns the
// helper's exit status.
int measureChild(int argc, char **argv);

}  // namespace bench

#endif
