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

// One program of a round of timed runs.
struct Invocation {
    std::string program;
    std::vector<std::string> arguments;
};

// The best time and highest peak over the rounds of one invocation, and
// the time of each round.
struct BestRun {
    bool ok = false;
    std::string error;
    double seconds = 0;
    long maxRssKiB = 0;
    std::vector<double> rounds;
};

// How many times slower a ran than b: the median over the rounds of each
// round's ratio. The two ran back to back in each round, so a machine that
// speeds up and slows down from one round to the next (as shared ones do)
// moves both alike; the best of each would compare different moments.
double roundRatio(const BestRun &a, const BestRun &b);

// Runs every invocation once per round, rounds times over, so that the
// programs compared share the machine's ups and downs; an invocation that
// fails is not run again.
std::vector<BestRun> bestOfRounds(const std::string &helper,
                                  const std::vector<Invocation> &invocations, int rounds);

// A program that reports its figures on standard output: run with its
// output captured, NAME=VALUE settings added to the environment, and, when
// cpus is not empty, pinned to those processors (else it keeps the caller's).
struct CapturedRun {
    bool ok = false;
    std::string error;
    std::string output;
};

CapturedRun captureChild(const std::vector<std::string> &argv,
                         const std::vector<std::string> &settings = {},
                         const std::vector<int> &cpus = {});

}  // namespace bench

#endif
