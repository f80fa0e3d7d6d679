/*
 * Builds one HTML page out of a stream of sheet elements. beginSheet opens a sheet, add collects
 * its sizes, texts and cells in ordered maps, and renderSheet turns them into a finished section
 * once the next sheet begins or finish is called; only one sheet is held unrendered at a time.
 * Cells of the same look share a CSS class, numbered across the whole page, so the style element
 * can be written only in finish, when every look is known. Sheet texts stay in code page 1252
 * until they are written, and are converted and escaped in that one step.
 */
#include "cli/html_page.h"

#include <cstdio>

#include "cli/cell_style.h"
#include "cli/text_encoding.h"

namespace wbrcli {

namespace {

// Widths and heights are in twips, twentieths of a point. These two stand in when a sheet brings
// no SheetInfo: 964 is 48.2pt and 244 is 12.2pt.
constexpr uint32_t kDefaultColumnWidth = 964;
constexpr uint32_t kDefaultRowHeight = 244;
constexpr uint32_t kRowHeaderTwips = 600;  // the row-number column

const char kBaseStyle[] =
    "body{margin:16px;font-family:Arial,Helvetica,sans-serif;color:#000;background:#fff}\n"
    "nav a{margin-right:1em}\n"
    "section.sheet{margin:0 0 2em}\n"
    "table.grid{border-collapse:collapse;table-layout:fixed}\n"
    "table.grid th{background:#eeeeee;color:#666666;font:normal 8pt Arial,Helvetica,sans-serif;"
    "text-align:center;vertical-align:middle;overflow:hidden;padding:0;border:none}\n"
    "table.grid td{padding:0 2px;overflow:hidden;white-space:pre;vertical-align:bottom;"
    "text-align:left}\n"
    ".page-header,.page-footer{color:#444444;font-size:9pt;white-space:pre-wrap;margin:4px 0}\n";

// Quotes are escaped too, so the result fits an attribute as well as running text. A carriage
// return counts as a control character here, and cellText1252 therefore replaces those of a cell
// beforehand.
void appendEscaped(std::string &out, char32_t c) {
    switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        case '\'': out.append("&#39;"); break;
        default:
            if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
                appendUtf8(out, 0xFFFD);
            else
                appendUtf8(out, c);
    }
}

// Line breaks as the cell shows them: kept in a wrapping cell, a blank in
// one that keeps its text on one line.
std::string cellText1252(std::string_view text, bool wrap) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            // CR followed by LF is one break: "a\r\nb" becomes "a\nb" or "a b", never two breaks.
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.push_back(wrap ? '\n' : ' ');
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

std::string_view faceOf(const ElementFont &font) {
    // The array may be full without a closing zero, so the search is bounded by its size. The view
    // points into font and must not outlive it.
    std::size_t length = 0;
    while (length < sizeof font.face && font.face[length] != '\0') ++length;
    return std::string_view(font.face, length);
}

// A CSS string of a face name; the page's style element must never see "<".
std::string cssFontFamily(std::string_view face1252) {
    std::string out = "\"";
    for (char byte : face1252) {
        char32_t c = codePointFrom1252(static_cast<unsigned char>(byte));
        if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c < 0x20 || c == 0x7F) {
            char escape[12];
            // The blank ends the hexadecimal number; without it a following letter such as "b"
            // would be read as another digit. "<b" becomes "\3C b".
            std::snprintf(escape, sizeof escape, "\\%X ", static_cast<unsigned>(c));
            out.append(escape);
        } else {
            appendUtf8(out, c);
        }
    }
    out.append("\",sans-serif");
    return out;
}

// An empty face, or a size of 0 or from 1000 up, gives no declaration, so a cell inherits that
// part from the table, whose style carries the sheet's default font.
void appendFontDeclarations(std::string &css, const ElementFont &font) {
    std::string_view face = faceOf(font);
    if (!face.empty()) css += "font-family:" + cssFontFamily(face) + ";";
    if (font.size > 0 && font.size < 1000) css += "font-size:" + std::to_string(font.size) + "pt;";
}

// An empty result means no border. A style number without a case of its own still draws a thin
// line.
std::string borderDeclaration(const ElementBorder &border) {
    std::string color = colorHex(border.color);
    if (color.empty()) color = "currentColor";
    switch (border.style) {
        case 0: return {};
        case 6: return "3px double " + color;
        case 8: return "2px solid " + color;
        default: return "1px solid " + color;
    }
}

// A default width of 0 in the sheet's info is kept, and hides each column without a width of its
// own.
uint32_t defaultWidthOf(const std::optional<SheetInfoPayload> &info) {
    return info ? info->defaultColumnWidth : kDefaultColumnWidth;
}

uint32_t defaultHeightOf(const std::optional<SheetInfoPayload> &info) {
    return info ? info->defaultRowHeight : kDefaultRowHeight;
}

}  // namespace

void appendHtmlText1252(std::string &out, std::string_view text1252) {
    for (char ch : text1252) appendEscaped(out, codePointFrom1252(static_cast<unsigned char>(ch)));
}

// Every byte of a multi-byte UTF-8 sequence is 0x80 or more, so going byte by byte cannot take
// part of one for markup.
void appendHtmlTextUtf8(std::string &out, std::string_view utf8) {
    for (char ch : utf8) {
        auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x80)
            out.push_back(ch);  // multi-byte sequences pass unchanged
        else
            appendEscaped(out, byte);
    }
}

// A twip is 0.05pt, so two decimals are exact, and whole-number arithmetic keeps a locale's
// decimal comma out of the CSS. 964 gives "48.20", then "48.2pt"; 600 gives "30.00", "30." and
// "30pt". The point stops the stripping, so 0 ends as "0pt".
std::string cssPoints(uint32_t twips) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%02u", twips / 20, (twips % 20) * 5);
    std::string points = text;
    while (points.back() == '0') points.pop_back();
    if (points.back() == '.') points.pop_back();
    return points + "pt";
}

// Declarations are added in a fixed order, so cells of the same look give the same string;
// classFor relies on that to share classes.
std::string cellDeclarations(const CellPayload &cell) {
    std::string css;
    if (cell.hasFont == 1) {
        appendFontDeclarations(css, cell.font);
        if (cell.font.bold) css += "font-weight:bold;";
        if (cell.font.italic) css += "font-style:italic;";
        // Both lines go into one declaration, because a second text-decoration would replace the
        // first.
        if (cell.font.underline && cell.font.strikeout)
            css += "text-decoration:underline line-through;";
        else if (cell.font.underline)
            css += "text-decoration:underline;";
        else if (cell.font.strikeout)
            css += "text-decoration:line-through;";
    }
    std::string text = colorHex(cell.textColor);
    if (!text.empty()) css += "color:" + text + ";";
    std::string fill = colorHex(cell.fillColor);
    if (!fill.empty()) css += "background-color:" + fill + ";";
    Alignment align = decodeAlignment(cell.alignFlags);
    switch (align.horizontal) {
        case HorizontalAlign::Center:
        case HorizontalAlign::CenterAcross: css += "text-align:center;"; break;
        case HorizontalAlign::Right: css += "text-align:right;"; break;
        case HorizontalAlign::Left:
        case HorizontalAlign::None: break;
    }
    switch (align.vertical) {
        case VerticalAlign::Top: css += "vertical-align:top;"; break;
        case VerticalAlign::Middle: css += "vertical-align:middle;"; break;
        case VerticalAlign::Bottom:
        case VerticalAlign::None: break;
    }
    // Replaces the base style's "pre", and goes with the line breaks that cellText1252 keeps for a
    // wrapping cell.
    if (align.wrap) css += "white-space:pre-wrap;overflow-wrap:break-word;";
    if (cell.hasBorders == 1) {
        for (int i = 0; i < 4; ++i) {
            std::string border = borderDeclaration(cell.borders[i]);
            if (!border.empty())
                css += std::string("border-") + borderSideName(i) + ":" + border + ";";
        }
    }
    return css;
}

HtmlPage::HtmlPage(std::string titleUtf8) : title_(std::move(titleUtf8)) {}

int HtmlPage::classFor(const CellPayload &cell) {
    std::string css = cellDeclarations(cell);
    if (css.empty()) return 0;
    // The number is worked out before the insertion, so classes count from 1 and 0 stays free for
    // "no class". A look already known keeps its number: looks A, B, A get 1, 2, 1.
    auto [found, added] = classes_.emplace(std::move(css), static_cast<int>(classes_.size()) + 1);
    return found->second;
}

void HtmlPage::beginSheet(std::string_view name1252) {
    if (sheet_) renderSheet();
    sheet_.emplace();
    sheet_->name1252 = std::string(name1252);
    // -1 marks a column without a width of its own, as 0 already means hidden.
    sheet_->widths.fill(-1);
}

void HtmlPage::add(const SheetElement &element) {
    if (!sheet_) beginSheet("");
    Sheet &sheet = *sheet_;
    switch (static_cast<SheetElementKind>(element.kind)) {
        case SheetElementKind::SheetInfo: sheet.info = element.info; break;
        case SheetElementKind::ColumnWidthRun: {
            // Columns past 256 are cut off, and a run starting at 0 sets nothing. A negative size
            // is stored as 0, so it cannot be mistaken for the -1 mark. Later runs overwrite
            // earlier ones.
            uint32_t last = element.range.rangeLast < 256 ? element.range.rangeLast : 256;
            for (uint32_t column = element.range.rangeFirst; column >= 1 && column <= last;
                 ++column)
                sheet.widths[column] = element.range.rangeSize < 0 ? 0 : element.range.rangeSize;
            break;
        }
        case SheetElementKind::RowHeight:
            // The reader gives a row's latest height first.
            sheet.rowHeights.emplace(element.range.rangeFirst, element.range.rangeSize);
            break;
        case SheetElementKind::HeaderText:
            if (element.page.text) sheet.header1252 = element.page.text;
            break;
        case SheetElementKind::FooterText:
            if (element.page.text) sheet.footer1252 = element.page.text;
            break;
        case SheetElementKind::Cell: {
            const CellPayload &payload = element.cell;
            if (payload.row == 0 || payload.column == 0 || payload.column > 256) break;
            Cell cell;
            if (payload.displayText)
                cell.text1252 =
                    cellText1252(payload.displayText, decodeAlignment(payload.alignFlags).wrap);
            cell.styleClass = classFor(payload);
            // A later cell at the same place replaces the earlier one. The maps keep rows and
            // columns sorted, which renderSheet needs to walk them in step.
            sheet.rows[payload.row][payload.column] = std::move(cell);
            break;
        }
    }
}

void HtmlPage::renderSheet() {
    Sheet &sheet = *sheet_;
    const std::size_t number = renderedSheets_.size() + 1;
    const std::string id = "sheet-" + std::to_string(number);
    std::string name;
    if (sheet.name1252.empty())
        name = "Sheet " + std::to_string(number);
    else
        appendHtmlText1252(name, sheet.name1252);
    // Stored already escaped; finish puts it into the links as it is.
    sheetNames_.push_back(name);

    const uint32_t defaultWidth = defaultWidthOf(sheet.info);
    const uint32_t defaultHeight = defaultHeightOf(sheet.info);
    uint32_t lastRow = sheet.rows.empty() ? 0 : sheet.rows.rbegin()->first;
    uint32_t lastColumn = 0;
    for (const auto &row : sheet.rows)
        if (!row.second.empty() && row.second.rbegin()->first > lastColumn)
            lastColumn = row.second.rbegin()->first;

    auto widthOf = [&](uint32_t column) {
        int64_t width = sheet.widths[column];
        return width < 0 ? defaultWidth : static_cast<uint32_t>(width);
    };

    std::string html = "<section class=\"sheet\" id=\"" + id + "\" data-sheet=\"";
    appendHtmlText1252(html, sheet.name1252);
    html += "\">\n<h2>" + name + "</h2>\n";
    if (sheet.header1252 && !sheet.header1252->empty()) {
        html += "<div class=\"page-header\">";
        appendHtmlText1252(html, *sheet.header1252);
        html += "</div>\n";
    }

    std::string tableStyle;
    if (sheet.info) {
        appendFontDeclarations(tableStyle, sheet.info->defaultFont);
        std::string fill = colorHex(sheet.info->sheetFill);
        if (!fill.empty()) tableStyle += "background-color:" + fill + ";";
    }
    // Adds up the visible columns only: two of the default width give 600 + 2 * 964 = 2528 twips,
    // "126.4pt".
    uint64_t tableTwips = kRowHeaderTwips;
    std::string columns = "<col style=\"width:" + cssPoints(kRowHeaderTwips) + "\">";
    std::string letters = "<tr><th></th>";
    for (uint32_t column = 1; column <= lastColumn; ++column) {
        uint32_t width = widthOf(column);
        // A hidden cell takes no place in the table's grid, so a hidden column gets no col
        // element; one would shift the widths of all columns after it.
        if (width == 0) {
            letters += "<th hidden>" + columnLetters(column) + "</th>";
            continue;
        }
        tableTwips += width;
        columns += "<col style=\"width:" + cssPoints(width) + "\">";
        letters += "<th>" + columnLetters(column) + "</th>";
    }
    tableStyle += "width:" + cssPoints(static_cast<uint32_t>(tableTwips)) + ";";

    if (lastRow == 0) {
        html += "<p class=\"empty\">This sheet has no cells.</p>\n";
    } else {
        html += "<table class=\"grid\" style=\"";
        // The font family holds double quotes, which would end the style attribute if they were
        // not escaped.
        appendHtmlTextUtf8(html, tableStyle);
        html += "\">\n<colgroup>" + columns + "</colgroup>\n<thead>" + letters +
                "</tr></thead>\n<tbody>\n";
        auto cellsOfRow = sheet.rows.begin();
        for (uint32_t row = 1; row <= lastRow; ++row) {
            html += "<tr";
            auto height = sheet.rowHeights.find(row);
            if (height != sheet.rowHeights.end()) {
                // A height equal to the default is not written, since the sheet's own rule, added
                // to sheetRules_ below, already gives it.
                if (height->second <= 0)
                    html += " hidden";
                else if (static_cast<uint32_t>(height->second) != defaultHeight)
                    html += " style=\"height:" + cssPoints(static_cast<uint32_t>(height->second)) +
                            "\"";
            }
            html += "><th>" + std::to_string(row) + "</th>";
            const std::map<uint32_t, Cell> *cells = nullptr;
            if (cellsOfRow != sheet.rows.end() && cellsOfRow->first == row) {
                cells = &cellsOfRow->second;
                ++cellsOfRow;
            }
            uint32_t gap = 0;  // visible empty columns not yet written
            // Writes the empty columns before a cell as one td. With cells in columns 1 and 4 and
            // column 3 hidden, gap is 1 at column 4, giving one plain td for column 2.
            auto closeGap = [&] {
                if (gap == 1) html += "<td></td>";
                if (gap > 1) html += "<td colspan=\"" + std::to_string(gap) + "\"></td>";
                gap = 0;
            };
            auto next = cells ? cells->begin() : std::map<uint32_t, Cell>::const_iterator();
            for (uint32_t column = 1; column <= lastColumn; ++column) {
                bool hidden = widthOf(column) == 0;
                bool present = cells && next != cells->end() && next->first == column;
                if (!present) {
                    if (!hidden) ++gap;
                    continue;
                }
                const Cell &cell = next->second;
                ++next;
                closeGap();
                html += "<td";
                if (cell.styleClass) html += " class=\"c" + std::to_string(cell.styleClass) + "\"";
                html += " data-ref=\"" + cellReference(column, row) + "\"";
                // The text of a cell in a hidden column stays in the page, just not displayed.
                if (hidden) html += " hidden";
                html += ">";
                appendHtmlText1252(html, cell.text1252);
                html += "</td>";
            }
            // Fills the row up to the last column, so the table's background and grid reach as far
            // in every row.
            closeGap();
            html += "</tr>\n";
        }
        html += "</tbody></table>\n";
    }
    if (sheet.footer1252 && !sheet.footer1252->empty()) {
        html += "<div class=\"page-footer\">";
        appendHtmlText1252(html, *sheet.footer1252);
        html += "</div>\n";
    }
    html += "</section>\n";

    sheetRules_ += "#" + id + " tbody tr{height:" + cssPoints(defaultHeight) + "}\n";
    renderedSheets_.push_back(std::move(html));
    // Marks the sheet as done; otherwise beginSheet or finish would render it again.
    sheet_.reset();
}

// Uses up the rendered sheets, so it is to be called once, after the last element.
std::string HtmlPage::finish() {
    if (sheet_) renderSheet();
    std::string title;
    appendHtmlTextUtf8(title, title_);
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"generator\" content=\"wbr\">\n<title>" +
        title + "</title>\n<style>\n" + kBaseStyle + sheetRules_;
    // classes_ is sorted by its CSS text, so it is turned round here to write the rules in number
    // order. Slot 0 stays null and is skipped.
    std::vector<const std::string *> byClass(classes_.size() + 1, nullptr);
    for (const auto &[css, number] : classes_) byClass[static_cast<std::size_t>(number)] = &css;
    for (std::size_t number = 1; number < byClass.size(); ++number)
        page += "table.grid td.c" + std::to_string(number) + "{" + *byClass[number] + "}\n";
    page += "</style>\n</head>\n<body>\n<h1>" + title + "</h1>\n";
    if (renderedSheets_.size() > 1) {
        page += "<nav>";
        for (std::size_t i = 0; i < sheetNames_.size(); ++i)
            page += "<a href=\"#sheet-" + std::to_string(i + 1) + "\">" + sheetNames_[i] + "</a>";
        page += "</nav>\n";
    }
    // Reserving the full size avoids regrowing a large page; the 32 spare bytes cover the 16 of
    // the closing tags.
    std::size_t total = page.size();
    for (const std::string &sheet : renderedSheets_) total += sheet.size();
    page.reserve(total + 32);
    for (std::string &sheet : renderedSheets_) {
        page += sheet;
        // Swapping with an empty string frees each section once it is copied, so the page and all
        // its sections are not held in full together.
        std::string().swap(sheet);
    }
    renderedSheets_.clear();
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace wbrcli
