/* The workbook reader's one export and its table of entry points.
 *
 * A host loads the module (libwbreader.so.1, or the DLL on Windows), calls
 * wbrGetSheetReaderInterface once to fill a SheetReaderInterface, and then
 * only calls through that table. Embedders who do not want to write host
 * services use the C API of wbreader/workbook.h instead; examples/
 * plugin_host.c is a complete bare host.
 *
 * Calling order, for each input file:
 *   1. createReader over the host's ByteStream and HostServices;
 *   2. enumerateSheets, once: the SheetList of the sheets that hold data;
 *   3. for each wanted sheet, one at a time: openSheet with that entry's
 *      offset, readSheetElement until it returns 1, closeSheet;
 *   4. destroyReader.
 * A reader reads its one stream, so it has at most one sheet open. The module
 * keeps module-wide work areas during a call: calls into it, from any
 * readers, must not run at the same time on two threads.
 *
 * Who owns what:
 *   - The host owns the HostServices table, the ByteStream and the
 *     SheetElement record; all three must outlive the reader (the element,
 *     the open sheet). createReader does not touch the stream; enumerateSheets
 *     opens and closes it, openSheet opens it and closeSheet closes it.
 *   - The module owns the ReaderContext and each SheetContext (from the
 *     host's pool, freed by destroyReader and closeSheet) and the SheetList's
 *     entries array, which stays valid until destroyReader.
 *   - Texts placed in an element belong to the host once readSheetElement
 *     has returned, and the module never frees them: a cell's displayText
 *     comes from the payload allocator given to openSheet; a header or footer
 *     text (kinds 13, 14) comes from the host's pool (host->alloc), so the
 *     host frees it with host->free. Clear the pointer after freeing: the
 *     module writes only the fields of the element at hand.
 *   - The host gives each open sheet one SheetElement, zero-filled once and
 *     reused for every element: cells take the fields they do not set from
 *     the cells before them.
 */
#ifndef WBR_READER_H
#define WBR_READER_H

#include "wbr_element.h"
#include "wbr_host.h"
#include "wbr_ole.h"
#include "wbr_sheet_list.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ReaderContext ReaderContext;
typedef struct SheetContext SheetContext;

typedef struct SheetReaderInterface {
    /* 0: a reader over one input stream, or null when the pool refuses the
     * context. stream: the input file, read from its first byte (not touched
     * here). host: the services every later call uses. hostValue1,
     * hostValue2, hostValue3: the host's own values, kept in the reader and
     * never read; unusedArg: neither kept nor read. Hosts pass 0 for all
     * four. */
    ReaderContext *(WBR_CALL *createReader)(uint32_t hostValue1, uint32_t unusedArg,
                                            ByteStream *stream, HostServices *host,
                                            uint32_t hostValue2, uint32_t hostValue3);
    /* 1: frees the reader and its sheet array. */
    void(WBR_CALL *destroyReader)(ReaderContext *reader);
    /* 2: writes WBR_CELL_SUB_CODE through out and returns WBR_CELL_CODE,
     * the code pair of every cell. */
    int32_t(WBR_CALL *getTextCode)(ReaderContext *reader, uint32_t *out);
    void *reserved3;
    /* 4: fills list with the sheets that hold data: 1 success, 0 failure.
     * A non-zero flag returns 1 at once. */
    int32_t(WBR_CALL *enumerateSheets)(ReaderContext *reader, SheetList *list, int32_t flag);
    void *reserved5;
    /* 6: opens the sheet whose beginning-of-sheet record is at sheetOffset
     * (a SheetEntry.offset of enumerateSheets); null on failure.
     * payloadAlloc: allocates the cell display texts, each called as
     * (payloadHandle, 0, size, 0); payloadHandle is the host's, for it to
     * tell its allocations apart. openValue: the host's, kept and never read
     * (hosts pass 0). */
    SheetContext *(WBR_CALL *openSheet)(ReaderContext *reader, uint32_t payloadHandle,
                                        uint32_t sheetOffset, PayloadAllocFn payloadAlloc,
                                        uint32_t openValue);
    /* 7: 0 when element was filled, 1 at the end of the sheet or on failure. */
    int32_t(WBR_CALL *readSheetElement)(SheetContext *sheet, SheetElement *element);
    /* 8: 0, or -1 for a null sheet. */
    int32_t(WBR_CALL *closeSheet)(SheetContext *sheet);
} SheetReaderInterface;

#if defined(_WIN32)
/* wbreader.dll exports it by its .def file (host/wbreader.def), by name and
 * at ordinal 10, so that a program linking the reader core exports nothing. */
#define WBR_EXPORT
#else
#define WBR_EXPORT __attribute__((visibility("default")))
#endif

WBR_EXPORT void WBR_CALL wbrGetSheetReaderInterface(SheetReaderInterface *table);

#ifdef __cplusplus
}
#endif

#endif
