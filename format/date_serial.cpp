#include "format/date_serial.h"

#include <cmath>

#include "format/double_rounding.h"

namespace wbr {

namespace {

constexpr int64_t kSerialZeroFromUnixDay = -25569;  // 30 December 1899
constexpr int32_t kSecondsPerDay = 86400;

// The days from 1 March of year 0 on, below 2^30 (about 2.9 million
// years), in 32-bit steps: centuries and years by multiplications with
// the quotients of the calendar's lengths (Neri and Schneider's Euclidean
// affine functions), months and days by one more. No division but by
// constants, all unsigned and narrow (a 32-bit build divides 64-bit
// integers by a call). It gives the 64-bit steps' date for every such day,
// compared one by one over the whole range.
CalendarDate civilFromMarchDays(uint32_t days) {
    const uint32_t quarterDays = 4 * days + 3;
    const uint32_t century = quarterDays / 146097;
    const uint32_t dayOfCentury = quarterDays % 146097 / 4;
    // year of the century in the high half, the quarter days into it in the low
    const uint64_t yearAndPart = uint64_t{2939745} * (4 * dayOfCentury + 3);
    const auto yearOfCentury = static_cast<uint32_t>(yearAndPart >> 32);
    const uint32_t dayOfYear = static_cast<uint32_t>(yearAndPart) / 2939745 / 4;  // 0 is 1 March
    const uint32_t monthAndDay = 2141 * dayOfYear + 197913;
    const uint32_t shiftedMonth = monthAndDay >> 16;  // 3 is March, 14 February
    const uint32_t day = (monthAndDay & 0xFFFF) / 2141 + 1;
    const bool nextYear = dayOfYear >= 306;  // January and February
    const uint32_t year = 100 * century + yearOfCentury + (nextYear ? 1 : 0);
    return CalendarDate{static_cast<int32_t>(year),
                        static_cast<int32_t>(nextYear ? shiftedMonth - 12 : shiftedMonth),
                        static_cast<int32_t>(day)};
}

// Days from 1 January 1970 to a proleptic Gregorian date, inverted in whole
// 400-year eras (146097 days), so every day costs the same.
CalendarDate civilFromDays(int64_t days) {
    days += 719468;  // count from 1 March of year 0
    if (days >= 0 && days < (int64_t{1} << 30))
        return civilFromMarchDays(static_cast<uint32_t>(days));
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 is March
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // A 32-bit day count stays within about 5.9 million years of 1899.
    return CalendarDate{static_cast<int32_t>(year), static_cast<int32_t>(month),
                        static_cast<int32_t>(day)};
}

}  // namespace

bool serialDay(double serial, int32_t *day) {
    if (!(serial > -2147483649.0 && serial < 2147483648.0)) return false;
    *day = static_cast<int32_t>(serial);
    return true;
}

bool dateFromSerial(double serial, CalendarDate *date) {
    int32_t day = 0;
    if (!serialDay(serial, &day)) return false;
    *date = civilFromDays(kSerialZeroFromUnixDay + day);
    return true;
}

int32_t fractionSeconds(double serial) {
    const double magnitude = std::fabs(serial);
    const double fraction = magnitude - std::trunc(magnitude);  // 0 <= fraction < 1
    const double scaled = roundedToDouble(fraction * kSecondsPerDay);
    return static_cast<int32_t>(roundedToDouble(scaled + 0.5));
}

ClockTime timeFromSerial(double serial) {
    int32_t seconds = 0;
    if (std::isfinite(serial)) {
        seconds = fractionSeconds(serial);
        if (serial < 0 && seconds > 0) seconds = kSecondsPerDay - seconds;
    }
    // 0 to 86400: unsigned divisions by constants, which need no sign fix.
    const auto count = static_cast<uint32_t>(seconds);
    return ClockTime{static_cast<int32_t>(count / 3600), static_cast<int32_t>(count / 60 % 60),
                     static_cast<int32_t>(count % 60)};
}

int32_t weekdayIndex(int32_t day) { return static_cast<int32_t>((day % 7 + 7) % 7); }

bool twelveHourClock(int32_t hour, int32_t *shown) {
    if (hour == 0 || hour == 24) {
        *shown = 12;
        return false;
    }
    *shown = hour > 12 ? hour - 12 : hour;
    return hour >= 12;
}

int32_t twentyFourHourClock(int32_t hour) { return hour == 24 ? 0 : hour; }

}  // namespace wbr
