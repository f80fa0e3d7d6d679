// wbr identify and wbr report: the kind told from the bytes alone, and the
// ingest report's line for each workbook, checked against its schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "hostkit/record_builder.h"
#include "support/attribute_bytes.h"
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
    // endFile isn't called here: the records stop after the second sheet, which the reader accepts
    // with the one warning that TellsSheetsLayoutAndWarnings expects.
    hostkit::RecordBuilder book;
    book.beginFile();
    // The header and footer are written before the first sheet begins, and the report is expected
    // to give them for Layout, the sheet that follows.
    book.printSettingsBegin();
    book.pageHeader("Head");
    book.pageFooter("Foot \xE9");
    book.printSettingsEnd();
    book.beginSheet(0);
    book.sheetName("Layout");
    // The last column and row, counted from zero: 3, 5 is D6. The used range B2:D6 in the report
    // starts at the first cell, the label at 1, 1, and ends at the blank in D6.
    book.extent(3, 5);
    // Bit n of the mask hides column n, counted from zero: 0x02 is bit 1, column B. In the mask
    // for rows, 0x0C is bits 2 and 3, rows 3 and 4.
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

// A cell of each kind of record under the format that gives its value's
// type, and the type the report counts it as.
struct TypedCell {
    // The record kind selects the builder call in typedWorkbook. ErrorFormula and StringFormula
    // differ from Formula in the raw result bytes they store: a code for an error, or a mark that
    // the result is a text.
    enum Record { Number, Integer, Formula, ErrorFormula, StringFormula, Label, Blank } record;
    uint8_t format;      // the attribute's format byte
    const char *custom;  // the custom format of bytes from 0x71
    // Stored by the Number, Integer and Formula kinds; the other kinds ignore it and have 0 here.
    // Integer narrows it to 16 bits, so such a value has to fit in int16_t.
    double number;
    const char *type;
};
// An entry's position is its cell's row in column A and also fixes its attribute number. The 13
// entries give 4 numbers, 2 dates, 1 time, 1 datetime, 3 texts, 1 blank and 1 error. A new entry
// is counted without further changes as long as its type is one of these.
const TypedCell kTypedCells[] = {
    {TypedCell::Number, 0x12, nullptr, 1234.5, "number"},
    {TypedCell::Integer, 0x00, nullptr, 7, "number"},
    {TypedCell::Formula, 0x41, nullptr, 0.25, "number"},
    {TypedCell::Number, 0x60, nullptr, 41689, "date"},
    {TypedCell::Formula, 0x60, nullptr, 37000, "date"},
    {TypedCell::Number, 0x0A, nullptr, 0.5729166666666666, "time"},
    {TypedCell::Number, 0x71, "TMM/DD/YY HH:MM", 41689.5729166666642, "datetime"},
    {TypedCell::Label, 0x00, nullptr, 0, "text"},
    {TypedCell::Label, 0x04, nullptr, 0, "text"},  // hidden, yet a text
    {TypedCell::StringFormula, 0x00, nullptr, 0, "text"},
    {TypedCell::Blank, 0x00, nullptr, 0, "blank"},
    {TypedCell::ErrorFormula, 0x00, nullptr, 0, "error"},
    {TypedCell::Number, 0x0E, nullptr, 2958466, "number"},  // a year past 9999
};

// Builds one sheet with a cell in column A for each entry of kTypedCells. Attributes and cells are
// written in separate passes over the table, and their orders must agree because a cell finds its
// format by number.
std::vector<uint8_t> typedWorkbook() {
    hostkit::RecordBuilder book;
    book.beginFile();
    book.attribute(testsupport::attributeBytes({}));  // 1: the named style's
    for (const TypedCell &c : kTypedCells)
        book.attribute(testsupport::attributeBytes({.format = c.format, .namedStyle = 2}));
    book.namedStyle(1, 0, "Date").namedStyle(2, 0, "Normal");
    // Format bytes from 0x71 refer to custom formats numbered from 1, so 0x71 registers number 1.
    // Two entries with the same byte would register the same number twice.
    for (const TypedCell &c : kTypedCells)
        if (c.custom) book.customFormat(c.format - 0x70, c.custom);
    book.beginSheet(0);
    book.sheetName("Typed").extent(0, static_cast<uint16_t>(std::size(kTypedCells) - 1));
    for (uint16_t row = 0; row < std::size(kTypedCells); ++row) {
        const TypedCell &c = kTypedCells[row];
        // Attribute 1 belongs to the named style, so the cell in row 0 uses attribute 2 and the
        // one in row 12 uses 14.
        const uint16_t word = hostkit::attributeWordFor(static_cast<uint16_t>(row + 2));
        switch (c.record) {
            case TypedCell::Number: book.number(0, row, c.number, word); break;
            case TypedCell::Integer:
                book.integer(0, row, static_cast<int16_t>(c.number), word);
                break;
            case TypedCell::Formula: book.formula(0, row, c.number, word); break;
            case TypedCell::ErrorFormula:
                book.formulaRaw(0, row, Body().zeros(6).u16(0x7FF0), word);
                break;
            // Here 0x7FF8 in the result field says that the result is a text, which comes in the
            // stringResult record right after the formula. The same field with 0x7FF0 marks an
            // error.
            case TypedCell::StringFormula:
                book.formulaRaw(0, row, Body().zeros(6).u16(0x7FF8), word)
                    .stringResult(0, row, "result", word);
                break;
            case TypedCell::Label: book.label(0, row, "Caf\xE9", word); break;
            case TypedCell::Blank: book.blank(0, row, word); break;
        }
    }
    book.endSheet();
    book.endFile();
    return book.bytes();
}

// `count` numbers under the "+"/"-" bar, which neither XLSX nor ODS shows:
// one fallback each; the sheet's name holds a ':', which XLSX does not take.
std::vector<uint8_t> barWorkbook(uint16_t count) {
    // count must be at least 1: the extent's last row is count - 1, and 0 would wrap to 65535 in
    // uint16_t.
    hostkit::RecordBuilder book;
    book.beginFile();
    book.attribute(testsupport::attributeBytes({}));
    // This is attribute 2, the one the cells refer to. Format 0x01 draws the value 3 as +++, which
    // the fallback test reads back as the shown text.
    book.attribute(testsupport::attributeBytes({.format = 0x01, .namedStyle = 2}));
    book.namedStyle(1, 0, "Date").namedStyle(2, 0, "Normal");
    book.beginSheet(0);
    book.sheetName("Bars: all").extent(0, static_cast<uint16_t>(count - 1));
    for (uint16_t row = 0; row < count; ++row) book.number(0, row, 3, hostkit::attributeWordFor(2));
    book.endSheet();
    book.endFile();
    return book.bytes();
}

// Splits at newlines and parses the pieces; a final line without a newline is taken as well. A
// line that fails to parse is recorded as a test failure and left out, so later indices shift, and
// callers should assert the size before they index.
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

// Moving past the inserted text keeps a replacement that itself contains the search text from
// being matched again. The search text must not be empty: it would match at every step and the
// loop wouldn't end.
std::string replaceAll(std::string text, const std::string &from, const std::string &to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

TEST(WbrIdentify, RealWorkbooksByKindVersionAndRegistry) {
    SKIP_WITHOUT_SAMPLES();
    // The expected line is separated by tabs: container kind, stream inside the container or "-"
    // where there is none, version word, PRONOM identifier and MIME type. The path is put in front
    // when comparing.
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
    // Version word 0x5120 makes this a DOS Quattro file. It is identified as dos-quattro with a
    // PRONOM entry but marked as not readable, and it adds no line to stderr.
    hostkit::RecordBuilder dos;
    dos.beginFile(0x5120).endFile();
    const std::string book = dir.file("book.wb2", clitest::labelWorkbook({{"A", {{0, 0, "x"}}}}));
    const std::string text = dir.file("notes.wb2", "just some text");
    const std::string old = dir.file("old", dos.bytes());
    const std::string missing = dir.join("missing.wb2");
    clitest::RunResult run = runCli({"identify", "--json", text, book, missing, old});
    // A bad input sets the exit code to 1 but doesn't stop the run. The missing file gets no line
    // on stdout, so the output indices are 0 for the text, 1 for the workbook and 2 for the old
    // file.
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
    // This type is spelled x-quattro-pro, with a second hyphen, unlike the x-quattropro of the
    // plain mime field, so the two can't be compared as prefixes.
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
        // The full path is replaced first, then the bare name. The other way round, b/input would
        // become b/X, no longer match the path, and differ from a/X in its folder.
        EXPECT_EQ(replaceAll(replaceAll(b.out, input, "X"), "input", "X"),
                  replaceAll(replaceAll(a.out, named, "X"), "book.wb2", "X"))
            << command[0];
    }
    // convert takes the format from the output's name, not the input's.
    clitest::RunResult a = runCli({"convert", named, "-o", dir.join("a.html")});
    clitest::RunResult b = runCli({"convert", input, "-o", dir.join("b.html")});
    EXPECT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(b.exitCode, 0) << b.err;
    // Just the bare name is replaced, so a page that carried the input's folder, a or b, would
    // fail the comparison.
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
    EXPECT_EQ(first["cells"]["text"].number, 1);
    EXPECT_EQ(first["cells"]["number"].number, 1);
    EXPECT_EQ(first["cells"]["blank"].number, 1);
    ASSERT_EQ(first["hiddenColumns"].items.size(), 1u);
    EXPECT_EQ(first["hiddenColumns"].items[0]["first"].number, 2);
    EXPECT_EQ(first["hiddenColumns"].items[0]["last"].number, 2);
    // Adjacent hidden rows are joined into one range, numbered from one: bits 2 and 3 of the mask
    // 0x0C become first 3, last 4.
    ASSERT_EQ(first["hiddenRows"].items.size(), 1u);
    EXPECT_EQ(first["hiddenRows"].items[0]["first"].number, 3);
    EXPECT_EQ(first["hiddenRows"].items[0]["last"].number, 4);
    EXPECT_EQ(first["header"].text, "Head");
    EXPECT_EQ(first["footer"].text, "Foot \xC3\xA9");
    const JsonValue &second = line["sheets"].items[1];
    EXPECT_EQ(second["name"].text, "Other");
    EXPECT_TRUE(second["hiddenRows"].items.empty());
}

// Each cell counted once, by its stored value's type; the same from the
// command, from a batch worker and from standard input.
TEST(WbrReport, CountsCellsByTheirValuesType) {
    clitest::TempDir dir;
    const std::vector<uint8_t> bytes = typedWorkbook();
    const std::string book = dir.file("typed.wb2", bytes);
    // Starting with the seven types at 0 lets the increment below expose a misspelt type in the
    // table: it would add an eighth key and fail the size check.
    std::map<std::string, double> expected = {
        {"number", 0}, {"date", 0},  {"time", 0},  {"datetime", 0},
        {"text", 0},   {"blank", 0}, {"error", 0},
    };
    for (const TypedCell &c : kTypedCells) ++expected[c.type];
    ASSERT_EQ(expected.size(), 7u);

    clitest::RunResult run = runCli({"report", book});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string report = dir.join("convert.jsonl");
    // The trailing slash in out/ names a folder, so the output goes into it under a name made from
    // the input's. Of this report just the cell counts are compared, since its line also records a
    // conversion.
    clitest::RunResult batch =
        runCli({"convert", "-q", book, "-o", dir.join("out/"), "--report", report});
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    clitest::RunResult piped =
        clitest::runCliWithInput({"report", "-"}, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    for (const std::string &text : {run.out, clitest::readFile(report), piped.out}) {
        std::vector<JsonValue> lines = jsonLines(text);
        ASSERT_EQ(lines.size(), 1u) << text;
        const JsonValue &cells = lines[0]["sheets"].items.at(0)["cells"];
        EXPECT_EQ(cells["total"].number, static_cast<double>(std::size(kTypedCells)));
        for (const auto &[type, count] : expected) EXPECT_EQ(cells[type].number, count) << type;
    }
    // Standard input: "-" for its name, the same digest and size as the file.
    std::vector<JsonValue> fromFile = jsonLines(run.out), fromPipe = jsonLines(piped.out);
    ASSERT_EQ(fromPipe.size(), 1u);
    EXPECT_EQ(fromPipe[0]["file"].text, "-");
    EXPECT_EQ(fromPipe[0]["sha256"].text, fromFile[0]["sha256"].text);
    EXPECT_EQ(fromPipe[0]["size"].number, static_cast<double>(bytes.size()));
    EXPECT_EQ(fromPipe[0]["identification"]["pronom"].text, "fmt/835");
    // The quotes are part of both patterns, so hyphens inside other values, such as record-stream,
    // aren't touched. Once the name is masked the two lines must be identical.
    EXPECT_EQ(replaceAll(piped.out, "\"-\"", "X"), replaceAll(run.out, "\"" + book + "\"", "X"));
    // A plugin module gives no values: the cells are counted, their types
    // not known.
    clitest::RunResult plugin = runCli({"--module", testsupport::modulePath(), "report", book});
    EXPECT_EQ(plugin.exitCode, 0) << plugin.err;
    std::vector<JsonValue> untyped = jsonLines(plugin.out);
    ASSERT_EQ(untyped.size(), 1u);
    const JsonValue &cells = untyped[0]["sheets"].items.at(0)["cells"];
    EXPECT_EQ(cells["total"].number, static_cast<double>(std::size(kTypedCells)));
    for (const auto &entry : expected) EXPECT_TRUE(cells[entry.first].isNull()) << entry.first;
}

// The error message says standard input, while the file field keeps the "-" from the command line.
// Even a rejected input is measured: "not a workbook" is 14 bytes.
TEST(WbrReport, StandardInputThatIsNoWorkbookStillHasItsLine) {
    clitest::RunResult run = clitest::runCliWithInput({"report", "-"}, "not a workbook");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("standard input"), std::string::npos) << run.err;
    std::vector<JsonValue> lines = jsonLines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(lines[0]["file"].text, "-");
    EXPECT_EQ(lines[0]["identification"]["format"].text, "unknown");
    EXPECT_EQ(lines[0]["size"].number, 14);
    EXPECT_FALSE(lines[0]["error"].isNull());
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
    // The widely published SHA-256 test value for the three bytes abc, so the digest is checked
    // against the standard and not against another result of wbr.
    EXPECT_EQ(lines[1]["sha256"].text,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(lines[1]["size"].number, 3);
    EXPECT_FALSE(lines[1]["error"].isNull());
    EXPECT_TRUE(lines[1]["sheets"].items.empty());
}

// python3-jsonschema reads every kind of line against the installed schema.
TEST(WbrReport, LinesMatchTheirSchema) {
    clitest::TempDir dir;
    // The inputs give different kinds of line: a layout, typed cells, a file that is no workbook
    // and a missing one. The last two are why exit 1 is expected below.
    std::vector<std::string> args = {"report",
                                     "-o",
                                     dir.join("report.jsonl"),
                                     dir.file("layout", layoutWorkbook()),
                                     dir.file("typed", typedWorkbook()),
                                     dir.file("text.wb2", "not a workbook"),
                                     dir.join("missing.wb3")};
    // Without the sample folder the test still runs on the built inputs instead of being skipped.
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
    // There is no --to, so Markdown is written, and the conversions below report the format md.
    // With two workers the workbooks may finish in another order than a, b, c, but the report
    // lines have to keep that order.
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
    // The failure appears twice: in the conversion, which has an error and no outputs, and on the
    // line of the workbook itself.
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

namespace {

// Runs the schema script on a report and returns its result without judging it. Callers have to
// deal with exit code 77, a skip, themselves.
clitest::RunResult checkSchema(const std::string &report) {
    return clitest::runProgram(
        "/usr/bin/python3",
        {testsupport::sourceDir() + "/tests/cli/report_schema_check.py",
         testsupport::sourceDir() + "/share/wbreader/schema/report.schema.json", report});
}

// convert --report and --fallbacks: each workbook's fallbacks in its
// report line and in the list, in the batch's order; a failed workbook
// lists none.
TEST(WbrFallbacks, ConvertListsEachWorkbooksFallbacksInOrder) {
    clitest::TempDir dir;
    std::filesystem::create_directory(dir.join("in"));
    // Fallbacks by file: a gives 3 formats and a sheet name, b fails and gives none, c gives 2
    // formats and a sheet name, and d needs none. That makes 7 entries, 4 from a and 3 from c.
    dir.file("in/a.wb2", barWorkbook(3));
    dir.file("in/b.wb2", "not a workbook");
    dir.file("in/c.wb2", barWorkbook(2));
    dir.file("in/d.wb2", clitest::labelWorkbook({{"Plain", {{0, 0, "x"}}}}));
    const std::string report = dir.join("report.jsonl"), list = dir.join("fallbacks.jsonl");
    clitest::RunResult run = runCli({"convert", dir.join("in"), "-o", dir.join("out"), "--to",
                                     "xlsx", "-j", "3", "--report", report, "--fallbacks", list});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The summary sums them: 5 cells, 2 sheet names.
    EXPECT_NE(run.err.find("; in all 5 cells under the nearest format, 2 sheet names changed\n"),
              std::string::npos)
        << run.err;
    std::vector<JsonValue> entries = jsonLines(clitest::readFile(list));
    ASSERT_EQ(entries.size(), 7u) << clitest::readFile(list);
    // Within a workbook the changed sheet name comes before the entries of its cells.
    const char *kinds[] = {"sheet-name", "format", "format", "format",
                           "sheet-name", "format", "format"};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entries 0 to 3 come from a.wb2 and 4 to 6 from c.wb2. The sheet field holds the original
        // name even though the written one differs.
        EXPECT_EQ(entries[i]["workbook"].text, dir.join(i < 4 ? "in/a.wb2" : "in/c.wb2")) << i;
        EXPECT_EQ(entries[i]["kind"].text, kinds[i]) << i;
        EXPECT_EQ(entries[i]["sheet"].text, "Bars: all") << i;
    }
    EXPECT_EQ(entries[0]["written"].text, "Bars_ all");
    EXPECT_EQ(entries[1]["ref"].text, "A1");
    EXPECT_EQ(entries[1]["shown"].text, "+++");

    std::vector<JsonValue> lines = jsonLines(clitest::readFile(report));
    ASSERT_EQ(lines.size(), 4u);
    // Indexed by report line, a to d: the failed b and the plain d have lines too, with both
    // counts at 0.
    const double formats[] = {3, 0, 2, 0}, names[] = {1, 0, 1, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        const JsonValue &conversion = lines[i]["conversions"].items.at(0);
        EXPECT_EQ(conversion["fallbackCounts"]["format"].number, formats[i]) << i;
        EXPECT_EQ(conversion["fallbackCounts"]["sheet-name"].number, names[i]) << i;
        EXPECT_EQ(conversion["fallbacks"].items.size(), formats[i] + names[i]) << i;
        EXPECT_FALSE(conversion["fallbacksCut"].boolean) << i;
    }
    // The report's entries are the list's, without the workbook.
    const JsonValue &second = lines[0]["conversions"].items[0]["fallbacks"].items.at(1);
    EXPECT_TRUE(second["workbook"].isNull());
    EXPECT_EQ(second["kind"].text, "format");
    EXPECT_EQ(second["ref"].text, "A1");
    EXPECT_EQ(second["format"].text, entries[1]["format"].text);
    clitest::RunResult check = checkSchema(report);
    if (check.exitCode == 77) GTEST_SKIP() << check.out;
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

// Past 10,000 fallbacks the report and the batch's list hold the first
// 10,000, all of them counted, and say they were cut; a conversion into one
// file lists every one, as wbr xlsx does.
TEST(WbrFallbacks, AListPastTenThousandIsCutAndSaysSo) {
    clitest::TempDir dir;
    std::filesystem::create_directory(dir.join("in"));
    const std::string book = dir.file("in/bars.wb2", barWorkbook(10005));
    for (const char *target : {"ods", "xlsx"}) {
        SCOPED_TRACE(target);
        // 10,005 cells and one sheet name make 10,006, so the limit of 10,000 leaves 6 of them out
        // of the batch's list.
        const std::size_t total = 10006;  // and the sheet's name
        const std::string report = dir.join(std::string("report-") + target);
        const std::string list = dir.join(std::string("list-") + target);
        clitest::RunResult batch =
            runCli({"convert", "-q", dir.join("in"), "-o", dir.join(std::string("out-") + target),
                    "--to", target, "--report", report, "--fallbacks", list});
        EXPECT_EQ(batch.exitCode, 0) << batch.err;
        std::vector<JsonValue> entries = jsonLines(clitest::readFile(list));
        ASSERT_EQ(entries.size(), 10001u);
        EXPECT_EQ(entries[9999]["kind"].text, "format");
        const JsonValue &cut = entries[10000];
        EXPECT_EQ(cut["workbook"].text, book);
        EXPECT_TRUE(cut["cut"].boolean);
        EXPECT_EQ(cut["listed"].number, 10000);
        // Counting goes on past the limit: 10,005 formats are counted although 10,000 fallbacks
        // are listed.
        EXPECT_EQ(cut["counts"]["format"].number, 10005);
        std::vector<JsonValue> lines = jsonLines(clitest::readFile(report));
        ASSERT_EQ(lines.size(), 1u);
        const JsonValue &conversion = lines[0]["conversions"].items.at(0);
        EXPECT_EQ(conversion["fallbacks"].items.size(), 10000u);
        EXPECT_TRUE(conversion["fallbacksCut"].boolean);
        EXPECT_EQ(conversion["fallbackCounts"]["format"].number, 10005);
        EXPECT_EQ(conversion["fallbackCounts"]["sheet-name"].number, 1);
        clitest::RunResult check = checkSchema(report);
        // A 77 is passed over here without GTEST_SKIP, because returning would drop the
        // single-file part below and the next target.
        if (check.exitCode != 77) {
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        }

        // One workbook into one file: the --fallbacks list gets the full 10,006 entries, while the
        // list inside the report is still cut.
        const std::string single = dir.join(std::string("single-") + target);
        clitest::RunResult one =
            runCli({"convert", book, "-o", dir.join(std::string("one.") + target), "--report",
                    report, "--fallbacks", single});
        EXPECT_EQ(one.exitCode, 0) << one.err;
        EXPECT_EQ(jsonLines(clitest::readFile(single)).size(), total);
        lines = jsonLines(clitest::readFile(report));
        // The report path is used a second time; a single line shows that the earlier content was
        // replaced and not appended to.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0]["conversions"].items.at(0)["fallbacksCut"].boolean);
    }
}

}  // namespace

// A workbook without its end-of-file record converted by a worker into a
// folder: its warning is told beside the writer's fallback summary.
TEST(WbrFallbacks, ABatchKeepsTheWarningBesideTheSummary) {
    clitest::TempDir dir;
    std::vector<uint8_t> whole = barWorkbook(2);
    // The last four bytes are the end-of-file record. With it gone the workbook still converts and
    // the exit code is 0, in contrast to the seven bytes cut in the csv test, where the conversion
    // fails.
    std::string cut = dir.file("no-end.wb2", std::vector<uint8_t>(whole.begin(), whole.end() - 4));
    clitest::RunResult run = runCli({"convert", "-q", "--to", "ods", cut, "-o", dir.join("out")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(
        run.err.find("wbr: " + cut + ": warning: the workbook ends without its end-of-file record"),
        std::string::npos)
        << run.err;
    // -q silences neither message: the warning from reading and the summary from writing both
    // reach stderr. The two cells are the ones barWorkbook(2) wrote.
    EXPECT_NE(run.err.find("2 cells under the nearest format"), std::string::npos) << run.err;
}
