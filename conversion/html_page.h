// One self-contained HTML page that shows every sheet of a workbook: cells at
// their rows and columns with their text, fonts, alignment, colours and
// borders, the column widths and row heights, hidden rows and columns hidden,
// and the page header and footer. Labels spill over empty neighbours as a
// spreadsheet shows them, the grid running on over empty columns as far as a
// label in its last column runs.
#ifndef WBR_CONVERSION_HTML_PAGE_H
#define WBR_CONVERSION_HTML_PAGE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "conversion/cell_style.h"
#include "conversion/text_grid.h"
#include "wbr_element.h"

namespace wbrconv {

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
    // Takes each piece of the page in order; false stops the page.
    using Sink = std::function<bool(std::string_view)>;

    // title: shown as the page's title and heading, already UTF-8. This page
    // is kept whole until finish() returns it.
    explicit HtmlPage(std::string titleUtf8);
    // A page written to sink as it is made, sheet by sheet: only the sheet
    // being read is held. sheetNames1252 are the sheets that will follow, in
    // order, for the table of contents at the top.
    HtmlPage(std::string titleUtf8, std::vector<std::string> sheetNames1252, Sink sink);

    void beginSheet(std::string_view name1252);
    // Elements of the current sheet, in the order the reader gives them.
    void add(const SheetElement &element);
    // Writes what is left. The whole page for the first form; empty for the
    // second, whose pieces went to the sink.
    std::string finish();
    // The sink refused a piece; nothing more was written.
    bool failed() const { return failed_; }

private:
    // What the spill of a cell's text depends on, by style class.
    struct Look {
        HorizontalAlign horizontal = HorizontalAlign::None;
        bool wrap = false;
        uint32_t fontPoints = 0;  // 0: the sheet's
        bool bold = false;
    };
    struct Sheet {
        std::string name1252;
        std::optional<SheetInfoPayload> info;
        std::array<int64_t, 257> widths;  // by 1-based column; -1 = default
        std::map<uint32_t, int32_t> rowHeights;
        std::optional<std::string> header1252;
        std::optional<std::string> footer1252;
        // Each cell's text with its style class + 1, so that a cell without
        // text keeps its place.
        TextGrid<uint32_t> cells;
    };
    // The sheet as the rows are written.
    struct Layout {
        std::string id;
        uint32_t defaultWidth = 0;
        uint32_t defaultHeight = 0;
        uint32_t lastColumn = 0;
        uint32_t defaultFontPoints = 10;
        std::array<uint32_t, 257> widths{};    // twips by 1-based column
        std::array<std::string, 257> letters;  // each column's name, written for every cell
    };

    class Appender;

    // The width a label's text may need, generously, and the same for a
    // count of characters.
    static uint64_t neededTwips(const Layout &layout, const Look &look, std::string_view utf8);
    static uint64_t twipsOfCharacters(const Layout &layout, const Look &look,
                                      std::size_t characters);
    // The last column that the row's last label runs to (1-based); 0 for a
    // row without text.
    uint32_t spillEnd(const Layout &layout, const TextGrid<uint32_t>::Row &cells) const;
    int classFor(const CellPayload &cell);
    int newClassFor(const CellPayload &cell);  // for a look not met before
    void write(std::string_view piece);
    void flushIfFull();

    void renderSheet();
    Layout layoutOf(const Sheet &sheet, std::size_t number) const;
    void writeSheetStyle(const Layout &layout);
    void writeSheetOpening(const Sheet &sheet, const Layout &layout, const std::string &name);
    void writeTableHead(const Sheet &sheet, const Layout &layout);
    void writeRow(Appender &out, const Sheet &sheet, const Layout &layout, uint32_t row,
                  const TextGrid<uint32_t>::Row *cells);
    void writeCell(Appender &out, const Layout &layout, std::string_view rowDigits,
                   const TextGrid<uint32_t>::Row &cells, std::size_t index, uint32_t spillLeftTwips,
                   uint32_t spillRightTwips);
    void writeSheetClosing(const Sheet &sheet);
    std::string head() const;

    std::string title_;
    std::optional<Sheet> sheet_;
    std::size_t sheetsBegun_ = 0;
    std::vector<std::string> sheetNames_;  // for the table of contents, as HTML
    std::map<std::string, int> classes_;
    std::vector<const std::string *> classCss_;  // by class number, from 1
    std::vector<std::string> classAttributes_;   // ` class="cN"` by class number, from 1
    std::vector<Look> looks_{Look()};            // by class number, from 0
    std::size_t classesWritten_ = 0;             // rules already on the page
    std::unordered_map<CellLookKey, int, CellLookKeyHash> classOfLook_;
    // A cell's style fields, from its alignment word to its end, as they are.
    static constexpr std::size_t kStyleStart = offsetof(CellPayload, alignFlags);
    static constexpr std::size_t kStyleBytes = sizeof(CellPayload) - kStyleStart;
    struct ColumnLook {
        std::array<unsigned char, kStyleBytes> style;
        int styleClass = -1;  // none yet
    };
    std::vector<ColumnLook> columnLooks_ = std::vector<ColumnLook>(257);  // by column
    std::optional<CellLookKey> lastLook_;  // the look classFor met last
    int lastClass_ = 0;

    Sink sink_;  // null for a page kept whole
    bool headWritten_ = false;
    bool failed_ = false;
    std::string pending_;  // written but not yet given to the sink
    std::string body_;     // a page kept whole: everything after the head
};

}  // namespace wbrconv

#endif
