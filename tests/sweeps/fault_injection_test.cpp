// Every pool allocation, every element-payload allocation, and every read and
// seek of the input stream of a full run, failed one at a time: never a
// crash, a leak or a stream that does not end, and only the outcomes that the
// reader's rules allow.
#include <gtest/gtest.h>

#include "support/hostile_compare.h"
#include "support/hostile_subjects.h"

namespace {

using hostile::RunOptions;
using hostile::RunResult;

TEST(AllocationFailureSweep, FullRunsReadEverySheet) {
    for (const hostile::Workbook &workbook : hostile::sweepWorkbooks()) {
        SCOPED_TRACE(workbook.name);
        RunResult full = hostile::runWorkbook(workbook.file, hostile::sweepOptions());
        EXPECT_EQ(full.problem(), "");
        ASSERT_EQ(full.enumerated, 1);
        ASSERT_FALSE(full.sheets.empty());
        for (const hostile::SheetRun &sheet : full.sheets) EXPECT_TRUE(sheet.opened);
    }
}

// A failed read or seek looks to the reader like data that ends or jumps
// there; a run may then end anywhere, but soundly.
std::string soundAfterStreamFault(const RunResult &, const RunResult &) { return ""; }

struct Fault {
    const char *name;
    uint64_t RunResult::*attempts;  // how many the full run made
    uint64_t RunOptions::*failAt;   // the option that fails the nth
    std::string (*difference)(const RunResult &full, const RunResult &failed);
};

const Fault kFaults[] = {
    {"PoolAllocation", &RunResult::poolAttempts, &RunOptions::failPoolAt,
     hostile::poolFailureDifference},
    {"PayloadAllocation", &RunResult::payloadAttempts, &RunOptions::failPayloadAt,
     hostile::payloadFailureDifference},
    {"StreamRead", &RunResult::readAttempts, &RunOptions::failReadAt, soundAfterStreamFault},
    {"StreamSeek", &RunResult::seekAttempts, &RunOptions::failSeekAt, soundAfterStreamFault},
};

class FaultSweep : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultSweep, EveryOneOfARun) {
    const Fault &fault = GetParam();
    for (const hostile::Workbook &workbook : hostile::sweepWorkbooks()) {
        SCOPED_TRACE(workbook.name);
        RunOptions options = hostile::sweepOptions();
        RunResult full = hostile::runWorkbook(workbook.file, options);
        const uint64_t attempts = full.*fault.attempts;
        ASSERT_GT(attempts, 0u);
        for (uint64_t nth = 1; nth <= attempts; ++nth) {
            options.*fault.failAt = nth;
            RunResult failed = hostile::runWorkbook(workbook.file, options);
            std::string problem = failed.problem() + fault.difference(full, failed);
            ASSERT_EQ(problem, "") << fault.name << " " << nth << " of " << attempts;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultSweep, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
