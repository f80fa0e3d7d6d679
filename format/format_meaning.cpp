/*
 * Sorts a number format into a family and a calendar kind, then decides whether a given number
 * really shows as a date or time under it. formatMeaning sends codes from 0x71 on to
 * customCalendar, makes the long date a date form only under the date style, and leaves the other
 * codes to codeMeaning. showsCalendar takes that meaning with a serial and turns away the numbers
 * that stay numbers.
 */
#include "format/format_meaning.h"

#include <cmath>
#include <cstring>

#include "format/date_forms.h"
#include "format/date_picture.h"
#include "format/format_codes.h"

namespace wbr {

namespace {

constexpr double kFirstRangeSerial = -109571.0;  // 1 January 1600
constexpr double kLastRangeSerial = 474816.0;    // 31 December 3199

// The built-in pictures, compared whole as the custom formats compare them.
struct BuiltInMeaning {
    const char *text;
    Calendar calendar;
};
const BuiltInMeaning kBuiltIns[] = {
    {"TMon", Calendar::Date},
    {"TYYYY", Calendar::Date},
    {"N9;N0;N'-'9", Calendar::None},
    {"TWeekday", Calendar::Date},
    {"TWday", Calendar::Date},
    {"TMM' 'DD' 'YY' 'HH':'MM':'SS' 'AMPM", Calendar::DateAndTime},
    {"N'Positive';N'Zero';N'Negative'", Calendar::None},
    {"TMonth' 'D', 'YYYY'", Calendar::Date},
};

Calendar customCalendar(const char *picture, const char *styleName) {
    for (const BuiltInMeaning &builtIn : kBuiltIns)
        if (std::strcmp(picture, builtIn.text) == 0) return builtIn.calendar;
    // Comes before the test for T, so under the date style even a picture such as N0 counts as a
    // date; only the built-in texts go first.
    if (hasDateStyle(styleName)) return Calendar::Date;
    if (picture[0] != 'T') return Calendar::None;
    const PictureFieldsShown shown = datePictureFields(picture);
    if (shown.date && shown.time) return Calendar::DateAndTime;
    if (shown.date) return Calendar::Date;
    if (shown.time) return Calendar::Time;
    return Calendar::None;
}

}  // namespace

FormatMeaning formatMeaning(uint8_t code, const char *customFormat, const char *styleName) {
    if (code >= kFirstCustomFormat)
        return {FormatFamily::Custom, customCalendar(customFormat ? customFormat : "", styleName),
                false};
    if (code == kLongDate && hasDateStyle(styleName))
        return {FormatFamily::DateForm, Calendar::Date, false};
    return codeMeaning(code);
}

bool showsCalendar(const FormatMeaning &meaning, double serial, CalendarDate *date) {
    if (meaning.calendar == Calendar::None || !std::isfinite(serial)) return false;
    // The time forms show any serial's time of day; a time picture, like
    // every picture, shows "*" for a day that no date fits.
    if (meaning.family == FormatFamily::TimeForm) return true;
    if (meaning.rangeChecked && (serial > kLastRangeSerial || serial < kFirstRangeSerial))
        return false;
    // The returns above leave *date untouched, so after a true result for a time form there is no
    // date to read.
    return displayableDate(serial, date) && date->year <= kLastIsoYear;
}

}  // namespace wbr
