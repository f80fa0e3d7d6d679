/* A bare host of the reader module: loads it with dlopen, takes its one
 * export and drives the table as every host does, printing each cell's
 * position and display text (Windows-1252, as the module gives it).
 *
 *     plugin_host MODULE BOOK [HELPER]
 *
 * MODULE is libwbreader.so.1 (pkg-config --variable=module wbreader), HELPER
 * the compound-file helper libcfstore.so.1 that .wb3 files need. */
#include <ctype.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <wbreader/wbr_reader.h>

/* The host services: memory from malloc, libraries by dlopen, case. */
static const char *helperPath;
static char caseBuffer[4096];

static void *poolAlloc(HostPool *pool, uint32_t size) {
    (void)pool;
    return malloc(size ? size : 1);
}
static void poolFree(HostPool *pool, void *block) {
    (void)pool;
    free(block);
}
static void *poolRealloc(HostPool *pool, void *block, uint32_t size) {
    (void)pool;
    return realloc(block, size ? size : 1);
}
static void *poolCalloc(HostPool *pool, uint32_t count, uint32_t size) {
    (void)pool;
    return calloc(count ? count : 1, size ? size : 1);
}
/* The module asks for its helper by the name "cfstore.dll" only. */
static int32_t loadLibrary(HostServices *host, const char *name, void **out) {
    (void)host;
    if (!helperPath || strcasecmp(name, WBR_OLE_LIBRARY_NAME) != 0) return 0;
    *out = dlopen(helperPath, RTLD_NOW | RTLD_LOCAL);
    return *out != NULL;
}
/* By name, or by ordinal (a value below 0x10000): the helper has one entry. */
static void *getEntryPoint(HostServices *host, void *library, const char *nameOrOrdinal) {
    (void)host;
    int byOrdinal = (uintptr_t)nameOrOrdinal < 0x10000;
    if (byOrdinal && (uintptr_t)nameOrOrdinal != WBR_OLE_ENTRY_ORDINAL) return NULL;
    return dlsym(library, byOrdinal ? WBR_OLE_ENTRY_NAME : nameOrOrdinal);
}
static int32_t freeLibrary(HostServices *host, void *library) {
    (void)host;
    return dlclose(library) == 0;
}
static const char *changeCase(const char *text, int (*change)(int)) {
    size_t i = 0;
    for (; text[i] && i + 1 < sizeof caseBuffer; ++i)
        caseBuffer[i] = (char)change((unsigned char)text[i]);
    caseBuffer[i] = '\0';
    return caseBuffer;
}
static const char *lowerCase(HostServices *host, const char *text) {
    (void)host;
    return changeCase(text, tolower);
}
static const char *upperCase(HostServices *host, const char *text) {
    (void)host;
    return changeCase(text, toupper);
}

/* The input: a ByteStream over a file, which stays open throughout. */
typedef struct FileStream {
    ByteStream stream; /* first, so that the module's pointer is ours */
    FILE *file;
} FileStream;

static int32_t streamOpen(ByteStream *s) {
    return fseek(((FileStream *)s)->file, 0, SEEK_SET) == 0;
}
static uint32_t streamRead(ByteStream *s, void *buffer, uint32_t count) {
    return (uint32_t)fread(buffer, 1, count, ((FileStream *)s)->file);
}
static int32_t streamSeek(ByteStream *s, int32_t offset, int32_t origin) {
    FILE *file = ((FileStream *)s)->file;
    long target = offset + (origin == WBR_SEEK_FROM_CURRENT ? ftell(file) : 0);
    return target >= 0 && fseek(file, target, SEEK_SET) == 0;
}
static int32_t streamTell(ByteStream *s) { return (int32_t)ftell(((FileStream *)s)->file); }
static int32_t streamClose(ByteStream *s) {
    (void)s;
    return 0;
}

/* Cell texts come from here and are the host's to free. */
static void *payloadAlloc(uint32_t handle, uint32_t reserved1, uint32_t size, uint32_t reserved2) {
    (void)handle, (void)reserved1, (void)reserved2;
    return malloc(size ? size : 1);
}

int main(int argc, char **argv) {
    if (argc < 3) return fprintf(stderr, "usage: plugin_host MODULE BOOK [HELPER]\n"), 2;
    helperPath = argc > 3 ? argv[3] : NULL;
    void *module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    void (*getInterface)(SheetReaderInterface *) = NULL;
    if (module) *(void **)&getInterface = dlsym(module, "wbrGetSheetReaderInterface");
    if (!getInterface) return fprintf(stderr, "%s: %s\n", argv[1], dlerror()), 1;
    SheetReaderInterface reader;
    getInterface(&reader);

    static HostServices host; /* zero: the slots a host does not serve */
    host.loadLibrary = loadLibrary;
    host.getEntryPoint = getEntryPoint;
    host.freeLibrary = freeLibrary;
    host.alloc = poolAlloc;
    host.free = poolFree;
    host.realloc = poolRealloc;
    host.calloc = poolCalloc;
    host.lowerCase = lowerCase;
    host.upperCase = upperCase;
    static FileStream input; /* zero too */
    input.file = fopen(argv[2], "rb");
    if (!input.file) return perror(argv[2]), 1;
    input.stream.open = streamOpen;
    input.stream.read = streamRead;
    input.stream.seek = streamSeek;
    input.stream.tell = streamTell;
    input.stream.close = streamClose;

    /* The calling order: create, enumerate, then open, read and close each
     * sheet, and destroy. */
    ReaderContext *context = reader.createReader(0, 0, &input.stream, &host, 0, 0);
    SheetList list;
    memset(&list, 0, sizeof list);
    if (!context || !reader.enumerateSheets(context, &list, 0))
        return fprintf(stderr, "%s: not a workbook this module reads\n", argv[2]), 1;
    for (uint32_t i = 0; i < list.count; ++i) {
        const SheetEntry *entry = &list.entries[i];
        /* An unfilled entry stands for a sheet without data. */
        if (entry->kind != WBR_SHEET_ENTRY_FILLED) continue;
        SheetContext *sheet = reader.openSheet(context, 0, entry->offset, payloadAlloc, 0);
        if (!sheet) continue;
        SheetElement element; /* one record for the whole sheet, zeroed once */
        memset(&element, 0, sizeof element);
        while (reader.readSheetElement(sheet, &element) == 0) {
            if (element.kind == SheetElementKindCell) {
                if (element.cell.displayText)
                    printf("%s\t%u\t%u\t%s\n", entry->name, (unsigned)element.cell.column,
                           (unsigned)element.cell.row, element.cell.displayText);
                free(element.cell.displayText);
                element.cell.displayText = NULL;
            } else if (element.kind == SheetElementKindHeaderText ||
                       element.kind == SheetElementKindFooterText) {
                free(element.page.text); /* page texts come from the pool */
                element.page.text = NULL;
            }
        }
        reader.closeSheet(sheet);
    }
    reader.destroyReader(context);
    fclose(input.file);
    dlclose(module);
    return 0;
}
