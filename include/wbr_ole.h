/* The compound-file helper library: it reads OLE compound files for the
 * reader, which only ever asks it for one named stream of the root storage. */
#ifndef WBR_OLE_H
#define WBR_OLE_H

#include "wbr_host.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OleStorage OleStorage;

/* Fifteen pointer-sized slots filled by the library's entry point. */
typedef struct OleStorageApi {
    /* 0: opens the file stream itself (it stays open, and is read whenever
     * a stream is, until closeStorage closes it), reads the compound file's
     * tables and returns a storage handle, or null when the file is not a
     * compound file. */
    OleStorage *(WBR_CALL *openStorage)(ByteStream *file, HostPool *pool);
    /* 1: the name of the root storage's entry at index (0-based), or null
     * past the last; hosts ask it, the reader never does. */
    const char *(WBR_CALL *entryName)(OleStorage *storage, int32_t index);
    /* 2: non-zero when the named stream of the root storage exists and is
     * now the storage's open stream. */
    int32_t(WBR_CALL *openStream)(OleStorage *storage, const char *name);
    void *slot3[5];
    /* 8: releases the storage and whatever it still holds. */
    int32_t(WBR_CALL *closeStorage)(OleStorage *storage);
    void *slot9;
    /* 10: closes the open stream of that name. */
    int32_t(WBR_CALL *closeStream)(OleStorage *storage, const char *name);
    /* 11: a stream object over the open stream, positioned at its start. */
    ByteStream *(WBR_CALL *streamObject)(OleStorage *storage);
    /* 12: releases that stream object; returns null. */
    ByteStream *(WBR_CALL *releaseStreamObject)(OleStorage *storage);
    void *slot13[2];
} OleStorageApi;

/* The library's entry, exported as "GetOLEInterface": fills the table. */
typedef void(WBR_CALL *OleGetInterfaceFn)(OleStorageApi *table);

#define WBR_OLE_LIBRARY_NAME "cfstore.dll"
#define WBR_OLE_ENTRY_NAME "GetOLEInterface"
#define WBR_OLE_ENTRY_ORDINAL 26

#ifdef __cplusplus
}
#endif

#endif
