// One sheet as GitHub-flavoured Markdown: a heading with the sheet's name and
// a table of its display texts, the form that document and retrieval
// pipelines take in.
#ifndef WBR_CONVERSION_MARKDOWN_TABLE_H
#define WBR_CONVERSION_MARKDOWN_TABLE_H

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "conversion/cell_style.h"
#include "wbr_element.h"

namespace wbrconv {

// A Windows-1252 text as the content of a table cell, in UTF-8: "|" and "\"
// escaped, each line break (CR, LF or CRLF) as "<br>", tabs and other
// control characters as spaces.
void appendMarkdownCell1252(std::string &out, std::string_view text1252);
// A Windows-1252 text as the content of a heading, in UTF-8: every ASCII
// punctuation character that Markdown could read as inline markup is escaped, and
// line breaks and control characters become spaces. Characters that mean
// something only at the start of a line ("-", "+") stay as they are.
void appendMarkdownHeading1252(std::string &out, std::string_view text1252);

class MarkdownTable {
public:
    // Takes the display text and horizontal alignment of a cell element;
    // other kinds are ignored. A later cell at the same place replaces an
    // earlier one; a cell without text clears its place.
    void add(const SheetElement &element);
    void set(uint32_t row, uint32_t column, std::string_view text1252, HorizontalAlign align);

    bool empty() const { return rows_.empty(); }

    // "## NAME", a blank line, then the table: row 1 as its header row, the
    // alignment row, and rows 2 to the last row with text, each with the
    // columns A to the last column holding text anywhere. A column whose
    // texts below row 1 all sit the same way is aligned that way. An empty
    // sheet gets a line saying so instead of the table. Ends with a blank
    // line.
    void write(std::string &out, std::string_view name1252) const;

private:
    struct Cell {
        std::string text1252;
        HorizontalAlign align;
    };
    std::map<uint32_t, std::map<uint32_t, Cell>> rows_;
};

}  // namespace wbrconv

#endif
