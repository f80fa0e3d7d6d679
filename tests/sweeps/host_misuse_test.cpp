// Hosts that pass what they should not: sheet offsets anywhere in the file
// or beyond it, the list asked for more than once.
#include <gtest/gtest.h>

#include <set>

#include "support/hostile_subjects.h"

namespace {

using hostile::RunOptions;
using hostile::RunResult;
using hostile::Workbook;

const uint32_t kBeyondEveryStream[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFCu, 0xFFFFFFFFu};

void expectSound(const std::vector<uint8_t> &file, std::vector<uint32_t> offsets) {
    RunOptions options = hostile::sweepOptions();
    options.keepElements = false;
    for (uint32_t offset : kBeyondEveryStream) offsets.push_back(offset);
    options.extraOffsets = offsets;
    RunResult run = hostile::runWorkbook(file, options);
    ASSERT_EQ(run.problem(), "");
    for (const hostile::SheetRun &sheet : run.sheets) {
        // Beyond the signed 32-bit range of a stream offset.
        if (sheet.offset >= 0x80000000u) {
            EXPECT_FALSE(sheet.opened) << sheet.offset;
        }
    }
}

TEST(HostMisuseSweep, OpenAtEveryOffset) {
    std::set<std::vector<uint8_t>> streamsSeen;
    for (const Workbook &workbook : hostile::sweepWorkbooks()) {
        SCOPED_TRACE(workbook.name);
        if (workbook.compound) {
            // Each open reads the container again: a few offsets suffice,
            // the record stream itself takes every one below.
            std::vector<uint32_t> offsets{0, 1, 4, uint32_t(workbook.stream.size())};
            for (uint32_t offset :
                 hostile::runWorkbook(workbook.file, hostile::sweepOptions()).sheetOffsets) {
                offsets.push_back(offset - 1);
                offsets.push_back(offset + 1);
            }
            expectSound(workbook.file, offsets);
        }
        if (!streamsSeen.insert(workbook.stream).second) continue;
        std::vector<uint32_t> offsets;
        for (uint32_t offset = 0; offset <= workbook.stream.size() + 1; ++offset)
            offsets.push_back(offset);
        expectSound(workbook.stream, offsets);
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
