/*
 * Turns sheet elements into JSON with elementJson, parses the result back and checks the fields by
 * name. Every element goes through parsed(), which also requires the output to stay on one line.
 * Comparing parsed values rather than raw text leaves key order and the choice of escapes open.
 * Cells come first, then sheet info, ranges and header or footer texts.
 */
#include "cli/json_lines.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/cli_elements.h"
#include "support/cli_json.h"

namespace wbrcli {
namespace {

using clitest::JsonValue;

// A raw line break would split one record in two, so none may appear even when a text contains
// one. On a parse failure the caller gets a default JsonValue and its own checks go on, since
// gtest's ASSERT macros cannot be used in a function that returns a value.
JsonValue parsed(const SheetElement &element, const char *sheet = "A") {
    std::string line = elementJson(1, sheet, element);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    auto value = clitest::parseJson(line);
    EXPECT_TRUE(value.has_value()) << line;
    return value ? *value : JsonValue();
}

TEST(JsonLines, CellCarriesEveryFieldWithColoursAndAlignmentDecoded) {
    SheetElement element = clitest::cellElement(2, 3, "12.50");
    CellPayload &cell = element.cell;
    cell.alignFlags = 0x0029;  // top, right, wrap
    // Colours hold red in the lowest byte and are written as #RRGGBB: 0x00C0FFEE has red EE, green
    // FF and blue C0, giving #EEFFC0.
    cell.fillColor = 0x00C0FFEE;
    cell.textColor = 0x000000FF;
    cell.hasBorders = 1;
    cell.borders[1] = {8, 0x00FF0000};
    // All bits set means no colour here, and the border's "color" is expected to be null.
    cell.borders[3] = {6, 0xFFFFFFFF};
    cell.hasFont = 1;
    std::strcpy(cell.font.face, "Times New Roman");
    cell.font.size = 12;
    cell.font.bold = 1;
    cell.font.strikeout = 1;

    JsonValue v = parsed(element);
    EXPECT_EQ(v["kind"].text, "cell");
    EXPECT_EQ(v["sheet"].text, "A");
    EXPECT_EQ(v["column"].number, 2);
    EXPECT_EQ(v["row"].number, 3);
    EXPECT_EQ(v["ref"].text, "B3");
    EXPECT_EQ(v["displayText"].text, "12.50");
    EXPECT_EQ(v["alignFlags"].number, 0x29);
    EXPECT_EQ(v["horizontal"].text, "right");
    EXPECT_EQ(v["vertical"].text, "top");
    EXPECT_TRUE(v["wrap"].boolean);
    EXPECT_EQ(v["fillColor"].text, "#EEFFC0");
    EXPECT_EQ(v["textColor"].text, "#FF0000");
    // The size must hold before items are indexed. Entries follow the order of cell.borders, so
    // index 1 is the one set to style 8 above, and sides left unset are still listed.
    ASSERT_EQ(v["borders"].items.size(), 4u);
    EXPECT_EQ(v["borders"].items[1]["side"].text, "top");
    EXPECT_EQ(v["borders"].items[1]["style"].number, 8);
    EXPECT_EQ(v["borders"].items[1]["styleName"].text, "thick");
    EXPECT_EQ(v["borders"].items[1]["color"].text, "#0000FF");
    EXPECT_TRUE(v["borders"].items[3]["color"].isNull());
    EXPECT_EQ(v["font"]["face"].text, "Times New Roman");
    EXPECT_EQ(v["font"]["size"].number, 12);
    EXPECT_TRUE(v["font"]["bold"].boolean);
    EXPECT_FALSE(v["font"]["italic"].boolean);
    EXPECT_TRUE(v["font"]["strikeout"].boolean);
    // Only the presence of these keys is checked, so a renamed or dropped field fails here
    // whatever its value.
    for (const char *key :
         {"hasBorders", "hasFont", "auxValue", "auxFlag", "cellCode", "cellSubCode"})
        EXPECT_TRUE(v.has(key)) << key;
    EXPECT_EQ(v["cellCode"].number, 7);
}

TEST(JsonLines, MissingTextAndFillAreNull) {
    JsonValue v = parsed(clitest::cellElement(1, 1, nullptr));
    EXPECT_TRUE(v["displayText"].isNull());
    EXPECT_TRUE(v["fillColor"].isNull());
    // Zero is a real colour, black, and must not be treated as missing like the null text.
    EXPECT_EQ(v["textColor"].text, "#000000");
    EXPECT_EQ(v["horizontal"].text, "left");  // 0x8E
    EXPECT_EQ(v["vertical"].text, "bottom");
    EXPECT_FALSE(v["wrap"].boolean);
}

TEST(JsonLines, EscapesAndConvertsTexts) {
    // The text mixes characters JSON must escape with two non-ASCII bytes: 0xE9 becomes C3 A9 and
    // 0x80 becomes E2 82 AC. The sheet name takes the same path. Its escaped quote also ends the
    // hex escape, which would otherwise absorb the "e".
    JsonValue v = parsed(clitest::cellElement(1, 1, "q\"b\\s\r\n\t\x01 \xE9\x80"), "Sh\xE9\"et");
    EXPECT_EQ(v["displayText"].text, "q\"b\\s\r\n\t\x01 \xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(v["sheet"].text, "Sh\xC3\xA9\"et");
}

TEST(JsonLines, FaceOfAFullFontFieldStopsAtItsEnd) {
    SheetElement element = clitest::cellElement(1, 1, "x");
    // Filling the whole array leaves no terminating zero, so the face must be read with a bound of
    // 32 bytes and not as a plain C string.
    std::memset(element.cell.font.face, 'F', sizeof element.cell.font.face);
    JsonValue v = parsed(element);
    EXPECT_EQ(v["font"]["face"].text, std::string(32, 'F'));
}

TEST(JsonLines, SheetLevelKinds) {
    JsonValue info = parsed(clitest::sheetInfoElement());
    EXPECT_EQ(info["kind"].text, "sheetInfo");
    EXPECT_EQ(info["defaultColumnWidth"].number, 964);
    EXPECT_EQ(info["defaultRowHeight"].number, 244);
    EXPECT_EQ(info["pageValue3"].number, 480);
    EXPECT_EQ(info["defaultFont"]["face"].text, "Arial");
    EXPECT_TRUE(info["sheetFill"].isNull());
    for (const char *key :
         {"infoTag", "rowCount", "columnCount", "printFlag1", "printFlag2", "pageValue1",
          "pageValue2", "pageValue4", "pageValue5", "hasDefaultFont"})
        EXPECT_TRUE(info.has(key)) << key;

    // The run covers columns 2 to 4, and its first and last are written as given. A single row, as
    // in the RowHeight case below, repeats the same number for both.
    JsonValue run = parsed(clitest::rangeElement(SheetElementKind::ColumnWidthRun, 2, 4, 0));
    EXPECT_EQ(run["kind"].text, "columnWidthRun");
    EXPECT_EQ(run["rangeFirst"].number, 2);
    EXPECT_EQ(run["rangeLast"].number, 4);
    EXPECT_EQ(run["rangeSize"].number, 0);
    EXPECT_EQ(parsed(clitest::rangeElement(SheetElementKind::RowHeight, 5, 5, 300))["kind"].text,
              "rowHeight");

    char footer[] = "Page #";
    JsonValue foot = parsed(clitest::textElement(SheetElementKind::FooterText, footer));
    EXPECT_EQ(foot["kind"].text, "footer");
    EXPECT_EQ(foot["text"].text, "Page #");
    // A null text becomes JSON null rather than an empty string, as with displayText in cells.
    EXPECT_TRUE(
        parsed(clitest::textElement(SheetElementKind::HeaderText, nullptr))["text"].isNull());
}

}  // namespace
}  // namespace wbrcli
