// wbr identify and wbr report: the kind told from the bytes alone, and the
// ingest report's line for each workbook, checked against its schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "hostkit/record_builder.h"
#include "support/cli_fixtures.h"
#include "support/cli_json.h"
#include "support/cli_run.h"
#include "support/paths.h"

namespace {

using clitest::JsonValue;
using clitest::runCli;
using hostkit::Body;

// Two sheets: the first with a page header and footer, hidden column B,
// hidden rows 3 and 4, a label, a number and a blank; the second with an
// empty label; records that end
// without the end-of-file record.
std::vector<uint8_t> layoutWorkbook() {
    hostkit::RecordBuilder book;
    book.beginFile();
    book.printSettingsBegin();
    book.pageHeader("Head");
    book.pageFooter("Foot \xE9");
    book.printSettingsEnd();
    book.beginSheet(0);
    book.sheetName("Layout");
    book.extent(3, 5);
    book.hiddenColumns(Body().u8(0x02));
    book.hiddenRows(Body().u8(0x0C));
    book.label(1, 1, "text");
    book.number(2, 4, 2.5);
    book.blank(3, 5);
    book.endSheet();
    book.beginSheet(1);
    book.sheetName("Other");
    book.extent(0, 0);
    book.label(0, 0, "");
    book.endSheet();
    return book.bytes();
}

std::vector<JsonValue> jsonLines(const std::string &text) {
    std::vector<JsonValue> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::optional<JsonValue> value = clitest::parseJson(text.substr(at, end - at));
        EXPECT_TRUE(value) << text.substr(at, end - at);
        if (value) lines.push_back(*value);
        at = end + 1;
    }
    return lines;
}

std::string replaceAll(std::string text, const std::string &from, const std::string &to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

TEST(WbrIdentify, RealWorkbooksByKindVersionAndRegistry) {
    SKIP_WITHOUT_SAMPLES();
    const struct {
        const char *file;
        const char *line;
    } cases[] = {
        {"testQuattro.wb1", "record-stream\t-\t0x1001\tfmt/834\tapplication/x-quattropro"},
        {"testQuattro.wb2", "record-stream\t-\t0x1002\tfmt/835\tapplication/x-quattropro"},
        {"gantt.wb3",
         "compound-file\tPerfectOffice_MAIN\t0x1007\tfmt/836\tapplication/x-quattropro"},
    };
    clitest::TempDir dir;
    for (const auto &c : cases) {
        // Named "input", as a pipeline's temporary file: only the bytes count.
        const std::string input =
            dir.file("input", clitest::readFile(testsupport::samplesDir() + "/" + c.file));
        clitest::RunResult run = runCli({"identify", input});
        EXPECT_EQ(run.exitCode, 0) << c.file << ": " << run.err;
        EXPECT_EQ(run.out, input + "\t" + c.line + "\n") << c.file;
    }
}

TEST(WbrIdentify, GoesOnAfterUnknownAndUnreadableFiles) {
    clitest::TempDir dir;
    hostkit::RecordBuilder dos;
    dos.beginFile(0x5120).endFile();
    const std::string book = dir.file("book.wb2", clitest::labelWorkbook({{"A", {{0, 0, "x"}}}}));
    const std::string text = dir.file("notes.wb2", "just some text");
    const std::string old = dir.file("old", dos.bytes());
    const std::string missing = dir.join("missing.wb2");
    clitest::RunResult run = runCli({"identify", "--json", text, book, missing, old});
    EXPECT_EQ(run.exitCode, 1);
    std::vector<JsonValue> lines = jsonLines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0]["identification"]["format"].text, "unknown");
    EXPECT_TRUE(lines[0]["identification"]["pronom"].isNull());
    EXPECT_TRUE(lines[0]["identification"]["mime"].isNull());
    const JsonValue &wb2 = lines[1]["identification"];
    EXPECT_EQ(lines[1]["file"].text, book);
    EXPECT_EQ(wb2["format"].text, "record-stream");
    EXPECT_TRUE(wb2["readable"].boolean);
    EXPECT_EQ(wb2["versionWord"].text, "0x1002");
    EXPECT_EQ(wb2["pronom"].text, "fmt/835");
    EXPECT_EQ(wb2["mime"].text, "application/x-quattropro");
    EXPECT_EQ(wb2["mimeWithVersion"].text, "application/x-quattro-pro; version=wb2");
    const JsonValue &wq1 = lines[2]["identification"];
    EXPECT_EQ(wq1["format"].text, "dos-quattro");
    EXPECT_FALSE(wq1["readable"].boolean);
    EXPECT_EQ(wq1["pronom"].text, "x-fmt/121");
    // One line on stderr each for the unknown and the missing file.
    EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
}

// Every command gives for a workbook named "input" what it gives for the
// same bytes named book.wb2 (the names themselves aside).
TEST(WbrIdentify, EveryCommandTheSameForAFileNamedInput) {
    clitest::TempDir dir;
    const std::vector<uint8_t> bytes = layoutWorkbook();
    std::filesystem::create_directory(dir.join("a"));
    std::filesystem::create_directory(dir.join("b"));
    const std::string named = dir.file("a/book.wb2", bytes);
    const std::string input = dir.file("b/input", bytes);
    const std::vector<std::vector<std::string>> commands = {
        {"sheets"}, {"csv"}, {"json"},     {"json", "--full"},
        {"html"},   {"md"},  {"identify"}, {"identify", "--json"},
        {"report"},
    };
    for (const auto &command : commands) {
        std::vector<std::string> namedArgs = command, inputArgs = command;
        namedArgs.push_back(named);
        inputArgs.push_back(input);
        clitest::RunResult a = runCli(namedArgs), b = runCli(inputArgs);
        EXPECT_EQ(a.exitCode, 0) << command[0] << ": " << a.err;
        EXPECT_EQ(b.exitCode, a.exitCode) << command[0] << ": " << b.err;
        EXPECT_EQ(replaceAll(replaceAll(b.out, input, "X"), "input", "X"),
                  replaceAll(replaceAll(a.out, named, "X"), "book.wb2", "X"))
            << command[0];
    }
    // convert takes the format from the output's name, not the input's.
    clitest::RunResult a = runCli({"convert", named, "-o", dir.join("a.html")});
    clitest::RunResult b = runCli({"convert", input, "-o", dir.join("b.html")});
    EXPECT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(replaceAll(clitest::readFile(dir.join("b.html")), "input", "X"),
              replaceAll(clitest::readFile(dir.join("a.html")), "book.wb2", "X"));
}

TEST(WbrReport, TellsSheetsLayoutAndWarnings) {
    clitest::TempDir dir;
    const std::string book = dir.file("input", layoutWorkbook());
    clitest::RunResult run = runCli({"report", book});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<JsonValue> lines = jsonLines(run.out);
    ASSERT_EQ(lines.size(), 1u);
    const JsonValue &line = lines[0];
    EXPECT_EQ(line["file"].text, book);
    EXPECT_EQ(line["tool"]["name"].text, "wbr");
    EXPECT_EQ(line["identification"]["pronom"].text, "fmt/835");
    EXPECT_EQ(line["size"].number, static_cast<double>(layoutWorkbook().size()));
    EXPECT_EQ(line["sha256"].text.size(), 64u);
    ASSERT_EQ(line["warnings"].items.size(), 1u);
    EXPECT_NE(line["warnings"].items[0].text.find("end-of-file"), std::string::npos);
    EXPECT_TRUE(line["error"].isNull());
    EXPECT_TRUE(line["conversions"].items.empty());
    ASSERT_EQ(line["sheets"].items.size(), 2u);
    const JsonValue &first = line["sheets"].items[0];
    EXPECT_EQ(first["name"].text, "Layout");
    EXPECT_EQ(first["usedRange"].text, "B2:D6");
    EXPECT_EQ(first["cells"]["total"].number, 3);
    EXPECT_EQ(first["cells"]["text"].number, 2);
    EXPECT_EQ(first["cells"]["blank"].number, 1);
    ASSERT_EQ(first["hiddenColumns"].items.size(), 1u);
    EXPECT_EQ(first["hiddenColumns"].items[0]["first"].number, 2);
    EXPECT_EQ(first["hiddenColumns"].items[0]["last"].number, 2);
    ASSERT_EQ(first["hiddenRows"].items.size(), 1u);
    EXPECT_EQ(first["hiddenRows"].items[0]["first"].number, 3);
    EXPECT_EQ(first["hiddenRows"].items[0]["last"].number, 4);
    EXPECT_EQ(first["header"].text, "Head");
    EXPECT_EQ(first["footer"].text, "Foot \xC3\xA9");
    const JsonValue &second = line["sheets"].items[1];
    EXPECT_EQ(second["name"].text, "Other");
    EXPECT_TRUE(second["hiddenRows"].items.empty());
}

TEST(WbrReport, KnownDigestAndAFailedFileStillHasItsLine) {
    clitest::TempDir dir;
    const std::string empty = dir.file("empty.wb2", "");
    const std::string text = dir.file("abc.wb2", "abc");
    clitest::RunResult run = runCli({"report", empty, text});
    EXPECT_EQ(run.exitCode, 1);
    std::vector<JsonValue> lines = jsonLines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0]["sha256"].text,
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(lines[1]["sha256"].text,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(lines[1]["size"].number, 3);
    EXPECT_FALSE(lines[1]["error"].isNull());
    EXPECT_TRUE(lines[1]["sheets"].items.empty());
}

// python3-jsonschema reads every kind of line against the installed schema.
TEST(WbrReport, LinesMatchTheirSchema) {
    clitest::TempDir dir;
    std::vector<std::string> args = {"report",
                                     "-o",
                                     dir.join("report.jsonl"),
                                     dir.file("layout", layoutWorkbook()),
                                     dir.file("text.wb2", "not a workbook"),
                                     dir.join("missing.wb3")};
    if (!testsupport::samplesDir().empty())
        for (const char *file : {"testQuattro.wb1", "crlfq9.wb2", "gantt.wb3"})
            args.push_back(testsupport::samplesDir() + "/" + file);
    clitest::RunResult run = runCli(args);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    clitest::RunResult check = clitest::runProgram(
        "/usr/bin/python3", {testsupport::sourceDir() + "/tests/cli/report_schema_check.py",
                             testsupport::sourceDir() + "/share/wbreader/schema/report.schema.json",
                             dir.join("report.jsonl")});
    if (check.exitCode == 77) GTEST_SKIP() << check.out;
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

// convert --report: a line per workbook in the batch's order, from what the
// workers answered, each conversion's output or error in it.
TEST(WbrReport, ConvertWritesALineForEachWorkbookInOrder) {
    clitest::TempDir dir;
    std::filesystem::create_directory(dir.join("in"));
    dir.file("in/a.wb2", clitest::labelWorkbook({{"A", {{0, 0, "x"}}}}));
    dir.file("in/b.wb2", "not a workbook");
    dir.file("in/c.wb2", layoutWorkbook());
    const std::string report = dir.join("report.jsonl");
    clitest::RunResult run = runCli(
        {"convert", dir.join("in"), "-o", dir.join("out"), "-j", "2", "-q", "--report", report});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    std::vector<JsonValue> lines = jsonLines(clitest::readFile(report));
    ASSERT_EQ(lines.size(), 3u);
    const char *names[] = {"a.wb2", "b.wb2", "c.wb2"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i]["file"].text, dir.join("in/") + names[i]);
        ASSERT_EQ(lines[i]["conversions"].items.size(), 1u);
        EXPECT_EQ(lines[i]["conversions"].items[0]["format"].text, "md");
    }
    EXPECT_EQ(lines[0]["conversions"].items[0]["outputs"].items[0].text, dir.join("out/a.md"));
    EXPECT_TRUE(lines[1]["conversions"].items[0]["outputs"].items.empty());
    EXPECT_FALSE(lines[1]["conversions"].items[0]["error"].isNull());
    EXPECT_FALSE(lines[1]["error"].isNull());
    EXPECT_EQ(lines[2]["sheets"].items[0]["hiddenRows"].items.size(), 1u);
    clitest::RunResult check = clitest::runProgram(
        "/usr/bin/python3",
        {testsupport::sourceDir() + "/tests/cli/report_schema_check.py",
         testsupport::sourceDir() + "/share/wbreader/schema/report.schema.json", report});
    if (check.exitCode == 77) GTEST_SKIP() << check.out;
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

}  // namespace
