// Custom number formats: the cell's format text, by the built-in pictures,
// the "Date" style, date-time pictures and numeric pictures.
#ifndef WBR_FORMAT_CUSTOM_FORMAT_H
#define WBR_FORMAT_CUSTOM_FORMAT_H

#include <cstdint>

#include "format/text_buffer.h"
#include "records/sheet_context.h"

namespace wbr {

// Appends the value shown by ctx->customFormat (none counts as empty);
// pictures that are neither date-time nor numeric show the general form.
void formatCustom(TextBuffer *text, SheetContext *ctx, SheetElement *element, double value,
                  int32_t fitWidth);

}  // namespace wbr

#endif
