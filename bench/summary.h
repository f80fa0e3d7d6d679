// wbr-bench --summary: one table of every road from the workbook to an
// output, each a ratio to its floor measured in the same run, an earlier
// build's figure beside this build's, and the goal each is held to.
#ifndef BENCH_SUMMARY_H
#define BENCH_SUMMARY_H

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct SummaryOptions {
    std::size_t cells = 1000000;  // of the typical mix, in each order
    int runs = 5;                 // rounds of every timed program; the best counts
    int cpu = -1;                 // the processor the benchmark is pinned to, or none
    std::vector<int> batchCpus;   // the cluster batch's processors, one worker each
    std::size_t batchWorkbooks = 300;
    std::size_t batchCells = 2000;
    std::string helper;     // wbr-bench-measure
    std::string floor;      // wbr-bench-floor
    std::string xlsxFloor;  // wbr-bench-xlsx-floor
    std::string wbr;
    std::string capi;             // wbr-bench-capi; "not built" when absent
    std::string pythonRates;      // bench/python_rates.py
    std::string batchRates;       // bench/batch_rates.py
    std::string pythonPath;       // the build's python folder
    std::string batchPythonPath;  // the batch's, when another build's (else pythonPath)
    std::string beforeWbr;
    std::string beforeModule;
    std::string beforePythonPath;
    std::string workDir;  // empty: a new temporary folder
};

// Measures and prints the table; returns the exit status (1 when a run
// failed or a count came out wrong, not when a goal is missed).
int runSummary(const SummaryOptions &options);

}  // namespace bench

#endif
