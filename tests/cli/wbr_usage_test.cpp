// wbr's command line: usage errors, help and version.
#include <gtest/gtest.h>

#include "support/cli_fixtures.h"
#include "support/cli_run.h"
#include "support/paths.h"

namespace {

using clitest::runCli;

TEST(WbrUsage, WrongUsageExitsWithTwo) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", clitest::labelWorkbook({{"A", {{0, 0, "x"}}}}));
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", book},
        {"csv"},
        {"csv", book, "--sheet"},
        {"csv", book, "--all", dir.path(), "-o", dir.join("x.csv")},
        {"csv", book, "--all", dir.path(), "--sheet", "A"},
        {"json", book, "--no-such-option"},
        {"html", book, "extra"},
        {"sheets"},
    };
    for (const auto &args : cases) {
        clitest::RunResult run = runCli(args);
        std::string shown;
        for (const auto &arg : args) shown += arg + " ";
        EXPECT_EQ(run.exitCode, 2) << shown << "\n" << run.err;
        EXPECT_FALSE(run.err.empty()) << shown;
        EXPECT_TRUE(run.out.empty()) << shown;
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"book.wb2"});
}

TEST(WbrUsage, HelpAndVersion) {
    clitest::RunResult help = runCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char *part : {"Usage: wbr", "sheets", "csv", "json", "html", "--module",
                             "WBR_MODULE", "--ole-library", "WBR_OLE_LIBRARY", "Exit status"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;

    clitest::RunResult csvHelp = runCli({"csv", "--help"});
    EXPECT_EQ(csvHelp.exitCode, 0);
    EXPECT_NE(csvHelp.out.find("--all"), std::string::npos);

    clitest::RunResult version = runCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("wbr ", 0), 0u) << version.out;
}

TEST(WbrUsage, ModuleAndHelperComeFromTheirOptionsOrTheEnvironment) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", clitest::labelWorkbook({{"A", {{0, 0, "x"}}}}));
    std::string missing = dir.join("no-such-module.so");

    clitest::RunResult byOption = runCli({"--module", missing, "sheets", book});
    EXPECT_EQ(byOption.exitCode, 1);
    EXPECT_TRUE(clitest::isOneLineNaming(byOption.err, missing)) << byOption.err;

    clitest::RunResult byEnvironment = runCli({"sheets", book}, {"WBR_MODULE=" + missing});
    EXPECT_EQ(byEnvironment.exitCode, 1);
    EXPECT_NE(byEnvironment.err.find(missing), std::string::npos) << byEnvironment.err;

    // The option wins over the environment; after the command works too.
    clitest::RunResult both =
        runCli({"sheets", book, "--module", testsupport::modulePath()}, {"WBR_MODULE=" + missing});
    EXPECT_EQ(both.exitCode, 0) << both.err;
}

}  // namespace
