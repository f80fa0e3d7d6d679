// Date-time pictures: custom format texts that begin with "T", laid out
// token by token from a date, a time of day and a weekday.
#ifndef WBR_FORMAT_DATE_PICTURE_H
#define WBR_FORMAT_DATE_PICTURE_H

#include <cstdint>

#include "format/date_serial.h"
#include "wbr_host.h"

namespace wbr {

struct PictureToken {
    const char *text;
    uint16_t length;
    const char *format;  // printf form of the output
    uint8_t kind;
};

// Tried in order: within a family the longer token comes first.
extern const PictureToken PictureTokens[23];

// Lays the picture out from its second character on. The result lives in
// the engine's output area until the next call.
const char *formatDatePicture(HostServices *host, const char *picture, const CalendarDate &date,
                              const ClockTime &time, int32_t weekday);

// Which fields a date-time picture shows, walked as formatDatePicture walks
// it: the date (year, month, day, weekday) and the time of day (hour, minute,
// second, AM or PM).
struct PictureFieldsShown {
    bool date;
    bool time;
};
PictureFieldsShown datePictureFields(const char *picture);

}  // namespace wbr

#endif
