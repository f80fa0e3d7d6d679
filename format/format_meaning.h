// What a cell's number format makes of the number it shows: the family of
// the format and whether the number is a date, a time of day or both.
#ifndef WBR_FORMAT_FORMAT_MEANING_H
#define WBR_FORMAT_FORMAT_MEANING_H

#include <cstdint>

#include "format/date_serial.h"

namespace wbr {

enum class FormatFamily : uint8_t {
    General,  // also every code without a form of its own
    Fixed,
    Scientific,
    Currency,
    Percent,
    Comma,
    Bar,
    Hidden,
    DateForm,  // codes 5 to 9, 14, 15, the numeric date, the long date
    TimeForm,  // codes 10 to 13
    Custom,    // a custom format text
};

enum class Calendar : uint8_t {
    None,  // a plain number
    Date,
    Time,
    DateAndTime,
};

struct FormatMeaning {
    FormatFamily family;
    Calendar calendar;
    bool rangeChecked;  // the forms of codes 5 to 9, which show "*" outside 1600 to 3199
};

// The meaning of a format code with its custom text (null for none) under
// the cell's named style.
FormatMeaning formatMeaning(uint8_t code, const char *customFormat, const char *styleName);

// The last year of four digits: later dates have no plain ISO 8601 form.
constexpr int32_t kLastIsoYear = 9999;

// Whether the format shows the serial as a date (or its time of day): a
// date form shows "*" for a serial that no calendar date fits, and such a
// value stays a number, as does a date after the year 9999.
// The date the forms show for it (the serial's whole part toward zero) in
// *date, for a meaning with a date.
bool showsCalendar(const FormatMeaning &meaning, double serial, CalendarDate *date);

}  // namespace wbr

#endif
