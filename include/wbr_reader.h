/* The workbook reader's one export and its table of entry points. */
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
    /* 0: a reader over one input stream, or null. The stream is not touched. */
    ReaderContext *(WBR_CALL *createReader)(uint32_t hostValue1, uint32_t unusedArg,
                                            ByteStream *stream, HostServices *host,
                                            uint32_t hostValue2, uint32_t hostValue3);
    /* 1: frees the reader and its sheet array. */
    void(WBR_CALL *destroyReader)(ReaderContext *reader);
    /* 2: writes 0 through out and returns 7, the code pair of every cell. */
    int32_t(WBR_CALL *getTextCode)(ReaderContext *reader, uint32_t *out);
    void *reserved3;
    /* 4: fills list with the sheets that hold data: 1 success, 0 failure.
     * A non-zero flag returns 1 at once. */
    int32_t(WBR_CALL *enumerateSheets)(ReaderContext *reader, SheetList *list, int32_t flag);
    void *reserved5;
    /* 6: opens the sheet whose beginning-of-sheet record is at sheetOffset;
     * null on failure. */
    SheetContext *(WBR_CALL *openSheet)(ReaderContext *reader, uint32_t payloadHandle,
                                        uint32_t sheetOffset, PayloadAllocFn payloadAlloc,
                                        uint32_t openValue);
    /* 7: 0 when element was filled, 1 at the end of the sheet or on failure. */
    int32_t(WBR_CALL *readSheetElement)(SheetContext *sheet, SheetElement *element);
    /* 8: 0, or -1 for a null sheet. */
    int32_t(WBR_CALL *closeSheet)(SheetContext *sheet);
} SheetReaderInterface;

#if defined(_WIN32)
#define WBR_EXPORT __declspec(dllexport)
#else
#define WBR_EXPORT __attribute__((visibility("default")))
#endif

WBR_EXPORT void WBR_CALL wbrGetSheetReaderInterface(SheetReaderInterface *table);

#ifdef __cplusplus
}
#endif

#endif
