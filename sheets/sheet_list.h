// Listing the sheets of a workbook.
#ifndef WBR_SHEETS_SHEET_LIST_H
#define WBR_SHEETS_SHEET_LIST_H

#include "host/reader_context.h"

namespace wbr {

// 1 when list was filled (possibly with the single fallback entry), 0 on failure.
int enumerateSheetList(ReaderContext *reader, SheetList *list);

}  // namespace wbr

#endif
