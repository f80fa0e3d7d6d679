// Synthetic sheet elements for the tests of wbr's writers.
#ifndef TESTS_SUPPORT_CLI_ELEMENTS_H
#define TESTS_SUPPORT_CLI_ELEMENTS_H

#include <cstdint>

#include "wbr_element.h"

namespace clitest {

// A cell as a sheet without attributes gives it: alignment 0x8E, no fill,
// black text, no borders, no font. text stays owned by the caller.
SheetElement cellElement(uint32_t column, uint32_t row, const char *text);
// The reader's sheet-info element with its defaults (964, 244, Arial 10).
SheetElement sheetInfoElement();
SheetElement rangeElement(SheetElementKind kind, uint32_t first, uint32_t last, int32_t size);
SheetElement textElement(SheetElementKind kind, char *text);

}  // namespace clitest

#endif
