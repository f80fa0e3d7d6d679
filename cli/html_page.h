// One self-contained HTML page that shows every sheet of a workbook: cells at
// their rows and columns with their text, fonts, alignment, colours and
// borders, the column widths and row heights, hidden rows and columns hidden,
// and the page header and footer.
#ifndef WBR_CLI_HTML_PAGE_H
#define WBR_CLI_HTML_PAGE_H

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wbr_element.h"

namespace wbrcli {

// Text escaped for HTML content or a quoted attribute, converted to UTF-8.
// Control characters other than tab and line feed show as U+FFFD.
void appendHtmlText1252(std::string &out, std::string_view text1252);
void appendHtmlTextUtf8(std::string &out, std::string_view utf8);

// A size in twentieths of a point as CSS points: 964 gives "48.2pt".
std::string cssPoints(uint32_t twips);

// The CSS declarations of one cell element's look (no braces), in a fixed
// order, so that equal looks give equal texts.
std::string cellDeclarations(const CellPayload &cell);

class HtmlPage {
public:
    // title: shown as the page's title and heading, already UTF-8.
    explicit HtmlPage(std::string titleUtf8);

    void beginSheet(std::string_view name1252);
    // Elements of the current sheet, in the order the reader gives them.
    void add(const SheetElement &element);
    // The whole page. The page keeps each finished sheet only as HTML.
    std::string finish();

private:
    struct Cell {
        std::string text1252;
        int styleClass = 0;
    };
    struct Sheet {
        std::string name1252;
        std::optional<SheetInfoPayload> info;
        std::array<int64_t, 257> widths;  // by 1-based column; -1 = default
        std::map<uint32_t, int32_t> rowHeights;
        std::optional<std::string> header1252;
        std::optional<std::string> footer1252;
        std::map<uint32_t, std::map<uint32_t, Cell>> rows;
    };

    void renderSheet();
    int classFor(const CellPayload &cell);

    std::string title_;
    std::optional<Sheet> sheet_;
    std::vector<std::string> renderedSheets_;
    std::vector<std::string> sheetNames_;  // for the table of contents
    std::string sheetRules_;               // per-sheet CSS
    std::map<std::string, int> classes_;
};

}  // namespace wbrcli

#endif
