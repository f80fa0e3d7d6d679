// wbr json and wbr html on workbook files.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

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

// One sheet with a font, a styled attribute, a hidden column B, a wide
// column C, a tall row 2, a page header, a label and a number.
std::vector<uint8_t> styledWorkbook() {
    // Attributes and fonts are numbered from 1 in the order they are recorded, so
    // attributeWordFor(1) gives all three cells the single look defined below.
    hostkit::RecordBuilder book;
    book.beginFile();
    book.font(12, 0x03, "Courier New");  // bold italic
    // Fixed with 2 decimals, fill colour A (index 9) by pattern 1, red text
    // (index 4), font 1, a thin line on border 4.
    book.attribute(testsupport::attributeBytes({.format = 0x12,
                                                .colors = 0x09,
                                                .patternAndText = 0x41,
                                                .font = 1,
                                                .borders = 0x40,
                                                .borderColors12 = 0x33,
                                                .borderColors34 = 0x33}));
    book.printSettingsBegin();
    book.pageHeader("Head <er>");
    book.printSettingsEnd();
    book.beginSheet(0);
    book.sheetName("Look & Feel");
    // Columns and rows count from 0, column first, so (2, 1) reaches to C2, the last cell written.
    book.extent(2, 1);
    // Bit 0 stands for column A, so 0x02 hides column B alone.
    book.hiddenColumns(Body().u8(0x02));
    // Sizes are in twentieths of a point: 3000 becomes the 150pt and 500 the 25pt that the HTML
    // test looks for.
    book.columnWidth(2, 3000);
    book.rowHeight(1, 500);
    // The text mixes markup characters with the single byte E9, so one label tests both escaping
    // and the conversion to UTF-8.
    book.label(0, 0, "<b>\"tag\"</b> & caf\xE9", hostkit::attributeWordFor(1));
    book.label(1, 0, "hidden", hostkit::attributeWordFor(1));
    book.number(2, 1, 2.5, hostkit::attributeWordFor(1));
    book.endSheet();
    book.endFile();
    return book.bytes();
}

// A line that does not parse is reported and left out while the rest are still read, so the result
// can be shorter than the text. Empty text gives an empty list without a failure, which is why
// callers check for that themselves.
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
    // getline also accepts a last line with no newline, so the ending has to be checked on the
    // text itself.
    EXPECT_TRUE(text.empty() || text.back() == '\n');
    return lines;
}

// The pointer leads into the caller's vector and holds only while that vector lives unchanged. It
// is null when no cell has the reference.
const JsonValue *findCell(const std::vector<JsonValue> &lines, const std::string &ref) {
    for (const JsonValue &line : lines)
        if (line["kind"].text == "cell" && line["ref"].text == ref) return &line;
    return nullptr;
}

TEST(WbrJson, OneObjectPerElementWithTheFieldsOfItsKind) {
    clitest::TempDir dir;
    std::string book = dir.file("book.wb2", styledWorkbook());
    std::string target = dir.join("book.jsonl");
    clitest::RunResult run = runCli({"json", "--full", book, "-o", target});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<JsonValue> lines = jsonLines(clitest::readFile(target));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()["kind"].text, "sheetInfo");
    // The sheet recorded with index 0 comes out as number 1, and each line must carry it along
    // with the name.
    for (const JsonValue &line : lines) {
        EXPECT_EQ(line["sheet"].text, "Look & Feel");
        EXPECT_EQ(line["sheetNumber"].number, 1);
    }
    // Both flags start false, so a line that is absent fails the test just as a wrong one does.
    bool hiddenRun = false, header = false;
    for (const JsonValue &line : lines) {
        // Columns count from 1 in this output, so rangeFirst 2 is column B, and its hidden state
        // shows as a width of 0.
        if (line["kind"].text == "columnWidthRun" && line["rangeFirst"].number == 2)
            hiddenRun = line["rangeSize"].number == 0;
        if (line["kind"].text == "header") header = line["text"].text == "Head <er>";
    }
    EXPECT_TRUE(hiddenRun);
    EXPECT_TRUE(header);

    const JsonValue *label = findCell(lines, "A1");
    ASSERT_NE(label, nullptr);
    // The byte E9 of the workbook has become the two UTF-8 bytes C3 A9, and the quotes and angle
    // brackets are back to plain characters after parsing.
    EXPECT_EQ((*label)["displayText"].text, "<b>\"tag\"</b> & caf\xC3\xA9");
    EXPECT_EQ((*label)["fillColor"].text, "#FFFF00");
    EXPECT_EQ((*label)["textColor"].text, "#FF0000");
    EXPECT_EQ((*label)["font"]["face"].text, "Courier New");
    EXPECT_TRUE((*label)["font"]["bold"].boolean);
    // Border 4 of the attribute is item 3 here, counting from 0. With fewer than four borders,
    // at() throws instead of reading past the end.
    EXPECT_EQ((*label)["borders"].items.at(3)["style"].number, 5);
    // The attribute sets no alignment, so left for this label and right for the number below
    // follow from the kind of cell.
    EXPECT_EQ((*label)["horizontal"].text, "left");

    // The number was recorded at column 2, row 1, counted from 0, which is C2. Its two fixed
    // decimals turn 2.5 into "2.50".
    const JsonValue *number = findCell(lines, "C2");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ((*number)["displayText"].text, "2.50");
    EXPECT_EQ((*number)["horizontal"].text, "right");
}

TEST(WbrJson, RealWorkbooksGiveValidLines) {
    SKIP_WITHOUT_SAMPLES();
    for (const char *file : {"testQuattro.wb1", "crlfq9.wb2", "gantt.wb3"}) {
        clitest::RunResult run = runCli({"json", "--full", testsupport::samplesDir() + "/" + file});
        EXPECT_EQ(run.exitCode, 0) << file << ": " << run.err;
        std::vector<JsonValue> lines = jsonLines(run.out);
        // Without this, a run that printed nothing would pass, since the loop below would have no
        // line to check.
        ASSERT_FALSE(lines.empty()) << file;
        for (const JsonValue &line : lines) {
            EXPECT_EQ(line["sheet"].text, "A");
            EXPECT_FALSE(line["kind"].isNull());
        }
    }
}

// Where two values differ, as a path such as "borders[2].color"; empty when
// they are equal.
std::string firstDifference(const JsonValue &a, const JsonValue &b, const std::string &path) {
    // Types are compared first because the switch then reads only the member that belongs to a's
    // type.
    if (a.type != b.type) return path + " (type)";
    switch (a.type) {
        case JsonValue::Type::Null: return {};
        case JsonValue::Type::Bool: return a.boolean == b.boolean ? "" : path;
        // Exact comparison works here because both sides are parsed from printed numbers and no
        // arithmetic is done on them.
        case JsonValue::Type::Number: return a.number == b.number ? "" : path;
        case JsonValue::Type::String: return a.text == b.text ? "" : path;
        case JsonValue::Type::Array:
            // Equal lengths are settled first, so b.items[i] stays in range in the loop.
            if (a.items.size() != b.items.size()) return path + " (length)";
            for (std::size_t i = 0; i < a.items.size(); ++i) {
                std::string at =
                    firstDifference(a.items[i], b.items[i], path + "[" + std::to_string(i) + "]");
                if (!at.empty()) return at;
            }
            return {};
        case JsonValue::Type::Object:
            for (const auto &[key, value] : a.fields) {
                if (!b.has(key)) return path + "." + key + " (missing)";
                std::string at = firstDifference(value, b[key], path + "." + key);
                if (!at.empty()) return at;
            }
            // The loop above walks a's keys only, so a key that b alone holds needs this second
            // pass.
            for (const auto &field : b.fields)
                if (!a.has(field.first)) return path + "." + field.first + " (extra)";
            return {};
    }
    return {};
}

// Two sheets, cells of several looks, a blank cell (no text) and a cell
// under the same look on the second sheet, so that style ids span sheets.
std::vector<uint8_t> twoSheetWorkbook() {
    hostkit::RecordBuilder book;
    book.beginFile();
    book.font(10, 0x00, "Arial");
    book.font(12, 0x02, "Times New Roman");
    // Each call records one more attribute, so the three calls below define looks 1, 2 and 3 in
    // that order, and the cells refer to them by those numbers.
    auto attribute = [&](uint8_t format, uint8_t align, uint8_t font, uint8_t borders) {
        book.attribute(testsupport::attributeBytes({.format = format,
                                                    .alignment = align,
                                                    .colors = 0x09,
                                                    .patternAndText = 0x31,
                                                    .font = font,
                                                    .borders = borders,
                                                    .borderColors12 = 0x33,
                                                    .borderColors34 = 0x33}));
    };
    attribute(0x12, 0x00, 1, 0x00);
    attribute(0x02, 0x83, 2, 0x45);
    attribute(0x41, 0x02, 1, 0x80);
    for (uint8_t sheet = 0; sheet < 2; ++sheet) {
        book.beginSheet(sheet);
        book.sheetName(sheet == 0 ? "First" : "Second \"two\"");
        book.extent(3, 3);
        book.label(0, 0, "Title over the columns", hostkit::attributeWordFor(2));
        book.number(1, 1, 12.5, hostkit::attributeWordFor(1));
        book.number(2, 1, 0.25, hostkit::attributeWordFor(3));
        // This cell is given no attribute word, so a cell without a look of its own is covered as
        // well.
        book.integer(3, 2, -7);
        // B4 has look 1 on the first sheet and look 3 on the second, so a style remembered by cell
        // position would give the wrong result.
        book.blank(1, 3, hostkit::attributeWordFor(sheet == 0 ? 1 : 3));
        book.formula(0, 3, 3.5, hostkit::attributeWordFor(1));
        book.endSheet();
    }
    book.endFile();
    return book.bytes();
}

// The lean lines joined with their style lines give back every line of the
// full form, field for field, in the same order.
TEST(WbrJson, LeanCellsJoinedWithTheirStylesGiveTheFullForm) {
    clitest::TempDir dir;
    std::vector<std::string> books{dir.file("styled.wb2", styledWorkbook()),
                                   dir.file("two.wb2", twoSheetWorkbook())};
    // The two built workbooks are tested everywhere, and the samples only join them where their
    // folder is set.
    if (!testsupport::samplesDir().empty())
        for (const char *file : {"testQuattro.wb1", "testQuattro.wb2", "crlfq9.wb2", "gantt.wb3"})
            books.push_back(testsupport::samplesDir() + "/" + file);
    for (const std::string &book : books) {
        SCOPED_TRACE(book);
        clitest::RunResult full = runCli({"json", "--full", book});
        clitest::RunResult lean = runCli({"json", book});
        ASSERT_EQ(full.exitCode, 0) << full.err;
        ASSERT_EQ(lean.exitCode, 0) << lean.err;
        std::vector<JsonValue> fullLines = jsonLines(full.out);
        std::vector<JsonValue> leanLines = jsonLines(lean.out);

        // JSON numbers are parsed as doubles, so they serve as keys directly. Small whole numbers
        // are exact in a double, which makes the lookups reliable.
        std::map<double, std::string> sheetNames;
        std::map<double, JsonValue> styles;
        std::vector<JsonValue> joined;
        // One pass is enough because order is part of what is tested: a sheet line must come
        // before the sheet's elements and a style line before the first cell that uses it.
        for (const JsonValue &line : leanLines) {
            const std::string &kind = line["kind"].text;
            if (kind == "sheet") {
                sheetNames[line["sheetNumber"].number] = line["sheet"].text;
                continue;
            }
            if (kind == "style") {
                const double id = line["id"].number;
                EXPECT_EQ(styles.count(id), 0u) << "style " << id << " written twice";
                // Ids run from 1 without gaps, so with two styles already stored the next must be
                // 3.
                EXPECT_EQ(id, static_cast<double>(styles.size() + 1));
                JsonValue fields = line;
                // What remains is the look alone. With the id left in, any two styles would differ
                // and the search for duplicates below could never fail.
                fields.fields.erase("kind");
                fields.fields.erase("id");
                // A new style must differ from every earlier one, otherwise two ids would stand
                // for the same look. These are objects, so a difference gives a path that starts
                // with a dot and is not empty.
                for (const auto &[earlier, look] : styles)
                    EXPECT_FALSE(firstDifference(look, fields, "").empty())
                        << "styles " << earlier << " and " << id << " are alike";
                styles[id] = fields;
                continue;
            }
            ASSERT_EQ(sheetNames.count(line["sheetNumber"].number), 1u)
                << "an element before its sheet line";
            // Elements other than cells are expected to be the same in both forms, so they join
            // the list unchanged.
            if (kind != "cell") {
                joined.push_back(line);
                continue;
            }
            std::size_t typed = 0;
            for (const char *key : {"type", "value", "serial", "formula"})
                typed += line.fields.count(key);
            // The seven are sheetNumber, kind, ref, row, column, style and text. A cell that also
            // has a type and a value must therefore have exactly nine fields.
            EXPECT_EQ(line.fields.size(), 7u + typed)
                << "a lean cell holds more than its place and value";
            auto style = styles.find(line["style"].number);
            ASSERT_NE(style, styles.end()) << "a cell names a style not yet written";
            // A copy is filled in, because later cells with the same style need the stored look as
            // it was.
            JsonValue cell = style->second;
            for (const char *key : {"sheetNumber", "kind", "ref", "row", "column"})
                cell.fields[key] = line[key];
            // Only keys that are present are copied. An entry made for an absent one would show up
            // as an extra field against the full form.
            for (const char *key : {"type", "value", "serial", "formula"})
                if (line.fields.count(key)) cell.fields[key] = line[key];
            // The style has no sheet name, so this creates the field. Its type must be set too,
            // since firstDifference compares types before texts.
            cell.fields["sheet"].type = JsonValue::Type::String;
            cell.fields["sheet"].text = sheetNames[line["sheetNumber"].number];
            cell.fields["displayText"] = line["text"];
            joined.push_back(cell);
        }
        // The sizes must agree before lines are paired by index, and a line lost or added in the
        // lean form stops the test here.
        ASSERT_EQ(joined.size(), fullLines.size());
        for (std::size_t i = 0; i < joined.size(); ++i)
            EXPECT_EQ(firstDifference(fullLines[i], joined[i], "line " + std::to_string(i + 1)),
                      "");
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
    // The label is the only source of a <b> in this workbook, so finding one anywhere would mean
    // its text had reached the page unescaped.
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;&quot;tag&quot;&lt;/b&gt; &amp; caf\xC3\xA9"), std::string::npos);
    EXPECT_NE(html.find("<h2>Look &amp; Feel</h2>"), std::string::npos);
    EXPECT_NE(html.find("Head &lt;er&gt;"), std::string::npos);
    // The cell of the hidden column is still written, with its text, and only marked as hidden, so
    // the columns after it keep their places.
    EXPECT_NE(html.find("data-ref=\"B1\" hidden>hidden</td>"), std::string::npos);
    EXPECT_NE(html.find("<col style=\"width:150pt\">"), std::string::npos);
    // The row recorded with index 1 is headed 2, and its height of 500 twentieths of a point is
    // 25pt.
    EXPECT_NE(html.find("<tr style=\"height:25pt\"><th>2</th>"), std::string::npos);
    EXPECT_NE(html.find(">2.50</td>"), std::string::npos);
}

}  // namespace
