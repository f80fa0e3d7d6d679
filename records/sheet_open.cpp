#include "records/sheet_open.h"

namespace wbr {

// Not built yet: every open fails.
SheetContext *openSheet(ReaderContext *, uint32_t, uint32_t, PayloadAllocFn, uint32_t) {
    return nullptr;
}

int32_t closeSheet(SheetContext *) { return -1; }

}  // namespace wbr
