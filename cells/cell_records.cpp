#include "cells/cell_records.h"

namespace wbr {

// Not built yet: every cell fails.
int readBlankCell(SheetContext *, SheetElement *) { return 1; }
int readIntegerCell(SheetContext *, SheetElement *) { return 1; }
int readNumberCell(SheetContext *, SheetElement *) { return 1; }
int readLabelCell(SheetContext *, SheetElement *) { return 1; }
int readFormulaCell(SheetContext *, SheetElement *) { return 1; }
int readStringCell(SheetContext *, SheetElement *) { return 1; }

}  // namespace wbr
