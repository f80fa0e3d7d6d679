// The numeric format codes: the "+"/"-" bar, fixed, scientific, currency,
// percent and comma forms.
#ifndef WBR_FORMAT_NUMBER_FORMS_H
#define WBR_FORMAT_NUMBER_FORMS_H

#include <cstddef>
#include <cstdint>

#include "format/text_buffer.h"

namespace wbr {

// Puts a comma in front of every third whole-part digit of a magnitude text.
void groupThousands(TextBuffer *text);
// groupThousands of a text whose whole part is its first `whole` characters.
void groupWholeDigits(TextBuffer *text, size_t whole);

// The bar of code 1; rewrites the cell's alignment.
void formatBar(TextBuffer *text, uint16_t *alignFlags, double value, int32_t fitWidth);
void formatFixed(TextBuffer *text, double value, int decimals);
void formatScientific(TextBuffer *text, double value, int decimals);
void formatCurrency(TextBuffer *text, double value, int decimals);
void formatPercent(TextBuffer *text, double value, int decimals);
void formatComma(TextBuffer *text, double value, int decimals);

}  // namespace wbr

#endif
