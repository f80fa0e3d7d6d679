// The sheets of a workbook as GitHub-flavoured Markdown: a heading with the
// sheet's name and a table for each block of cells, the form that document
// and retrieval pipelines take in.
#ifndef WBR_CONVERSION_MARKDOWN_TABLE_H
#define WBR_CONVERSION_MARKDOWN_TABLE_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "conversion/cell_style.h"
#include "conversion/markdown_text.h"
#include "conversion/text_grid.h"
#include "wbr_element.h"

namespace wbrconv {

// Whether a display text reads as a value rather than as words: it holds a
// digit, and besides digits only signs, separators, currency and percent
// signs, an exponent, month names and AM or PM ("1,250.50", "$3 ", "-2.5%",
// "1.2E+03", "01-Jan-24", "10:30 AM").
bool readsAsValue(std::string_view utf8);

class MarkdownTable {
public:
    // regions: a table for each block of cells (see sheet_regions.h); else
    // one table of the whole sheet from A1, with row 1 as its header.
    explicit MarkdownTable(bool regions = true) : regions_(regions) { cells_.logColumnOrder(); }

    // Takes the display text and horizontal alignment of a cell element;
    // other kinds are ignored. A later cell at the same place replaces an
    // earlier one; a cell without text clears its place.
    void add(const SheetElement &element);
    void set(uint32_t row, uint32_t column, std::string_view text1252, HorizontalAlign align);

    bool empty() const { return cells_.empty(); }

    // "## NAME", a blank line, then the tables, each followed by a blank
    // line. With regions each block of cells is a table under "### RANGE"
    // ("### A1:D20", "### F3" for one cell), blocks in the order of their
    // first cell, row after row: the block's first row is its header when
    // its texts are all words and the row below holds a value (see
    // readsAsValue); else the header is the column letters and every row
    // is a body row. Without regions the one table's header is row 1 and
    // its columns A to the last column with text. A column whose body texts
    // all sit the same way is aligned that way. A body row ends after its
    // last text. An empty sheet gets a line saying so.
    void write(std::string &out, std::string_view name1252) const;
    // The same handed to `sink` in pieces of about 64 KiB, so that the text
    // of a large sheet is never held whole; stops at the first piece the
    // sink refuses, and returns whether every piece went.
    using Sink = std::function<bool(std::string_view)>;
    bool write(std::string_view name1252, const Sink &sink) const;

private:
    using Grid = TextGrid<uint8_t>;  // each text with its HorizontalAlign (below 8)
    // The text made so far, handed on after a row once it is a piece long.
    struct Pieces {
        std::string &out;
        const Sink *sink;
        bool failed = false;
        bool rowDone();  // false once the sink has refused a piece
    };
    void writeTo(Pieces &pieces, std::string_view name1252) const;
    void writeWholeSheet(Pieces &pieces) const;
    void writeRegions(Pieces &pieces) const;

    // Mutable: a write of several regions settles a log of cells into rows
    // (see TextGrid::settle), which changes nothing that can be seen.
    mutable Grid cells_;
    bool regions_;
};

}  // namespace wbrconv

#endif
