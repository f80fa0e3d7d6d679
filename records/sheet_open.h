// Opening a sheet at its offset and closing it again.
#ifndef WBR_RECORDS_SHEET_OPEN_H
#define WBR_RECORDS_SHEET_OPEN_H

#include "records/sheet_context.h"

namespace wbr {

// Opens the sheet of the reader whose input is `file`, with the reader's
// host; null on any failure.
SheetContext *openSheet(ReaderContext *reader, HostServices *host, ByteStream *file,
                        uint32_t payloadHandle, uint32_t sheetOffset, PayloadAllocFn payloadAlloc,
                        uint32_t openValue);
int32_t closeSheet(SheetContext *ctx);

}  // namespace wbr

#endif
