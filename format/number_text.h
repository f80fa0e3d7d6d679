// The printf-style number texts of the formats, written with to_chars:
// "%.*f", "%.*E" with a three-digit exponent, and one fixed text for values
// that are not finite.
#ifndef WBR_FORMAT_NUMBER_TEXT_H
#define WBR_FORMAT_NUMBER_TEXT_H

#include "format/text_buffer.h"

namespace wbr {

// Precisions above this are written with this many decimals; no caller
// needs more (pictures hold at most 511 characters).
constexpr int kMaxPrecision = 600;

// Values that are not finite read "INF", "-INF" or "NAN" in every form.
void appendNonFinite(TextBuffer *text, double value);
// "%.*f" of the value.
void appendFixed(TextBuffer *text, double value, int decimals);
// "%.*E" of the value with its exponent as a sign and three digits.
void appendScientific(TextBuffer *text, double value, int decimals);

}  // namespace wbr

#endif
