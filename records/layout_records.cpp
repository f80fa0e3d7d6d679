#include "records/settings_records.h"

namespace wbr {

// Not built yet: bodies are read and dropped.
uint16_t decodeSizeWord(uint16_t word) { return word; }
int markRowHidden(SheetContext *, uint16_t) { return 1; }
int readDimensionsRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readSheetExtentRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readDefaultRowHeightRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readDefaultColumnWidthRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readRowHeightRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readRowHeightRangeRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readHiddenRowsRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readColumnWidthRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readHiddenColumnsRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readColumnAttributeRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }

}  // namespace wbr
