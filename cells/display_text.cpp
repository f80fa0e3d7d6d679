#include "cells/display_text.h"

#include <cstring>

#include "cells/display_text_parts.h"
#include "format/format_codes.h"
#include "format/format_value.h"
#include "records/text_copies.h"

namespace wbr {

char *numericDisplayText(SheetContext *ctx, SheetElement *element, uint8_t formatCode, double value,
                         uint8_t decimals, int32_t columnWidth) {
    if (columnWidth == 0 || formatCode == kHiddenFormat) return nullptr;
    const FormatInput in{formatCode,
                         decimals,
                         ctx->cell.customFormat,
                         ctx->cell.styleName,
                         value,
                         keptFitWidth(ctx->cell.fits, element->cell, columnWidth),
                         ctx->page.fileVersion,
                         ctx->host};
    FormatOutcome outcome{element->cell.alignFlags, ctx->cell.pictureSection};
    char storage[kDisplayTextArea];
    static_assert(kDisplayTextArea >= 8);
    // Only a custom picture can put a NUL inside the text: the other forms
    // write digits, signs and names (tested for every code below the
    // pictures), and their text's length needs no look.
    const bool picture = formatCode >= kFirstCustomFormat;
    if (picture) std::memset(storage, 0, 8);  // for bytesBeforeNul
    TextBuffer text = textOver(storage, sizeof storage);
    formatValue(in, &outcome, &text);
    element->cell.alignFlags = outcome.alignFlags;
    ctx->cell.pictureSection = outcome.pictureSection;
    if (text.length == 0) return nullptr;
    return copyToPayload(ctx->payloadAlloc, ctx->payloadHandle, text.data,
                         picture ? bytesBeforeNul(text) : text.length);
}

}  // namespace wbr
