// Reads one sheet of a whole workbook through the reader's table, as a host
// does, and keeps its elements with copies of their texts.
#ifndef TESTS_SUPPORT_CELLS_WORKBOOK_H
#define TESTS_SUPPORT_CELLS_WORKBOOK_H

#include <cstdint>
#include <string>
#include <vector>

#include "wbr_element.h"

namespace cellstest {

struct ReadElement {
    SheetElement element;  // text pointers are not valid after the read
    bool hasText = false;
    std::string text;  // display, header or footer text
};

struct SheetRead {
    bool listed = false;  // the sheet list held the sheet
    bool opened = false;
    std::size_t attributeCount = 0;  // attribute records the open took in
    std::vector<ReadElement> elements;
    std::size_t liveBlocksAfterClose = 0;
    int liveLibrariesAfterClose = 0;

    std::vector<const ReadElement *> cells() const;
    // The cell at a 1-based position, or null.
    const ReadElement *cellAt(uint32_t column, uint32_t row) const;
};

// Lists the sheets, opens the one at `sheetIndex`, reads every element and
// closes everything again.
SheetRead readSheet(const std::vector<uint8_t> &workbook, uint32_t sheetIndex = 0);

}  // namespace cellstest

#endif
