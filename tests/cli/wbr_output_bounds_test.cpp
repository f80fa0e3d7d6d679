// What wbr writes stays bounded whatever the workbook: an output budget
// beside the read budget, a limit on what the writers' grids hold, the first
// failed write ending the run, and Markdown rows that end after their text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "hostkit/record_builder.h"
#include "support/cli_fixtures.h"
#include "support/cli_run.h"

namespace {

namespace fs = std::filesystem;
using clitest::runCli;

// One label at IV65536: a few dozen bytes that span the whole sheet.
std::vector<uint8_t> farCorner(int sheets = 1) {
    std::vector<clitest::FixtureSheet> list;
    for (int i = 0; i < sheets; ++i)
        list.push_back({"S" + std::to_string(i + 1), {{255, 65535, "far"}}});
    return clitest::labelWorkbook(list);
}

// A row-height range over every row: 65,536 row-height elements in JSON.
std::vector<uint8_t> rowRange() {
    hostkit::RecordBuilder b;
    b.beginFile().beginSheet(0).extent(0, 0).rowHeights(0, 65535, 300);
    b.number(0, 0, 1.5).endSheet().endFile();
    return b.bytes();
}

// Long texts in many cells: 600 KB of display texts from a workbook of them.
std::vector<uint8_t> longTexts() {
    clitest::FixtureSheet sheet{"Long", {}};
    for (uint16_t row = 0; row < 600; ++row)
        sheet.labels.push_back({0, row, std::string(1000, 'a' + row % 26)});
    return clitest::labelWorkbook({sheet});
}

TEST(WbrOutputBounds, EachWriterStopsAtTheOutputLimit) {
    clitest::TempDir dir;
    std::string far = dir.file("far.wb2", farCorner());
    std::string rows = dir.file("rows.wb2", rowRange());
    struct Case {
        const char *command;
        std::string book;
        std::size_t unlimitedBytes;  // at least this much without the limit
    };
    const Case cases[] = {
        {"csv", far, 130000},     // 65,535 line ends
        {"json", rows, 3000000},  // a line for each row's height
        {"html", far, 1000000},   // a table row for each row
        {"md", far, 320000},      // one empty cell for each row
        {"xlsx", rows, 150000},   // a row element for each row, zipped
        {"ods", rows, 40000},     // a row style for each row, zipped
    };
    for (const Case &c : cases) {
        std::string out = dir.join(std::string("out.") + c.command);
        // 1K plus 256 bytes for each of the workbook's few dozen bytes.
        // md in one table a sheet, as a block far from A1 alone is small.
        std::vector<std::string> command = {c.command, c.book, "-o", out};
        if (std::string(c.command) == "md") command.push_back("--no-regions");
        std::vector<std::string> limited = {"--output-limit", "1K"};
        limited.insert(limited.end(), command.begin(), command.end());
        clitest::RunResult bounded = runCli(limited);
        EXPECT_EQ(bounded.exitCode, 1) << c.command;
        EXPECT_NE(bounded.err.find("the output passes its limit of"), std::string::npos)
            << bounded.err;
        EXPECT_NE(bounded.err.find("--output-limit"), std::string::npos) << bounded.err;
        EXPECT_EQ(std::count(bounded.err.begin(), bounded.err.end(), '\n'), 1) << bounded.err;
        EXPECT_FALSE(fs::exists(out)) << c.command << ": a failed output leaves no file";

        clitest::RunResult unlimited = runCli(command, {"WBR_OUTPUT_LIMIT=0"});
        EXPECT_EQ(unlimited.exitCode, 0) << c.command << unlimited.err;
        EXPECT_GE(fs::file_size(out), c.unlimitedBytes) << c.command;
    }
    // The default limit (64M plus 256 per byte) is far above honest output.
    clitest::RunResult md = runCli({"md", "--no-regions", far});
    EXPECT_EQ(md.exitCode, 0) << md.err;
    EXPECT_LT(md.out.size(), 400000u) << "rows end after their last text";
    EXPECT_NE(md.out.find("\n|  |\n"), std::string::npos);
    EXPECT_NE(md.out.find("| far |\n\n"), std::string::npos);
}

// A row-height range over every row and `bars` numbers under the "+"/"-"
// bar, a fallback each: a few hundred bytes whose XLSX parts take 1 MB
// before they are zipped into 160 KB.
std::vector<uint8_t> rowsAndBars(uint16_t bars) {
    hostkit::RecordBuilder b;
    b.beginFile();
    b.attribute({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    b.attribute({0x01, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0});  // 2: the bar
    b.namedStyle(2, 0, "Normal");
    b.beginSheet(0).extent(0, 0).rowHeights(0, 65535, 300);
    for (uint16_t row = 0; row < bars; ++row) b.number(0, row, 3, hostkit::attributeWordFor(2));
    b.endSheet().endFile();
    return b.bytes();
}

// The temporary files that libxlsxwriter writes count against the budget as
// the output does: a limit that the zip would meet stops the larger parts
// it is made of, with the usual message, and no file is left.
TEST(WbrOutputBounds, TheXlsxPartsCountAgainstTheBudget) {
    clitest::TempDir dir;
    const std::string book = dir.file("rows.wb2", rowsAndBars(0));
    const std::string out = dir.join("rows.xlsx");
    clitest::RunResult whole = runCli({"--output-limit", "2M", "xlsx", book, "-o", out});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    ASSERT_LT(fs::file_size(out), 512u << 10) << "the zip alone is well within 1M";
    fs::remove(out);
    for (const std::vector<std::string> &command :
         {std::vector<std::string>{"xlsx", book, "-o", out},
          std::vector<std::string>{"convert", book, "-o", out},
          std::vector<std::string>{"convert", "-q", "--to", "xlsx", book, "-o",
                                   dir.join("tree/")}}) {
        std::vector<std::string> limited = {"--output-limit", "1M"};
        limited.insert(limited.end(), command.begin(), command.end());
        clitest::RunResult run = runCli(limited);
        EXPECT_EQ(run.exitCode, 1) << command[0];
        EXPECT_NE(run.err.find("cannot write "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(": the output passes its limit of "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--output-limit"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(dir.join("tree/rows.xlsx")));
    }
}

// The fallback list is one of the workbook's outputs: at the smallest limit
// the XLSX meets alone, the XLSX with its list does not, from wbr xlsx and
// from a batch's worker alike, and neither file is left.
TEST(WbrOutputBounds, TheFallbackListCountsAgainstTheBudget) {
    clitest::TempDir dir;
    const std::string book = dir.file("bars.wb2", rowsAndBars(100));  // a 17 KB list
    const std::string out = dir.join("bars.xlsx"), list = dir.join("bars.jsonl");
    auto limitK = [](unsigned k) { return std::to_string(k) + "K"; };
    // The smallest floor, in KiB, at which the XLSX alone is written.
    unsigned low = 0, high = 4096;
    while (low < high) {
        const unsigned middle = (low + high) / 2;
        if (runCli({"--output-limit", limitK(middle), "xlsx", book, "-o", out}).exitCode == 0)
            high = middle;
        else
            low = middle + 1;
    }
    ASSERT_GT(low, 16u);
    ASSERT_LT(low, 4096u);
    fs::remove(out);
    const std::string floor = limitK(low);
    clitest::RunResult listed =
        runCli({"--output-limit", floor, "xlsx", book, "-o", out, "--fallbacks", list});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_NE(listed.err.find("the output passes its limit of"), std::string::npos) << listed.err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(list));
    clitest::RunResult batch = runCli({"--output-limit", floor, "convert", "-q", "--to", "xlsx",
                                       book, "-o", dir.join("tree/"), "--fallbacks", list});
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_NE(batch.err.find("the output passes its limit of"), std::string::npos) << batch.err;
    EXPECT_FALSE(fs::exists(dir.join("tree/bars.xlsx")));
    // With room for the list both are written.
    const std::string roomy = limitK(low + 64);
    EXPECT_EQ(
        runCli({"--output-limit", roomy, "xlsx", book, "-o", out, "--fallbacks", list}).exitCode,
        0);
    EXPECT_TRUE(fs::exists(out));
    EXPECT_GE(fs::file_size(list), 100u * 100);
}

TEST(WbrOutputBounds, ManySmallSheetsMeetOneBudgetForTheWorkbook) {
    clitest::TempDir dir;
    std::string book = dir.file("many.wb2", farCorner(200));  // 200 x 260 KB of Markdown
    std::string out = dir.join("many.md");
    clitest::RunResult run =
        runCli({"--output-limit", "4M", "md", "--no-regions", book, "-o", out});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("the output passes its limit of"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
    // The batch converter keeps the same budget in its workers.
    clitest::RunResult batch = runCli(
        {"--output-limit", "4M", "convert", "-q", "--to", "html", book, "-o", dir.join("tree/")});
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_NE(batch.err.find(book + ": cannot write"), std::string::npos) << batch.err;
    EXPECT_NE(batch.err.find("the output passes its limit"), std::string::npos) << batch.err;
    EXPECT_FALSE(fs::exists(dir.join("tree/many.html")));
}

TEST(WbrOutputBounds, TheGridLimitStopsASheetOfLongTextsWithAMessageNamingIt) {
    clitest::TempDir dir;
    std::string book = dir.file("long.wb2", longTexts());
    struct Case {
        const char *command;
        bool holdsTheSheet;
    };
    for (const Case c :
         {Case{"csv", true}, Case{"md", true}, Case{"html", true}, Case{"json", false}}) {
        clitest::RunResult run = runCli({"--grid-limit", "256K", c.command, book});
        if (!c.holdsTheSheet) {
            EXPECT_EQ(run.exitCode, 0) << c.command << run.err;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << c.command;
        EXPECT_TRUE(clitest::isOneLineNaming(run.err, book)) << run.err;
        EXPECT_NE(run.err.find("sheet \"Long\": its display texts pass the writers' limit of "
                               "256K"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("--grid-limit"), std::string::npos) << run.err;
        clitest::RunResult raised = runCli({c.command, book}, {"WBR_GRID_LIMIT=2M"});
        EXPECT_EQ(raised.exitCode, 0) << c.command << raised.err;
    }
}

TEST(WbrOutputBounds, TheFirstFailedWriteEndsCsvAll) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    clitest::TempDir dir;
    std::vector<clitest::FixtureSheet> sheets;
    for (const char *name : {"A", "B", "C", "D", "E"}) sheets.push_back({name, {{0, 0, name}}});
    std::string book = dir.file("book.wb2", clitest::labelWorkbook(sheets));
    fs::create_directories(dir.join("all"));
    // B's file leads to a device that is always full.
    fs::create_symlink("/dev/full", dir.join("all/B.csv"));
    clitest::RunResult run = runCli({"csv", book, "--all", dir.join("all")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, dir.join("all/A.csv") + "\n");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_EQ(dir.entries("all"), (std::vector<std::string>{"A.csv", "B.csv"}));

    clitest::RunResult md = runCli({"md", book, "-o", "/dev/full"});
    EXPECT_EQ(md.exitCode, 1);
    EXPECT_EQ(std::count(md.err.begin(), md.err.end(), '\n'), 1) << md.err;
}

}  // namespace
