// wbr-make-sample writes the sample workbook that the README converts.
#include <gtest/gtest.h>

#include "support/cli_run.h"

namespace {

// Makes the sample workbook twice, once in the plain form and once with --compound, and holds wbr
// to reading the same sheets from both. The two writing runs are asserted rather than expected,
// because every later step of that test needs their files. All checks go through the command line,
// so they rest on exit codes and printed text.
TEST(MakeSample, BothFormsConvertToTheSameSheets) {
    clitest::TempDir dir;
    std::string plain = dir.join("sample.wb2");
    std::string compound = dir.join("sample.wb3");
    ASSERT_EQ(clitest::runProgram(clitest::makeSamplePath(), {plain}).exitCode, 0);
    ASSERT_EQ(clitest::runProgram(clitest::makeSamplePath(), {"--compound", compound}).exitCode, 0);
    // Searching backward from position 0 can match only at the start, so this tests for the
    // leading bytes of a compound file.
    EXPECT_EQ(clitest::readFile(compound).rfind("\xD0\xCF\x11\xE0", 0), 0u);

    clitest::RunResult sheets = clitest::runCli({"sheets", plain});
    EXPECT_EQ(sheets.exitCode, 0) << sheets.err;
    EXPECT_NE(sheets.out.find("1\tSales\t"), std::string::npos) << sheets.out;
    EXPECT_NE(sheets.out.find("2\tSchedule\t"), std::string::npos) << sheets.out;

    for (const char *sheet : {"Sales", "Schedule"}) {
        clitest::RunResult fromPlain = clitest::runCli({"csv", plain, "--sheet", sheet});
        clitest::RunResult fromCompound = clitest::runCli({"csv", compound, "--sheet", sheet});
        EXPECT_EQ(fromPlain.exitCode, 0) << fromPlain.err;
        EXPECT_EQ(fromCompound.exitCode, 0) << fromCompound.err;
        EXPECT_EQ(fromPlain.out, fromCompound.out) << sheet;
    }
    clitest::RunResult sales = clitest::runCli({"csv", plain});
    EXPECT_EQ(sales.out.rfind("Region,Q1,Q2,Change\r\nNorth,", 0), 0u) << sales.out;
    // The comma inside the cell is what makes the field come out quoted.
    EXPECT_NE(sales.out.find("\"South, East\""), std::string::npos) << sales.out;
}

TEST(MakeSample, UsageErrorsExitWithTwo) {
    EXPECT_EQ(clitest::runProgram(clitest::makeSamplePath(), {}).exitCode, 2);
    EXPECT_EQ(clitest::runProgram(clitest::makeSamplePath(), {"--help"}).exitCode, 0);
}

}  // namespace
