/* Services the host hands the workbook reader: memory, library loading,
 * case conversion, byte streams and the element-payload allocator.
 *
 * Host tables and streams are arrays of pointer-sized slots. A member's slot
 * index is fixed; in a 32-bit build its byte position is slot * 4. Slots named
 * hostSlot* belong to the host and are never touched by the reader. */
#ifndef WBR_HOST_H
#define WBR_HOST_H

#include <stdint.h>

/* Every function that crosses the boundary (the reader's export and table,
 * the host's services, streams and payload allocator, the helper library's
 * entry and table) uses the C calling convention: __cdecl on 32-bit Windows,
 * named here so that a host compiled with another default (such as stdcall
 * by /Gz) still calls and is called rightly. */
#if defined(_WIN32)
#define WBR_CALL __cdecl
#else
#define WBR_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HostServices HostServices;
typedef struct ByteStream ByteStream;

/* The host's allocator record. It is embedded in HostServices; the reader
 * passes its address, never a value read from it, to the memory functions. */
typedef struct HostPool {
    void *impl;
} HostPool;

struct HostServices {
    void *hostSlot0[3];
    /* 0x0C: loads a library by file name. Non-zero with *outHandle set on
     * success, 0 on failure. */
    int32_t(WBR_CALL *loadLibrary)(HostServices *host, const char *fileName, void **outHandle);
    /* 0x10: entry point of a loaded library by name, or by ordinal when the
     * pointer value is below 0x10000. Null when there is none. */
    void *(WBR_CALL *getEntryPoint)(HostServices *host, void *library, const char *nameOrOrdinal);
    /* 0x14: releases a library handle from loadLibrary. */
    int32_t(WBR_CALL *freeLibrary)(HostServices *host, void *library);
    void *hostSlot6[27];
    /* 0x84: the allocator record; &pool is the first argument below. */
    HostPool pool;
    /* 0x88: a block of size bytes or null; contents undefined. */
    void *(WBR_CALL *alloc)(HostPool *pool, uint32_t size);
    /* 0x8C: returns a block of this pool. Never called with null. */
    void(WBR_CALL *free)(HostPool *pool, void *block);
    /* 0x90: the block grown to newSize bytes, contents kept, or null (the old
     * block then stays valid). */
    void *(WBR_CALL *realloc)(HostPool *pool, void *block, uint32_t newSize);
    /* 0x94: a zero-filled block of count * size bytes, or null. */
    void *(WBR_CALL *calloc)(HostPool *pool, uint32_t count, uint32_t size);
    void *hostSlot38[36];
    /* 0x128, 0x12C: the 8-bit text in lower or upper case. The returned text
     * is the host's and is only valid until the next call. */
    const char *(WBR_CALL *lowerCase)(HostServices *host, const char *text);
    const char *(WBR_CALL *upperCase)(HostServices *host, const char *text);
};

/* A readable stream of bytes. Hosts embed this record at the start of their
 * own stream objects; every method gets the stream itself first. */
struct ByteStream {
    void *hostSlot0[8];
    /* 0x20: non-zero when the stream is ready to be read from its first byte. */
    int32_t(WBR_CALL *open)(ByteStream *stream);
    /* 0x24: bytes delivered; fewer than count only at the end of the data or
     * on an error. */
    uint32_t(WBR_CALL *read)(ByteStream *stream, void *buffer, uint32_t count);
    void *hostSlot10;
    /* 0x2C: origin WBR_SEEK_FROM_START or WBR_SEEK_FROM_CURRENT. Non-zero
     * on success, 0 on failure (also for a position before the start). */
    int32_t(WBR_CALL *seek)(ByteStream *stream, int32_t offset, int32_t origin);
    /* 0x30: current position in bytes from the start. */
    int32_t(WBR_CALL *tell)(ByteStream *stream);
    /* 0x34: ends the use of the stream; the result is not used. */
    int32_t(WBR_CALL *close)(ByteStream *stream);
};

/* The origins of ByteStream.seek; the reader uses no other. */
#define WBR_SEEK_FROM_START 0
#define WBR_SEEK_FROM_CURRENT 1

/* Allocates the texts that the reader places in elements for the host to
 * keep: called as (handle, 0, size, 0); a block of at least size bytes, or
 * null. The reader never frees such a block. */
typedef void *(WBR_CALL *PayloadAllocFn)(uint32_t handle, uint32_t reserved1, uint32_t size,
                                         uint32_t reserved2);

#ifdef __cplusplus
}
#endif

#endif
