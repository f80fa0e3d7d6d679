#include "support/cli_elements.h"

#include <cstring>

namespace clitest {

SheetElement cellElement(uint32_t column, uint32_t row, const char *text) {
    SheetElement element{};
    element.kind = static_cast<uint32_t>(SheetElementKind::Cell);
    element.cell.column = column;
    element.cell.row = row;
    element.cell.displayText = const_cast<char *>(text);
    element.cell.alignFlags = 0x8E;
    element.cell.fillColor = 0xFFFFFFFF;
    element.cell.cellCode = 7;
    return element;
}

SheetElement sheetInfoElement() {
    SheetElement element{};
    element.kind = static_cast<uint32_t>(SheetElementKind::SheetInfo);
    SheetInfoPayload &info = element.info;
    info.infoTag = 1;
    info.rowCount = 254;
    info.columnCount = 254;
    info.defaultColumnWidth = 964;
    info.defaultRowHeight = 244;
    info.pageValue1 = 576;
    info.pageValue2 = 576;
    info.pageValue3 = 480;
    info.pageValue4 = 480;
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
    element.range.rangeFirst = first;
    element.range.rangeLast = last;
    element.range.rangeSize = size;
    return element;
}

SheetElement textElement(SheetElementKind kind, char *text) {
    SheetElement element{};
    element.kind = static_cast<uint32_t>(kind);
    element.page.text = text;
    return element;
}

}  // namespace clitest
