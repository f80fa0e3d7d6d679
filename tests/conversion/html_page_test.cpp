#include "conversion/html_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "conversion/text_encoding.h"
#include "support/cli_elements.h"

namespace wbrconv {
namespace {

using clitest::cellElement;
using clitest::rangeElement;

bool contains(const std::string &page, const std::string &part) {
    return page.find(part) != std::string::npos;
}

TEST(HtmlPage, EscapesTextsAndConvertsThemToUtf8) {
    HtmlPage page("a<b>&\"c\".wb2");
    page.beginSheet("<Sheet>");
    page.add(clitest::sheetInfoElement());
    page.add(cellElement(1, 1, "<script>alert('x')</script> & caf\xE9"));
    page.add(cellElement(2, 1, "nul\x01l"));
    std::string html = page.finish();
    EXPECT_FALSE(contains(html, "<script>"));
    EXPECT_TRUE(
        contains(html, "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; caf\xC3\xA9"));
    EXPECT_TRUE(contains(html, "<title>a&lt;b&gt;&amp;&quot;c&quot;.wb2</title>"));
    EXPECT_TRUE(contains(html, "<h2>&lt;Sheet&gt;</h2>"));
    EXPECT_TRUE(contains(html, "nul\xEF\xBF\xBDl"));
}

TEST(HtmlPage, UnescapedRunsOfUtf8WriteWhatEachCharacterWould) {
    // The UTF-8 texts go out a run at a time; every byte in the middle of a
    // text and at its ends, written as the code point at a time of Windows-1252.
    for (int byte = 0; byte < 256; ++byte) {
        const char ch = static_cast<char>(byte);
        for (const std::string &text :
             {std::string(1, ch), "ab" + std::string(1, ch) + "cd" + std::string(2, ch)}) {
            std::string expected, written;
            appendHtmlText1252(expected, text);
            appendHtmlTextUtf8(written, utf8From1252(text));
            EXPECT_EQ(written, expected) << byte;
        }
    }
}

TEST(HtmlPage, PlacesCellsAtTheirRowsAndColumnsWithSizes) {
    HtmlPage page("book");
    page.beginSheet("A");
    page.add(clitest::sheetInfoElement());
    page.add(rangeElement(SheetElementKind::ColumnWidthRun, 2, 2, 2000));
    page.add(rangeElement(SheetElementKind::RowHeight, 3, 3, 600));
    page.add(rangeElement(SheetElementKind::RowHeight, 3, 3, 900));  // an older record's height
    page.add(cellElement(4, 3, "far"));
    std::string html = page.finish();
    EXPECT_TRUE(contains(html,
                         "<col style=\"width:48.2pt\"><col style=\"width:100pt\">"
                         "<col style=\"width:48.2pt\"><col style=\"width:48.2pt\">"));
    EXPECT_TRUE(contains(html, "<thead><tr><th></th><th>A</th><th>B</th><th>C</th><th>D</th>"));
    EXPECT_TRUE(contains(html, "<tr><th>1</th><td colspan=\"4\"></td></tr>"));
    EXPECT_TRUE(contains(html,
                         "<tr style=\"height:30pt\"><th>3</th><td colspan=\"3\"></td>"
                         "<td class=\"c1\" data-ref=\"D3\">far</td></tr>"));
    EXPECT_TRUE(contains(html, "#sheet-1 tbody tr{height:12.2pt}"));
}

TEST(HtmlPage, HidesHiddenColumnsAndRows) {
    HtmlPage page("book");
    page.beginSheet("A");
    page.add(clitest::sheetInfoElement());
    page.add(rangeElement(SheetElementKind::ColumnWidthRun, 2, 2, 0));
    page.add(rangeElement(SheetElementKind::RowHeight, 2, 2, 0));
    page.add(cellElement(1, 1, "shown"));
    page.add(cellElement(2, 1, "secret"));
    page.add(cellElement(3, 1, "after"));
    page.add(cellElement(1, 2, "hidden row"));
    std::string html = page.finish();
    // No column box for B, its cells and header out of the layout.
    EXPECT_TRUE(contains(html,
                         "<colgroup><col style=\"width:30pt\"><col style=\"width:48.2pt\">"
                         "<col style=\"width:48.2pt\"></colgroup>"));
    EXPECT_TRUE(contains(html, "<th hidden>B</th>"));
    EXPECT_TRUE(contains(html, "<td class=\"c1\" data-ref=\"B1\" hidden>secret</td>"));
    EXPECT_TRUE(contains(html, "<tr hidden><th>2</th>"));
    EXPECT_TRUE(contains(html, "width:126.4pt"));  // 30 + 2 x 48.2 points
}

TEST(HtmlPage, CellLooksBecomeSharedClasses) {
    SheetElement bold = cellElement(1, 1, "1");
    bold.cell.alignFlags = 0x0088;  // right, no vertical given, no wrap
    bold.cell.hasFont = 1;
    std::strcpy(bold.cell.font.face, "Arial");
    bold.cell.font.size = 12;
    bold.cell.font.bold = 1;
    bold.cell.font.underline = 1;
    bold.cell.fillColor = 0x0000FFFF;  // yellow
    bold.cell.hasBorders = 1;
    bold.cell.borders[0] = {5, 0};
    bold.cell.borders[3] = {6, 0x00FF0000};
    std::string css = cellDeclarations(bold.cell);
    EXPECT_EQ(css,
              "font-family:\"Arial\",sans-serif;font-size:12pt;font-weight:bold;"
              "text-decoration:underline;color:#000000;background-color:#FFFF00;"
              "text-align:right;border-left:1px solid #000000;border-bottom:3px double #0000FF;");

    SheetElement wrapped = cellElement(1, 2, "a\r\nb");
    wrapped.cell.alignFlags = 0x0025;  // top, centre, wrap
    EXPECT_EQ(cellDeclarations(wrapped.cell),
              "color:#000000;text-align:center;vertical-align:top;"
              "white-space:pre-wrap;overflow-wrap:break-word;");

    HtmlPage page("book");
    page.beginSheet("A");
    page.add(bold);
    SheetElement again = bold;
    again.cell.row = 3;
    page.add(again);
    page.add(wrapped);
    SheetElement oneLine = cellElement(2, 2, "c\r\nd");
    page.add(oneLine);
    std::string html = page.finish();
    EXPECT_TRUE(contains(html, "table.grid td.c1{" + css + "}"));
    EXPECT_TRUE(contains(html, "td.c3{color:#000000;}"));
    EXPECT_FALSE(contains(html, "td.c4{"));  // the second bold cell shares c1
    EXPECT_TRUE(contains(html, "<td class=\"c1\" data-ref=\"A3\">1</td>"));
    EXPECT_TRUE(contains(html, ">a\nb</td>"));  // kept in a wrapping cell
    EXPECT_TRUE(contains(html, ">c d</td>"));   // one line otherwise
}

TEST(HtmlPage, FontFacesCannotBreakOutOfTheStyleSheet) {
    SheetElement cell = cellElement(1, 1, "x");
    cell.cell.hasFont = 1;
    std::strcpy(cell.cell.font.face, "</style><b\"");
    std::string css = cellDeclarations(cell.cell);
    EXPECT_EQ(css.find('<'), std::string::npos);
    EXPECT_EQ(css.find("\"<"), std::string::npos);
    EXPECT_TRUE(contains(css, "\\3C /style\\3E \\3C b\\22 "));
}

TEST(HtmlPage, SheetsGetHeadingsHeaderFooterAndBackground) {
    HtmlPage page("book");
    page.beginSheet("First");
    SheetElement info = clitest::sheetInfoElement();
    info.info.sheetFill = 0x00C0C0C0;
    page.add(info);
    char header[] = "Report & <b>";
    char footer[] = "Page #";
    page.add(clitest::textElement(SheetElementKind::HeaderText, header));
    page.add(clitest::textElement(SheetElementKind::FooterText, footer));
    page.add(cellElement(1, 1, "x"));
    page.beginSheet("");
    std::string html = page.finish();
    EXPECT_TRUE(contains(html, "<a href=\"#sheet-1\">First</a><a href=\"#sheet-2\">Sheet 2</a>"));
    EXPECT_TRUE(contains(html, "<div class=\"page-header\">Report &amp; &lt;b&gt;</div>"));
    EXPECT_TRUE(contains(html, "<div class=\"page-footer\">Page #</div>"));
    EXPECT_TRUE(contains(html, "background-color:#C0C0C0;"));
    EXPECT_TRUE(contains(html, "style=\"font-family:&quot;Arial&quot;,sans-serif;font-size:10pt;"));
    EXPECT_TRUE(contains(html, "<section class=\"sheet\" id=\"sheet-2\" data-sheet=\"\">"));
    EXPECT_TRUE(contains(html, "This sheet has no cells."));
}

// Cells of one look in a sheet of 48.2pt columns, a 10pt font.
SheetElement labelAt(uint32_t column, uint32_t row, const char *text, uint16_t alignFlags) {
    SheetElement element = cellElement(column, row, text);
    element.cell.alignFlags = alignFlags;
    return element;
}

constexpr uint16_t kLeft = 0x008C;
constexpr uint16_t kRight = 0x0088;

TEST(HtmlPage, LongLabelsSpillOverEmptyNeighboursOnly) {
    HtmlPage page("book");
    page.beginSheet("A");
    page.add(clitest::sheetInfoElement());
    page.add(rangeElement(SheetElementKind::ColumnWidthRun, 3, 3, 0));  // C hidden
    // Row 1: a title in A over B and the hidden C into D, up to E's text.
    page.add(labelAt(1, 1, "A title much wider than its column", kLeft));
    page.add(labelAt(2, 1, nullptr, kLeft));  // a blank cell is empty
    page.add(labelAt(3, 1, "hidden", kLeft));
    page.add(labelAt(5, 1, "E", kLeft));
    // Row 2: a right-aligned label in E over D and C (hidden) but not past
    // the text in B; a short label does not spill.
    page.add(labelAt(2, 2, "B", kLeft));
    page.add(labelAt(5, 2, "A note wider than its cell", kRight));
    page.add(labelAt(1, 2, "short", kLeft));
    // Row 3: wrapping and centred labels never spill, nor one beside text.
    page.add(labelAt(1, 3, "A wrapped label that is long", 0x00AC));
    page.add(labelAt(3, 3, "A centred label that is long", 0x0084));
    page.add(labelAt(4, 3, "A label before a full cell", kLeft));
    page.add(labelAt(5, 3, "x", kLeft));
    std::string html = page.finish();
    EXPECT_TRUE(contains(html,
                         "data-ref=\"A1\"><div class=\"s\" style=\"width:calc(144.6pt - 4px)\">"
                         "A title much wider than its column</div></td>"))
        << html;
    EXPECT_TRUE(contains(html,
                         "data-ref=\"E2\"><div class=\"s\" style=\"width:calc(96.4pt - "
                         "4px);margin-left:-48.2pt\">A note wider than its cell</div></td>"));
    EXPECT_TRUE(contains(html, "data-ref=\"A2\">short</td>"));
    EXPECT_TRUE(contains(html, "data-ref=\"A3\">A wrapped label that is long</td>"));
    EXPECT_TRUE(contains(html, "data-ref=\"C3\" hidden>A centred label that is long</td>"));
    EXPECT_TRUE(contains(html, "data-ref=\"D3\">A label before a full cell</td>"));
    EXPECT_TRUE(contains(html, "table.grid td.s{overflow:visible}"));
}

TEST(HtmlPage, TheGridRunsOnAsFarAsALabelInItsLastColumn) {
    // One sentence in A of default width (48.2pt, 3 points of padding): at
    // 10 points and 70 % of that a character, its 39 characters need 273pt,
    // so B to F join the grid (5 more columns of 48.2pt). A right-aligned or
    // wrapped label adds none; neither does a label that fits.
    const struct {
        uint16_t align;
        const char *text;
        const char *lastHeading;
    } cases[] = {
        {kLeft, "Forty characters of text in one cell...", "<th>F</th></tr>"},
        {0x008E, "Forty characters of text in one cell...", "<th>F</th></tr>"},
        {kRight, "Forty characters of text in one cell...", "<th>A</th></tr>"},
        {0x00AC, "Forty characters of text in one cell...", "<th>A</th></tr>"},
        {kLeft, "fits", "<th>A</th></tr>"},
    };
    for (const auto &c : cases) {
        HtmlPage page("book");
        page.beginSheet("A");
        page.add(clitest::sheetInfoElement());
        page.add(labelAt(1, 1, c.text, c.align));
        const std::string html = page.finish();
        EXPECT_TRUE(contains(html, c.lastHeading)) << c.align << " " << c.text << "\n" << html;
    }
}

TEST(HtmlPage, AWrittenPageEqualsThePageKeptWhole) {
    auto fill = [](HtmlPage &page) {
        for (const char *name : {"First", ""}) {
            page.beginSheet(name);
            page.add(clitest::sheetInfoElement());
            for (uint32_t row = 1; row <= 3000; ++row)
                page.add(labelAt(row % 7 + 1, row, "a label of some length", kLeft));
        }
    };
    HtmlPage whole("book");
    fill(whole);
    const std::string expected = whole.finish();

    std::string written;
    std::size_t pieces = 0;
    HtmlPage streamed("book", {"First", ""}, [&](std::string_view piece) {
        written.append(piece);
        ++pieces;
        return true;
    });
    fill(streamed);
    EXPECT_EQ(streamed.finish(), "");
    EXPECT_FALSE(streamed.failed());
    EXPECT_EQ(written, expected);
    EXPECT_GT(pieces, 3u);  // written as it was made, not at the end

    std::size_t offered = 0;
    HtmlPage refused("book", {"First", ""}, [&](std::string_view) { return ++offered < 2; });
    fill(refused);
    refused.finish();
    EXPECT_TRUE(refused.failed());
    EXPECT_EQ(offered, 2u);  // nothing offered after the refusal
}

TEST(HtmlPage, CellsByColumnWriteThePageCellsByRowWrite) {
    // By column the cells are logged and their rows merged; by row they are
    // placed in rows. Spills, gaps, a hidden column and looks that change
    // down a column and across a row write the same either way.
    std::mt19937 random(26);
    const char *texts[] = {"a label of some length", "12", "", "<&>", "x", nullptr};
    for (int sheet = 0; sheet < 60; ++sheet) {
        struct Put {
            uint32_t column, row;
            const char *text;
            uint16_t align;
            uint32_t fill;
        };
        std::vector<Put> puts;
        // Column A shows every look first, so that the classes are numbered
        // alike in both orders.
        const uint32_t looks[] = {WBR_NO_FILL, 0x00FF00u, 0};
        for (uint32_t look = 0; look < 6; ++look)
            puts.push_back({1, look + 1, "x", look % 2 ? kLeft : kRight, looks[look / 2]});
        for (uint32_t column = 2; column <= 8; column += 1 + random() % 2)
            for (uint32_t row = 1; row <= 12; ++row)
                if (random() % 3)
                    puts.push_back({column, row, texts[random() % 6], random() % 2 ? kLeft : kRight,
                                    looks[random() % 3]});
        auto pageOf = [&](bool byRow) {
            std::vector<Put> order = puts;
            if (byRow)
                std::stable_sort(order.begin() + 6, order.end(), [](const Put &a, const Put &b) {
                    return std::tie(a.row, a.column) < std::tie(b.row, b.column);
                });
            HtmlPage page("book");
            page.beginSheet("S");
            page.add(clitest::sheetInfoElement());
            page.add(rangeElement(SheetElementKind::ColumnWidthRun, 5, 5, 0));
            for (const Put &put : order) {
                SheetElement cell = labelAt(put.column, put.row, put.text, put.align);
                cell.cell.fillColor = put.fill;
                page.add(cell);
            }
            return page.finish();
        };
        EXPECT_EQ(pageOf(false), pageOf(true)) << sheet;
    }
}

TEST(HtmlPage, EachCellGetsTheClassOfItsOwnLook) {
    // Looks kept at hand by column and the last one met must still give
    // each cell its own look's class: fills that change down a column, and
    // columns that share or swap fills.
    HtmlPage page("book");
    page.beginSheet("S");
    const uint32_t fills[3][3] = {{0x0000FF, 0x00FF00, 0x0000FF},
                                  {0x0000FF, 0xFF0000, 0x00FF00},
                                  {0xFF0000, 0xFF0000, 0x0000FF}};
    char texts[3][3][4];
    for (uint32_t row = 1; row <= 3; ++row)
        for (uint32_t column = 1; column <= 3; ++column) {
            std::snprintf(texts[row - 1][column - 1], 4, "%c%u", 'A' + column - 1, row);
            SheetElement cell = labelAt(column, row, texts[row - 1][column - 1], kLeft);
            cell.cell.fillColor = fills[row - 1][column - 1];
            page.add(cell);
        }
    const std::string html = page.finish();
    for (uint32_t row = 1; row <= 3; ++row)
        for (uint32_t column = 1; column <= 3; ++column) {
            const std::string ref = texts[row - 1][column - 1];
            const std::size_t at = html.find("data-ref=\"" + ref + "\"");
            ASSERT_NE(at, std::string::npos) << ref;
            const std::size_t open = html.rfind("class=\"c", at) + 7;
            const std::string name = html.substr(open, html.find('"', open) - open);
            const std::size_t rule = html.find("td." + name + "{");
            ASSERT_NE(rule, std::string::npos) << ref;
            const std::string css = html.substr(rule, html.find('}', rule) - rule);
            EXPECT_NE(css.find("background-color:" + colorHex(fills[row - 1][column - 1])),
                      std::string::npos)
                << ref << " " << css;
        }
}

TEST(HtmlPage, FieldsALookDoesNotUseDoNotPartClasses) {
    // Border bytes of a cell without borders differ down the column: the
    // bytes are not the same, the look is.
    HtmlPage page("book");
    page.beginSheet("S");
    for (uint32_t row = 1; row <= 3; ++row) {
        SheetElement cell = labelAt(1, row, "x", kLeft);
        cell.cell.fillColor = 0x0000FF;
        cell.cell.borders[0].style = static_cast<uint8_t>(row);
        page.add(cell);
    }
    const std::string html = page.finish();
    EXPECT_TRUE(contains(html, "td.c1{"));
    EXPECT_FALSE(contains(html, "td.c2{"));
}

// A line break in a cell that keeps its text on one line shows as a blank,
// wherever it stands in a text of any length.
TEST(HtmlPage, LineBreaksAnywhereInATextShowAsBlanks) {
    for (std::size_t length = 1; length <= 20; ++length)
        for (std::size_t at = 0; at < length; ++at) {
            std::string text(length, 'a');
            text[at] = '\n';
            HtmlPage page("book");
            page.beginSheet("S");
            page.add(labelAt(1, 1, text.c_str(), kRight));
            text[at] = ' ';
            EXPECT_TRUE(contains(page.finish(), ">" + text + "</td>")) << length << " " << at;
        }
}

TEST(HtmlPage, CellTextsGoOutAsTheEscaperWritesThem) {
    // A cell's text is copied whole when it needs no escape, else escaped
    // byte by byte: every byte alone and beside letters writes what
    // appendHtmlTextUtf8 writes.
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == '\r' || byte == '\n') continue;  // a line break is the cell's own
        const std::string ch(1, static_cast<char>(byte));
        for (const std::string &text : {ch, "abcdefgh" + ch + "ij", ch + "1234567"}) {
            HtmlPage page("book");
            page.beginSheet("S");
            page.add(labelAt(1, 1, text.c_str(), kRight));
            const std::string html = page.finish();
            std::string expected = "data-ref=\"A1\">";
            appendHtmlTextUtf8(expected, utf8From1252(text));
            EXPECT_NE(html.find(expected + "</td>"), std::string::npos) << byte;
        }
    }
}

}  // namespace
}  // namespace wbrconv
