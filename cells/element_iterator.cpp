#include "cells/element_iterator.h"

namespace wbr {

// Not built yet: no elements.
int32_t readSheetElement(SheetContext *, SheetElement *) { return 1; }

}  // namespace wbr
