// Date serials: whole days from Saturday 30 December 1899 (serial 0) in the
// Gregorian calendar, and the time of day in the fraction.
#ifndef WBR_FORMAT_DATE_SERIAL_H
#define WBR_FORMAT_DATE_SERIAL_H

#include <cstdint>

namespace wbr {

struct CalendarDate {
    int32_t year;   // astronomical: the year before 1 is 0
    int32_t month;  // 1 to 12
    int32_t day;    // 1 to 31
};

struct ClockTime {
    int32_t hour;  // 0 to 24; 24 when the fraction rounds up to a whole day
    int32_t minute;
    int32_t second;
};

// The serial's day, its whole part truncated toward zero; false when the
// serial is not finite or its whole part does not fit in 32 bits.
bool serialDay(double serial, int32_t *day);

// The date of the serial's day; false as for serialDay.
bool dateFromSerial(double serial, CalendarDate *date);

// The time of day rounded to the second. A negative serial counts back from
// midnight: -0.25 is 18:00:00. Any finite serial has one; others give 0:00:00.
ClockTime timeFromSerial(double serial);
// The magnitude of a finite serial's fraction in seconds, rounded as
// timeFromSerial rounds it: 0 to 86400.
int32_t fractionSeconds(double serial);

// Index into the weekday tables (0 Saturday) of a serial's day.
int32_t weekdayIndex(int32_t day);

// The hour on the 12-hour clock (0 and 24 as 12); true for the hours
// 12 to 23, which are "PM".
bool twelveHourClock(int32_t hour, int32_t *shown);
// The hour on the 24-hour clock: 24 is midnight, 0.
int32_t twentyFourHourClock(int32_t hour);

// Years that the two-digit forms shorten: 1900 to 1999.
constexpr bool inTwentiethCentury(int32_t year) { return year >= 1900 && year <= 1999; }

}  // namespace wbr

#endif
