/*
 * Pins down the JSON lines written for the elements of a sheet: some are parsed back field by
 * field, some compared byte for byte. Once elementJson has been held to exact texts, it serves as
 * the reference for FullJson, whose output must match it line by line. LeanJson, which refers to a
 * style by number, is checked against numbers derived from the style fields of that same reference
 * line. Both of these writers remember styles between calls, so a test feeds one object a whole
 * series of cells and counts the styles at the end.
 */
#include "conversion/json_lines.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <random>

#include "hostkit/text_encoding.h"
#include "support/cli_elements.h"
#include "support/cli_json.h"

namespace wbrconv {
namespace {

using clitest::JsonValue;

// Writes the element as part of sheet number 1. A line that fails to parse is reported with its
// text, and an empty JsonValue comes back so that the caller's remaining checks still run. The
// newline check holds because elementJson returns a bare line; FullJson, further down, ends its
// lines itself.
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
    // Colours hold red in the lowest byte and blue in the third, so the bytes change places on the
    // way to "#RRGGBB": 0x00C0FFEE is read as EE, FF, C0 and gives #EEFFC0, and 0x000000FF is pure
    // red.
    cell.fillColor = 0x00C0FFEE;
    cell.textColor = 0x000000FF;
    cell.hasBorders = 1;
    // Indexes 0 to 3 are left, top, right and bottom. The two sides not set here are listed as
    // well, which is why four items are expected below. A colour of 0xFFFFFFFF means none and
    // comes out as null.
    cell.borders[1] = {8, 0x00FF0000};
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
    // Has to end the test on failure, since the next lines index into the list and would read past
    // the end of a shorter one.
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
    for (const char *key :
         {"hasBorders", "hasFont", "auxValue", "auxFlag", "cellCode", "cellSubCode"})
        EXPECT_TRUE(v.has(key)) << key;
    // Not set above: the 7 comes with the element that cellElement builds.
    EXPECT_EQ(v["cellCode"].number, 7);
}

// Bytes in the borders and the font block mean nothing unless their flag is 1.
TEST(JsonLines, BordersAndFontOnlyWhenTheirFlagIsSet) {
    SheetElement element = clitest::cellElement(1, 1, "x");
    // Non-zero bytes, so that a writer that judged by the contents instead of the flag would give
    // itself away by printing them.
    std::memset(element.cell.borders, 0x6C, sizeof element.cell.borders);
    std::memcpy(element.cell.font.face, "Arial", 6);
    // The flag must equal 1, not merely be non-zero: 2 hides both blocks just as 0 does, yet
    // hasBorders still carries the raw 2.
    for (uint32_t flag : {0u, 2u}) {
        element.cell.hasBorders = flag;
        element.cell.hasFont = flag;
        JsonValue v = parsed(element);
        EXPECT_FALSE(v.has("borders")) << flag;
        EXPECT_FALSE(v.has("font")) << flag;
        EXPECT_EQ(v["hasBorders"].number, flag);
    }
}

TEST(JsonLines, MissingTextAndFillAreNull) {
    // A null text pointer gives a JSON null. Black and "no colour" stay apart: text colour 0 is
    // written as #000000, while the missing fill is null.
    JsonValue v = parsed(clitest::cellElement(1, 1, nullptr));
    EXPECT_TRUE(v["displayText"].isNull());
    EXPECT_TRUE(v["fillColor"].isNull());
    EXPECT_EQ(v["textColor"].text, "#000000");
    EXPECT_EQ(v["horizontal"].text, "left");  // 0x8E
    EXPECT_EQ(v["vertical"].text, "bottom");
    EXPECT_FALSE(v["wrap"].boolean);
}

TEST(JsonLines, EscapesAndConvertsTexts) {
    // The parser undoes the escapes, so this checks the texts and not how they are spelled. Bytes
    // above 0x7F are Windows-1252: 0xE9 becomes C3 A9, and 0x80, the euro sign, becomes E2 82 AC.
    // In the sheet name the escaped quote also ends the hex escape, which would otherwise swallow
    // the "e" after it.
    JsonValue v = parsed(clitest::cellElement(1, 1, "q\"b\\s\r\n\t\x01 \xE9\x80"), "Sh\xE9\"et");
    EXPECT_EQ(v["displayText"].text, "q\"b\\s\r\n\t\x01 \xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(v["sheet"].text, "Sh\xC3\xA9\"et");
}

// Short texts that need no work go in whole; the rest byte by byte. Both
// against a plain reference: seeded random texts around the short length's
// edge, of bytes at the edges of what needs work.
TEST(JsonLines, JsonStringsOfEveryLengthAndByteAsByteByByte) {
    // Spells out the rules one byte at a time: quote and backslash get a backslash, 0x80 and up
    // turn into UTF-8, bytes below 0x20 are escaped, and the rest, 0x7F included, is copied.
    auto reference = [](std::string_view text) {
        std::string out = "\"";
        for (char ch : text) {
            // Where char is signed, 0x80 would be negative, miss the branch for high bytes and
            // land among the control characters.
            const auto byte = static_cast<unsigned char>(ch);
            if (byte == '"' || byte == '\\') {
                out += '\\';
                out += ch;
            } else if (byte >= 0x80) {
                hostkit::appendUtf8(out, hostkit::codePointFrom1252(byte));
            } else if (byte < 0x20) {
                const std::map<unsigned char, std::string> named = {
                    {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}, {'\b', "\\b"}, {'\f', "\\f"}};
                auto found = named.find(byte);
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\u%04X", byte);
                out += found != named.end() ? found->second : std::string(hex);
            } else {
                out += ch;
            }
        }
        return out + "\"";
    };
    const unsigned char bytes[] = {'a',  '0',  ' ',  0x1F, 0x20, '"',
                                   '\\', 0x7E, 0x7F, 0x80, 0xFF, 0x00};
    // A fixed seed gives the same texts on each run, so the index printed on failure leads back to
    // its text.
    std::mt19937 random(1252);
    for (int i = 0; i < 5000; ++i) {
        // From 0 to 139 bytes; the empty text must still come out as a pair of quotes.
        const std::size_t length = random() % 140;
        std::string text(length, 'x');
        // Mostly plain texts, so that the whole path is taken too.
        const bool plain = random() % 2 == 0;
        for (char &ch : text) {
            const std::size_t pick = random() % (plain ? 5 : std::size(bytes));
            ch = static_cast<char>(bytes[pick]);
        }
        std::string out = "x";
        appendJsonString1252(out, text);
        ASSERT_EQ(out, "x" + reference(text)) << i;
    }
}

TEST(JsonLines, FaceOfAFullFontFieldStopsAtItsEnd) {
    SheetElement element = clitest::cellElement(1, 1, "x");
    element.cell.hasFont = 1;
    // Fills all 32 bytes and leaves no NUL, so the reader has to stop at the size of the field;
    // running on would add whatever follows it to the name.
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

    // The arguments after the kind are first, last and size. A size of 0 is written as the number
    // 0, not as null.
    JsonValue run = parsed(clitest::rangeElement(SheetElementKind::ColumnWidthRun, 2, 4, 0));
    EXPECT_EQ(run["kind"].text, "columnWidthRun");
    EXPECT_EQ(run["rangeFirst"].number, 2);
    EXPECT_EQ(run["rangeLast"].number, 4);
    EXPECT_EQ(run["rangeSize"].number, 0);
    EXPECT_EQ(parsed(clitest::rangeElement(SheetElementKind::RowHeight, 5, 5, 300))["kind"].text,
              "rowHeight");

    char footer[] = "Page #";
    JsonValue foot = parsed(clitest::textElement(SheetElementKind::FooterText, footer));
    // The JSON names are "footer" and "header", without the "Text" of the enum names, and a null
    // pointer gives a null text as it does for a cell.
    EXPECT_EQ(foot["kind"].text, "footer");
    EXPECT_EQ(foot["text"].text, "Page #");
    EXPECT_TRUE(
        parsed(clitest::textElement(SheetElementKind::HeaderText, nullptr))["text"].isNull());
}

// The exact lines, so that a faster writer cannot change a byte: every
// escape, Windows-1252 bytes above 0x7F, the widest numbers, colours with
// every digit, a border style without a name, an unknown kind.
TEST(JsonLines, ExactLinesOfEachKind) {
    // Column 256 is IV, since 256 = 9 * 26 + 22, the ninth letter and then the twenty-second. 0x81
    // has no character in Windows-1252 and passes through as U+0081, the bytes C2 81.
    SheetElement cell =
        clitest::cellElement(256, 65536, "q\"b\\s\r\n\t\b\f\x01\x1F\x7F \xE9\x80\x81\xFF");
    CellPayload &c = cell.cell;
    // A value whose horizontal part has no name: horizontal becomes null, while vertical and wrap
    // are still decoded.
    c.alignFlags = 0x00E7;
    c.fillColor = 0x00ABCDEF;
    c.textColor = 0x00010203;
    c.hasBorders = 1;
    c.borders[0] = {5, 0x00FF0000};
    c.borders[1] = {7, 0xFFFFFFFF};
    c.borders[2] = {6, 0x0000FF00};
    // The top byte is not 0xFF, so this is not the "no colour" value: the lower three bytes are
    // written and give #FFFFFF.
    c.borders[3] = {8, 0xFEFFFFFF};
    c.hasFont = 1;
    std::strcpy(c.font.face, "Caf\xE9 \"Sans\"");
    // The largest unsigned 32-bit number, which would read -1 if it were printed as signed.
    c.font.size = 4294967295u;
    c.font.italic = 1;
    c.font.underline = 1;
    c.font.extra1 = 255;
    c.auxValue = 4294967295u;
    c.auxFlag = 200;
    SheetElement unknown{};
    // A kind outside the enum still gives a valid line: kind is null and the raw number follows as
    // kindCode.
    unknown.kind = 99;
    char header[] = "Page \xA7 #";

    // The start that all expected lines share. The UTF-8 bytes sit in an ordinary literal between
    // the raw ones, because a raw literal does not read hex escapes.
    const std::string sheet = R"({"sheetNumber":3,"sheet":"Sh)"
                              "\xC3\xA9"
                              R"(\"et\\",)";
    // The elements are written without a typed value, hence the null type, value and numberFormat
    // in the cell's line. The row height is the smallest 32-bit integer, spelled -2147483647 - 1
    // because 2147483648 does not fit an int.
    const struct {
        SheetElement element;
        std::string line;
    } cases[] = {
        {cell, sheet +
                   R"("kind":"cell","column":256,"row":65536,"ref":"IV65536",)"
                   R"("displayText":"q\"b\\s\r\n\t\b\f\u0001\u001F)"
                   "\x7F \xC3\xA9\xE2\x82\xAC\xC2\x81\xC3\xBF"
                   R"(","type":null,"value":null,)"
                   R"("alignFlags":231,"horizontal":null,"vertical":"middle","wrap":true,)"
                   R"("fillColor":"#EFCDAB","textColor":"#030201","hasBorders":1,"borders":[)"
                   R"({"side":"left","style":5,"styleName":"thin","color":"#0000FF"},)"
                   R"({"side":"top","style":7,"styleName":null,"color":null},)"
                   R"({"side":"right","style":6,"styleName":"double","color":"#00FF00"},)"
                   R"({"side":"bottom","style":8,"styleName":"thick","color":"#FFFFFF"}],)"
                   R"("hasFont":1,"font":{"face":"Caf)"
                   "\xC3\xA9"
                   R"( \"Sans\"","size":4294967295,"bold":false,"italic":true,"underline":true,)"
                   R"("strikeout":false,"extra1":255,"extra2":0},"auxValue":4294967295,)"
                   R"("auxFlag":200,"cellCode":7,"cellSubCode":0,"numberFormat":null})"},
        {clitest::sheetInfoElement(),
         sheet + R"("kind":"sheetInfo","infoTag":1,"rowCount":254,"columnCount":254,)"
                 R"("printFlag1":0,"printFlag2":0,"defaultColumnWidth":964,"defaultRowHeight":244,)"
                 R"("pageValue1":576,"pageValue2":576,"pageValue3":480,"pageValue4":480,)"
                 R"("pageValue5":0,"hasDefaultFont":1,"defaultFont":{"face":"Arial","size":10,)"
                 R"("bold":false,"italic":false,"underline":false,"strikeout":false,"extra1":0,)"
                 R"("extra2":18},"sheetFill":null})"},
        {clitest::rangeElement(SheetElementKind::RowHeight, 7, 7, -2147483647 - 1),
         sheet + R"("kind":"rowHeight","rangeFirst":7,"rangeLast":7,"rangeSize":-2147483648})"},
        {clitest::textElement(SheetElementKind::HeaderText, header),
         sheet + R"("kind":"header","text":"Page )"
                 "\xC2\xA7"
                 R"( #"})"},
        {unknown, sheet + R"("kind":null,"kindCode":99})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(elementJson(3, "Sh\xE9\"et\\", c.element), c.line) << c.element.kind;
    std::string appended = "x";
    appendElementJson(appended, 3, "Sh\xE9\"et\\", unknown);
    // Index 4 is the unknown kind, the element just appended; a case inserted before it means
    // changing this index.
    EXPECT_EQ(appended, "x" + cases[4].line);
}

TEST(JsonLines, TypedFieldsOfEachType) {
    // Shared by all calls of the lambda, which sets type, number, formula, text and both lengths
    // anew. Bytes of an earlier iso text stay behind, and an isoLength of 0 is what marks them as
    // unused.
    wbr::CellValue value{};
    auto typed = [&](wbr::ValueType type, double number, const char *text, uint8_t formula) {
        value.type = type;
        value.number = number;
        value.formula = formula;
        value.text = text;
        value.textLength = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
        value.isoLength = 0;
        // For the other types the same argument doubles as the ISO form, which is held in the
        // value itself with its own length.
        if (type != wbr::ValueType::Text && text) {
            std::strcpy(value.iso, text);
            value.isoLength = static_cast<uint8_t>(std::strlen(text));
        }
        std::string out;
        appendTypedFields(out, &value);
        return out;
    };
    using wbr::ValueType;
    EXPECT_EQ(typed(ValueType::Number, -352334.47, nullptr, 0),
              R"(,"type":"number","value":-352334.47)");
    // Negative zero keeps its sign and a fraction. The formula key appears when the flag is set
    // and is left out otherwise, as the line before shows.
    EXPECT_EQ(typed(ValueType::Number, -0.0, nullptr, 1),
              R"(,"type":"number","value":-0.0,"formula":true)");
    // JSON has no infinity, so the value is null while the type still says number.
    EXPECT_EQ(typed(ValueType::Number, std::numeric_limits<double>::infinity(), nullptr, 0),
              R"(,"type":"number","value":null)");
    // The serial keeps its fraction although the date text drops it: .75 of a day is 18:00, which
    // a Date does not show.
    EXPECT_EQ(typed(ValueType::Date, 41689.75, "2014-02-19", 0),
              R"(,"type":"date","value":"2014-02-19","serial":41689.75)");
    EXPECT_EQ(
        typed(ValueType::DateTime, 41689.5, "2014-02-19T12:00:00", 1),
        R"(,"type":"datetime","value":"2014-02-19T12:00:00","serial":41689.5,"formula":true)");
    EXPECT_EQ(typed(ValueType::Text, 0, "caf\xE9 \"x\"", 0), R"(,"type":"text","value":"caf)"
                                                             "\xC3\xA9"
                                                             R"( \"x\"")");
    EXPECT_EQ(typed(ValueType::Error, 0, nullptr, 1),
              R"(,"type":"error","value":null,"formula":true)");
    EXPECT_EQ(typed(ValueType::Blank, 0, nullptr, 0), R"(,"type":"blank","value":null)");
    // No value at all is told apart from a blank one: here the type is null as well.
    std::string none;
    appendTypedFields(none, nullptr);
    EXPECT_EQ(none, R"(,"type":null,"value":null)");
}

TEST(JsonLines, LeanStylesTellNumberFormatsApart) {
    SheetElement element = clitest::cellElement(1, 1, "1.50");
    wbr::CellValue fixed{};
    fixed.type = wbr::ValueType::Number;
    fixed.family = wbr::FormatFamily::Fixed;
    fixed.formatCode = 0x10;
    fixed.decimals = 2;
    fixed.number = 1.5;
    wbr::CellValue picture = fixed;
    picture.family = wbr::FormatFamily::Custom;
    picture.formatCode = 0x71;
    picture.decimals = 0;
    char text[] = "N0.00";
    picture.customFormat = text;
    char same[] = "N0.00";  // the same text elsewhere: the same style
    wbr::CellValue again = picture;
    again.customFormat = same;
    // All four cells share one element, so the number format alone decides the style. In order
    // they get styles 1, 2, 2, 1: the third points to another array with equal text, so formats
    // are compared by content and not by address.
    LeanJson lean;
    std::string out;
    for (const wbr::CellValue *value : {&fixed, &picture, &again, &fixed})
        lean.appendElement(out, 1, "A", element, value);
    EXPECT_EQ(lean.styleCount(), 2u);
    EXPECT_NE(out.find(R"("numberFormat":{"kind":"fixed","code":16,"decimals":2,"text":null}})"),
              std::string::npos)
        << out;
    EXPECT_NE(
        out.find(R"("numberFormat":{"kind":"custom","code":113,"decimals":0,"text":"N0.00"}})"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find(R"("style":2,"type":"number","value":1.5})"), std::string::npos) << out;
}

// The full form's fast lines (styles made once and copied, short texts in
// one piece) against the slow path, element by element: a table at the
// edges, then seeded random cells over a few looks, so that styles are met
// again, in other columns, with stray bytes where no field is read.
struct TypedCase {
    // Passed on when present is true; otherwise the writers get a null pointer, the case of a cell
    // without typed data.
    wbr::CellValue value{};
    bool present = true;
};

// Decimals, formula and customFormat stay zero or null from the value-initialisation; callers
// change what they need afterwards, even the type.
wbr::CellValue numberValue(double number, wbr::FormatFamily family, uint8_t code) {
    wbr::CellValue value{};
    value.type = wbr::ValueType::Number;
    value.number = number;
    value.family = family;
    value.formatCode = code;
    return value;
}

// Runs one element through both writers and checks them against elementJson. The writers and ids
// carry state over from call to call and must see the same elements in the same order, as ids
// predicts the number LeanJson gives to a new style.
void expectFullLinesAsSlow(FullJson &full, LeanJson &lean, std::map<std::string, uint32_t> &ids,
                           uint32_t sheet, const char *name, const SheetElement &element,
                           const wbr::CellValue *value) {
    std::string fast = "x";
    full.appendElement(fast, sheet, name, element, value);
    // elementJson leaves out the line end that FullJson writes, so it is added before comparing.
    std::string slow = "x" + elementJson(sheet, name, element, value) + "\n";
    // Leaves this helper alone, not the test that called it, and the lean writer then misses the
    // element. The random loop below therefore asks HasFatalFailure after each call.
    ASSERT_EQ(fast, slow);
    // The lean form's style ids follow the style fields of the full line.
    std::string leanLine;
    lean.appendElement(leanLine, sheet, name, element, value);
    if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return;
    // Takes the line from alignFlags to its end, which covers the style fields through
    // numberFormat. A cell text cannot be mistaken for the key, because quotes within a text are
    // escaped.
    const std::string style = slow.substr(slow.find(",\"alignFlags\""));
    // A style met before keeps its old number, since emplace does not overwrite. A new one gets
    // the size before insertion plus one, so the first is 1 and the third is 3.
    const auto id = ids.emplace(style, static_cast<uint32_t>(ids.size() + 1)).first->second;
    // The comma closes the number, so that style 1 is not found in "style":12.
    const std::string named = "\"style\":" + std::to_string(id) + ",";
    EXPECT_NE(leanLine.find(named), std::string::npos) << leanLine << " wants " << named;
}

TEST(JsonLines, FullLinesOfTheFastPathAreTheSlowLines) {
    FullJson full;
    LeanJson lean;
    std::map<std::string, uint32_t> ids;
    std::string longText(300, 'a');
    // 128 bytes of which the last alone needs converting, so a scan that stopped short would copy
    // it raw.
    std::string longEscaped = std::string(127, 'b') + "\xE9";
    char label[] = "Item \"7\"";
    char other[] = "other";
    char custom[] = "N0.00";
    char customAgain[] = "N0.00";
    char customOther[] = "N#,##0";
    struct Case {
        uint32_t column, row;
        const char *text;
        TypedCase typed;
    };
    wbr::CellValue text{};
    text.type = wbr::ValueType::Text;
    text.text = label;
    text.textLength = static_cast<uint32_t>(std::strlen(label));
    wbr::CellValue textOther = text;
    textOther.text = other;
    textOther.textLength = 5;
    // The display text of its case is "ab", which equals this value up to the zero byte. A
    // comparison that stopped there would reuse the display text and lose the last two bytes.
    wbr::CellValue withZero = text;  // a value that holds a zero byte
    withZero.text = "ab\0c";
    withZero.textLength = 4;
    wbr::CellValue date = numberValue(41689.75, wbr::FormatFamily::DateForm, 8);
    date.type = wbr::ValueType::DateTime;
    std::strcpy(date.iso, "2014-02-19T18:00:00");
    date.isoLength = 19;
    date.formula = 1;
    wbr::CellValue picture = numberValue(1.5, wbr::FormatFamily::Custom, 0x71);
    picture.customFormat = custom;
    wbr::CellValue pictureAgain = picture;
    pictureAgain.customFormat = customAgain;
    wbr::CellValue pictureOther = picture;
    pictureOther.customFormat = customOther;
    wbr::CellValue blank{};
    wbr::CellValue error{};
    error.type = wbr::ValueType::Error;
    // Columns and rows sit where their written form changes: 9 and 10 gain a digit, 26 and 27 go
    // from Z to AA, 52 and 53 from AZ to BA, and 4294967295 is the longest row. Display texts are
    // equal to the typed text, a prefix of it, or different, which matters to a writer that reuses
    // one for the other.
    const Case cases[] = {
        {1, 1, "1", {numberValue(1, wbr::FormatFamily::General, 0)}},
        {9, 9, "x", {numberValue(-0.0, wbr::FormatFamily::Fixed, 16)}},
        {10, 10, "", {numberValue(1e300, wbr::FormatFamily::Scientific, 1)}},
        {26,
         99,
         nullptr,
         {numberValue(std::numeric_limits<double>::quiet_NaN(), wbr::FormatFamily::General, 0)}},
        {27, 100, "Item \"7\"", {text}},
        {52, 65536, "Item \"7\"", {textOther}},
        {28, 7, "other", {textOther}},
        {28, 8, "othe", {textOther}},
        {28, 9, "Item 7", {textOther}},
        {28, 10, "ab", {withZero}},
        {53, 4294967295u, "caf\xE9\n", {text}},
        {255, 1000000, longText.c_str(), {date}},
        {256, 1, longEscaped.c_str(), {picture}},
        {256, 2, "1.50", {pictureAgain}},
        {256, 3, "1.50", {pictureOther}},
        {3, 3, "", {blank}},
        {4, 4, "#ERR", {error}},
        {5, 5, "none", {wbr::CellValue{}, false}},
    };
    for (const Case &c : cases) {
        SheetElement element = clitest::cellElement(c.column, c.row, c.text);
        expectFullLinesAsSlow(full, lean, ids, 1, "Sh\xE9\"et", element,
                              c.typed.present ? &c.typed.value : nullptr);
    }
    // Other kinds, and a second sheet that changes the line's start.
    expectFullLinesAsSlow(full, lean, ids, 1, "A", clitest::sheetInfoElement(), nullptr);
    SheetElement first = clitest::cellElement(1, 1, "1");
    expectFullLinesAsSlow(full, lean, ids, 2, "Sh\xE9\"et", first, &text);
    // Same sheet number as the call before but another name, so a line start kept from the last
    // cell has to depend on the name too.
    expectFullLinesAsSlow(full, lean, ids, 2, "B", first, &text);

    std::mt19937 random(26);
    auto pick = [&](uint32_t count) { return static_cast<uint32_t>(random() % count); };
    uint32_t row = 1;
    for (int i = 0; i < 20000; ++i) {
        // About half the cells stay in the row of the cell before, which tests a row text that is
        // kept as well as one made anew.
        if (pick(2)) row = 1 + pick(100000);  // else the row of the cell before
        SheetElement element = clitest::cellElement(1 + pick(256), row, "12.50");
        CellPayload &cell = element.cell;
        // A few looks, each field from a short list, so that looks repeat.
        cell.alignFlags = static_cast<uint16_t>(std::array<int, 3>{0x86, 0x8A, 0x29}[pick(3)]);
        cell.fillColor = pick(2) ? kNoColor : 0x00C0C0C0;
        cell.hasBorders = pick(3);  // 2: the borders mean nothing
        cell.hasFont = pick(3);
        for (ElementBorder &border : cell.borders)
            border = {static_cast<uint8_t>(pick(2) * 5), pick(2) ? 0u : 0x00FF0000u};
        std::strcpy(cell.font.face, pick(2) ? "Arial" : "Courier");
        cell.font.face[20] = static_cast<char>(pick(2));  // after the NUL: no part of the face
        cell.font.bold = static_cast<uint8_t>(pick(2));
        cell.font.size = 10 + pick(2);
        // Belongs to the style fields, so two cells that differ here alone need two styles.
        cell.auxValue = pick(2);
        // Either a number with at most two decimals, such as 12345 / 100 = 123.45, or a 32-bit
        // integer divided by 2 to the 20th, which can need many digits.
        wbr::CellValue value = numberValue(
            pick(2) ? static_cast<double>(pick(100000)) / 100 : std::ldexp(random(), -20),
            pick(2) ? wbr::FormatFamily::Fixed : wbr::FormatFamily::General, 16);
        value.decimals = static_cast<uint8_t>(pick(3));
        if (pick(4) == 0) value.customFormat = pick(2) ? custom : customOther;
        value.formula = static_cast<uint8_t>(pick(2));
        // About one cell in twenty goes without a typed value; its numberFormat is null, which
        // makes a style of its own.
        expectFullLinesAsSlow(full, lean, ids, 1, "Orders", element, pick(20) ? &value : nullptr);
        if (HasFatalFailure()) return;
    }
    // Equal counts show that stray bytes did not split a style and that different ones were not
    // merged. The table's cells count too: neither writer starts its styles again on a new sheet.
    EXPECT_EQ(full.styleCount(), ids.size());
    EXPECT_EQ(lean.styleCount(), ids.size());
}

}  // namespace
}  // namespace wbrconv
