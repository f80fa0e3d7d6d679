// The per-file reader state behind the table's createReader.
#ifndef WBR_HOST_READER_CONTEXT_H
#define WBR_HOST_READER_CONTEXT_H

#include "wbr_reader.h"

struct ReaderContext {
    uint32_t hostValue1;  // createReader's first argument: the host's, kept, never read
    ByteStream *stream;   // the input file
    HostServices *host;
    SheetList sheets;     // copy of the last successful enumeration; owns entries
    uint32_t hostValue3;  // createReader's sixth argument: the host's, kept, never read
    uint32_t hostValue2;  // createReader's fifth argument: the host's, kept, never read
};

namespace wbr {

ReaderContext *createReader(uint32_t hostValue1, uint32_t unusedArg, ByteStream *stream,
                            HostServices *host, uint32_t hostValue2, uint32_t hostValue3);
void destroyReader(ReaderContext *reader);
int32_t getTextCode(ReaderContext *reader, uint32_t *out);
int32_t enumerateSheets(ReaderContext *reader, SheetList *list, int32_t flag);
SheetContext *openReaderSheet(ReaderContext *reader, uint32_t payloadHandle, uint32_t sheetOffset,
                              PayloadAllocFn payloadAlloc, uint32_t openValue);

}  // namespace wbr

#endif
