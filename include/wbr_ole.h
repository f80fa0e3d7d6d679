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
     * tables (or takes those it kept of a file of the same identity, see
     * slot 3) and returns a storage handle, or null when the file is not a
     * compound file. */
    OleStorage *(WBR_CALL *openStorage)(ByteStream *file, HostPool *pool);
    /* 1: the name of the root storage's entry at index (0-based), or null
     * past the last; hosts ask it, the reader never does. */
    const char *(WBR_CALL *entryName)(OleStorage *storage, int32_t index);
    /* 2: non-zero when the named stream of the root storage exists and is
     * now the storage's open stream. */
    int32_t(WBR_CALL *openStream)(OleStorage *storage, const char *name);
    /* 3: forgets what the library keeps of the file behind that stream (the
     * tables it read, kept for the next storage over a file of the same
     * identity: the same stream object, size, header and first directory
     * sector); hosts call it when they are done with a file, the reader
     * never does. */
    void(WBR_CALL *forgetFile)(ByteStream *file);
    void *slot4[4];
    /* 8: releases the storage and whatever it still holds. */
    int32_t(WBR_CALL *closeStorage)(OleStorage *storage);
    /* 9: the bytes that reads on stream objects of this library have
     * delivered since it was loaded, for hosts as slot 13; the reader never
     * calls it. */
    uint64_t(WBR_CALL *streamBytes)(void);
    /* 10: closes the open stream of that name. */
    int32_t(WBR_CALL *closeStream)(OleStorage *storage, const char *name);
    /* 11: a stream object over the open stream, positioned at its start. */
    ByteStream *(WBR_CALL *streamObject)(OleStorage *storage);
    /* 12: releases that stream object; returns null. */
    ByteStream *(WBR_CALL *releaseStreamObject)(OleStorage *storage);
    /* 13: calls made on stream objects of this library since it was loaded
     * (reads and seeks), for hosts that bound the work of one workbook; the
     * reader never calls it. */
    uint64_t(WBR_CALL *streamCalls)(void);
    /* 14: non-zero once reading the open stream met the end of its sector
     * chain before its declared size (a damaged file); for hosts. */
    int32_t(WBR_CALL *streamBroken)(OleStorage *storage);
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
