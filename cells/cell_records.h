// Readers of the six cell records. Each takes the context whose current record
// is of its type (header read) and the host's element; 0 when the cell fields
// are filled (or a formula yields no element), 1 when the body read fails.
#ifndef WBR_CELLS_CELL_RECORDS_H
#define WBR_CELLS_CELL_RECORDS_H

#include "records/sheet_context.h"

namespace wbr {

int readBlankCell(SheetContext *ctx, SheetElement *element);    // 0x0C
int readIntegerCell(SheetContext *ctx, SheetElement *element);  // 0x0D
int readNumberCell(SheetContext *ctx, SheetElement *element);   // 0x0E
int readLabelCell(SheetContext *ctx, SheetElement *element);    // 0x0F
int readFormulaCell(SheetContext *ctx, SheetElement *element);  // 0x10
int readStringCell(SheetContext *ctx, SheetElement *element);   // 0x33

}  // namespace wbr

#endif
