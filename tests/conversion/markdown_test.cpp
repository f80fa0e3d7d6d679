// wbr md and its table writer: escaping, line breaks, alignment row, empty
// sheets.
#include <gtest/gtest.h>

#include "conversion/markdown_table.h"
#include "hostkit/record_builder.h"
#include "support/attribute_bytes.h"
#include "support/cli_run.h"

namespace {

using wbrconv::HorizontalAlign;
using wbrconv::MarkdownTable;

std::string cellText(const std::string &text1252) {
    std::string out;
    wbrconv::appendMarkdownCell1252(out, text1252);
    return out;
}

TEST(MarkdownCell, EscapesPipesAndBackslashesAndBreaksLines) {
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"a|b", "a\\|b"},
        {"C:\\dir\\", "C:\\\\dir\\\\"},
        {"one\r\ntwo\nthree\rfour", "one<br>two<br>three<br>four"},
        {"tab\there\x01", "tab here "},
        {"caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"*not* [markup]", "*not* [markup]"},
    };
    for (const auto &c : cases) EXPECT_EQ(cellText(c.in), c.out) << c.in;

    std::string heading;
    wbrconv::appendMarkdownHeading1252(heading, "Q1 *draft* #2 <b>|\n");
    EXPECT_EQ(heading, "Q1 \\*draft\\* \\#2 \\<b\\>\\| ");
}

TEST(MarkdownTable, RowOneHeadsTheTableAndColumnsAlignWhereTheyAgree) {
    MarkdownTable table;
    table.set(1, 1, "Name", HorizontalAlign::Center);
    table.set(1, 2, "Amount", HorizontalAlign::Left);
    table.set(2, 1, "north", HorizontalAlign::Left);
    table.set(2, 2, "10", HorizontalAlign::Right);
    table.set(4, 2, "20", HorizontalAlign::Right);
    table.set(4, 1, "mid", HorizontalAlign::Center);
    table.set(3, 4, "x", HorizontalAlign::Center);
    table.set(3, 3, "gone", HorizontalAlign::Left);
    table.set(3, 3, "", HorizontalAlign::Left);  // cleared again
    std::string out;
    table.write(out, "Sheet A");
    EXPECT_EQ(out,
              "## Sheet A\n\n"
              "| Name | Amount |  |  |\n"
              "| --- | ---: | --- | :---: |\n"
              "| north | 10 |  |  |\n"
              "|  |  |  | x |\n"
              "| mid | 20 |  |  |\n\n");

    MarkdownTable empty;
    out.clear();
    empty.write(out, "Blank");
    EXPECT_EQ(out, "## Blank\n\nThe sheet is empty.\n\n");
}

TEST(WbrMarkdown, ABuiltWorkbookWithPipesBackslashesAndLineBreaks) {
    // Font 1, and attribute 1 with the general alignment, 2 centred, 3 left.
    hostkit::RecordBuilder book;
    book.beginFile();
    book.font(10, 0, "Arial");
    for (uint8_t align : {0, 2, 1})
        book.attribute(testsupport::attributeBytes({.alignment = align, .font = 1}));
    book.beginSheet(0);
    book.sheetName("Data|1");
    book.extent(2, 2);
    const uint16_t general = hostkit::attributeWordFor(1), centre = hostkit::attributeWordFor(2),
                   left = hostkit::attributeWordFor(3);
    book.label(0, 0, "Path", centre);
    book.label(1, 0, "Size", centre);
    book.label(2, 0, "Note", centre);
    book.label(0, 1, "C:\\temp\\a|b", general);
    book.number(1, 1, 1.5, general);
    book.label(2, 1, "two\r\nlines", centre);
    book.label(0, 2, "caf\xE9", left);
    book.number(1, 2, 20, general);
    book.label(2, 2, "mixed", left);
    book.endSheet();
    book.beginSheet(1);
    book.sheetName("Empty");
    book.extent(0, 0);
    book.blank(0, 0, general);
    book.endSheet();
    book.endFile();

    clitest::TempDir dir;
    std::string path = dir.file("book.wb2", book.bytes());
    clitest::RunResult run = clitest::runCli({"md", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "## Data\\|1\n\n"
              "| Path | Size | Note |\n"
              "| :--- | ---: | --- |\n"
              "| C:\\\\temp\\\\a\\|b | 1.5 | two<br>lines |\n"
              "| caf\xC3\xA9 | 20 | mixed |\n\n"
              "## Empty\n\n"
              "The sheet is empty.\n\n");

    std::string target = dir.join("book.md");
    clitest::RunResult toFile = clitest::runCli({"md", path, "-o", target, "--sheet", "Empty"});
    EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_EQ(clitest::readFile(target), "## Empty\n\nThe sheet is empty.\n\n");
}

}  // namespace
