/*
 * Writes date serials in the fixed forms chosen by a format code, plus the long date of the "Date"
 * style. The date forms first pass the serial through displayableDate and fall back to
 * formatDateOverflow, the one place that changes the alignment flags. The time forms use just the
 * serial's fraction, so they have no overflow form. All text is appended to the caller's buffer.
 */
#include "format/date_forms.h"

#include <cassert>
#include <cstring>

#include "format/format_codes.h"
#include "format/name_tables.h"

namespace wbr {

namespace {

constexpr uint16_t kTwelveHourVersion = 0x1007;

// Codes 5 to 9 show 1 January 1600 to 31 December 3199.
constexpr double kFirstShownSerial = -109571.0;
constexpr double kLastShownSerial = 474816.0;

// Codes 5 and 8 shorten every year from 1900 on.
int32_t shortYearFrom1900(int32_t year) { return year >= 1900 ? year % 100 : year; }

void appendClock(TextBuffer *text, const ClockTime &time, bool withSeconds, bool twelveHour) {
    int32_t hour = twentyFourHourClock(time.hour);
    bool pm = false;
    // twelveHourClock replaces the hour set above and reports the half of the day. An hour of 24,
    // from a fraction rounded up, shows as 00 on the 24-hour clock and as 12 AM here.
    if (twelveHour) pm = twelveHourClock(time.hour, &hour);
    appendInteger(text, hour, 2);
    appendChar(text, ':');
    appendInteger(text, time.minute, 2);
    if (withSeconds) {
        appendChar(text, ':');
        appendInteger(text, time.second, 2);
    }
    if (twelveHour) appendString(text, pm ? " PM" : " AM");
}

}  // namespace

bool hasDateStyle(const char *styleName) {
    // sizeof counts the NUL, so five bytes are compared and "Dates" does not match. memcmp may
    // read all five whatever the name's length, so styleName must point to at least that many
    // readable bytes.
    return std::memcmp(styleName, "Date", sizeof "Date") == 0;
}

bool displayableDate(double serial, CalendarDate *date) {
    // The year is read only after dateFromSerial has succeeded and filled in the date.
    return dateFromSerial(serial, date) && date->year >= 1;
}

void formatDateOverflow(TextBuffer *text, uint16_t *alignFlags) {
    appendChar(text, '*');
    *alignFlags = kOverflowAlign;
}

void formatDateCode(TextBuffer *text, uint16_t *alignFlags, uint8_t code, double serial) {
    // The test relies on these codes being consecutive. The other codes are held only to year 1 or
    // later: a day in 1500 overflows as kSlashedDate but shows 1500 as kYearOnly.
    if (code >= kDayMonthYear && code <= kMonthDay &&
        (serial > kLastShownSerial || serial < kFirstShownSerial))
        return formatDateOverflow(text, alignFlags);
    CalendarDate date{};
    if (!displayableDate(serial, &date)) return formatDateOverflow(text, alignFlags);
    const char *monthName = MonthShortNames[date.month];
    switch (code) {
        case kDayMonthYear:
            appendInteger(text, date.day, 2);
            appendChar(text, '-');
            appendString(text, monthName);
            appendChar(text, '-');
            // 2005 shows as 05, but 1850 stays 1850, because two digits is a minimum width and not
            // a limit.
            appendInteger(text, shortYearFrom1900(date.year), 2);
            return;
        case kDayMonth:
            appendInteger(text, date.day, 2);
            appendChar(text, '-');
            appendString(text, monthName);
            return;
        case kMonthYear:
            appendString(text, monthName);
            appendChar(text, '-');
            // Unlike the day-month-year form, this one shortens just 1900 to 1999: 1995 gives 95
            // and 2005 gives 2005.
            if (inTwentiethCentury(date.year))
                appendInteger(text, date.year % 100, 2);
            else
                appendInteger(text, date.year, 4);
            return;
        case kSlashedDate:
            appendInteger(text, date.month, 2);
            appendChar(text, '/');
            appendInteger(text, date.day, 2);
            appendChar(text, '/');
            appendInteger(text, shortYearFrom1900(date.year), 2);
            return;
        case kMonthDay:
            appendInteger(text, date.month, 2);
            appendChar(text, '/');
            appendInteger(text, date.day, 2);
            return;
        case kYearOnly: return appendInteger(text, date.year, 2);
        case kMonthName: return appendString(text, monthName);
        case kNumericDate:
            appendInteger(text, date.month, 1);
            appendChar(text, '/');
            appendInteger(text, date.day, 1);
            appendChar(text, '/');
            // Here the century is dropped for every year, so 1850 shows as 50 and 2000 as 00.
            appendInteger(text, date.year % 100, 2);
            return;
        default: assert(!"formatValue passes date codes only"); return;
    }
}

void formatTimeCode(TextBuffer *text, uint16_t fileVersion, uint8_t code, double serial) {
    const ClockTime time = timeFromSerial(serial);
    // In such a file the 24-hour codes also gain the AM or PM suffix, since appendClock ties it to
    // the 12-hour clock.
    const bool twelveHourFile = fileVersion == kTwelveHourVersion;
    switch (code) {
        case kClockSeconds12: return appendClock(text, time, true, true);
        case kClockMinutes12: return appendClock(text, time, false, true);
        case kClockSeconds24: return appendClock(text, time, true, twelveHourFile);
        case kClockMinutes24: return appendClock(text, time, false, twelveHourFile);
        default: assert(!"formatValue passes time codes only"); return;
    }
}

void formatLongDate(TextBuffer *text, uint16_t *alignFlags, double serial) {
    CalendarDate date{};
    if (!displayableDate(serial, &date)) return formatDateOverflow(text, alignFlags);
    appendString(text, MonthLongNames[date.month]);
    appendChar(text, ' ');
    appendInteger(text, date.day, 1);
    appendString(text, ", ");
    appendInteger(text, date.year, 4);
}

}  // namespace wbr
