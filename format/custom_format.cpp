/*
 * Turns a cell's value into text as its custom format asks. formatCustom tries the routes in a
 * fixed order: a whole match with a built-in picture, the "Date" style, the picture's first letter
 * (T or N), and last the general form. The first route that applies returns at once, so their
 * order decides which one wins. Text goes to the caller's TextBuffer, while overflow alignment and
 * the number section chosen go to FormatOutcome.
 */
#include "format/custom_format.h"

#include <cstring>

#include "format/date_forms.h"
#include "format/date_picture.h"
#include "format/general_form.h"
#include "format/name_tables.h"
#include "format/number_picture.h"

namespace wbr {

namespace {

// General and Sign work from the number itself, the two weekdays from its day count, and the rest
// need a full calendar date.
enum class BuiltIn {
    ShortMonth,
    Year,
    General,
    LongWeekday,
    ShortWeekday,
    DateAndTime,
    Sign,
    LongDate,
};

struct BuiltInPicture {
    const char *text;
    BuiltIn output;
};

// Compared whole, in this order.
const BuiltInPicture BuiltInPictures[] = {
    {"TMon", BuiltIn::ShortMonth},
    {"TYYYY", BuiltIn::Year},
    {"N9;N0;N'-'9", BuiltIn::General},
    {"TWeekday", BuiltIn::LongWeekday},
    {"TWday", BuiltIn::ShortWeekday},
    {"TMM' 'DD' 'YY' 'HH':'MM':'SS' 'AMPM", BuiltIn::DateAndTime},
    {"N'Positive';N'Zero';N'Negative'", BuiltIn::Sign},
    {"TMonth' 'D', 'YYYY'", BuiltIn::LongDate},
};

// "%.2d %.2d %.2d %.2d:%.2d:%.2d AM": month, day, year (two digits in the
// 1900s, else four), hour on the 12-hour clock, minute, second.
void appendDateAndTime(TextBuffer *text, const CalendarDate &date, const ClockTime &time) {
    const bool shortYear = inTwentiethCentury(date.year);
    int32_t hour = 0;
    // This call also fills `hour`, so it has to come before the hour is appended. Hours 0 and 24
    // both become 12 with AM.
    const bool pm = twelveHourClock(time.hour, &hour);
    appendInteger(text, date.month, 2);
    appendChar(text, ' ');
    appendInteger(text, date.day, 2);
    appendChar(text, ' ');
    appendInteger(text, shortYear ? date.year % 100 : date.year, shortYear ? 2 : 4);
    appendChar(text, ' ');
    appendInteger(text, hour, 2);
    appendChar(text, ':');
    appendInteger(text, time.minute, 2);
    appendChar(text, ':');
    appendInteger(text, time.second, 2);
    appendString(text, pm ? " PM" : " AM");
}

void formatBuiltIn(TextBuffer *text, uint16_t *alignFlags, BuiltIn output, double value,
                   int32_t fitWidth) {
    switch (output) {
        case BuiltIn::General: return formatGeneral(text, value, fitWidth);
        case BuiltIn::Sign:
            return appendString(text, value > 0 ? "Positive" : value == 0 ? "Zero" : "Negative");
        case BuiltIn::LongDate: return formatLongDate(text, alignFlags, value);
        case BuiltIn::LongWeekday:
        case BuiltIn::ShortWeekday: {
            int32_t day = 0;
            // A weekday needs just the day count, so the year 1 limit of displayableDate does not
            // apply: serial -800000 still shows a weekday.
            if (!serialDay(value, &day)) return formatDateOverflow(text, alignFlags);
            const int32_t weekday = weekdayIndex(day);
            return appendString(text, output == BuiltIn::LongWeekday ? WeekdayLongNames[weekday]
                                                                     : WeekdayShortNames[weekday]);
        }
        default: break;
    }
    CalendarDate date{};
    if (!displayableDate(value, &date)) return formatDateOverflow(text, alignFlags);
    if (output == BuiltIn::ShortMonth) return appendString(text, MonthShortNames[date.month]);
    if (output == BuiltIn::Year) return appendInteger(text, date.year, 4);
    appendDateAndTime(text, date, timeFromSerial(value));
}

// A picture engine's result, a dozen characters or more: measured by the
// library's scan, then copied, rather than a byte at a time.
void appendPictureResult(TextBuffer *text, const char *result) {
    appendBytes(text, result, std::strlen(result));
}

void formatDateTimePicture(TextBuffer *text, HostServices *host, uint16_t *alignFlags,
                           const char *picture, double value) {
    CalendarDate date{};
    int32_t day = 0;
    // displayableDate sets the limits on the date, and serialDay supplies the day count for the
    // weekday. Both test the same 32-bit range, so the second cannot fail once the first has
    // passed.
    if (!displayableDate(value, &date) || !serialDay(value, &day))
        return formatDateOverflow(text, alignFlags);
    appendPictureResult(
        text, formatDatePicture(host, picture, date, timeFromSerial(value), weekdayIndex(day)));
}

}  // namespace

void formatCustom(TextBuffer *text, const FormatInput &in, FormatOutcome *outcome) {
    // A missing format becomes "", which matches no built-in and neither letter. The loop reads
    // picture[1] only after picture[0] has matched, so it does not read past the NUL of an empty
    // picture.
    const char *picture = in.customFormat ? in.customFormat : "";
    const double value = in.value;
    // The first characters are compared here: most pictures are none of
    // these, and a call to strcmp for each costs more than the picture.
    for (const BuiltInPicture &builtIn : BuiltInPictures)
        if (picture[0] == builtIn.text[0] && picture[1] == builtIn.text[1] &&
            std::strcmp(picture, builtIn.text) == 0)
            return formatBuiltIn(text, &outcome->alignFlags, builtIn.output, value, in.fitWidth);
    // The style outranks T and N pictures but not the built-ins: "TDD" in a "Date" cell shows the
    // long date, "TYYYY" just the year.
    if (hasDateStyle(in.styleName)) return formatLongDate(text, &outcome->alignFlags, value);
    if (picture[0] == 'T')
        return formatDateTimePicture(text, in.host, &outcome->alignFlags, picture, value);
    if (picture[0] == 'N') {
        // A null result appends nothing, and the return keeps the general form from being shown in
        // its place.
        const char *shown = formatNumberSections(&outcome->pictureSection, picture, value);
        if (shown) appendPictureResult(text, shown);
        return;
    }
    formatGeneral(text, value, in.fitWidth);
}

}  // namespace wbr
