/*
 * Builds each element from a zeroed one, setting the kind and then the payload member that belongs
 * to it. Texts are stored as pointers, not copied, so they must outlive the element.
 */
#include "support/cli_elements.h"

#include <cstring>

#include "records/page_setup.h"
#include "records/sheet_layout.h"

namespace clitest {

SheetElement cellElement(uint32_t column, uint32_t row, const char *text) {
    SheetElement element{};
    element.kind = static_cast<uint32_t>(SheetElementKind::Cell);
    element.cell.column = column;
    element.cell.row = row;
    // The cast only fits the field's type: a literal may stand behind it, so nothing may write
    // through displayText.
    element.cell.displayText = const_cast<char *>(text);
    // These fields are set by name, while black text, no borders and no font are the zeros left
    // from the initialisation.
    element.cell.alignFlags = WBR_NEUTRAL_ALIGN_FLAGS;
    element.cell.fillColor = WBR_NO_FILL;
    element.cell.cellCode = WBR_CELL_CODE;
    return element;
}

SheetElement sheetInfoElement() {
    SheetElement element{};
    element.kind = static_cast<uint32_t>(SheetElementKind::SheetInfo);
    SheetInfoPayload &info = element.info;
    info.infoTag = 1;
    // Counts, sizes and page values come from the reader's own constants and follow them if they
    // change; the font and fill below are literals and do not.
    info.rowCount = wbr::kOpenRowCount;
    info.columnCount = wbr::kOpenColumnCount;
    info.defaultColumnWidth = wbr::kOpenColumnWidth;
    info.defaultRowHeight = wbr::kOpenRowHeight;
    info.pageValue1 = wbr::kOpenPageValues[0];
    info.pageValue2 = wbr::kOpenPageValues[1];
    info.pageValue3 = wbr::kOpenPageValues[2];
    info.pageValue4 = wbr::kOpenPageValues[3];
    info.pageValue5 = wbr::kOpenPageValues[4];
    info.hasDefaultFont = 1;
    std::strcpy(info.defaultFont.face, "Arial");
    info.defaultFont.size = 10;
    info.defaultFont.extra2 = 0x12;
    info.sheetFill = 0xFFFFFFFF;
    return element;
}

SheetElement rangeElement(SheetElementKind kind, uint32_t first, uint32_t last, int32_t size) {
    SheetElement element{};
    element.kind = static_cast<uint32_t>(kind);
    // Stored as given, with no check that first is not after last.
    element.range.rangeFirst = first;
    element.range.rangeLast = last;
    element.range.rangeSize = size;
    return element;
}

SheetElement textElement(SheetElementKind kind, char *text) {
    SheetElement element{};
    element.kind = static_cast<uint32_t>(kind);
    // Suits header and footer kinds; a cell carries its text in cell.displayText instead.
    element.page.text = text;
    return element;
}

}  // namespace clitest
