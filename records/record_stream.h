// Where an open sheet's records come from, and the record at hand: the
// stream (the file itself or the workbook stream of a compound file, with
// what the compound-file helper lent for it) and the current header and body.
#ifndef WBR_RECORDS_RECORD_STREAM_H
#define WBR_RECORDS_RECORD_STREAM_H

#include <cstdint>

#include "records/ole_workbook.h"
#include "records/record_types.h"
#include "wbr_host.h"
#include "wbr_ole.h"

namespace wbr {

// What the last body read brought of the next header.
enum class HeaderAhead : uint8_t {
    None,
    Whole,  // the whole header, in nextHeader
    Short,  // the stream ends inside it
};

struct RecordStream {
    ByteStream *stream;           // where records are read from
    uint32_t sheetOffset;         // stream offset of the sheet's beginning-of-sheet record
    uint32_t swapBytes;           // 1 on a big-endian machine
    OleStreamKind oleStreamKind;  // kNoOleStream for a plain file
    void *oleLibrary;             // the helper library, compound files only
    OleStorageApi ole;            // its table
    OleStorage *oleStorage;       // the open storage
    uint16_t recordType;
    uint16_t recordLength;
    // Reading ahead: a body read takes the next header with it, in one call
    // of the stream, and the header read after it takes the header from here.
    uint8_t readsAhead;  // set for the cell pass, which reads on record by record
    HeaderAhead headerAhead;
    uint8_t nextHeader[kRecordHeaderSize];
    uint8_t recordBuffer[kRecordBufferSize + kRecordHeaderSize];  // header, then body
};

}  // namespace wbr

#endif
