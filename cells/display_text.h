// The display text of a numeric cell: the formatter's input taken from the
// sheet's cell state, its text copied for the host.
#ifndef WBR_CELLS_DISPLAY_TEXT_H
#define WBR_CELLS_DISPLAY_TEXT_H

#include <cstdint>

#include "records/sheet_context.h"

namespace wbr {

// The text in a block from the element-payload allocator, or null (a column
// of width 0, the hidden format, an empty text, a failed allocation). Sets
// the cell's alignment when its form rewrites it, and the sheet's picture
// section when a numeric picture chooses one.
char *numericDisplayText(SheetContext *ctx, SheetElement *element, uint8_t formatCode, double value,
                         uint8_t decimals, int32_t columnWidth);

}  // namespace wbr

#endif
