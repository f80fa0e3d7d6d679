// wbr csv on workbook files: positions, quoting, encoding, sheet choice,
// --all with hostile sheet names, and output that is replaced only whole.
#include <gtest/gtest.h>

#include "hostkit/record_builder.h"
#include "support/cli_fixtures.h"
#include "support/cli_run.h"
#include "support/paths.h"

namespace {

using clitest::FixtureSheet;
using clitest::runCli;

// Labels are given as column, row and text, with both numbers counted from zero: {2, 1, "c2"} is
// cell C2 and {3, 3, "d4"} is D4. The second sheet's name is also its position, which the --sheet
// test depends on.
const std::vector<FixtureSheet> kTwoSheets = {
    {"First", {{2, 1, "c2"}, {0, 3, "a4"}, {3, 3, "d4"}}},
    {"2", {{0, 0, "sheet named 2"}}},
};
// The first sheet: every row has the four fields up to column D.
const std::string kFirstCsv = ",,,\r\n,,c2,\r\n,,,\r\na4,,,d4\r\n";

// The same book is converted under five sets of options. By default rows are padded to the sheet's
// width, so row 2 is ",,c2,"; --ragged drops the empty fields after a row's last cell, which gives
// ",,c2" and a bare line end for rows 1 and 3.
TEST(WbrCsv, KeepsPositionsInRowsOfTheSheetsWidth) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", clitest::labelWorkbook(kTwoSheets));
    const struct {
        std::vector<std::string> options;
        std::string csv;
    } cases[] = {
        {{}, kFirstCsv},
        {{"--ragged"}, "\r\n,,c2\r\n\r\na4,,,d4\r\n"},
        {{"--lf", "--delimiter", ";"}, ";;;\n;;c2;\n;;;\na4;;;d4\n"},
        {{"--delimiter", "\\t", "--bom"},
         "\xEF\xBB\xBF\t\t\t\r\n\t\tc2\t\r\n\t\t\t\r\na4\t\t\td4\r\n"},
        {{"--delimiter", "tab", "--ragged", "--lf"}, "\n\t\tc2\n\na4\t\t\td4\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"csv", book};
        args.insert(args.end(), c.options.begin(), c.options.end());
        clitest::RunResult run = runCli(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.csv) << testing::PrintToString(c.options);
    }
    // An unusable delimiter is a usage error with exit 2, unlike the exit 1 of a failed conversion
    // further down.
    for (const char *wrong : {"\"", ";;", "", "\n"}) {
        clitest::RunResult run = runCli({"csv", book, "--delimiter", wrong});
        EXPECT_EQ(run.exitCode, 2) << wrong;
        EXPECT_NE(run.err.find("delimiter"), std::string::npos) << run.err;
    }
}

// A field is quoted when it holds the separator in use, not for holding some other one. Of the
// three texts exactly one is quoted under each delimiter, and it is a different one each time.
TEST(WbrCsv, QuotingFollowsTheDelimiter) {
    clitest::TempDir dir;
    std::string book =
        dir.file("book.wb2",
                 clitest::labelWorkbook({{"S", {{0, 0, "a,b"}, {1, 0, "c;d"}, {2, 0, "e\tf"}}}}));
    const struct {
        const char *delimiter;
        const char *csv;
    } cases[] = {
        {",", "\"a,b\",c;d,e\tf\r\n"},
        {";", "a,b;\"c;d\";e\tf\r\n"},
        {"tab", "a,b\tc;d\t\"e\tf\"\r\n"},
    };
    for (const auto &c : cases) {
        clitest::RunResult run = runCli({"csv", book, "--delimiter", c.delimiter});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.csv) << c.delimiter;
    }
}

// Cell bytes are Windows-1252 and the output is UTF-8: E9 becomes C3 A9, 80 becomes the euro sign
// E2 82 AC, and 81, which has no character in that code page, comes out as the control character
// U+0081, C2 81.
TEST(WbrCsv, QuotesAndConvertsTexts) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", clitest::labelWorkbook({{"S",
                                                                     {{0, 0, "a,b"},
                                                                      {1, 0, "say \"hi\""},
                                                                      {2, 0, "two\r\nlines"},
                                                                      {3, 0, "caf\xE9 \x80 \x81"},
                                                                      {4, 0, "plain"}}}}));
    clitest::RunResult run = runCli({"csv", book});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",caf\xC3\xA9 \xE2\x82\xAC \xC2\x81,"
              "plain\r\n");
}

TEST(WbrCsv, ChoosesTheSheetByNameFirstThenByNumber) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", clitest::labelWorkbook(kTwoSheets));
    // The two sheets hold different texts, so a match by the wrong rule shows in the output. "1"
    // matches no name and falls through to the position, counted from one.
    const struct {
        const char *wanted;
        const char *csv;
    } cases[] = {
        {"First", kFirstCsv.c_str()},
        {"first", kFirstCsv.c_str()},  // no exact match: case ignored
        {"1", kFirstCsv.c_str()},
        {"2", "sheet named 2\r\n"},  // the name, which is also sheet 2
    };
    for (const auto &c : cases) {
        clitest::RunResult run = runCli({"csv", book, "--sheet", c.wanted});
        EXPECT_EQ(run.exitCode, 0) << c.wanted << ": " << run.err;
        EXPECT_EQ(run.out, c.csv) << c.wanted;
    }
    // 0 and 3 lie just outside the positions 1 and 2, and Second matches neither name. The error
    // line also lists the names that could be chosen.
    for (const char *missing : {"3", "0", "Second"}) {
        clitest::RunResult run = runCli({"csv", book, "--sheet", missing});
        EXPECT_EQ(run.exitCode, 1) << missing;
        EXPECT_TRUE(clitest::isOneLineNaming(run.err, book)) << run.err;
        EXPECT_NE(run.err.find("First, 2"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

// Sheet names become file names, so separators and leading dots must not reach the file system:
// ../x is written as __x.csv, a/b as a_b.csv and .hidden as _hidden.csv. The second Dup gets -2 so
// that it doesn't overwrite the first.
TEST(WbrCsv, AllWritesOneSafelyNamedFilePerSheet) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", clitest::labelWorkbook({{"../x", {{0, 0, "1"}}},
                                                                    {"a/b", {{0, 0, "2"}}},
                                                                    {"Dup", {{0, 0, "3"}}},
                                                                    {"Dup", {{0, 0, "4"}}},
                                                                    {".hidden", {{0, 0, "5"}}},
                                                                    {"", {{0, 0, "6"}}}}));
    std::string out = dir.join("out");
    clitest::RunResult run = runCli({"csv", book, "--all", out});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Sheet 6 has no name record, so it is named after its letter.
    const std::vector<std::string> expected = {"Dup-2.csv", "Dup.csv",     "F.csv",
                                               "__x.csv",   "_hidden.csv", "a_b.csv"};
    EXPECT_EQ(dir.entries("out"), expected);
    // A sheet named ../x that escaped the out folder would appear here beside the workbook.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"book.wb2", "out"}));
    EXPECT_EQ(clitest::readFile(out + "/__x.csv"), "1\r\n");
    EXPECT_EQ(clitest::readFile(out + "/Dup.csv"), "3\r\n");
    EXPECT_EQ(clitest::readFile(out + "/Dup-2.csv"), "4\r\n");
    EXPECT_NE(run.out.find(out + "/a_b.csv\n"), std::string::npos) << run.out;
}

// The conversion fails at three different points: reading a shortened book, choosing a sheet and
// opening the input. The old content has to survive each of them, so the target can't be emptied
// before the conversion has succeeded.
TEST(WbrCsv, AFailedConversionLeavesTheOutputFileAlone) {
    clitest::TempDir dir;
    std::vector<uint8_t> bytes = clitest::labelWorkbook(kTwoSheets);
    std::string target = dir.file("out.csv", "precious");
    // Building this table also creates cut.wb2 and book.wb2, since dir.file writes the file and
    // returns its path. dir.join just forms a path, so missing.wb2 doesn't exist. The successful
    // run at the end uses book.wb2 again.
    const struct {
        std::string book;
        std::vector<std::string> extra;
    } cases[] = {
        {dir.file("cut.wb2", std::vector<uint8_t>(bytes.begin(), bytes.end() - 7)), {}},
        {dir.file("book.wb2", bytes), {"--sheet", "nonesuch"}},
        {dir.join("missing.wb2"), {}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"csv", c.book, "-o", target};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        clitest::RunResult run = runCli(args);
        EXPECT_EQ(run.exitCode, 1) << c.book;
        EXPECT_TRUE(clitest::isOneLineNaming(run.err, c.book)) << run.err;
        EXPECT_EQ(clitest::readFile(target), "precious");
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"book.wb2", "cut.wb2", "out.csv"}));

    clitest::RunResult done = runCli({"csv", dir.join("book.wb2"), "-o", target});
    EXPECT_EQ(done.exitCode, 0) << done.err;
    EXPECT_EQ(clitest::readFile(target), kFirstCsv);
    EXPECT_TRUE(done.out.empty());
}

TEST(WbrCsv, TheXYZTableOfTheRealWorkbooks) {
    SKIP_WITHOUT_SAMPLES();
    std::string expected = "X,Y,Z\r\n";
    for (int x = 1; x <= 10; ++x)
        expected += std::to_string(x) + "," + std::to_string(11 - x) + "," +
                    std::to_string(x * (11 - x)) + "\r\n";
    for (const char *file : {"testQuattro.wb1", "testQuattro.wb2"}) {
        clitest::RunResult run = runCli({"csv", testsupport::samplesDir() + "/" + file});
        EXPECT_EQ(run.exitCode, 0) << file << ": " << run.err;
        EXPECT_EQ(run.out, expected) << file;
    }
}

TEST(WbrCsv, LabelsWithLineBreaksOfARealWorkbookAreQuoted) {
    SKIP_WITHOUT_SAMPLES();
    clitest::RunResult run = runCli({"csv", testsupport::samplesDir() + "/crlfq9.wb2"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // rfind with position 0 can match at the start alone, so this compares a prefix and leaves the
    // rest of the output unchecked. The line break inside the quotes belongs to the label.
    EXPECT_EQ(run.out.rfind("Normal,abcdef\r\nFormula,\"abc\r\ndef\"\r\n", 0), 0u) << run.out;
}

// What the next tool takes: pandas, csvkit and pandoc each read every
// sample's CSV as its rows of the sheet's width (tests/cli/csv_shape_check.py).
TEST(WbrCsv, TheNextToolReadsTheRealWorkbooksInTheirShape) {
    SKIP_WITHOUT_SAMPLES();
    // Rows are CSV records, not lines of text: crlfq9.wb2 counts 3 even though a quoted label in
    // it contains a line break.
    const struct {
        const char *file;
        int rows, columns;
    } cases[] = {{"testQuattro.wb1", 11, 3},
                 {"testQuattro.wb2", 11, 3},
                 {"crlfq9.wb2", 3, 2},
                 {"gantt.wb3", 17, 4}};
    clitest::TempDir dir;
    for (const auto &c : cases) {
        const std::string csv = dir.join(std::string(c.file) + ".csv");
        clitest::RunResult run =
            runCli({"csv", testsupport::samplesDir() + "/" + c.file, "-o", csv});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        clitest::RunResult check = clitest::runProgram(
            "/usr/bin/python3", {testsupport::sourceDir() + "/tests/cli/csv_shape_check.py", csv,
                                 std::to_string(c.rows), std::to_string(c.columns)});
        // Status 77 is the script's way to ask for a skip. GTEST_SKIP returns from the test, so
        // samples later in the table aren't tried either.
        if (check.exitCode == 77) GTEST_SKIP() << check.out;
        EXPECT_EQ(check.exitCode, 0) << c.file << "\n" << check.out << check.err;
    }
}

}  // namespace

namespace {

// Numbers that the shown texts round, a date, a time of day, a text and an
// error result, on two sheets.
std::vector<uint8_t> valuesWorkbook() {
    // Attributes are numbered from 1 in the order they are added, and cells refer to them through
    // attributeWordFor. Inserting one in the middle would shift the formats of the cells below.
    hostkit::RecordBuilder b;
    b.beginFile(0x1002);
    b.attribute({0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // 1: scientific, 2 decimals
    b.attribute({0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // 2: a slashed date
    b.attribute({0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // 3: the 24-hour clock
    b.attribute({0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // 4: hidden
    b.beginSheet(0).sheetName("Values").extent(3, 1);
    b.number(0, 0, -352334.47, hostkit::attributeWordFor(1));
    // The stored value is a day count: 41689 is 19 February 2014, written as 02/19/14 when shown
    // and as 2014-02-19 under --values.
    b.number(1, 0, 41689, hostkit::attributeWordFor(2));
    b.number(2, 0, 0.5729166666666666, hostkit::attributeWordFor(3));
    b.label(3, 0, "caf\xE9, bar", hostkit::attributeWordFor(4));
    // The result field ends in 0x7FF0, which stands for an error: the shown text is ERR, while
    // --values leaves the field empty.
    b.formulaRaw(0, 1, hostkit::Body().zeros(6).u16(0x7FF0), hostkit::attributeWordFor(1));
    b.number(1, 1, -0.0, hostkit::attributeWordFor(1));
    b.number(2, 1, 0.1, hostkit::attributeWordFor(1));
    b.endSheet();
    b.beginSheet(1).sheetName("More").extent(0, 0).number(0, 0, 1e300).endSheet();
    b.endFile();
    return b.bytes();
}

// Rows take the sheet's width: the hidden text, shown as nothing, widens it.
const char kValuesCsv[] = "-352334.47,2014-02-19,13:45:00,\"caf\xC3\xA9, bar\"\r\n,-0.0,0.1,\r\n";
// The hidden label in D1 isn't shown, so these rows end at column C, with three fields against the
// four of kValuesCsv.
const char kShownCsv[] = "-3.52E+005,02/19/14,13:45:00\r\nERR,-0.00E+000,1.00E-001\r\n";

// One book goes through csv, csv --all, a convert batch and a convert to one file; with --values
// these routes must agree on the same text.
TEST(WbrCsv, ValuesGiveTheStoredNumbersDatesAndTexts) {
    clitest::TempDir dir;
    std::string book = dir.file("values.wb2", valuesWorkbook());
    clitest::RunResult shown = runCli({"csv", book});
    clitest::RunResult values = runCli({"csv", "--values", book});
    ASSERT_EQ(values.exitCode, 0) << values.err;
    EXPECT_EQ(shown.out, kShownCsv);
    EXPECT_EQ(values.out, kValuesCsv);
    EXPECT_EQ(runCli({"csv", "--values", book, "--sheet", "More"}).out, "1e+300\r\n");

    ASSERT_EQ(runCli({"csv", "--values", book, "--all", dir.join("all")}).exitCode, 0);
    EXPECT_EQ(clitest::readFile(dir.join("all/Values.csv")), kValuesCsv);
    // The batch runs with one worker and with four, on the same book given twice. The folder read
    // below is named after the input without its extension.
    for (const char *jobs : {"1", "4"}) {
        std::string out = dir.join(std::string("tree-") + jobs);
        clitest::RunResult run =
            runCli({"convert", "--to", "csv", "--values", "-j", jobs, "-o", out, book, book});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(clitest::readFile(out + "/values/Values.csv"), kValuesCsv) << jobs;
        EXPECT_EQ(clitest::readFile(out + "/values/More.csv"), "1e+300\r\n") << jobs;
    }
    ASSERT_EQ(runCli({"convert", "--values", book, "-o", dir.join("one.csv")}).exitCode, 0);
    EXPECT_EQ(clitest::readFile(dir.join("one.csv")), kValuesCsv);

    // A plugin loaded by path gives the texts alone.
    clitest::RunResult plugin =
        runCli({"--module", testsupport::modulePath(), "csv", "--values", book});
    // --values is accepted with a plugin and exits 0, yet the output equals the one without the
    // option.
    EXPECT_EQ(plugin.exitCode, 0) << plugin.err;
    EXPECT_EQ(plugin.out, kShownCsv);
}

}  // namespace
