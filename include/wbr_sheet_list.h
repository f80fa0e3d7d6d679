/* The sheets of a workbook, as enumeration hands them to the host. */
#ifndef WBR_SHEET_LIST_H
#define WBR_SHEET_LIST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A filled entry stands for a sheet that holds data; hosts pass over the
 * others. */
#define WBR_SHEET_ENTRY_FILLED 0x4000u
#define WBR_SHEET_ENTRY_MARKER 0xFFFFFFFFu

typedef struct SheetEntry {
    char name[512];      /* NUL-terminated sheet name */
    uint32_t nameLength; /* bytes of name before its NUL */
    uint8_t flag;        /* 0 */
    uint8_t reserved1[3];
    uint32_t kind;   /* WBR_SHEET_ENTRY_FILLED for a filled entry */
    uint32_t offset; /* stream offset of the beginning-of-sheet header */
    uint32_t marker; /* WBR_SHEET_ENTRY_MARKER for a filled entry */
    uint8_t reserved2[8];
} SheetEntry;

typedef struct SheetList {
    uint32_t count;
    uint8_t hostArea[260]; /* the host's; the reader neither reads nor writes it */
    SheetEntry *entries;   /* owned by the reader, freed by destroyReader */
} SheetList;

#ifdef __cplusplus
}
#endif

#endif
