// wbr on workbooks that ask for more than a host should give: the reader's
// memory is bounded, exhaustion is one line on stderr and exit 1, and no
// output or temporary file is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hostkit/record_builder.h"
#include "support/cli_fixtures.h"
#include "support/cli_run.h"
#include "support/paths.h"

namespace {

using clitest::runCli;
using hostkit::Body;
using hostkit::RecordBuilder;

// Row-height ranges over every row, repeated: each asks for 65,536 row nodes.
std::vector<uint8_t> rowRangeBomb(int copies) {
    RecordBuilder b;
    b.beginFile().beginSheet(0).extent(0, 0);
    for (int i = 0; i < copies; ++i) b.record(0x105, Body().u16(0).u16(65535).u16(300));
    b.number(0, 0, 1.5).endSheet().endFile();
    return b.bytes();
}

void expectNothingButTheInput(const clitest::TempDir &dir, const std::string &input) {
    EXPECT_EQ(dir.entries(), std::vector<std::string>{input});
}

TEST(WbrHostLimits, TheMemoryLimitStopsARowRangeBombCleanly) {
    clitest::TempDir dir;
    std::string book = dir.file("bomb.wb2", rowRangeBomb(20));  // 1.3 million row nodes
    for (const char *command : {"csv", "json", "html"}) {
        // Without the output limit, which the lines of json would pass first.
        clitest::RunResult run =
            runCli({"--output-limit", "0", command, book, "-o", dir.join("out")});
        EXPECT_EQ(run.exitCode, 1) << command;
        EXPECT_TRUE(clitest::isOneLineNaming(run.err, book)) << run.err;
        EXPECT_NE(run.err.find("the memory limit of 64 MiB was reached"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("--memory-limit"), std::string::npos) << run.err;
        expectNothingButTheInput(dir, "bomb.wb2");
    }
    // The limit can be raised by the option or the environment, or lowered.
    clitest::RunResult raised = runCli({"--memory-limit", "512M", "csv", book});
    EXPECT_EQ(raised.exitCode, 0) << raised.err;
    EXPECT_EQ(raised.out, "1.5\r\n");
    clitest::RunResult unlimited = runCli({"csv", book}, {"WBR_MEMORY_LIMIT=0"});
    EXPECT_EQ(unlimited.exitCode, 0) << unlimited.err;
    std::string small = dir.file("small.wb2", clitest::labelWorkbook({{"A", {{0, 0, "x"}}}}));
    clitest::RunResult lowered = runCli({"csv", small}, {"WBR_MEMORY_LIMIT=1K"});
    EXPECT_EQ(lowered.exitCode, 1);
    EXPECT_NE(lowered.err.find("the memory limit of 1 KiB was reached"), std::string::npos)
        << lowered.err;
    for (const char *wrong : {"", "12X", "M", "-5", "99999999999999999999G"}) {
        clitest::RunResult usage = runCli({"--memory-limit", wrong, "sheets", small});
        EXPECT_EQ(usage.exitCode, 2) << wrong;
    }
}

// Every sheet re-reads the records before the first sheet: 60,000 of them
// before 600 sheets would take 72 million record reads; the read budget of a
// file of this size stops it early.
TEST(WbrHostLimits, TheReadBudgetStopsEndlessRereading) {
    RecordBuilder b;
    b.beginFile();
    for (int i = 0; i < 60000; ++i) b.record(0x999, {0});
    for (int sheet = 0; sheet < 600; ++sheet)
        b.beginSheet(0).extent(0, 0).number(0, 0, sheet).endSheet();
    b.endFile();
    clitest::TempDir dir;
    std::string book = dir.file("rereads.wb2", b.bytes());
    clitest::RunResult run = runCli({"html", book, "-o", dir.join("out.html")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("read budget"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("of 600"), std::string::npos) << run.err;
    clitest::RunResult json = runCli({"json", book, "-o", dir.join("out.jsonl")});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_TRUE(clitest::isOneLineNaming(json.err, book)) << json.err;
    EXPECT_FALSE(std::filesystem::exists(dir.join("out.jsonl")));
}

// Under an address-space limit the pool's own bookkeeping runs out too: the
// reader sees refusals, never an exception, and wbr reports it.
TEST(WbrHostLimits, ExhaustionUnderAnAddressSpaceLimitIsOneLineAndExitOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    clitest::TempDir dir;
    std::string book = dir.file("bomb.wb2", rowRangeBomb(200));  // 13 million row nodes
    std::string out = dir.join("out");
    for (const char *command : {"csv", "json", "html"}) {
        const std::string line = "ulimit -v 400000; exec \"$0\" --memory-limit 0 " +
                                 std::string(command) + " \"$1\" -o \"$2\"";
        clitest::RunResult run =
            clitest::runProgram("/bin/sh", {"-c", line, testsupport::cliPath(), book, out});
        EXPECT_EQ(run.exitCode, 1) << command << ": " << run.err;
        EXPECT_TRUE(clitest::isOneLineNaming(run.err, book) || run.err == "wbr: out of memory\n")
            << command << ": " << run.err;
        EXPECT_NE(run.err.find("out of memory"), std::string::npos) << run.err;
        expectNothingButTheInput(dir, "bomb.wb2");
    }
#endif
}

}  // namespace
