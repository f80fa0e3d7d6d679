// wbr writing to targets that are not regular files: a FIFO and a device are
// written in place, never replaced; --all wants a folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_fifo.h"
#include "support/cli_fixtures.h"
#include "support/cli_run.h"

namespace {

namespace fs = std::filesystem;
using clitest::runCli;

// Enough labels that the JSON Lines are more than a pipe holds.
std::vector<uint8_t> bigWorkbook() {
    // Gives 1,600 labels, four to a row. The texts alone come to about 12 KB, so it is the JSON,
    // with its keys around each label, that outgrows a pipe's usual 64 KB on Linux. Cut the rows
    // and a writer could finish before anyone reads.
    clitest::FixtureSheet sheet{"Big", {}};
    for (uint16_t row = 0; row < 400; ++row)
        for (uint8_t column = 0; column < 4; ++column)
            sheet.labels.push_back({column, row, "text " + std::to_string(row)});
    return clitest::labelWorkbook({sheet});
}

// The same command's stdout is the reference for each format, so the test holds no expected text
// of its own and only asks that both routes give identical bytes.
TEST(WbrOutputTargets, EachCommandWritesThroughAFifo) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", bigWorkbook());
    for (const char *command : {"csv", "json", "html"}) {
        clitest::RunResult toStdout = runCli({command, book});
        ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err;
        std::string fifo = dir.join(std::string(command) + ".pipe");
        // The reader has to be in place before wbr runs: opening a FIFO for writing blocks until
        // some process has it open for reading.
        clitest::FifoReader reader(fifo);
        ASSERT_TRUE(reader.ok());
        clitest::RunResult run = runCli({command, book, "-o", fifo});
        EXPECT_EQ(run.exitCode, 0) << command << ": " << run.err;
        EXPECT_EQ(reader.finish(), toStdout.out) << command;
        EXPECT_FALSE(reader.timedOut()) << command;
        // symlink_status looks at the path itself, so a regular file renamed over the FIFO would
        // be caught here even if the bytes were right.
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo))) << command;
    }
    // An exact listing also shows that no temporary file stays beside the pipes.
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"book.wb2", "csv.pipe", "html.pipe", "json.pipe"}));
}

TEST(WbrOutputTargets, ALinkToTheNullDeviceStaysALinkAndTheDeviceADevice) {
    // Through a link in the test folder only, so that even a wbr that
    // replaced its target could take nothing but the link.
    ASSERT_TRUE(fs::is_character_file("/dev/null"));
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", bigWorkbook());
    std::string link = dir.join("null");
    fs::create_symlink("/dev/null", link);
    for (const char *command : {"csv", "json", "html"}) {
        clitest::RunResult run = runCli({command, book, "-o", link});
        // Asserted first in each round, so the loop stops at once if the device is no longer one.
        ASSERT_TRUE(fs::is_character_file("/dev/null"));
        EXPECT_EQ(run.exitCode, 0) << command << ": " << run.err;
        EXPECT_TRUE(run.out.empty() && run.err.empty()) << command;
        // This must be an assertion: read_symlink below throws when the path is not a link.
        ASSERT_TRUE(fs::is_symlink(link)) << command;
        EXPECT_EQ(fs::read_symlink(link), "/dev/null");
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"book.wb2", "null"}));
}

TEST(WbrOutputTargets, AllRefusesAFileOrADeviceAsItsFolder) {
    ASSERT_TRUE(fs::is_character_file("/dev/null"));
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", clitest::labelWorkbook({{"A", {{0, 0, "x"}}}}));
    std::string file = dir.file("file", "keep");
    std::string link = dir.join("null");
    fs::create_symlink("/dev/null", link);
    // One target is a regular file and the other a link that resolves to a device, so the refusal
    // has to hold both directly and through a link.
    for (const std::string &folder : {file, link}) {
        clitest::RunResult run = runCli({"csv", book, "--all", folder});
        EXPECT_EQ(run.exitCode, 1) << folder;
        EXPECT_TRUE(clitest::isOneLineNaming(run.err, folder)) << run.err;
        EXPECT_NE(run.err.find("is not a folder"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    // Here the folder does not exist and cannot be made, as its parent is a regular file. Only the
    // named path is checked, not the wording of the message.
    clitest::RunResult below = runCli({"csv", book, "--all", file + "/sub"});
    EXPECT_EQ(below.exitCode, 1);
    EXPECT_TRUE(clitest::isOneLineNaming(below.err, file + "/sub")) << below.err;
    ASSERT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(clitest::readFile(file), "keep");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"book.wb2", "file", "null"}));
}

}  // namespace
