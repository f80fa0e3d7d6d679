// Display text of a numeric cell by its number format.
#ifndef WBR_FORMAT_FORMAT_VALUE_H
#define WBR_FORMAT_FORMAT_VALUE_H

#include <cstddef>
#include <cstdint>

#include "format/format_input.h"
#include "format/text_buffer.h"
#include "wbr_element.h"

namespace wbr {

// Holds every form: the widest bar a file's column can give (0x7FFF at one
// point is 2731 characters), the currency form of 1e308 with 255 decimals
// (about 670) and picture results (511). Longer bars are cut at its end.
constexpr std::size_t kDisplayTextArea = 4096;

// Characters a column of `columnWidth` holds at the cell's font size; a cell
// without a font, or with a font of size 0, counts as the default size.
int32_t fitWidthOf(const CellPayload &cell, int32_t columnWidth);

// Appends the display text of in.value under in.code; nothing for a value
// the form shows as no text.
void formatValue(const FormatInput &in, FormatOutcome *outcome, TextBuffer *text);

}  // namespace wbr

#endif
