// Applying a cell's attribute (and its named style's) to the element and to
// the sheet's per-cell format state.
#ifndef WBR_CELLS_ATTRIBUTE_RESOLUTION_H
#define WBR_CELLS_ATTRIBUTE_RESOLUTION_H

#include "records/sheet_context.h"

namespace wbr {

int resolveCellAttributes(SheetContext *ctx, SheetElement *element);
int applyAttribute(SheetContext *ctx, SheetElement *element, const AttributeNode *attribute);
uint32_t blendFill(uint32_t colorA, uint32_t colorB, uint8_t pattern);

// The first attribute or named style from its list's head with the given id,
// or null, through the sheet's style index.
const AttributeNode *findAttribute(SheetContext *ctx, uint16_t id);
const NamedStyleNode *findNamedStyle(SheetContext *ctx, uint8_t id);
// Gives the style index's pool block back and empties the index; the close
// of the sheet calls it.
void releaseStyleIndex(SheetContext *ctx);

}  // namespace wbr

#endif
