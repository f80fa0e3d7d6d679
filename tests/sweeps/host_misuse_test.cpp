// Hosts that pass what they should not: sheet offsets anywhere in the file
// or beyond it, the list asked for more than once.
#include <gtest/gtest.h>

#include "support/hostile_subjects.h"

namespace {

using hostile::RunOptions;
using hostile::RunResult;
using hostile::Workbook;

TEST(HostMisuseSweep, OpenAtEveryOffset) {
    for (const Workbook &workbook : hostile::sweepWorkbooks()) {
        SCOPED_TRACE(workbook.name);
        RunOptions options = hostile::sweepOptions();
        options.keepElements = false;
        for (uint32_t offset = 0; offset <= workbook.stream.size() + 1; ++offset)
            options.extraOffsets.push_back(offset);
        for (uint32_t offset : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFCu, 0xFFFFFFFFu})
            options.extraOffsets.push_back(offset);
        RunResult run = hostile::runWorkbook(workbook.file, options);
        ASSERT_EQ(run.problem(), "");
        for (const hostile::SheetRun &sheet : run.sheets) {
            // Beyond the signed 32-bit range of a stream offset.
            if (sheet.offset >= 0x80000000u) {
                EXPECT_FALSE(sheet.opened) << sheet.offset;
            }
        }
    }
}

TEST(HostMisuseSweep, ListAskedForTwice) {
    for (const Workbook &workbook : hostile::sweepWorkbooks()) {
        SCOPED_TRACE(workbook.name);
        RunOptions options = hostile::sweepOptions();
        RunResult once = hostile::runWorkbook(workbook.file, options);
        options.enumerations = 3;
        RunResult thrice = hostile::runWorkbook(workbook.file, options);
        EXPECT_EQ(thrice.problem(), "");
        EXPECT_EQ(thrice.sheetNames, once.sheetNames);
        EXPECT_EQ(thrice.sheetOffsets, once.sheetOffsets);
    }
}

}  // namespace
