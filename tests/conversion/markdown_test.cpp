// wbr md and its table writer: escaping, line breaks, the tables of a
// sheet's blocks of cells and their headers, the alignment row, empty sheets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "conversion/markdown_table.h"
#include "conversion/text_encoding.h"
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

TEST(MarkdownCell, EscapesWhatMarkdownWouldReadAndBreaksLines) {
    // Many characters are escaped by context. An underscore is escaped at the edge of a word but
    // not inside snake_case, an ampersand where it begins an entity but not in "& Co", a dollar
    // sign when a second could pair with it, a colon in "https:" or ":smile:" but not in A1:D20. A
    // typed "<br>" is escaped, which keeps it apart from the "<br>" written for a line break;
    // "\r\n" counts as one break. Tabs and control characters become spaces.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"a|b", "a\\|b"},
        {"C:\\dir\\", "C:\\\\dir\\\\"},
        {"one\r\ntwo\nthree\rfour", "one<br>two<br>three<br>four"},
        {"tab\there\x01", "tab here "},
        {"caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"*not* [markup] `code` ~~gone~~", "\\*not\\* \\[markup\\] \\`code\\` \\~\\~gone\\~\\~"},
        {"<b>bold</b> <br>", "\\<b>bold\\</b> \\<br>"},
        {"&lt; &amp; &#60; & Co", "\\&lt; \\&amp; \\&#60; & Co"},
        {"_x_ snake_case __y__", "\\_x\\_ snake_case \\_\\_y\\_\\_"},
        {"https://a.org www.b.org a@b.org", "https\\://a.org www\\.b.org a\\@b.org"},
        {"Note: A1:D20 10:30 :smile:", "Note: A1:D20 10:30 \\:smile:"},
        {"$5 and $6", "\\$5 and \\$6"},
        {"$1,250.50", "$1,250.50"},
        {"# 1. - + > !", "# 1. - + > !"},
    };
    for (const auto &c : cases) EXPECT_EQ(cellText(c.in), c.out) << c.in;

    std::string heading;
    // A heading is a single line, so the newline turns into a space and not into "<br>". The # is
    // escaped here, though a cell leaves it alone.
    wbrconv::appendMarkdownHeading1252(heading, "Q1 *draft* #2 <b>|\n");
    EXPECT_EQ(heading, "Q1 \\*draft\\* \\#2 \\<b>\\| ");
}

// Rows and columns count from 1, row first. The text is Windows-1252, as the table converts it
// when writing.
struct Cell {
    uint32_t row, column;
    const char *text;
    HorizontalAlign align = HorizontalAlign::None;
};

// Sets the cells in the order given, which some tests vary on purpose; a later cell at the same
// place replaces the earlier one, and an empty text clears it. With regions false the sheet is
// written as one table.
std::string tables(const std::vector<Cell> &cells, bool regions = true) {
    MarkdownTable table(regions);
    for (const Cell &c : cells) table.set(c.row, c.column, c.text, c.align);
    std::string out;
    table.write(out, "S");
    return out;
}

TEST(MarkdownTable, PlainTextsCopiedWholeReadAsTheEscapedOnes) {
    // The table copies texts that need no escape as they are; every
    // character that may need one, alone and beside letters, dots and "w",
    // must come out as the cell writer writes it.
    for (int byte = 1; byte < 256; ++byte) {
        const std::string ch(1, static_cast<char>(byte));
        for (const std::string &text : {ch, "a" + ch + "b", "www" + ch + "x", "w" + ch + ".",
                                        ch + "www.", "1.5" + ch, "WWW." + ch}) {
            if (text.find_first_of("\r\n") != std::string::npos) continue;
            // The expected text comes from cellText, so the two ways of writing are compared with
            // each other, not with a list of escapes. A lone cell makes a block of one row, hence
            // the column letter as its header.
            EXPECT_EQ(tables({{1, 1, text.c_str()}}),
                      "## S\n\n### A1\n\n| A |\n| --- |\n| " + cellText(text) + " |\n\n")
                << byte << " " << text;
        }
    }
}

TEST(MarkdownTable, EachBlockOfCellsIsATableUnderItsRange) {
    // A title, a table below it after an empty row, a block beside it that
    // touches it only at a corner (one block), and a lone note further down.
    const std::string out = tables({
        {1, 1, "Report"},
        {3, 1, "Name"},
        {3, 2, "Amount"},
        {4, 1, "north", HorizontalAlign::Left},
        {4, 2, "10", HorizontalAlign::Right},
        {5, 1, "south", HorizontalAlign::Left},
        {5, 2, "20", HorizontalAlign::Right},
        {6, 3, "corner", HorizontalAlign::Left},
        {9, 5, "note"},
        {9, 5, ""},  // cleared
        {10, 5, "note"},
    });
    EXPECT_EQ(out,
              "## S\n\n"
              "### A1\n\n| A |\n| --- |\n| Report |\n\n"
              "### A3:C6\n\n"
              "| Name | Amount |  |\n"
              "| :--- | ---: | :--- |\n"
              "| north | 10 |\n"
              "| south | 20 |\n"
              "|  |  | corner |\n\n"
              "### E10\n\n| E |\n| --- |\n| note |\n\n");
}

TEST(MarkdownTable, TheFirstRowHeadsABlockOnlyWhenItIsWordsAboveValues) {
    // The second case shows that one column with words above a value is enough, even beside a
    // column of words under an empty corner. When the first row does not qualify as a header, the
    // column letters head the table and that row becomes data.
    const struct {
        std::vector<Cell> cells;
        const char *head;
    } cases[] = {
        {{{1, 1, "Start"}, {1, 2, "Cost"}, {2, 1, "01-Jan-24"}, {2, 2, "3.14"}},
         "| Start | Cost |\n"},
        // A corner without text over a column of words.
        {{{1, 2, "Q1"}, {2, 1, "North"}, {2, 2, "$1,250.50 "}}, "|  | Q1 |\n"},
        // Words over words: a list, headed by its column letters.
        {{{1, 1, "Alice"}, {2, 1, "Bob"}}, "| A |\n"},
        // A value in the first row.
        {{{1, 1, "2024"}, {2, 1, "12"}}, "| A |\n"},
        // One row alone.
        {{{1, 1, "Name"}, {1, 2, "Age"}}, "| A | B |\n"},
    };
    for (const auto &c : cases) {
        const std::string out = tables(c.cells);
        // Goes to the range heading first, since the sheet heading has a blank line after it too.
        // For "## S\n\n### A1:B2\n\n" the range heading starts at 6, its blank line at 15, and the
        // table at 17.
        const std::size_t head = out.find("\n\n", out.find("### ")) + 2;
        EXPECT_EQ(out.substr(head, out.find('\n', head) + 1 - head), c.head) << out;
    }
    // Signs, currency, percent, exponents, brackets, dates, times and a trailing space all pass.
    // The euro sign is given in UTF-8, and the 5 stands in a literal of its own because it would
    // otherwise be read as part of the hex escape.
    for (const char *value : {"1,250.50", "-2.5%", "$3 ", "1.2E+03", "(4.00)", "01-Jan-24",
                              "Jan-24", "10:30 AM", "29/02/2024",
                              "\xE2\x82\xAC"
                              "5"})
        EXPECT_TRUE(wbrconv::readsAsValue(value)) << value;
    // A digit is not enough: "2024 plan" begins with a number and "Q1" ends with one, yet both are
    // words. The empty text is not a value either.
    for (const char *words : {"Q1", "Total", "", "E", "2024 plan", "caf\xC3\xA9 5", "#3", "A-1"})
        EXPECT_FALSE(wbrconv::readsAsValue(words)) << words;
}

TEST(MarkdownTable, CellsByColumnWriteWhatCellsByRowWrite) {
    // Cells that come column after column are logged and written as their
    // rows are merged (one region at once, several after settling into
    // rows); row after row they are placed in rows. Both write the same.
    std::mt19937 random(24);
    const char *texts[] = {"Name", "Total", "12", "$1,250.50 ", "01-Jan-24", "a|b", "", "x"};
    for (int sheet = 0; sheet < 200; ++sheet) {
        std::vector<Cell> cells;
        // One block, or blocks apart with a row and a column between.
        const int blocks = 1 + sheet % 3;
        for (int block = 0; block < blocks; ++block) {
            // Odd sheets spread their blocks downwards and even ones sideways: the factor sheet %
            // 2 or 1 - sheet % 2 zeroes the other offset. The first block starts at A1 on all
            // sheets.
            const uint32_t top = 1 + block * (3 + random() % 4) * (sheet % 2);
            const uint32_t left = 1 + block * (3 + random() % 3) * (1 - sheet % 2);
            const uint32_t rows = 1 + random() % 5, columns = 1 + random() % 3;
            for (uint32_t r = 0; r < rows; ++r)
                for (uint32_t c = 0; c < columns; ++c)
                    if (r == 0 || random() % 5)
                        cells.push_back({top + r, left + c, texts[random() % 8],
                                         static_cast<HorizontalAlign>(random() % 5)});
        }
        std::vector<Cell> byColumn = cells;
        // Must be stable, as must the sort below: random blocks can overlap, so a position may
        // occur twice, and the later cell has to win in both orders. With an unstable sort the two
        // tables could differ through no fault of the writer.
        std::stable_sort(byColumn.begin(), byColumn.end(), [](const Cell &a, const Cell &b) {
            return std::tie(a.column, a.row) < std::tie(b.column, b.row);
        });
        std::vector<Cell> byRow = byColumn;
        std::stable_sort(byRow.begin(), byRow.end(), [](const Cell &a, const Cell &b) {
            return std::tie(a.row, a.column) < std::tie(b.row, b.column);
        });
        for (bool regions : {true, false})
            EXPECT_EQ(tables(byColumn, regions), tables(byRow, regions)) << sheet << regions;
    }
}

TEST(MarkdownTable, WithoutRegionsRowOneHeadsTheWholeSheet) {
    // Cells also arrive out of order: B5 before A5, then D3 from a row further up. Alignment comes
    // from the rows below the header: column B is right-aligned although its header is left, while
    // column A holds one left and one centred cell and gets no alignment. Row 4 has no cells and
    // is still written, as a row with one empty cell, because the table covers the sheet without
    // gaps.
    const std::string out = tables(
        {
            {1, 1, "Name", HorizontalAlign::Center},
            {1, 2, "Amount", HorizontalAlign::Left},
            {2, 1, "north", HorizontalAlign::Left},
            {2, 2, "10", HorizontalAlign::Right},
            {5, 2, "20", HorizontalAlign::Right},
            {5, 1, "mid", HorizontalAlign::Center},
            {3, 4, "x", HorizontalAlign::Center},
        },
        false);
    EXPECT_EQ(out,
              "## S\n\n"
              "| Name | Amount |  |  |\n"
              "| --- | ---: | --- | :---: |\n"
              "| north | 10 |\n"
              "|  |  |  | x |\n"
              "|  |\n"
              "| mid | 20 |\n\n");
    // A sheet whose one cell was cleared reads the same as one that had none.
    EXPECT_EQ(tables({{1, 1, "x"}, {1, 1, ""}}, false), "## S\n\nThe sheet is empty.\n\n");
    EXPECT_EQ(tables({}), "## S\n\nThe sheet is empty.\n\n");
}

TEST(WbrMarkdown, ABuiltWorkbookWithPipesBackslashesAndLineBreaks) {
    // Font 1, and attribute 1 with the general alignment, 2 centred, 3 left.
    hostkit::RecordBuilder book;
    book.beginFile();
    book.font(10, 0, "Arial");
    // Attributes are numbered from 1 in the order they are added, and attributeWordFor below
    // relies on that, so changing this list changes the meaning of the three words.
    for (uint8_t align : {0, 2, 1})
        book.attribute(testsupport::attributeBytes({.alignment = align, .font = 1}));
    book.beginSheet(0);
    book.sheetName("Data|1");
    book.extent(2, 2);
    const uint16_t general = hostkit::attributeWordFor(1), centre = hostkit::attributeWordFor(2),
                   left = hostkit::attributeWordFor(3);
    // Records count from 0 and take the column before the row, so label(2, 1) is C2. General
    // alignment depends on the content: the numbers in column B make it right-aligned, and the
    // path in column A counts as left, in agreement with the left-aligned label under it. Column C
    // mixes centred and left and stays plain.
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
    // A cell that has a format but no content; the sheet must still count as empty.
    book.blank(0, 0, general);
    book.endSheet();
    book.endFile();

    clitest::TempDir dir;
    std::string path = dir.file("book.wb2", book.bytes());
    clitest::RunResult run = clitest::runCli({"md", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "## Data\\|1\n\n"
              "### A1:C3\n\n"
              "| Path | Size | Note |\n"
              "| :--- | ---: | --- |\n"
              "| C:\\\\temp\\\\a\\|b | 1.5 | two<br>lines |\n"
              "| caf\xC3\xA9 | 20 | mixed |\n\n"
              "## Empty\n\n"
              "The sheet is empty.\n\n");
    // The block starts at A1 and its first row is the header either way, so leaving out regions
    // removes the range heading and nothing else. The expected text is therefore cut from the
    // first run, from "| Path" up to the next sheet. The --sheet option takes a position counted
    // from 1, or a name as in the next run.
    clitest::RunResult whole = clitest::runCli({"md", "--no-regions", path, "--sheet", "1"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.out, "## Data\\|1\n\n" +
                             run.out.substr(run.out.find("| Path"),
                                            run.out.find("## Empty") - run.out.find("| Path")));

    std::string target = dir.join("book.md");
    clitest::RunResult toFile = clitest::runCli({"md", path, "-o", target, "--sheet", "Empty"});
    EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_EQ(clitest::readFile(target), "## Empty\n\nThe sheet is empty.\n\n");
}

// Labels that Markdown, its extensions or HTML would each read as
// something: every one must come out of pandoc's GitHub-flavoured reader as
// its own text and nothing else.
const char *const kHostileLabels[] = {"<b>bold</b>",
                                      "*x*",
                                      "**strong**",
                                      "_y_",
                                      "__z__",
                                      "snake_case_name",
                                      "[a](b)",
                                      "![i](x.png)",
                                      "[^1]",
                                      "&lt;",
                                      "&amp;copy;",
                                      "&#60;",
                                      "<script>alert(1)</script>",
                                      "<br>",
                                      "<!-- c -->",
                                      "<https://x.org>",
                                      "`code`",
                                      "~~gone~~",
                                      "~one~",
                                      "https://example.com/a_b",
                                      "www.example.com",
                                      "a@b.com",
                                      "mailto:a@b.com",
                                      ":smile:",
                                      "$x$ and $y$",
                                      "a|b",
                                      "a\\|b",
                                      "C:\\dir\\",
                                      "\\*",
                                      "\\",
                                      "# not a heading",
                                      "- [ ] task",
                                      "1. item",
                                      "> quote",
                                      "---",
                                      "{{x}}",
                                      "caf\xE9 \x80",
                                      "two\r\nlines",
                                      "Q1 & Q2"};

// Every `from` in text replaced by `to`.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    // Continues after the inserted text, so a replacement that contains `from` is not replaced
    // again. `from` must not be empty: it would be found at each position and the loop would not
    // end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

// The decoded text of each element `tag` of an HTML page, its line breaks as
// "\n"; a tag left in a text stays in it.
std::vector<std::string> textsOf(const std::string &html, const std::string &tag) {
    std::vector<std::string> texts;
    const std::string close = "</" + tag + ">";
    for (std::size_t at = html.find("<" + tag); at != std::string::npos;
         at = html.find("<" + tag, at)) {
        // "<th" also begins "<thead>", so the tag counts only if ">" or a space follows. A space
        // means attributes, such as the alignment on a cell, and the text starts after the next
        // ">".
        const char after = html[at + 1 + tag.size()];
        if (after != '>' && after != ' ') {
            ++at;
            continue;
        }
        const std::size_t start = html.find('>', at) + 1;
        const std::size_t end = html.find(close, start);
        std::string text = html.substr(start, end - start);
        // Breaks are replaced before entities are decoded; the other way round, a label whose own
        // text is "<br>" would turn into a newline.
        text = replaced(replaced(text, "<br />", "\n"), "<br>", "\n");
        // The ampersand comes last. A label "&lt;" is "&amp;lt;" in the page, and decoding "&amp;"
        // first would turn it into "<" in two steps.
        for (const auto &[entity, ch] : std::vector<std::pair<std::string, std::string>>{
                 {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
            text = replaced(text, entity, ch);
        texts.push_back(text);
        at = end;
    }
    return texts;
}

TEST(WbrMarkdown, PandocShowsHostileLabelsAsTheirTexts) {
    hostkit::RecordBuilder book;
    book.beginFile();
    book.beginSheet(0);
    const std::string sheetName = "<i>Sheet</i> *1* # [x](y) &amp;";
    book.sheetName(sheetName);
    book.extent(1, static_cast<uint16_t>(std::size(kHostileLabels)));
    book.label(0, 0, "Label");
    book.label(1, 0, "Value");
    // Row 0 holds the headers, so the labels start at 1. After the loop the variable equals the
    // number of rows with the header counted, which the range check below uses.
    uint16_t row = 1;
    for (const char *label : kHostileLabels) {
        book.label(0, row, label);
        // A number beside each label keeps the first row a header, being words above values;
        // without it the table would be headed A and B.
        book.number(1, row, row);
        ++row;
    }
    book.endSheet();
    book.endFile();
    clitest::TempDir dir;
    const std::string markdown = dir.join("book.md");
    clitest::RunResult run =
        clitest::runCli({"md", dir.file("book.wb2", book.bytes()), "-o", markdown});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Placed after the conversion, so that the exit code is checked even where pandoc is missing.
    if (access("/usr/bin/pandoc", X_OK) != 0) GTEST_SKIP() << "pandoc is not installed";
    // Without --wrap=none pandoc may break long lines in its output, which would put newlines into
    // the texts being compared.
    clitest::RunResult html = clitest::runProgram(
        "/usr/bin/pandoc", {"-f", "gfm", "-t", "html", "--wrap=none", markdown});
    ASSERT_EQ(html.exitCode, 0) << html.err;

    EXPECT_EQ(textsOf(html.out, "h2"), std::vector<std::string>{wbrconv::utf8From1252(sheetName)});
    // Uses row as the loop above left it, one past the last zero-based row and so the last row
    // counted from 1; it has to come before the reset below.
    EXPECT_EQ(textsOf(html.out, "h3"), std::vector<std::string>{"A1:B" + std::to_string(row)});
    EXPECT_EQ(textsOf(html.out, "th"), (std::vector<std::string>{"Label", "Value"}));
    std::vector<std::string> expected;
    row = 1;
    for (const char *label : kHostileLabels) {
        std::string text = wbrconv::utf8From1252(label);
        // The break is one "<br>" in the page, which textsOf returns as a single newline.
        text = replaced(text, "\r\n", "\n");
        expected.push_back(text);
        expected.push_back(std::to_string(row++));
    }
    // Cells come in reading order, label and then number, which is how expected was filled. A
    // label that broke out of its cell would shift the rest.
    const std::vector<std::string> cells = textsOf(html.out, "td");
    EXPECT_EQ(cells, expected) << clitest::readFile(markdown) << html.out;
    // Nothing but the page's own elements: no link, emphasis, code, image,
    // script or entity of a cell's making.
    for (const char *made : {"<a ", "<em>", "<strong>", "<code>", "<img", "<script", "<del>",
                             "<span", "<!--", "<input", "<sup"})
        EXPECT_EQ(html.out.find(made), std::string::npos) << made;
}

}  // namespace
