// wbr never writes over the workbook it reads: not by its name, a link, a
// hard link, a file that csv --all would write, or a redirection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/cli_fixtures.h"
#include "support/cli_run.h"
#include "support/paths.h"

namespace {

namespace fs = std::filesystem;
using clitest::runCli;

TEST(WbrInputSafety, NoOutputReplacesTheInput) {
    clitest::TempDir dir;
    std::vector<uint8_t> bytes = clitest::labelWorkbook({{"", {{0, 0, "x"}}}});
    std::string book = dir.file("book.wb2", bytes);
    const std::string original = clitest::readFile(book);
    fs::create_symlink("book.wb2", dir.join("link.wb2"));
    fs::create_hard_link(book, dir.join("hard.wb2"));
    for (const char *command : {"csv", "json", "html"}) {
        for (const std::string &target :
             {book, dir.join("link.wb2"), dir.join("hard.wb2"), dir.path() + "/./book.wb2"}) {
            clitest::RunResult run = runCli({command, book, "-o", target});
            EXPECT_EQ(run.exitCode, 1) << command << " -o " << target;
            EXPECT_TRUE(clitest::isOneLineNaming(run.err, target)) << run.err;
            EXPECT_NE(run.err.find("is a workbook being read"), std::string::npos) << run.err;
            EXPECT_EQ(clitest::readFile(book), original) << command << " -o " << target;
        }
        // The same through the link as the input.
        clitest::RunResult viaLink = runCli({command, dir.join("link.wb2"), "-o", book});
        EXPECT_EQ(viaLink.exitCode, 1) << command;
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.join("link.wb2"))));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"book.wb2", "hard.wb2", "link.wb2"}));
}

TEST(WbrInputSafety, CsvAllPassesOverTheInputAndWritesTheRest) {
    clitest::TempDir dir;
    // Sheets "A" and "book": the second one's file would be the workbook.
    std::string book = dir.file(
        "book.csv", clitest::labelWorkbook({{"A", {{0, 0, "a"}}}, {"book", {{0, 0, "b"}}}}));
    const std::string original = clitest::readFile(book);
    clitest::RunResult run = runCli({"csv", book, "--all", dir.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(clitest::isOneLineNaming(run.err, book)) << run.err;
    EXPECT_EQ(clitest::readFile(book), original);
    EXPECT_EQ(clitest::readFile(dir.join("A.csv")), "a\r\n");
    EXPECT_EQ(run.out, dir.join("A.csv") + "\n");
}

TEST(WbrInputSafety, AppendingToTheInputThroughStandardOutputIsRefused) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", clitest::labelWorkbook({{"", {{0, 0, "x"}}}}));
    const std::string original = clitest::readFile(book);
    clitest::RunResult run = clitest::runProgram(
        "/bin/sh", {"-c", "exec \"$0\" json \"$1\" >> \"$1\"", testsupport::cliPath(), book});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("standard output is a workbook being read"), std::string::npos)
        << run.err;
    EXPECT_EQ(clitest::readFile(book), original);
}

}  // namespace
