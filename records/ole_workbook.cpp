/*
 * Acquires a helper library, its function table, a storage over the file, one of two workbook
 * streams and that stream's object, in that order, and gives them back in reverse. Each success is
 * recorded in the OleWorkbook at once, so releaseOleWorkbook can undo an open that stopped at any
 * step as well as a complete one, going by the fields that are set. The struct is zeroed before
 * the first step and after the release, which makes a second release do nothing.
 */
#include "records/ole_workbook.h"

#include <cassert>
#include <cstring>

#include "records/record_types.h"

namespace wbr {

namespace {

// Every slot the reader calls must be there before the first call: a storage
// that could be opened but not closed again would be worse than none.
bool hasNeededSlots(const OleStorageApi &api) {
    return api.openStorage && api.openStream && api.closeStorage && api.closeStream &&
           api.streamObject && api.releaseStreamObject;
}

}  // namespace

const char *oleStreamName(OleStreamKind streamKind) {
    switch (streamKind) {
        case kPerfectOfficeStream: return kPerfectOfficeStreamName;
        case kNovellStream: return kNovellStreamName;
        default: assert(streamKind == kNoOleStream); return nullptr;
    }
}

int openOleWorkbook(HostServices *host, ByteStream *file, OleEntryLookup lookup, OleWorkbook *out) {
    std::memset(out, 0, sizeof *out);
    void *library = nullptr;
    if (!host->loadLibrary(host, WBR_OLE_LIBRARY_NAME, &library) || !library) return 1;
    out->library = library;

    const char *entryName = lookup == OleEntryLookup::ByName
                                ? WBR_OLE_ENTRY_NAME
                                : reinterpret_cast<const char *>(uintptr_t{WBR_OLE_ENTRY_ORDINAL});
    void *entry = host->getEntryPoint(host, library, entryName);
    if (!entry) {
        // In each failure of this function out->stream is still null, so the false for
        // closeStreamObject has no effect. Here only the library is given back.
        releaseOleWorkbook(host, out, false);
        return 1;
    }
    reinterpret_cast<OleGetInterfaceFn>(entry)(&out->api);
    if (!hasNeededSlots(out->api)) {
        releaseOleWorkbook(host, out, false);
        return 1;
    }

    out->storage = out->api.openStorage(file, &host->pool);
    if (!out->storage) {
        releaseOleWorkbook(host, out, false);
        return 1;
    }
    // The kind is set only once a stream has opened, because the release takes it both as the sign
    // that there is one to close and as the source of its name.
    if (out->api.openStream(out->storage, kPerfectOfficeStreamName))
        out->streamKind = kPerfectOfficeStream;
    else if (out->api.openStream(out->storage, kNovellStreamName))
        out->streamKind = kNovellStream;
    else {
        releaseOleWorkbook(host, out, false);
        return 1;
    }

    out->stream = out->api.streamObject(out->storage);
    if (!out->stream) {
        releaseOleWorkbook(host, out, false);
        return 1;
    }
    return 0;
}

void releaseOleWorkbook(HostServices *host, OleWorkbook *workbook, bool closeStreamObject) {
    if (workbook->stream) {
        if (closeStreamObject) workbook->stream->close(workbook->stream);
        // What the release hands back replaces the stream; nothing reads it.
        workbook->stream = workbook->api.releaseStreamObject(workbook->storage);
    }
    if (workbook->streamKind != kNoOleStream)
        workbook->api.closeStream(workbook->storage, oleStreamName(workbook->streamKind));
    if (workbook->storage) workbook->api.closeStorage(workbook->storage);
    // The library goes last, since the calls above run through the table that its entry point
    // filled.
    if (workbook->library) host->freeLibrary(host, workbook->library);
    std::memset(workbook, 0, sizeof *workbook);
}

}  // namespace wbr
