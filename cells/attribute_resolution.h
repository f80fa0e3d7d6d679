// Applying a cell's attribute (and its named style's) to the element and to
// the sheet's per-cell format state.
#ifndef WBR_CELLS_ATTRIBUTE_RESOLUTION_H
#define WBR_CELLS_ATTRIBUTE_RESOLUTION_H

#include "records/sheet_context.h"

namespace wbr {

int resolveCellAttributes(SheetContext *ctx, SheetElement *element);

}  // namespace wbr

#endif
