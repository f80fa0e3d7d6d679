#include "format/format_value.h"

namespace wbr {

// Not built yet: no display text.
char *formatValue(SheetContext *, SheetElement *, uint8_t, double, uint8_t, int32_t) {
    return nullptr;
}
char *copyDisplayText(SheetContext *, const char *) { return nullptr; }

}  // namespace wbr
