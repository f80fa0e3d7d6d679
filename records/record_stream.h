// Where an open sheet's records come from, and the record at hand: the
// stream (the file itself or the workbook stream of a compound file, with
// what the compound-file helper lent for it) and the current header and body.
#ifndef WBR_RECORDS_RECORD_STREAM_H
#define WBR_RECORDS_RECORD_STREAM_H

#include <cstdint>

#include "records/record_types.h"
#include "wbr_host.h"
#include "wbr_ole.h"

namespace wbr {

struct RecordStream {
    ByteStream *stream;      // where records are read from
    uint32_t sheetOffset;    // stream offset of the sheet's beginning-of-sheet record
    uint32_t swapBytes;      // 1 on a big-endian machine
    uint32_t oleStreamKind;  // 0 plain, 1 "PerfectOffice_MAIN", 2 "NOVELL_MAIN"
    void *oleLibrary;        // the helper library, compound files only
    OleStorageApi ole;       // its table
    OleStorage *oleStorage;  // the open storage
    uint16_t recordType;
    uint16_t recordLength;
    uint8_t recordBuffer[kRecordBufferSize];  // header, then body
};

}  // namespace wbr

#endif
