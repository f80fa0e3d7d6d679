// The element stream of an open sheet.
#ifndef WBR_CELLS_ELEMENT_ITERATOR_H
#define WBR_CELLS_ELEMENT_ITERATOR_H

#include "records/sheet_context.h"

namespace wbr {

int32_t readSheetElement(SheetContext *ctx, SheetElement *element);

}  // namespace wbr

#endif
