// Listing the sheets of a workbook.
#ifndef WBR_SHEETS_SHEET_LIST_H
#define WBR_SHEETS_SHEET_LIST_H

#include "wbr_reader.h"

namespace wbr {

// Lists the sheets of the workbook in `file`. 1 when list was filled
// (possibly with the single fallback entry) and *kept holds the same list,
// its earlier array freed; 0 on failure.
int enumerateSheetList(HostServices *host, ByteStream *file, SheetList *kept, SheetList *list);

}  // namespace wbr

#endif
