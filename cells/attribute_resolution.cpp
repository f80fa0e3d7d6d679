#include "cells/attribute_resolution.h"

namespace wbr {

// Not built yet.
int resolveCellAttributes(SheetContext *, SheetElement *) { return 0; }
int applyAttribute(SheetContext *, SheetElement *, const AttributeNode *) { return 0; }
uint32_t blendFill(uint32_t, uint32_t colorB, uint8_t) { return colorB; }

}  // namespace wbr
