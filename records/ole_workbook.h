// Driving the compound-file helper library: the one place that loads it,
// opens the workbook stream inside a compound file and gives it all back.
#ifndef WBR_RECORDS_OLE_WORKBOOK_H
#define WBR_RECORDS_OLE_WORKBOOK_H

#include <cstdint>

#include "wbr_host.h"
#include "wbr_ole.h"

namespace wbr {

// Which workbook stream of the compound file is open.
enum OleStreamKind : uint32_t {
    kNoOleStream = 0,
    kPerfectOfficeStream = 1,  // "PerfectOffice_MAIN"
    kNovellStream = 2,         // "NOVELL_MAIN"
};

// How the helper's entry point is looked up: enumeration asks by name, the
// open of a sheet by ordinal; both name the same entry.
enum class OleEntryLookup { ByName, ByOrdinal };

// Everything acquired from the helper library for one workbook stream.
struct OleWorkbook {
    void *library;  // from HostServices.loadLibrary, null when not loaded
    OleStorageApi api;
    OleStorage *storage;
    OleStreamKind streamKind;
    ByteStream *stream;  // the workbook stream object, null when not obtained
};

// The name of the workbook stream of that kind, or null for kNoOleStream.
const char *oleStreamName(OleStreamKind streamKind);

// Loads the helper, fills its table, opens the storage over the file stream
// (already closed by the caller) and the workbook stream, and takes its stream
// object. 0 with every part filled in, or 1 with everything already given back
// and *out zeroed.
int openOleWorkbook(HostServices *host, ByteStream *file, OleEntryLookup lookup, OleWorkbook *out);

// Gives back what openOleWorkbook acquired: the stream object's own close
// first when closeStreamObject is set, then releaseStreamObject, closeStream
// by the name that opened, closeStorage and the library. Each step only for
// what was acquired; *workbook is zeroed afterwards.
void releaseOleWorkbook(HostServices *host, OleWorkbook *workbook, bool closeStreamObject);

}  // namespace wbr

#endif
