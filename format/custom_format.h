// Custom number formats: the cell's format text, by the built-in pictures,
// the "Date" style, date-time pictures and numeric pictures.
#ifndef WBR_FORMAT_CUSTOM_FORMAT_H
#define WBR_FORMAT_CUSTOM_FORMAT_H

#include <cstdint>

#include "format/format_input.h"
#include "format/text_buffer.h"

namespace wbr {

// Appends the value shown by in.customFormat (none counts as empty);
// pictures that are neither date-time nor numeric show the general form.
void formatCustom(TextBuffer *text, const FormatInput &in, FormatOutcome *outcome);

}  // namespace wbr

#endif
