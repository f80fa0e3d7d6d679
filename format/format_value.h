// Display text of a numeric cell by its number format.
#ifndef WBR_FORMAT_FORMAT_VALUE_H
#define WBR_FORMAT_FORMAT_VALUE_H

#include <cstdint>

#include "records/sheet_context.h"

namespace wbr {

// The display text in a block from the element-payload allocator, or null
// (a column of width 0, an empty text, a failed allocation).
char *formatValue(SheetContext *ctx, SheetElement *element, uint8_t formatCode, double value,
                  uint8_t decimals, int32_t columnWidth);

// Copies text into a block from the element-payload allocator; null on failure.
char *copyDisplayText(SheetContext *ctx, const char *text);

}  // namespace wbr

#endif
