#include "records/settings_records.h"

namespace wbr {

// Not built yet: bodies are read and dropped.
int readBeginningOfFileRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readRefusalFlagRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readPrintFlagRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readPageHeaderRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readPageFooterRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }

}  // namespace wbr
