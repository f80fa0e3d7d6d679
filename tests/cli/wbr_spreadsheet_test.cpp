// wbr xlsx and wbr ods, read back by programs that are not wbr
// (tests/cli/spreadsheet_check.py: openpyxl, odfpy, Gnumeric's ssconvert),
// on a workbook of every format family and on the sample workbooks; and the
// fallback summary and list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hostkit/record_builder.h"
#include "support/attribute_bytes.h"
#include "support/cells_context.h"
#include "support/cli_run.h"
#include "support/paths.h"

namespace {

using clitest::readFile;
using clitest::runCli;
using clitest::runProgram;
using clitest::TempDir;
using hostkit::attributeWordFor;
using hostkit::Body;
using hostkit::RecordBuilder;
using testsupport::attributeBytes;

// One attribute of the workbook and the values shown under it. The position in kFamilies fixes the
// attribute's number, so entry i becomes attribute i + 2.
struct FamilyCase {
    uint8_t format;      // the attribute's format byte
    // Null for the bytes below 0x71, which take no custom format; familiesWorkbook then adds none
    // for the entry.
    const char *custom;  // the custom format of bytes from 0x71
    // True puts the attribute under named style 1, \"Date\", and false under named style 2,
    // \"Normal\". The last family joins the date style to a custom number format.
    bool dateStyle;
    std::vector<double> values;
};

// Every format family, with the values at its edges: ties, negative zeros,
// dates before March 1900 and before 1900, times that round to midnight.
const FamilyCase kFamilies[] = {
    {0x00, nullptr, false, {42, 3.14159265358979, 123456789, 0.5, 1e-9, -2.5, 2230.5, -0.0}},
    {0x12, nullptr, false, {1234.567, -0.001, 0.125, 1e20, -5}},
    {0x20, nullptr, false, {12345, -0.000123, 0}},
    {0x32, nullptr, false, {1250.5, -1250.5, 0, -0.001}},
    {0x41, nullptr, false, {0.075, -0.125, 1}},
    {0x50, nullptr, false, {-1234567, 999, 2230.5}},
    {0x01, nullptr, false, {3, -2.5, 0}},
    {0x04, nullptr, false, {2.5}},
    {0x05, nullptr, false, {41689, 36526, 60, 1.5, 474817}},
    {0x06, nullptr, false, {37000}},
    {0x07, nullptr, false, {36000, 36526}},
    {0x08, nullptr, false, {0, 61, 59.25, -1.5}},
    {0x09, nullptr, false, {37000}},
    {0x0A, nullptr, false, {0.5729166666666666, 0, 0.99999999}},
    {0x0B, nullptr, false, {0.75}},
    {0x0C, nullptr, false, {0.75, 0.99999999, 41689.25}},
    {0x0D, nullptr, false, {0.0104166666}},
    {0x0E, nullptr, false, {37000}},
    {0x0F, nullptr, false, {37000}},
    {0x60, nullptr, false, {37000, 41689.5}},
    {0x70, nullptr, true, {37000}},
    {0x71, "TMM/DD/YY HH:MM", false, {41689.5729166666642, 41689.999999, 36000.25}},
    {0x72, "THH:MM:SS AMPM", false, {0.5729166666666666, 0.75}},
    {0x73, "TDD.MM.YYYY", false, {41689}},
    {0x74, "TWeekday, Month D", false, {37000}},
    {0x75, "TMON", false, {37000}},
    {0x76, "TH:M", false, {0.5, 0.75}},
    {0x77, "TMon", false, {37000}},
    {0x78, "TMM' 'DD' 'YY' 'HH':'MM':'SS' 'AMPM", false, {37000.75, 36000.25}},
    {0x79, "N9,999.00", false, {1234.5, 5, -1234.5}},
    {0x7A, "N9,999.00;N'('9,999.00')'", false, {-1234.5, 1234.5}},
    {0x7B, "N000", false, {7}},
    {0x7C, "N0.0%", false, {0.125, -0.2}},
    {0x7D, "N0.00E+00", false, {12345, -12345}},
    {0x7E, "N0;N'nil';N'('0')'", false, {0, -5, 5}},
    {0x7F, "N$9.99", false, {5, -5}},
    {0x80, "N'Total: '0.00", false, {3.5}},
    {0x81, "N'Positive';N'Zero';N'Negative'", false, {5, 0, -3}},
    {0x82, "N9.99", false, {0.5}},
    {0x83, "TMM:SS", false, {37000.75}},
    {0x84, "N9,999.00", true, {37000}},
};

// Sheet 1: a row per value, column A naming the format, column B the value
// under it and column C the same in a narrow column. Sheet 2: looks and
// layout. Sheets 3 to 6: names that XLSX does not take as they are.
std::vector<uint8_t> familiesWorkbook() {
    // Fonts, attributes and styles are referred to by number, in the order in which they are
    // added, so a new one in the middle shifts all that follow. The sheets come after these shared
    // records.
    RecordBuilder book;
    book.beginFile();
    // The looks below name the four fonts as 1 to 4 in this order; the families all use font 1.
    book.font(10, 0x00, "Arial").font(12, 0x01, "Times New Roman").font(9, 0x02, "Courier New");
    book.font(11, 0x0C, "Arial");                      // underline, strikeout
    book.attribute(attributeBytes({.format = 0x00}));  // 1: the named styles'
    // These take the numbers from 2 on, one for each family, whether or not it has a custom
    // format.
    for (const FamilyCase &c : kFamilies)
        book.attribute(attributeBytes(
            {.format = c.format, .font = 1, .namedStyle = uint8_t(c.dateStyle ? 1 : 2)}));
    // The first number after the families: with 41 of them, 43. The four looks that follow are
    // therefore 43 to 46.
    const uint16_t looks = static_cast<uint16_t>(std::size(kFamilies) + 2);
    // Looks: fonts, fills, text colours, borders, alignments, wrap.
    book.attribute(attributeBytes({.format = 0x00,
                                   .alignment = 0x02,
                                   .colors = 0x01,
                                   .patternAndText = 0x01 | 0x60,
                                   .font = 2,
                                   .borders = 0x01,
                                   .namedStyle = 2,
                                   .borderColors12 = 0x45,
                                   .borderColors34 = 0x23}));
    book.attribute(attributeBytes({.format = 0x12,
                                   .alignment = 0x03 | 0x08,
                                   .colors = 0x21,
                                   .patternAndText = 0x02,
                                   .font = 3,
                                   .borders = 0x16,
                                   .namedStyle = 2,
                                   .borderColors12 = 0x36,
                                   .borderColors34 = 0x61}));
    book.attribute(attributeBytes({.format = 0x00,
                                   .alignment = 0x01 | 0x10 | 0x80,
                                   .colors = 0x00,
                                   .patternAndText = 0x30,
                                   .font = 4,
                                   .borders = 0xE4,
                                   .namedStyle = 2,
                                   .borderColors12 = 0x12,
                                   .borderColors34 = 0x34}));
    book.attribute(attributeBytes({.format = 0x00,
                                   .alignment = 0x04,
                                   .colors = 0x03,
                                   .patternAndText = 0x05,
                                   .font = 1,
                                   .borders = 0xFF,
                                   .namedStyle = 2,
                                   .borderColors12 = 0x11,
                                   .borderColors34 = 0x11}));
    book.namedStyle(1, 0, "Date").namedStyle(2, 0, "Normal");
    // The custom format's number is the format byte less 0x70, so 0x71 uses 1 and 0x84 uses 20.
    // The byte in the attribute and this number must stay in step.
    for (const FamilyCase &c : kFamilies)
        if (c.custom) book.customFormat(c.format - 0x70, c.custom);
    // The ampersand and the double space are deliberate edge cases: in an XLSX header a plain &
    // starts a formatting code, and both XLSX and ODS are XML, where it must be escaped.
    book.printSettingsBegin().pageHeader("Family & friends  report").pageFooter("Page one");
    book.printSettingsEnd();

    // The families fill rows 0 to 90 and two more rows follow, so the last one used is 92, within
    // the extent's 120. Many more values would need a larger extent.
    book.beginSheet(0).sheetName("Formats").extent(2, 120);
    book.columnWidth(0, 1800).columnWidth(1, 1600).columnWidth(2, 500);
    uint16_t row = 0;
    for (std::size_t i = 0; i < std::size(kFamilies); ++i) {
        const FamilyCase &c = kFamilies[i];
        // Attribute 1 belongs to the named styles, hence i + 2: the first family, i = 0, uses
        // attribute 2.
        const uint16_t word = attributeWordFor(static_cast<uint16_t>(i + 2));
        for (double value : c.values) {
            std::string name = "format " + std::to_string(c.format);
            if (c.custom) name += std::string(" ") + c.custom;
            book.label(0, row, name);
            book.number(1, row, value, word);
            book.number(2, row, value, word);
            ++row;
        }
    }
    book.label(0, row, "  two  spaces ");
    // Six zero bytes and a top word of 0x7FF0 make the little-endian double for infinity. The next
    // line's 0x7FF8 makes a NaN instead, and the string record that follows it carries the
    // formula's text.
    book.formulaRaw(1, row, Body().zeros(6).u16(0x7FF0), attributeWordFor(3));  // an error
    book.formulaRaw(2, row, Body().zeros(6).u16(0x7FF8)).stringResult(2, row, "a result");
    ++row;
    book.label(0, row, "hidden");
    // Attribute 9 is the eighth family, format 0x04, and attribute 4 on the next line is the
    // third, format 0x20. A family inserted ahead of them would silently change what this row
    // tests.
    book.label(1, row, "a hidden label", attributeWordFor(9));
    book.formula(2, row, 1234.5, attributeWordFor(4));
    book.endSheet();

    book.beginSheet(1).sheetName("Looks").extent(4, 9);
    // Column 3 and row 4 get a size of zero, yet the loop below still puts numbers in them, so the
    // writers meet cells with content that have no width or height.
    book.columnWidth(1, 2400).columnWidth(3, 0).rowHeight(2, 500).rowHeight(4, 0);
    book.hiddenRows({0x40});
    // Each number tells its own place: row 3, column 2 holds 32.25. The looks run diagonally, so
    // that cell has (3 + 2) % 4 = 1, the second look, and neighbours never share one.
    for (uint16_t r = 0; r < 8; ++r)
        for (uint8_t col = 0; col < 5; ++col)
            book.number(col, r, r * 10 + col + 0.25, attributeWordFor(looks + (r + col) % 4));
    // The third look, the only one of the four with bit 0x80 in its alignment byte.
    book.label(0, 9, "wrapped text that runs on", attributeWordFor(looks + 2));
    book.endSheet();

    // Each name breaks one XLSX rule: at most 31 characters, none of [ ] : * ?, no two names alike
    // but for case (\"looks\" against sheet 2's \"Looks\"), and no apostrophe at either end. The
    // fallback test below expects the replacements, so change both together.
    for (const char *name :
         {"A name longer than thirty-one characters", "Bad[name]:*?", "looks", "'quoted'"}) {
        static uint8_t number = 2;
        book.beginSheet(number++).sheetName(name).extent(0, 0);
        book.label(0, 0, name);
        book.endSheet();
    }
    book.endFile();
    return book.bytes();
}

// Runs the checking script with wbr's path, a folder to work in and the books, in that order. Both
// of its output streams end up in `out`, so a failed check shows its report in the test's message.
int runCheck(const std::vector<std::string> &books, const std::string &workdir, std::string &out) {
    std::vector<std::string> args = {testsupport::sourceDir() + "/tests/cli/spreadsheet_check.py",
                                     testsupport::cliPath(), workdir};
    args.insert(args.end(), books.begin(), books.end());
    clitest::RunResult result = runProgram("/usr/bin/python3", args);
    out = result.out + result.err;
    return result.exitCode;
}

TEST(WbrSpreadsheet, IndependentReadersSeeEveryFamilysTextsValuesAndLooks) {
    TempDir dir;
    std::string book = dir.file("families.wb2", familiesWorkbook());
    std::string out;
    int code = runCheck({book}, dir.path(), out);
    // The script's exit code 77 means that it could not check, not that a check failed, so the
    // test is skipped with the script's own words as the reason.
    if (code == 77) GTEST_SKIP() << out;
    EXPECT_EQ(code, 0) << out;
}

TEST(WbrSpreadsheet, IndependentReadersSeeTheSampleWorkbooks) {
    const std::string samples = testsupport::samplesDir();
    if (samples.empty() || !std::filesystem::exists(samples)) GTEST_SKIP() << "no samples";
    std::vector<std::string> books;
    // The prefix \".wb\" takes in .wb1, .wb2 and .wb3 alike and passes over anything else in the
    // folder.
    for (const auto &entry : std::filesystem::directory_iterator(samples))
        if (entry.path().extension().string().rfind(".wb", 0) == 0)
            books.push_back(entry.path().string());
    // A directory iterator gives no fixed order; sorting keeps the script's arguments and its
    // report the same from run to run.
    std::sort(books.begin(), books.end());
    TempDir dir;
    std::string out;
    int code = runCheck(books, dir.path(), out);
    if (code == 77) GTEST_SKIP() << out;
    EXPECT_EQ(code, 0) << out;
    // Printed on success too, so the report on the samples can be read without a failure.
    std::cout << out;
}

// Both targets must sum up their fallbacks in a single line on stderr and still exit with 0: a
// cell under the nearest format is no error.
TEST(WbrSpreadsheet, FallbacksAreSummedOnOneLineAndListedInFull) {
    TempDir dir;
    std::string book = dir.file("families.wb2", familiesWorkbook());
    for (const char *target : {"xlsx", "ods"}) {
        SCOPED_TRACE(target);
        std::string list = dir.join(std::string("list-") + target);
        clitest::RunResult run = runCli(
            {target, book, "-o", dir.join(std::string("out.") + target), "--fallbacks", list});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("families.wb2: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("cells under the nearest format"), std::string::npos) << run.err;
        const std::string listed = readFile(list);
        // Sheet numbers in the list count from 1, while the workbook was built with \"Formats\" as
        // sheet 0.
        EXPECT_NE(listed.find("\"kind\":\"format\",\"sheetNumber\":1,\"sheet\":\"Formats\""),
                  std::string::npos);
        // The bar in B49 (format 1, value 3).
        EXPECT_NE(listed.find("\"shown\":\"+++\""), std::string::npos) << listed;
        // Changed names and moved dates are looked for in XLSX alone. Its 1900 calendar has a 29
        // February that never was and no dates below zero, which serials such as 60, 59.25 and
        // -1.5 among the families touch.
        if (std::string(target) == "xlsx") {
            EXPECT_NE(run.err.find("sheet names changed"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("dates moved a day"), std::string::npos) << run.err;
            // Exactly the first 31 characters of the long name, the most that XLSX allows. In the
            // next name each forbidden character becomes an underscore, so its length stays the
            // same.
            EXPECT_NE(listed.find("\"written\":\"A name longer than thirty-one c\""),
                      std::string::npos)
                << listed;
            EXPECT_NE(listed.find("\"written\":\"Bad_name____\""), std::string::npos);
            EXPECT_NE(listed.find("\"written\":\"looks (2)\""), std::string::npos);
            EXPECT_NE(listed.find("\"written\":\"quoted\""), std::string::npos);
            EXPECT_NE(listed.find("\"kind\":\"date-moved\""), std::string::npos);
            EXPECT_NE(listed.find("\"kind\":\"date-as-text\""), std::string::npos);
        }
        // Without --fallbacks the line says how to list them.
        run = runCli({target, book, "-o", dir.join(std::string("again.") + target)});
        EXPECT_NE(run.err.find("(--fallbacks FILE lists them)"), std::string::npos) << run.err;
    }
}

TEST(WbrSpreadsheet, AWorkbookThatFailsLeavesNoOutput) {
    TempDir dir;
    std::vector<uint8_t> bytes = familiesWorkbook();
    // Half the bytes also lose the end-of-file record, while the start is still that of a real
    // workbook.
    bytes.resize(bytes.size() / 2);  // cut: the record stream check refuses it
    std::string book = dir.file("cut.wb2", bytes);
    for (const char *target : {"xlsx", "ods"}) {
        std::string out = dir.join(std::string("cut.") + target);
        // The list is asked for as well, since it is a second file that a failed run could leave
        // behind.
        clitest::RunResult run = runCli({target, book, "-o", out, "--fallbacks", out + ".list"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_FALSE(std::filesystem::exists(out + ".list"));
    }
}

}  // namespace
