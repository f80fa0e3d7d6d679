// Every pool allocation and every element-payload allocation of a full run,
// failed one at a time: never a crash or a leak, and only the outcomes that
// the reader's rules allow.
#include <gtest/gtest.h>

#include "support/hostile_compare.h"
#include "support/hostile_subjects.h"

namespace {

using hostile::RunOptions;
using hostile::RunResult;

// The sweeps below compare against a full run, so this checks that such a run is itself sound. The
// sheet list must not be empty, or the loop over it would pass without checking anything.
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

// The run without failures counts the allocations, and each later run repeats it with one of them
// failing, counted from 1: 40 attempts mean 40 further runs.
TEST(AllocationFailureSweep, EveryPoolAllocation) {
    for (const hostile::Workbook &workbook : hostile::sweepWorkbooks()) {
        SCOPED_TRACE(workbook.name);
        RunOptions options = hostile::sweepOptions();
        RunResult full = hostile::runWorkbook(workbook.file, options);
        // With no attempts the loop would be skipped and the test would pass untested.
        ASSERT_GT(full.poolAttempts, 0u);
        for (uint64_t nth = 1; nth <= full.poolAttempts; ++nth) {
            options.failPoolAt = nth;
            RunResult failed = hostile::runWorkbook(workbook.file, options);
            // Both texts are empty on success, so one comparison covers the run's own problems and
            // its differences from the full run.
            std::string problem = failed.problem() + hostile::poolFailureDifference(full, failed);
            ASSERT_EQ(problem, "") << "pool allocation " << nth << " of " << full.poolAttempts;
        }
    }
}

// Works as the pool sweep does, with options made afresh for each workbook so that its full run
// starts with no failure set.
TEST(AllocationFailureSweep, EveryPayloadAllocation) {
    for (const hostile::Workbook &workbook : hostile::sweepWorkbooks()) {
        SCOPED_TRACE(workbook.name);
        RunOptions options = hostile::sweepOptions();
        RunResult full = hostile::runWorkbook(workbook.file, options);
        ASSERT_GT(full.payloadAttempts, 0u);
        for (uint64_t nth = 1; nth <= full.payloadAttempts; ++nth) {
            options.failPayloadAt = nth;
            RunResult failed = hostile::runWorkbook(workbook.file, options);
            std::string problem =
                failed.problem() + hostile::payloadFailureDifference(full, failed);
            ASSERT_EQ(problem, "")
                << "payload allocation " << nth << " of " << full.payloadAttempts;
        }
    }
}

}  // namespace
