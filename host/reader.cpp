// The export, the table of entry points and the reader context.
#include <cstring>

#include "cells/element_iterator.h"
#include "host/reader_context.h"
#include "records/sheet_open.h"
#include "sheets/sheet_list.h"

namespace wbr {

// The zeroed allocation matters: sheets.entries starts null, which is how destroyReader knows that
// no enumeration has left entries to free. The stream is stored unchecked, while a null host or a
// failed allocation gives null.
ReaderContext *createReader(uint32_t hostValue1, uint32_t, ByteStream *stream, HostServices *host,
                            uint32_t hostValue2, uint32_t hostValue3) {
    if (!host) return nullptr;
    auto *reader =
        static_cast<ReaderContext *>(host->calloc(&host->pool, 1, sizeof(ReaderContext)));
    if (!reader) return nullptr;
    reader->hostValue1 = hostValue1;
    reader->stream = stream;
    reader->host = host;
    reader->hostValue2 = hostValue2;
    reader->hostValue3 = hostValue3;
    return reader;
}

// Accepts null. The host pointer is copied out first because it lives in the block freed last, and
// the entries go before the reader that holds their address.
void destroyReader(ReaderContext *reader) {
    if (!reader || !reader->host) return;
    HostServices *host = reader->host;
    if (reader->sheets.entries) host->free(&host->pool, reader->sheets.entries);
    host->free(&host->pool, reader);
}

// The sub-code is optional for the caller; the main code is returned either way, and the reader is
// not used.
int32_t getTextCode(ReaderContext *, uint32_t *out) {
    if (out) *out = WBR_CELL_SUB_CODE;
    return WBR_CELL_CODE;
}

// A nonzero flag returns 1 at once, before the pointers are looked at and with the list untouched.
// With flag 0, a missing reader or list gives 0.
int32_t enumerateSheets(ReaderContext *reader, SheetList *list, int32_t flag) {
    if (flag != 0) return 1;
    if (!reader || !list) return 0;
    return enumerateSheetList(reader->host, reader->stream, &reader->sheets, list);
}

// The sheet gets the reader's own host and stream, so the caller passes only what belongs to this
// sheet.
SheetContext *openReaderSheet(ReaderContext *reader, uint32_t payloadHandle, uint32_t sheetOffset,
                              PayloadAllocFn payloadAlloc, uint32_t openValue) {
    if (!reader || !reader->host) return nullptr;
    return openSheet(reader, reader->host, reader->stream, payloadHandle, sheetOffset, payloadAlloc,
                     openValue);
}

}  // namespace wbr

// Writes all nine slots, the reserved ones as null, so the caller's table needs no clearing
// beforehand. A null table is ignored.
extern "C" WBR_EXPORT void WBR_CALL wbrGetSheetReaderInterface(SheetReaderInterface *table) {
    if (!table) return;
    table->createReader = &wbr::createReader;
    table->destroyReader = &wbr::destroyReader;
    table->getTextCode = &wbr::getTextCode;
    table->reserved3 = nullptr;
    table->enumerateSheets = &wbr::enumerateSheets;
    table->reserved5 = nullptr;
    table->openSheet = &wbr::openReaderSheet;
    table->readSheetElement = &wbr::readSheetElement;
    table->closeSheet = &wbr::closeSheet;
}
