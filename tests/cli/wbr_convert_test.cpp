// wbr convert: folder trees in worker processes, failures reported per
// workbook, identical trees for any number of workers, --update, and the
// format taken from one output file's name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "cli/batch_progress.h"
#include "conversion/batch_plan.h"
#include "hostkit/compound_writer.h"
#include "support/cli_fixtures.h"
#include "support/cli_run.h"

namespace {

namespace fs = std::filesystem;
using clitest::runCli;

// Converts small generated workbooks with wbr convert and compares what lands on disk, the exit
// status and the summary with what the other commands or another run produce. numberedWorkbook
// makes contents that can be told apart by number, buildTree lays them out with one damaged file
// among them, and tree reads a result back as a map for comparison. Two pieces are also called
// directly, without the program: the planning of batch jobs and the progress line. An exit status
// of 1 is therefore expected wherever the damaged file is part of the input.
std::vector<uint8_t> numberedWorkbook(int n) {
    // Cells are given as column, row, text: {2, 3} is C4. A1 and C4 are apart on purpose, which
    // gives the CSV empty rows and the Markdown two tables. The pipe and the backslash try out the
    // writers' escaping.
    std::vector<clitest::FixtureSheet> sheets = {
        {"Main", {{0, 0, "book " + std::to_string(n)}, {2, 3, "a|b\\c"}}}};
    // Odd numbers get a second sheet, so book 1 has Extra with a 7 in B2 and book 2 has Main
    // alone. The file counts in the tests below rest on this.
    if (n % 2) sheets.push_back({"Extra", {{1, 1, std::to_string(n * 7)}}});
    return clitest::labelWorkbook(sheets);
}

// in/top.wb2, in/sub/b1.wb2 ... b4.WB2, in/sub/deep/c.wb3 (compound),
// in/sub/damaged.wb2 (cut short), in/sub/notes.txt.
void buildTree(const clitest::TempDir &dir) {
    fs::create_directories(dir.join("in/sub/deep"));
    dir.file("in/top.wb2", numberedWorkbook(0));
    // b4 alone has its extension in capitals, so a walk that compared extensions exactly would
    // miss it.
    for (int i = 1; i <= 4; ++i)
        dir.file("in/sub/b" + std::to_string(i) + (i == 4 ? ".WB2" : ".wb2"), numberedWorkbook(i));
    dir.file("in/sub/deep/c.wb3",
             hostkit::writeCompoundFile({{"PerfectOffice_MAIN", numberedWorkbook(5)}}));
    std::vector<uint8_t> cut = numberedWorkbook(6);
    // Six bytes take the four-byte end-of-file record and two bytes of what comes before it. A cut
    // of exactly four would only bring a warning, and the workbook would be converted.
    cut.resize(cut.size() - 6);
    dir.file("in/sub/damaged.wb2", cut);
    dir.file("in/sub/notes.txt", "not a workbook");
}

// Every file below root by its path relative to root, with its content.
std::map<std::string, std::string> tree(const std::string &root) {
    // The map sorts by path, so two trees compare equal whatever order the folders are walked in.
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = clitest::readFile(entry.path());
    return files;
}

TEST(WbrConvert, ATreeWithADamagedWorkbookConvertsTheOthersAndSaysSo) {
    clitest::TempDir dir;
    buildTree(dir);
    std::string out = dir.join("out");
    // Three workers share seven workbooks, one of them damaged. The exit status is 1 for the one
    // failure although the other six are written.
    clitest::RunResult run = runCli({"convert", dir.join("in"), "-o", out, "-j", "3"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    std::map<std::string, std::string> files = tree(out);
    std::vector<std::string> names;
    for (const auto &file : files) names.push_back(file.first);
    EXPECT_EQ(names, (std::vector<std::string>{"sub/b1.md", "sub/b2.md", "sub/b3.md", "sub/b4.md",
                                               "sub/deep/c.md", "top.md"}));
    EXPECT_EQ(files["top.md"].rfind("## Main\n\n### A1\n\n| A |\n| :--- |\n| book 0 |", 0), 0u)
        << files["top.md"];
    // c.wb3 holds book 5, an odd number, so its second sheet must have come through the compound
    // form.
    EXPECT_NE(files["sub/deep/c.md"].find("## Extra"), std::string::npos);
    // One line for the damaged workbook, then the summary; no progress line
    // when standard error is not a terminal.
    EXPECT_NE(run.err.find("wbr: " + dir.join("in/sub/damaged.wb2") + ": truncated"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("6 converted, 1 failed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" cells in "), std::string::npos) << run.err;
    // Two line ends mean one failure line and the summary, with nothing said about notes.txt.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
    EXPECT_TRUE(run.out.empty());

    // For a single workbook the -q option leaves stderr empty on success, summary included.
    clitest::RunResult quiet = runCli({"convert", "-q", dir.join("in/top.wb2"), "-o", out});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_TRUE(quiet.err.empty()) << quiet.err;
}

TEST(WbrConvert, OneWorkerAndEightGiveTheSameTreeInEveryFormat) {
    clitest::TempDir dir;
    buildTree(dir);
    // Each format gets its own pair of output folders, so no run can find files left by another.
    for (const char *format : {"csv", "json", "html", "md"}) {
        std::string one = dir.join(std::string("one-") + format);
        std::string eight = dir.join(std::string("eight-") + format);
        clitest::RunResult a = runCli({"convert", "--to", format, "-j", "1", "-o", one,
                                       dir.join("in"), dir.join("in/top.wb2")});
        clitest::RunResult b = runCli({"convert", "--to", format, "-j", "8", "-o", eight,
                                       dir.join("in"), dir.join("in/top.wb2")});
        EXPECT_EQ(a.exitCode, 1) << a.err;
        EXPECT_EQ(b.exitCode, 1) << b.err;
        // In csv the number of sheets follows from the parity of the books: b1, b3 and c have two
        // each, top, b2 and b4 one each, which makes nine.
        std::map<std::string, std::string> treeOne = tree(one), treeEight = tree(eight);
        EXPECT_EQ(treeOne, treeEight) << format;
        // The file given directly lands in the folder itself, where the
        // folder's own top.wb2 lands too: it is converted once.
        // csv: nine sheets' files, and the marker of each of the six folders.
        EXPECT_EQ(treeOne.size(), std::string(format) == "csv" ? 15u : 6u) << format;
        const std::map<std::string, std::string> topOutput = {
            {"csv", "top/Main.csv"}, {"json", "top.jsonl"}, {"html", "top.html"}, {"md", "top.md"}};
        EXPECT_EQ(treeOne.count(topOutput.at(format)), 1u) << format;
    }
    std::map<std::string, std::string> csv = tree(dir.join("one-csv"));
    // The grid runs from A1 to the last used cell, C4: four rows of three fields, with the empty
    // ones written out.
    EXPECT_EQ(csv["sub/b1/Main.csv"], "book 1,,\r\n,,\r\n,,\r\n,,a|b\\c\r\n");
    EXPECT_EQ(csv["sub/b1/Extra.csv"], ",\r\n,7\r\n");
    EXPECT_EQ(csv.count("sub/b2/Extra.csv"), 0u);
    // The marker lists each file with its size in bytes, in sheet order. Main.csv has 10 + 4 + 4 +
    // 9 = 27 bytes, line ends included, and Extra.csv has 3 + 4 = 7.
    EXPECT_EQ(csv["sub/b1/.wbr-complete"], "wbr csv folder\n27\tMain.csv\n7\tExtra.csv\n");

    // The form of the CSV reaches the workers.
    clitest::RunResult shaped =
        runCli({"convert", "--to", "csv", "-j", "2", "--ragged", "--lf", "--bom", "--delimiter",
                "|", "-o", dir.join("shaped"), dir.join("in")});
    EXPECT_EQ(shaped.exitCode, 1) << shaped.err;
    // Each option shows in the text: the three bytes in front are the byte order mark, --ragged
    // drops the empty fields at the end of a row, and --lf shortens the line ends. The last cell
    // is quoted now because it contains the chosen delimiter.
    EXPECT_EQ(clitest::readFile(dir.join("shaped/sub/b1/Main.csv")),
              "\xEF\xBB\xBF"
              "book 1\n\n\n||\"a|b\\c\"\n");
    // CSV options with another format are wrong usage, status 2, and not a failed conversion,
    // status 1.
    clitest::RunResult wrong =
        runCli({"convert", "--to", "md", "--lf", "-o", dir.join("x"), dir.join("in")});
    EXPECT_EQ(wrong.exitCode, 2) << wrong.err;
}

TEST(WbrConvert, WorkbooksWithOneOutputNameKeepTheirExtension) {
    clitest::TempDir dir;
    fs::create_directories(dir.join("in"));
    dir.file("in/book.wb2", numberedWorkbook(1));
    dir.file("in/book.wb3", numberedWorkbook(2));
    dir.file("in/other.wb1", numberedWorkbook(3));
    std::vector<std::string> failures;
    // Calls the planner itself, so the targets can be checked without converting. Both books would
    // become out/book.html, so each keeps its full name; other.wb1 has no rival and loses its
    // extension. The missing input goes to failures and does not stop the rest.
    std::vector<wbrconv::BatchJob> jobs = wbrconv::collectBatchJobs(
        {dir.join("in"), dir.join("missing")}, "out", wbrconv::OutputFormat::Html, failures);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].target, "out/book.wb2.html");
    EXPECT_EQ(jobs[1].target, "out/book.wb3.html");
    EXPECT_EQ(jobs[2].target, "out/other.html");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(dir.join("missing")), std::string::npos) << failures[0];
}

TEST(WbrConvert, UpdateSkipsWorkbooksOlderThanTheirOutput) {
    clitest::TempDir dir;
    fs::create_directories(dir.join("in"));
    for (const char *name : {"a.wb2", "b.wb2", "c.wb2"})
        dir.file(std::string("in/") + name, numberedWorkbook(1));
    std::string out = dir.join("out");
    // Two formats are tried because they are judged differently: md by its one output file, csv by
    // the folder and its marker.
    for (const char *format : {"md", "csv"}) {
        std::string target = out + "-" + format;
        clitest::RunResult first =
            runCli({"convert", "--to", format, dir.join("in"), "-o", target});
        ASSERT_EQ(first.exitCode, 0) << first.err;
        clitest::RunResult again =
            runCli({"convert", "--to", format, "--update", dir.join("in"), "-o", target});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_NE(again.err.find("0 converted, 0 failed, 3 up to date"), std::string::npos)
            << again.err;
    }
    // b changes after its conversion: only b is converted again.
    dir.file("in/b.wb2", numberedWorkbook(2));
    // The access time is left alone and the modification time is set 100 seconds ahead. Without
    // this the change could fall within the same clock tick as the first conversion, and the test
    // would depend on timing.
    struct timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 100, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.join("in/b.wb2").c_str(), later, 0), 0);
    for (const char *format : {"md", "csv"}) {
        std::string target = out + "-" + format;
        clitest::RunResult update =
            runCli({"convert", "--to", format, "-u", dir.join("in"), "-o", target});
        EXPECT_EQ(update.exitCode, 0) << update.err;
        EXPECT_NE(update.err.find("1 converted, 0 failed, 2 up to date"), std::string::npos)
            << update.err;
    }
    EXPECT_NE(clitest::readFile(out + "-md/b.md").find("book 2"), std::string::npos);
    EXPECT_NE(clitest::readFile(out + "-csv/b/Main.csv").find("book 2"), std::string::npos);
    // a was not converted again, and its output from the first run must still be there.
    EXPECT_NE(clitest::readFile(out + "-md/a.md").find("book 1"), std::string::npos);
}

TEST(WbrConvert, OneOutputFileTakesItsFormatFromItsName) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", numberedWorkbook(1));
    // The capitals in HTM and Md check that the extension is matched without regard to case.
    const struct {
        const char *name;
        const char *starts;
    } cases[] = {
        {"x.csv", "book 1,,\r\n"},
        {"x.json", "{\"sheetNumber\":1"},
        {"x.jsonl", "{\"sheetNumber\":1"},
        {"x.html", "<!DOCTYPE html>"},
        {"x.HTM", "<!DOCTYPE html>"},
        {"x.md", "## Main\n"},
        {"x.Md", "## Main\n"},
    };
    for (const auto &c : cases) {
        clitest::RunResult run = runCli({"convert", book, "-o", dir.join(c.name)});
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_EQ(clitest::readFile(dir.join(c.name)).rfind(c.starts, 0), 0u) << c.name;
    }
    // csv holds the first sheet, and says so when there are more.
    clitest::RunResult csv = runCli({"convert", book, "-o", dir.join("x.csv")});
    // Book 1 has two sheets and one CSV file holds only one of them, so a line is printed even
    // though the run succeeds. The helper is given part of that message here, not a path.
    EXPECT_TRUE(clitest::isOneLineNaming(csv.err, "holds the first")) << csv.err;

    // An unknown extension is wrong usage and writes nothing; --to decides.
    clitest::RunResult unknown = runCli({"convert", book, "-o", dir.join("x.txt")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("x.txt"), std::string::npos) << unknown.err;
    EXPECT_FALSE(fs::exists(dir.join("x.txt")));
    clitest::RunResult chosen = runCli({"convert", book, "--to", "md", "-o", dir.join("x.txt")});
    EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
    EXPECT_EQ(clitest::readFile(dir.join("x.txt")).rfind("## Main", 0), 0u);

    // The subcommands write their own format whatever the name says.
    clitest::RunResult asCsv = runCli({"csv", book, "-o", dir.join("y.html")});
    EXPECT_EQ(asCsv.exitCode, 0) << asCsv.err;
    EXPECT_EQ(clitest::readFile(dir.join("y.html")), "book 1,,\r\n,,\r\n,,\r\n,,a|b\\c\r\n");

    // Standard input converts into one file.
    std::vector<uint8_t> bytes = numberedWorkbook(1);
    // The result is compared with x.md, which the loop above wrote from the same bytes, so reading
    // from a pipe must change nothing.
    clitest::RunResult piped = clitest::runCliWithInput({"convert", "-", "-o", dir.join("z.md")},
                                                        std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(clitest::readFile(dir.join("z.md")), clitest::readFile(dir.join("x.md")));
    // The slash at the end makes the target a folder, and standard input has no file name from
    // which an output name could be taken.
    clitest::RunResult toFolder = runCli({"convert", "-", "-o", dir.join("folder/")});
    EXPECT_EQ(toFolder.exitCode, 2) << toFolder.err;
}

TEST(WbrConvert, NoRegionsWritesWhatMdNoRegionsWrites) {
    clitest::TempDir dir;
    fs::create_directories(dir.join("in"));
    for (int i = 1; i <= 3; ++i) dir.file("in/b" + std::to_string(i) + ".wb2", numberedWorkbook(i));
    // A batch in workers, and one workbook into one file in this process.
    clitest::RunResult batch =
        runCli({"convert", "-q", "--no-regions", "-j", "2", "--report", dir.join("report.jsonl"),
                dir.join("in"), "-o", dir.join("out/")});
    // Asserted because the comparisons below read the files of this run.
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    clitest::RunResult one =
        runCli({"convert", "--no-regions", dir.join("in/b1.wb2"), "-o", dir.join("one.md")});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    for (int i = 1; i <= 3; ++i) {
        const std::string book = dir.join("in/b" + std::to_string(i) + ".wb2");
        // The md command serves as the reference for both ways of converting.
        const std::string oneTable = runCli({"md", "--no-regions", book}).out;
        // The fixture's two blocks of cells make two tables without the option.
        ASSERT_NE(oneTable, runCli({"md", book}).out);
        EXPECT_EQ(clitest::readFile(dir.join("out/b" + std::to_string(i) + ".md")), oneTable);
        if (i == 1) {
            EXPECT_EQ(clitest::readFile(dir.join("one.md")), oneTable);
        }
    }
    // The report names the format as md.
    const std::string report = clitest::readFile(dir.join("report.jsonl"));
    EXPECT_NE(report.find("{\"format\":\"md\""), std::string::npos) << report;
    // The option must reach the workers without showing up in the report, where a reader would
    // take it for a format of its own.
    EXPECT_EQ(report.find("no-regions"), std::string::npos) << report;
    // It shapes md alone.
    clitest::RunResult html = runCli({"convert", "--no-regions", "--to", "html",
                                      dir.join("in/b1.wb2"), "-o", dir.join("x.html")});
    // Refused as wrong usage, so x.html must not be made either.
    EXPECT_EQ(html.exitCode, 2);
    EXPECT_NE(html.err.find("--no-regions shapes md, not html"), std::string::npos) << html.err;
    EXPECT_FALSE(fs::exists(dir.join("x.html")));
}

TEST(WbrConvert, OneWorkbookToStandardOutput) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", numberedWorkbook(1));
    // "-" has no extension to take a format from, so --to names it.
    clitest::RunResult toStdout = runCli({"convert", book, "--to", "md", "-o", "-"});
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out.rfind("## Main\n", 0), 0u) << toStdout.out;
}

TEST(WbrConvert, ProgressLineShowsCountRateAndTimeLeft) {
    // With nothing done and no time passed there is no rate to work out, so the line ends after
    // the count.
    EXPECT_EQ(wbrcli::progressLine(0, 40, 0.0), "[........................] 0/40");
    // 10 of 40 fills 6 of the 24 places. 10 files in 2 seconds are 5 per second, and the 30 that
    // remain take 6 seconds.
    EXPECT_EQ(wbrcli::progressLine(10, 40, 2.0),
              "[######..................] 10/40  5.0 files/s  0:06 left");
    EXPECT_EQ(wbrcli::progressLine(40, 40, 4.0),
              "[########################] 40/40  10.0 files/s  0:00 left");
}

TEST(WbrConvert, ProgressLineKeepsOffATerminalsLastColumn) {
    // All rows describe the same moment: 120 files in 24 seconds are 5 per second, and the other
    // 360 need 72 seconds, 1:12. The full line has 58 characters and fits 60 columns. At 50 the
    // bar shrinks to 15 places, of which a quarter, 3.75, shows as 3, for 49 characters. Narrower
    // still, the bar goes first, then the rate, then the time left, and at last the count itself
    // is cut.
    const struct {
        std::size_t columns;
        const char *line;
    } cases[] = {
        {80, "[######..................] 120/480  5.0 files/s  1:12 left"},
        {60, "[######..................] 120/480  5.0 files/s  1:12 left"},
        {50, "[###............] 120/480  5.0 files/s  1:12 left"},
        {40, "120/480  5.0 files/s  1:12 left"},
        {20, "120/480  1:12 left"},
        {12, "120/480"},
        {5, "120/"},
        {1, ""},
    };
    for (const auto &c : cases) {
        const std::string line = wbrcli::progressLine(120, 480, 24.0, c.columns);
        EXPECT_EQ(line, c.line) << c.columns;
        // The line must be shorter than the width, not equal to it, so a width of 1 leaves room
        // for nothing.
        EXPECT_LT(line.size(), c.columns);
    }
}

}  // namespace
