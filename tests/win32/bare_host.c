/* A bare host of wbreader.dll, written in C against the DLL and its headers
 * alone, as a document-conversion host that is not ours would be: it loads
 * the library beside itself, takes its entry at ordinal 10 (and checks that
 * the name gives the same), and reads a workbook with services of its own: a
 * malloc pool that counts live blocks, a stdio stream, GetProcAddress for
 * names and ordinals, the system's case conversion.
 *
 * Usage: wbr-bare-host WORKBOOK. Prints one line per sheet ("sheet", number,
 * name, offset) and one per cell ("cell", sheet, row, column, display text
 * in hex), tab-separated. It reads the workbook three times and prints the
 * first: exit status 0 when every block went back to the pool and the later
 * readings left nothing in the heaps (the helper library's and the system's
 * storage memory included), else 1 with a line on stderr.
 * Its functions that the DLL calls are declared WBR_CALL (__cdecl), as a host
 * built with another default convention must. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "heap_usage.h"
#include "wbr_reader.h"

typedef struct StdioStream {
    ByteStream base; /* first: the module's pointer is the object's */
    FILE *file;
} StdioStream;

static int32_t WBR_CALL streamOpen(ByteStream *stream) {
    return fseek(((StdioStream *)stream)->file, 0, SEEK_SET) == 0;
}
static uint32_t WBR_CALL streamRead(ByteStream *stream, void *buffer, uint32_t count) {
    return (uint32_t)fread(buffer, 1, count, ((StdioStream *)stream)->file);
}
static int32_t WBR_CALL streamSeek(ByteStream *stream, int32_t offset, int32_t origin) {
    FILE *file = ((StdioStream *)stream)->file;
    long base = origin == WBR_SEEK_FROM_CURRENT ? ftell(file) : 0;
    if ((origin != WBR_SEEK_FROM_START && origin != WBR_SEEK_FROM_CURRENT) ||
        base + (long)offset < 0)
        return 0;
    return fseek(file, base + offset, SEEK_SET) == 0;
}
static int32_t WBR_CALL streamTell(ByteStream *stream) {
    return (int32_t)ftell(((StdioStream *)stream)->file);
}
static int32_t WBR_CALL streamClose(ByteStream *stream) {
    (void)stream;
    return 1;
}

static long liveBlocks;

static void *WBR_CALL poolAlloc(HostPool *pool, uint32_t size) {
    void *block = malloc(size ? size : 1);
    (void)pool;
    if (block) ++liveBlocks;
    return block;
}
static void WBR_CALL poolFree(HostPool *pool, void *block) {
    (void)pool;
    --liveBlocks;
    free(block);
}
static void *WBR_CALL poolRealloc(HostPool *pool, void *block, uint32_t size) {
    (void)pool;
    if (!block) return poolAlloc(pool, size);
    return realloc(block, size ? size : 1);
}
static void *WBR_CALL poolCalloc(HostPool *pool, uint32_t count, uint32_t size) {
    void *block = calloc(count ? count : 1, size ? size : 1);
    (void)pool;
    if (block) ++liveBlocks;
    return block;
}

static char folder[MAX_PATH];
static char caseBuffer[4096];

static int32_t WBR_CALL loadLibrary(HostServices *host, const char *fileName, void **outHandle) {
    char path[MAX_PATH * 2];
    (void)host;
    if (lstrcmpiA(fileName, "cfstore.dll") != 0) return 0;
    snprintf(path, sizeof path, "%s\\%s", folder, fileName);
    *outHandle = LoadLibraryA(path);
    return *outHandle != NULL;
}
static void *WBR_CALL getEntryPoint(HostServices *host, void *library, const char *nameOrOrdinal) {
    (void)host;
    return (void *)GetProcAddress((HMODULE)library, nameOrOrdinal);
}
static int32_t WBR_CALL freeLibrary(HostServices *host, void *library) {
    (void)host;
    return FreeLibrary((HMODULE)library);
}
static const char *convertCase(const char *text, int upper) {
    lstrcpynA(caseBuffer, text, sizeof caseBuffer);
    if (upper)
        CharUpperA(caseBuffer);
    else
        CharLowerA(caseBuffer);
    return caseBuffer;
}
static const char *WBR_CALL lowerCase(HostServices *host, const char *text) {
    (void)host;
    return convertCase(text, 0);
}
static const char *WBR_CALL upperCase(HostServices *host, const char *text) {
    (void)host;
    return convertCase(text, 1);
}

/* Display texts of the element at hand; freed once it has been printed. */
static void *payloads[64];
static int payloadCount;
static int payloadsLost;

static void *WBR_CALL payloadAlloc(uint32_t handle, uint32_t reserved1, uint32_t size,
                                   uint32_t reserved2) {
    void *block;
    (void)handle, (void)reserved1, (void)reserved2;
    if (payloadCount == 64) {
        payloadsLost = 1;
        return NULL;
    }
    block = malloc(size ? size : 1);
    if (block) payloads[payloadCount++] = block;
    return block;
}

static int fail(const char *what) {
    fprintf(stderr, "wbr-bare-host: %s\n", what);
    return 1;
}

/* Reads every sheet of the workbook; prints what it reads when `print`. */
static int readWorkbook(const SheetReaderInterface *table, HostServices *host, ByteStream *stream,
                        int print) {
    ReaderContext *reader;
    SheetList list;
    SheetElement element;
    uint32_t i, number;

    reader = table->createReader(0, 0, stream, host, 0, 0);
    if (!reader) return fail("createReader failed");
    memset(&list, 0, sizeof list);
    if (!table->enumerateSheets(reader, &list, 0)) return fail("enumerateSheets failed");
    /* Entries left unfilled (a kind other than WBR_SHEET_ENTRY_FILLED) stand
     * for sheets without data: no name, no offset, no number. */
    for (i = 0, number = 0; print && i < list.count; ++i) {
        const SheetEntry *entry = &list.entries[i];
        if (entry->kind == WBR_SHEET_ENTRY_FILLED)
            printf("sheet\t%u\t%s\t%u\n", (unsigned)++number, entry->name, (unsigned)entry->offset);
    }
    for (i = 0, number = 0; i < list.count; ++i) {
        SheetContext *sheet;
        if (list.entries[i].kind != WBR_SHEET_ENTRY_FILLED) continue;
        ++number;
        sheet = table->openSheet(reader, 0, list.entries[i].offset, payloadAlloc, 0);
        if (!sheet) return fail("openSheet failed");
        /* One record per sheet, zero-filled once and reused. */
        memset(&element, 0, sizeof element);
        while (table->readSheetElement(sheet, &element) == 0) {
            if (element.kind == 15) {
                const unsigned char *text = (const unsigned char *)element.cell.displayText;
                if (print) {
                    printf("cell\t%u\t%u\t%u\t", (unsigned)number, (unsigned)element.cell.row,
                           (unsigned)element.cell.column);
                    for (; text && *text; ++text) printf("%02x", *text);
                    printf("\n");
                }
                element.cell.displayText = NULL;
            } else if ((element.kind == 13 || element.kind == 14) && element.page.text) {
                host->free(&host->pool, element.page.text);
                element.page.text = NULL;
            }
            while (payloadCount) free(payloads[--payloadCount]);
        }
        if (table->closeSheet(sheet) != 0) return fail("closeSheet failed");
    }
    table->destroyReader(reader);
    if (payloadsLost) return fail("more than 64 texts in one element");
    if (liveBlocks != 0) return fail("blocks of the pool were not given back");
    return 0;
}

int __cdecl main(int argc, char **argv) {
    typedef void(WBR_CALL * GetInterface)(SheetReaderInterface *);
    char path[MAX_PATH * 2];
    HMODULE module;
    GetInterface byOrdinal, byName;
    SheetReaderInterface table;
    HostServices host;
    StdioStream stream;
    HeapUsage once, thrice;
    char *slash;

    if (argc != 2) return fail("usage: wbr-bare-host WORKBOOK");
    GetModuleFileNameA(NULL, folder, sizeof folder);
    slash = strrchr(folder, '\\');
    if (slash) *slash = '\0';
    snprintf(path, sizeof path, "%s\\wbreader.dll", folder);
    module = LoadLibraryA(path);
    if (!module) return fail("cannot load wbreader.dll");
    byOrdinal = (GetInterface)(void *)GetProcAddress(module, MAKEINTRESOURCEA(10));
    byName = (GetInterface)(void *)GetProcAddress(module, "wbrGetSheetReaderInterface");
    if (!byOrdinal || byOrdinal != byName)
        return fail("no wbrGetSheetReaderInterface at ordinal 10");
    memset(&table, 0xA5, sizeof table);
    byOrdinal(&table);
    if (table.reserved3 || table.reserved5) return fail("slots 3 and 5 are not null");

    memset(&host, 0, sizeof host);
    host.loadLibrary = loadLibrary;
    host.getEntryPoint = getEntryPoint;
    host.freeLibrary = freeLibrary;
    host.alloc = poolAlloc;
    host.free = poolFree;
    host.realloc = poolRealloc;
    host.calloc = poolCalloc;
    host.lowerCase = lowerCase;
    host.upperCase = upperCase;

    memset(&stream, 0, sizeof stream);
    stream.base.open = streamOpen;
    stream.base.read = streamRead;
    stream.base.seek = streamSeek;
    stream.base.tell = streamTell;
    stream.base.close = streamClose;
    stream.file = fopen(argv[1], "rb");
    if (!stream.file) return fail("cannot open the workbook");

    if (readWorkbook(&table, &host, &stream.base, 1)) return 1;
    fflush(stdout);
    once = heapUsage();
    if (readWorkbook(&table, &host, &stream.base, 0) ||
        readWorkbook(&table, &host, &stream.base, 0))
        return 1;
    thrice = heapUsage();
    fclose(stream.file);
    FreeLibrary(module);
    if (!sameHeapUsage(once, thrice)) {
        fprintf(stderr,
                "wbr-bare-host: reading again left %ld block(s) in the C runtime heap and %ld in "
                "the process heap\n",
                thrice.crtBlocks - once.crtBlocks, thrice.processBlocks - once.processBlocks);
        return 1;
    }
    return 0;
}
