#include "sheets/sheet_list.h"

namespace wbr {

// Not built yet: every enumeration fails.
int enumerateSheetList(ReaderContext *, SheetList *) { return 0; }

}  // namespace wbr
