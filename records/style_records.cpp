#include "records/record_reader.h"
#include "records/settings_records.h"

namespace wbr {

// Not built yet: bodies are read and dropped.
int readUnusedRecord(SheetContext *ctx) { return readRecordBody(ctx) < 0 ? 1 : 0; }
int readFontRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readNamedStyleRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readAttributeRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
int readFormatRecord(SheetContext *ctx) { return readUnusedRecord(ctx); }
uint32_t colorTableEntry(unsigned) { return 0; }

}  // namespace wbr
