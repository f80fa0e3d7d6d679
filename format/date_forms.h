// The date and time format codes: 5 to 15, the numeric date 0x60 and the
// long date of the "Date" style.
#ifndef WBR_FORMAT_DATE_FORMS_H
#define WBR_FORMAT_DATE_FORMS_H

#include <cstdint>

#include "format/date_serial.h"
#include "format/text_buffer.h"

namespace wbr {

// The cell's named style is "Date": it shows dates in the long form.
bool hasDateStyle(const char *styleName);

// The date of a serial that a form can show: a day in 32 bits, in the year
// 1 or later.
bool displayableDate(double serial, CalendarDate *date);
// The text of a date that cannot be shown: "*", aligned as an overflow.
void formatDateOverflow(TextBuffer *text, uint16_t *alignFlags);

// Codes 5 to 9 (with their range check), 14, 15 and 0x60.
void formatDateCode(TextBuffer *text, uint16_t *alignFlags, uint8_t code, double serial);
// Codes 10 to 13; the 24-hour forms take the 12-hour clock in files of
// version 0x1007.
void formatTimeCode(TextBuffer *text, uint16_t fileVersion, uint8_t code, double serial);
// "%s %.d, %.4d": long month name, day and year.
void formatLongDate(TextBuffer *text, uint16_t *alignFlags, double serial);

}  // namespace wbr

#endif
