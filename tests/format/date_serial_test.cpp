// Date serials to calendar dates, times of day and weekdays; the arithmetic
// date against the year-by-year, month-by-month count it replaces.
#include "format/date_serial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "format/name_tables.h"

namespace {

using wbr::CalendarDate;

// Sets the serial conversions against a slow day-by-day calendar count and against fixed tables.
// countedDate walks from the epoch by years and months, serialOf turns a date into a serial to
// choose where to look, and expectSameDate compares the two answers for one day. The sweeps are
// dense near the epoch and sparse elsewhere, because the count grows slower with distance. Years
// run through 0 and below without a gap, and year 0 is a leap year.
bool isLeap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
int64_t yearLength(int64_t year) { return isLeap(year) ? 366 : 365; }
int64_t monthLength(int64_t year, int64_t month) {
    // Element 0 is a filler, so that months index from 1.
    static const int64_t kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[month];
}

// The count that defines the calendar: whole years, then whole months, from
// 1 January 1900 forward or 31 December 1899 backward.
CalendarDate countedDate(int32_t whole) {
    // Serials 0 and 1 are the last two days of 1899; the forward count below starts at 1 January
    // 1900, which is serial 2.
    if (whole == 0) return {1899, 12, 30};
    if (whole == 1) return {1899, 12, 31};
    if (whole >= 2) {
        // n is the day's place in the year, from 1. Serial 61 gives 60: January takes 31 and
        // leaves 29, February 1900 takes 28 and leaves 1, so the date is 1 March.
        int64_t n = static_cast<int64_t>(whole) - 1;
        int64_t year = 1900;
        while (n > yearLength(year)) n -= yearLength(year++);
        int64_t month = 1;
        while (n > monthLength(year, month)) n -= monthLength(year, month++);
        return {static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(n)};
    }
    // Counts back with 31 December 1899 as 1. It needs 64 bits, since INT32_MIN gives 2147483650.
    int64_t n = 2 - static_cast<int64_t>(whole);
    int64_t year = 1899;
    while (n > yearLength(year)) n -= yearLength(year--);
    int64_t month = 12;
    while (n > monthLength(year, month)) n -= monthLength(year, month--);
    // Turns the place from the month's end into a day: serial -1 has n = 3, and 31 - 3 + 1 is the
    // 29th.
    return {static_cast<int32_t>(year), static_cast<int32_t>(month),
            static_cast<int32_t>(monthLength(year, month) - n + 1)};
}

// Serial of a date, to place the sweep's windows (days-from-civil).
int64_t serialOf(int64_t year, int64_t month, int64_t day) {
    // January and February go to the year before, so a leap day comes last in its year.
    year -= month <= 2;
    // Division truncates toward zero, so 399 is taken off first to round a negative year down to
    // its era.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Months count from March as 0, and the quotient is the days before the month: April gives
    // (153 + 2) / 5 = 31.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years or 146097 days. The last two terms move the start to 1 January 1970 and
    // then add that day's serial, 25569.
    return era * 146097 + dayOfEra - 719468 + 25569;
}

void expectSameDate(int64_t whole) {
    // Checked before the narrowing cast below. A failed ASSERT leaves this function alone, so the
    // calling sweep goes on to its next day.
    ASSERT_GE(whole, INT32_MIN);
    ASSERT_LE(whole, INT32_MAX);
    CalendarDate date{};
    ASSERT_TRUE(wbr::dateFromSerial(static_cast<double>(whole), &date)) << whole;
    const CalendarDate counted = countedDate(static_cast<int32_t>(whole));
    ASSERT_TRUE(date.year == counted.year && date.month == counted.month && date.day == counted.day)
        << "serial " << whole << ": " << date.year << "-" << date.month << "-" << date.day
        << " counted " << counted.year << "-" << counted.month << "-" << counted.day;
}

TEST(DateFromSerial, AgreesWithTheCountDenselyNearTheEpoch) {
    for (int64_t whole = -120000; whole <= 480000; ++whole) expectSameDate(whole);
}

TEST(DateFromSerial, AgreesWithTheCountAroundLeapDaysAndYearEnds) {
    // The outermost years still fit 32 bits of days: 5000000 is about 1.83 billion days from the
    // epoch.
    const int64_t years[] = {-4000000, -400, -100,  -1,     0,       1,      4,    100,
                             400,      1000, 1600,  1700,   1800,    1900,   2000, 2100,
                             2400,     3200, 10000, 100000, 1000000, 5000000};
    for (int64_t year : years) {
        for (int64_t mark : {serialOf(year, 2, 28), serialOf(year, 12, 31)})
            for (int64_t whole = mark - 2; whole <= mark + 2; ++whole) expectSameDate(whole);
    }
}

TEST(DateFromSerial, AgreesWithTheCountAcrossThe32BitRange) {
    expectSameDate(INT32_MAX);
    expectSameDate(INT32_MIN);
    // Where the 32-bit steps, for days from 1 March of year 0 below 2^30,
    // hand over to the 64-bit ones, at both ends.
    const int64_t marchOfYear0 = serialOf(0, 3, 1);
    for (int64_t mark : {marchOfYear0, marchOfYear0 + (int64_t{1} << 30)})
        for (int64_t whole = mark - 3; whole <= mark + 3; ++whole) expectSameDate(whole);
    uint64_t state = 0x9E3779B97F4A7C15u;
    // Few rounds, because one count may step through nearly six million years. The fixed seed
    // repeats the same days on each run, and the high half is used because the low bits of such a
    // generator repeat soon.
    for (int i = 0; i < 40; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        expectSameDate(static_cast<int32_t>(state >> 32));
    }
}

TEST(DateFromSerial, FractionsAndLimits) {
    // The fraction is cut toward zero: -0.999 is still day 0, -1.5 is day -1, and 2147483647.9
    // still fits 32 bits.
    const struct {
        double serial;
        CalendarDate date;
    } cases[] = {
        {0, {1899, 12, 30}},
        {-0.0, {1899, 12, 30}},
        {0.999, {1899, 12, 30}},
        {-0.999, {1899, 12, 30}},
        {1.5, {1899, 12, 31}},
        {2.75, {1900, 1, 1}},
        {-1.5, {1899, 12, 29}},
        {60, {1900, 2, 28}},
        {61, {1900, 3, 1}},
        {37000, {2001, 4, 19}},
        {2147483647.9, countedDate(INT32_MAX)},
        {-2147483648.9, countedDate(INT32_MIN)},
    };
    for (const auto &c : cases) {
        CalendarDate date{};
        ASSERT_TRUE(wbr::dateFromSerial(c.serial, &date)) << c.serial;
        EXPECT_EQ(date.year, c.date.year) << c.serial;
        EXPECT_EQ(date.month, c.date.month) << c.serial;
        EXPECT_EQ(date.day, c.date.day) << c.serial;
    }
    const double inf = std::numeric_limits<double>::infinity();
    // Starts with the first whole days outside 32 bits on either side. NaN must be refused too,
    // although it compares false with any limit.
    for (double serial : {2147483648.0, -2147483649.0, 1e300, -1e300, inf, -inf,
                          std::numeric_limits<double>::quiet_NaN()}) {
        CalendarDate date{};
        EXPECT_FALSE(wbr::dateFromSerial(serial, &date)) << serial;
    }
}

TEST(WeekdayIndex, CountsFromSaturday) {
    // A negative remainder has to wrap: -8 leaves -1 after division by 7, which becomes 6, a
    // Friday.
    const struct {
        double serial;
        int32_t index;
    } cases[] = {{0, 0},    {1, 1}, {2, 2}, {-1, 6},    {-7, 0},   {-8, 6},
                 {-0.5, 0}, {6, 6}, {7, 0}, {37000, 5}, {-1.5, 6}, {2147483647, 1}};
    for (const auto &c : cases) {
        int32_t day = 0;
        ASSERT_TRUE(wbr::serialDay(c.serial, &day));
        EXPECT_EQ(wbr::weekdayIndex(day), c.index) << c.serial;
    }
    EXPECT_EQ(wbr::weekdayIndex(INT32_MIN), 5);  // -2147483648 = -306783378 * 7 - 2
}

TEST(TimeFromSerial, RoundsToTheSecond) {
    // 0.99999999 gives hour 24, so a caller can tell midnight reached by rounding from the day's
    // start, but -1e-9 gives hour 0. Half a second rounds up. At 1e300 a double has no fraction
    // left, so the time is zero.
    const struct {
        double serial;
        int32_t hour, minute, second;
    } cases[] = {
        {0, 0, 0, 0},           {0.5, 12, 0, 0},        {0.333333333, 8, 0, 0},
        {0.99999999, 24, 0, 0}, {0.75, 18, 0, 0},       {0.0104166666, 0, 15, 0},
        {36526.25, 6, 0, 0},    {0.5 / 86400, 0, 0, 1}, {0.49 / 86400, 0, 0, 0},
        {-0.25, 18, 0, 0},      {-0.5, 12, 0, 0},       {-1.75, 6, 0, 0},
        {-0.99999999, 0, 0, 0}, {-1e-9, 0, 0, 0},       {1e15 + 0.5, 12, 0, 0},
        {1e300, 0, 0, 0},       {-1e300, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const wbr::ClockTime t = wbr::timeFromSerial(c.serial);
        EXPECT_EQ(t.hour, c.hour) << c.serial;
        EXPECT_EQ(t.minute, c.minute) << c.serial;
        EXPECT_EQ(t.second, c.second) << c.serial;
    }
    const wbr::ClockTime none = wbr::timeFromSerial(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(none.hour + none.minute + none.second, 0);
}

TEST(Clocks, TwelveAndTwentyFourHours) {
    // Hour 24 comes from a time rounded up to midnight; both clocks show it as hour 0, that is 12
    // AM or 0.
    const struct {
        int32_t hour, twelve;
        bool pm;
        int32_t twentyFour;
    } cases[] = {{0, 12, false, 0}, {1, 1, false, 1},   {11, 11, false, 11}, {12, 12, true, 12},
                 {13, 1, true, 13}, {23, 11, true, 23}, {24, 12, false, 0}};
    for (const auto &c : cases) {
        int32_t shown = -1;
        EXPECT_EQ(wbr::twelveHourClock(c.hour, &shown), c.pm) << c.hour;
        EXPECT_EQ(shown, c.twelve) << c.hour;
        EXPECT_EQ(wbr::twentyFourHourClock(c.hour), c.twentyFour) << c.hour;
    }
}

}  // namespace
