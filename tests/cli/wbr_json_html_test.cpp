// wbr json and wbr html on workbook files.
#include <gtest/gtest.h>

#include <sstream>

#include "hostkit/record_builder.h"
#include "support/cli_fixtures.h"
#include "support/cli_json.h"
#include "support/cli_run.h"
#include "support/paths.h"

namespace {

using clitest::JsonValue;
using clitest::runCli;
using hostkit::Body;

// One sheet with a font, a styled attribute, a hidden column B, a wide
// column C, a tall row 2, a page header, a label and a number.
std::vector<uint8_t> styledWorkbook() {
    hostkit::RecordBuilder book;
    book.beginFile();
    book.font(12, 0x03, "Courier New");  // bold italic
    // Fixed with 2 decimals, fill colour A (index 9) by pattern 1, red text
    // (index 4), font 1, a thin line on border 4.
    book.attribute(
        Body().u8(0x12).u8(0).u8(0x09).u8(0x41).u8(1).u8(0x40).u8(0).u8(0).u8(0x33).u8(0x33).u8(0));
    book.printSettingsBegin();
    book.pageHeader("Head <er>");
    book.printSettingsEnd();
    book.beginSheet(0);
    book.sheetName("Look & Feel");
    book.extent(2, 1);
    book.hiddenColumns(Body().u8(0x02));
    book.columnWidth(2, 3000);
    book.rowHeight(1, 500);
    book.label(0, 0, "<b>\"tag\"</b> & caf\xE9", hostkit::attributeWordFor(1));
    book.label(1, 0, "hidden", hostkit::attributeWordFor(1));
    book.number(2, 1, 2.5, hostkit::attributeWordFor(1));
    book.endSheet();
    book.endFile();
    return book.bytes();
}

std::vector<JsonValue> jsonLines(const std::string &text) {
    std::vector<JsonValue> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto value = clitest::parseJson(line);
        EXPECT_TRUE(value.has_value()) << line;
        if (value) {
            EXPECT_EQ(value->type, JsonValue::Type::Object) << line;
            lines.push_back(*value);
        }
    }
    EXPECT_TRUE(text.empty() || text.back() == '\n');
    return lines;
}

const JsonValue *findCell(const std::vector<JsonValue> &lines, const std::string &ref) {
    for (const JsonValue &line : lines)
        if (line["kind"].text == "cell" && line["ref"].text == ref) return &line;
    return nullptr;
}

TEST(WbrJson, OneObjectPerElementWithTheFieldsOfItsKind) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", styledWorkbook());
    std::string target = dir.join("book.jsonl");
    clitest::RunResult run = runCli({"json", book, "-o", target});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<JsonValue> lines = jsonLines(clitest::readFile(target));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()["kind"].text, "sheetInfo");
    for (const JsonValue &line : lines) {
        EXPECT_EQ(line["sheet"].text, "Look & Feel");
        EXPECT_EQ(line["sheetNumber"].number, 1);
    }
    bool hiddenRun = false, header = false;
    for (const JsonValue &line : lines) {
        if (line["kind"].text == "columnWidthRun" && line["rangeFirst"].number == 2)
            hiddenRun = line["rangeSize"].number == 0;
        if (line["kind"].text == "header") header = line["text"].text == "Head <er>";
    }
    EXPECT_TRUE(hiddenRun);
    EXPECT_TRUE(header);

    const JsonValue *label = findCell(lines, "A1");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ((*label)["displayText"].text, "<b>\"tag\"</b> & caf\xC3\xA9");
    EXPECT_EQ((*label)["fillColor"].text, "#FFFF00");
    EXPECT_EQ((*label)["textColor"].text, "#FF0000");
    EXPECT_EQ((*label)["font"]["face"].text, "Courier New");
    EXPECT_TRUE((*label)["font"]["bold"].boolean);
    EXPECT_EQ((*label)["borders"].items.at(3)["style"].number, 5);
    EXPECT_EQ((*label)["horizontal"].text, "left");

    const JsonValue *number = findCell(lines, "C2");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ((*number)["displayText"].text, "2.50");
    EXPECT_EQ((*number)["horizontal"].text, "right");
}

TEST(WbrJson, RealWorkbooksGiveValidLines) {
    SKIP_WITHOUT_SAMPLES();
    for (const char *file : {"testQuattro.wb1", "crlfq9.wb2", "gantt.wb3"}) {
        clitest::RunResult run = runCli({"json", testsupport::samplesDir() + "/" + file});
        EXPECT_EQ(run.exitCode, 0) << file << ": " << run.err;
        std::vector<JsonValue> lines = jsonLines(run.out);
        ASSERT_FALSE(lines.empty()) << file;
        for (const JsonValue &line : lines) {
            EXPECT_EQ(line["sheet"].text, "A");
            EXPECT_FALSE(line["kind"].isNull());
        }
    }
}

TEST(WbrHtml, EscapesTextsAndHidesTheHiddenColumn) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", styledWorkbook());
    std::string target = dir.join("book.html");
    clitest::RunResult run = runCli({"html", book, "-o", target});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string html = clitest::readFile(target);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;&quot;tag&quot;&lt;/b&gt; &amp; caf\xC3\xA9"), std::string::npos);
    EXPECT_NE(html.find("<h2>Look &amp; Feel</h2>"), std::string::npos);
    EXPECT_NE(html.find("Head &lt;er&gt;"), std::string::npos);
    EXPECT_NE(html.find("data-ref=\"B1\" hidden>hidden</td>"), std::string::npos);
    EXPECT_NE(html.find("<col style=\"width:150pt\">"), std::string::npos);
    EXPECT_NE(html.find("<tr style=\"height:25pt\"><th>2</th>"), std::string::npos);
    EXPECT_NE(html.find(">2.50</td>"), std::string::npos);
}

}  // namespace
