// The general form: a number fitted to the characters its column holds.
#ifndef WBR_FORMAT_GENERAL_FORM_H
#define WBR_FORMAT_GENERAL_FORM_H

#include <cstdint>

#include "format/text_buffer.h"

namespace wbr {

// Replaces the text with the general form of the value for a column that
// holds fitWidth characters.
void formatGeneral(TextBuffer *text, double value, int32_t fitWidth);

}  // namespace wbr

#endif
