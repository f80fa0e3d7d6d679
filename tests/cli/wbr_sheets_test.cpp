// wbr sheets: names and offsets of fixtures and of the real workbooks.
#include <gtest/gtest.h>

#include "support/cli_fixtures.h"
#include "support/cli_run.h"
#include "support/paths.h"

namespace {

using clitest::runCli;

// labelWorkbook reports where it put each sheet through its last argument, so the expected offsets
// follow the fixture and need no edit when its layout changes.
TEST(WbrSheets, ListsNumberNameAndOffset) {
    clitest::TempDir dir;
    std::vector<uint32_t> offsets;
    std::string book = dir.file(
        "book.wb2",
        clitest::labelWorkbook({{"Alpha", {{0, 0, "a"}}}, {"B\xE9ta", {{0, 0, "b"}}}}, &offsets));
    clitest::RunResult run = runCli({"sheets", book});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The name's single byte E9 has to come out as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(run.out, "1\tAlpha\t" + std::to_string(offsets[0]) + "\n2\tB\xC3\xA9ta\t" +
                           std::to_string(offsets[1]) + "\n");
    EXPECT_TRUE(run.err.empty());
}

// With several files each line starts with its file's path, a column that a run on one file does
// not print. The broken file stands in the middle, so the second workbook's line proves that the
// run went on.
TEST(WbrSheets, SeveralFilesGoOnAfterAFailureAndExitWithOne) {
    clitest::TempDir dir;
    std::vector<uint32_t> offsets;
    std::string first =
        dir.file("first.wb2", clitest::labelWorkbook({{"", {{0, 0, "x"}}}}, &offsets));
    std::string broken = dir.file("broken.wb2", "this is not a workbook");
    std::string second = dir.file("second.wb2", clitest::labelWorkbook({{"Two", {{1, 1, "y"}}}}));
    clitest::RunResult run = runCli({"sheets", first, broken, second});
    EXPECT_EQ(run.exitCode, 1);
    // offsets[0] was filled by the first workbook but serves for both: the test relies on the only
    // sheet of each starting at the same place.
    EXPECT_EQ(run.out, first + "\t1\tA\t" + std::to_string(offsets[0]) + "\n" + second +
                           "\t1\tTwo\t" + std::to_string(offsets[0]) + "\n");
    EXPECT_TRUE(clitest::isOneLineNaming(run.err, broken)) << run.err;
}

TEST(WbrSheets, RealWorkbooks) {
    SKIP_WITHOUT_SAMPLES();
    const struct {
        const char *file;
        const char *line;
    } cases[] = {
        {"testQuattro.wb1", "1\tA\t3765\n"},
        {"testQuattro.wb2", "1\tA\t3777\n"},
        {"crlfq9.wb2", "1\tA\t1858\n"},
        {"gantt.wb3", "1\tA\t6784\n"},
    };
    // The offsets here are fixed numbers, as these files are read and not built.
    for (const auto &c : cases) {
        clitest::RunResult run = runCli({"sheets", testsupport::samplesDir() + "/" + c.file});
        EXPECT_EQ(run.exitCode, 0) << c.file << ": " << run.err;
        EXPECT_EQ(run.out, c.line) << c.file;
    }
}

}  // namespace
