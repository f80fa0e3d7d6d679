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

// The value the current cell record holds, read again from its body, which
// stays in the record buffer until the next record is read: after
// readSheetElement gave a cell, before the next call. The cell readers do not
// keep it; only the library face asks (cells/cell_value.h).
struct RecordValue {
    enum Kind : uint8_t { Blank, Number, Text, Error };
    Kind kind = Blank;
    bool formula = false;  // a formula's result (0x10, 0x33)
    double number = 0;
    const char *text = nullptr;  // in the record buffer, textLength bytes
    uint32_t textLength = 0;
};
// False when the current record is no cell that yields an element.
bool readRecordValue(const SheetContext *ctx, RecordValue *out);

}  // namespace wbr

#endif
