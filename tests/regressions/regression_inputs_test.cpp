// Every input that a fuzz target or a sweep found at fault, replayed the way
// it was found. Each entry names the record or field at fault; the inputs are
// the smallest that still take the faulty path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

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
    const char *name;  // the fault, as the test's name
    Replay replay;
    std::size_t poolByteLimit;  // 0: unbounded pool
    std::vector<uint8_t> (*build)();
    // Set while the fault is open: the replay is skipped with this reason,
    // since the fault (a leak outside the host pool) fails the sanitizer
    // builds as a whole.
    const char *open = nullptr;
    // The workbook must still list and read its sheet.
    bool readsSheet = false;
    // For a fault of cost: the replay must end within this many seconds.
    double secondsBound = 0;
};

// Hidden rows (0xDC) read while the pool cannot hold the row index: every
// hidden row walked the whole row-height list, nodes added by the same record
// included: 4.6 s for this 5 KB file, 0.06 s since the record walks the list
// twice.
std::vector<uint8_t> hiddenRowsWithoutIndex() {
    RecordBuilder b;
    b.beginFile();
    b.beginSheet(0);
    b.extent(1, 1);
    // Fills the pool with row nodes until it refuses, so the index is refused.
    b.rowHeights(0, 0xFFFE, 300);
    b.hiddenRows(std::vector<uint8_t>(5120, 0xFF));
    b.integer(0, 0, 1);
    b.endSheet();
    b.endFile();
    return b.bytes();
}

// A compound file whose root directory entry has a sibling: libgsf's
// gsf_infile_msole_new makes that sibling an entry without a parent and
// never frees it (entry, name, sorting key: about 200 bytes per open), and
// the workbook stream it names is then not found. The helper library now cuts
// such siblings before libgsf reads the directory.
std::vector<uint8_t> rootEntryWithSibling() {
    RecordBuilder b;
    b.beginFile();
    b.beginSheet(0);
    b.extent(1, 1);
    b.integer(0, 0, 1);
    b.endSheet();
    b.endFile();
    std::vector<uint8_t> file = hostile::wrapAsCompound(b.bytes());
    auto word = [&](std::size_t at) {
        return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
               uint32_t(file[at + 3]) << 24;
    };
    const std::size_t sectorSize = std::size_t{1} << (file[0x1E] | file[0x1F] << 8);
    const std::size_t directory = (word(0x30) + 1) * sectorSize;
    // The workbook stream's entry becomes the root's left sibling.
    for (uint32_t entry = 1; entry < sectorSize / 128; ++entry) {
        const std::size_t at = directory + entry * 128;
        if (file[at] == 'P' && file[at + 2] == 'e') {
            for (int i = 0; i < 4; ++i) file[directory + 0x44 + i] = uint8_t(entry >> (8 * i));
            break;
        }
    }
    return file;
}

const RegressionInput kInputs[] = {
    {"HiddenRowsWithoutTheRowIndex", Replay::PlainFile, 1u << 20, &hiddenRowsWithoutIndex, nullptr,
     false, 1.0},
    {"RootDirectoryEntryWithASibling", Replay::WholeFile, 0, &rootEntryWithSibling, nullptr, true},
};

class RegressionReplay : public testing::TestWithParam<RegressionInput> {};

TEST_P(RegressionReplay, EndsSoundly) {
    const RegressionInput &input = GetParam();
    // WBR_REPLAY_OPEN=1 replays the open ones too, to check a fix.
    const char *replayOpen = std::getenv("WBR_REPLAY_OPEN");
    if (input.open && !(replayOpen && *replayOpen == '1')) GTEST_SKIP() << input.open;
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
    const auto start = std::chrono::steady_clock::now();
    hostile::RunResult run = hostile::runWorkbook(file, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.problem(), "");
    if (input.secondsBound > 0) {
        EXPECT_LT(seconds, input.secondsBound);
    }
    if (input.readsSheet) {
        EXPECT_EQ(run.enumerated, 1);
        ASSERT_FALSE(run.sheets.empty());
        EXPECT_TRUE(run.sheets[0].opened);
        EXPECT_GT(run.sheets[0].elements.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Findings, RegressionReplay, testing::ValuesIn(kInputs),
                         [](const testing::TestParamInfo<RegressionInput> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
