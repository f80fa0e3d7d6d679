// Every prefix of every workbook: each run ends within its bound, without a
// crash or a leak, and with the helper library freed.
#include <gtest/gtest.h>

#include "support/hostile_subjects.h"

namespace {

using hostile::RunResult;
using hostile::Workbook;

std::vector<uint8_t> prefix(const std::vector<uint8_t> &bytes, std::size_t length) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length));
}

TEST(TruncationSweep, EveryPrefixOfEveryRecordStream) {
    // Compound workbooks too: their record stream read as a plain file meets
    // the same record handling.
    for (const Workbook &workbook : hostile::sweepWorkbooks()) {
        SCOPED_TRACE(workbook.name);
        ASSERT_FALSE(workbook.stream.empty());
        for (std::size_t length = 0; length <= workbook.stream.size(); ++length) {
            RunResult run =
                hostile::runWorkbook(prefix(workbook.stream, length), hostile::sweepOptions());
            ASSERT_EQ(run.problem(), "") << "prefix of " << length << " bytes";
        }
    }
}

TEST(TruncationSweep, EveryPrefixOfEveryCompoundFile) {
    for (const Workbook &workbook : hostile::sweepWorkbooks()) {
        if (!workbook.compound) continue;
        SCOPED_TRACE(workbook.name);
        for (std::size_t length = 0; length <= workbook.file.size(); ++length) {
            RunResult run =
                hostile::runWorkbook(prefix(workbook.file, length), hostile::sweepOptions());
            ASSERT_EQ(run.problem(), "") << "prefix of " << length << " bytes";
        }
    }
}

TEST(TruncationSweep, WorkbookStreamCutInsideSoundCompoundFile) {
    // The stream ends early inside a container that is itself intact: cut at
    // every record header and one byte to either side of it.
    for (const Workbook &workbook : hostile::sweepWorkbooks()) {
        if (!workbook.compound) continue;
        SCOPED_TRACE(workbook.name);
        for (uint32_t offset : hostile::recordOffsets(workbook.stream)) {
            for (std::size_t length : {std::size_t{offset}, std::size_t{offset} + 1,
                                       std::size_t{offset} + 3, std::size_t{offset} + 5}) {
                if (length == 0 || length > workbook.stream.size()) continue;
                std::vector<uint8_t> file =
                    hostile::wrapAsCompound(prefix(workbook.stream, length), workbook.streamName);
                ASSERT_FALSE(file.empty());
                RunResult run = hostile::runWorkbook(file, hostile::sweepOptions());
                ASSERT_EQ(run.problem(), "") << "stream cut to " << length << " bytes";
            }
        }
    }
}

TEST(TruncationSweep, WholeStreamReadsAsTheFile) {
    // The sweep's own premise: the record stream alone reads as the file does.
    for (const Workbook &workbook : hostile::sweepWorkbooks()) {
        SCOPED_TRACE(workbook.name);
        RunResult file = hostile::runWorkbook(workbook.file, hostile::sweepOptions());
        RunResult stream = hostile::runWorkbook(workbook.stream, hostile::sweepOptions());
        ASSERT_EQ(file.sheets.size(), stream.sheets.size());
        for (std::size_t s = 0; s < file.sheets.size(); ++s) {
            ASSERT_EQ(file.sheets[s].elements.size(), stream.sheets[s].elements.size());
            for (std::size_t i = 0; i < file.sheets[s].elements.size(); ++i)
                EXPECT_EQ(hostile::describe(file.sheets[s].elements[i]),
                          hostile::describe(stream.sheets[s].elements[i]));
        }
    }
}

}  // namespace
