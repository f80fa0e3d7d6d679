// wbr on files that are not whole workbooks: one line on stderr naming the
// file, exit status 1, and no output file made or replaced.
#include <gtest/gtest.h>

#include <filesystem>

#include "hostkit/compound_writer.h"
#include "support/cli_fixtures.h"
#include "support/cli_run.h"
#include "support/paths.h"

namespace {

using clitest::runCli;

TEST(WbrBadInput, EveryCommandRefusesFilesThatAreNotWholeWorkbooks) {
    clitest::TempDir dir;
    std::vector<uint8_t> book = clitest::labelWorkbook({{"A", {{0, 0, "x"}, {1, 1, "y"}}}});
    std::filesystem::create_directory(dir.join("subfolder"));
    const struct {
        std::string path;
        const char *why;
    } inputs[] = {
        {dir.join("missing.wb2"), "No such file or directory"},
        {dir.join("subfolder"), "directory"},
        {dir.file("empty.wb2", ""), "empty"},
        {dir.file("text.wb2", "Quattro? No, just text.\n"), "not a Quattro Pro workbook"},
        {dir.file("cut-header.wb2", std::vector<uint8_t>(book.begin(), book.end() - 2)),
         "truncated"},
        {dir.file("cut-body.wb2", std::vector<uint8_t>(book.begin(), book.begin() + 40)),
         "truncated"},
        {dir.file("other.wb3", hostkit::writeCompoundFile({{"Something_else", book}})),
         "without a workbook stream"},
        {dir.file("cut.wb3",
                  [&] {
                      std::vector<uint8_t> whole =
                          hostkit::writeCompoundFile({{"PerfectOffice_MAIN", book}});
                      whole.resize(whole.size() / 2);
                      return whole;
                  }()),
         ""},
    };
    std::string existing = dir.file("existing.out", "keep");
    for (const auto &input : inputs) {
        for (const char *command : {"sheets", "csv", "json", "html"}) {
            std::vector<std::string> args = {command, input.path};
            if (std::string(command) != "sheets") args.insert(args.end(), {"-o", existing});
            clitest::RunResult run = runCli(args);
            EXPECT_EQ(run.exitCode, 1) << command << " " << input.path;
            EXPECT_TRUE(clitest::isOneLineNaming(run.err, input.path)) << command << " " << run.err;
            EXPECT_NE(run.err.find(input.why), std::string::npos) << command << " " << run.err;
            EXPECT_TRUE(run.out.empty()) << command << " " << input.path;
            EXPECT_EQ(clitest::readFile(existing), "keep");
        }
        clitest::RunResult fresh = runCli({"csv", input.path, "-o", dir.join("fresh.csv")});
        EXPECT_EQ(fresh.exitCode, 1);
    }
    for (const std::string &name : dir.entries())
        EXPECT_TRUE(name != "fresh.csv" && name.rfind(".wbr-partial", 0) != 0) << name;
}

TEST(WbrBadInput, CompoundFilesNeedTheHelperAtItsConfiguredPathOnly) {
    clitest::TempDir dir;
    std::vector<uint8_t> book = clitest::labelWorkbook({{"A", {{0, 0, "x"}}}});
    std::string compound =
        dir.file("book.wb3", hostkit::writeCompoundFile({{"PerfectOffice_MAIN", book}}));
    // A usable helper beside the workbook is never loaded in place of the
    // configured one.
    std::filesystem::copy_file(testsupport::cfstorePath(), dir.join("cfstore.dll"));
    std::filesystem::copy_file(testsupport::cfstorePath(), dir.join("libcfstore.so"));
    clitest::RunResult missing =
        runCli({"--ole-library", dir.join("nothing-here.so"), "csv", compound});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(clitest::isOneLineNaming(missing.err, compound)) << missing.err;
    EXPECT_NE(missing.err.find("WBR_OLE_LIBRARY"), std::string::npos) << missing.err;

    clitest::RunResult found = runCli({"csv", compound});
    EXPECT_EQ(found.exitCode, 0) << found.err;
    EXPECT_EQ(found.out, "x\r\n");
}

}  // namespace
