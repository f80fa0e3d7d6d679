// Every input that a fuzz target or a sweep found at fault, replayed the way
// it was found. Each entry names the record or field at fault; the inputs are
// the smallest that still take the faulty path.
#include <gtest/gtest.h>

#include <chrono>

#include "hostkit/record_builder.h"
#include "support/hostile_driver.h"
#include "support/hostile_format.h"
#include "support/paths.h"

namespace {

using hostkit::Body;
using hostkit::RecordBuilder;

enum class Replay {
    PlainFile,       // the bytes as a plain workbook (fuzz_plain)
    WorkbookStream,  // the bytes as "PerfectOffice_MAIN" of a compound file (fuzz_compound_stream)
    WholeFile,       // the bytes as a whole file, helper library loaded (fuzz_compound_file)
    FormatCase,      // the bytes as a formatter call (fuzz_format)
};

struct RegressionInput {
    const char *name;
    Replay replay;
    std::size_t poolByteLimit;  // 0: unbounded pool
    std::vector<uint8_t> (*build)();
};

// F1: hidden rows (0xDC) read while the pool cannot hold the row index: every
// hidden row walked the whole row-height list, nodes added by the same record
// included.
std::vector<uint8_t> hiddenRowsWithoutIndex() {
    RecordBuilder b;
    b.beginFile();
    b.beginSheet(0);
    b.extent(1, 1);
    // Fills the pool with row nodes until it refuses, so the index is refused.
    b.record(0x105, Body().u16(0).u16(0xFFFE).u16(300));
    b.record(0xDC, std::vector<uint8_t>(5120, 0xFF));
    b.integer(0, 0, 1);
    b.endSheet();
    b.endFile();
    return b.bytes();
}

const RegressionInput kInputs[] = {
    {"F1 hidden rows without the row index", Replay::PlainFile, 256u << 10,
     &hiddenRowsWithoutIndex},
};

class RegressionReplay : public testing::TestWithParam<RegressionInput> {};

TEST_P(RegressionReplay, EndsSoundly) {
    const RegressionInput &input = GetParam();
    std::vector<uint8_t> bytes = input.build();
    if (input.replay == Replay::FormatCase) {
        hostile::FormatOutcome outcome =
            hostile::runFormatCase(hostile::decodeFormatCase(bytes.data(), bytes.size()));
        EXPECT_EQ(outcome.problem, "");
        return;
    }
    hostile::RunOptions options;
    options.poolByteLimit = input.poolByteLimit;
    options.extraOffsets = hostile::offsetsFromInput(bytes.data(), bytes.size());
    if (input.replay != Replay::PlainFile) options.oleLibraryPath = testsupport::cfstorePath();
    std::vector<uint8_t> file =
        input.replay == Replay::WorkbookStream ? hostile::wrapAsCompound(bytes) : bytes;
    ASSERT_FALSE(file.empty());
    hostile::RunResult run = hostile::runWorkbook(file, options);
    EXPECT_EQ(run.problem(), "");
}

INSTANTIATE_TEST_SUITE_P(Findings, RegressionReplay, testing::ValuesIn(kInputs),
                         [](const testing::TestParamInfo<RegressionInput> &info) {
                             std::string name;
                             for (const char *c = info.param.name; *c && *c != ' '; ++c) name += *c;
                             return name;
                         });

}  // namespace
