// The printf-style number texts of the formats: "%.*f", "%.*E" with a
// three-digit exponent, and one fixed text for values that are not finite.
// Fixed texts of up to 17 decimals and scientific ones of up to 8 are worked
// out in 64-bit integers from the double's parts, digit for digit the texts
// of std::to_chars; more decimals, and values whose steps do not fit 64 bits,
// are written by to_chars itself.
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
