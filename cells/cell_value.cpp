/*
 * Turns the cell record still in the record buffer into a typed value with its number format, and
 * spells date serials as ISO 8601 text. readCellValue decodes the record again and takes the
 * format's meaning from the cell state; a number becomes a date or time only if that meaning has a
 * calendar and showsCalendar accepts the serial, and isoFromSerial then writes it. The small
 * writers take an output position and return the one after their last character, so they chain and
 * leave the NUL to isoFromSerial. The text pointer is borrowed from the record buffer, so it must
 * be used before the next record is read.
 */
#include "cells/cell_value.h"

#include <cassert>
#include <cmath>

#include "cells/cell_records.h"
#include "records/sheet_context.h"

namespace wbr {

namespace {

// Fills from the last digit backwards, which zero-pads short values: 7 in two digits gives "07". A
// value too wide for `digits` would lose its leading digits, and a negative one would not give
// digits.
char *writeDigits(char *out, int32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + digits;
}

char *writeDate(char *out, const CalendarDate &date) {
    out = writeDigits(out, date.year, 4);
    *out++ = '-';
    out = writeDigits(out, date.month, 2);
    *out++ = '-';
    return writeDigits(out, date.day, 2);
}

char *writeTime(char *out, int32_t seconds) {
    out = writeDigits(out, seconds / 3600, 2);
    *out++ = ':';
    out = writeDigits(out, seconds / 60 % 60, 2);
    *out++ = ':';
    return writeDigits(out, seconds % 60, 2);
}

ValueType typeOf(Calendar calendar) {
    switch (calendar) {
        case Calendar::Date: return ValueType::Date;
        case Calendar::Time: return ValueType::Time;
        case Calendar::DateAndTime: return ValueType::DateTime;
        case Calendar::None: break;
    }
    return ValueType::Number;
}

bool hasDecimals(FormatFamily family) {
    return family == FormatFamily::Fixed || family == FormatFamily::Scientific ||
           family == FormatFamily::Currency || family == FormatFamily::Percent ||
           family == FormatFamily::Comma;
}

}  // namespace

uint8_t isoFromSerial(Calendar calendar, double serial, const CalendarDate &shown, char *out) {
    assert(calendar != Calendar::None && std::isfinite(serial));
    constexpr int32_t kDaySeconds = 86400;
    char *at = out;
    int32_t seconds = 0;
    if (calendar == Calendar::Time) {
        const ClockTime time = timeFromSerial(serial);
        // A time that rounds up to hour 24 wraps to 00:00:00, as no date is written to carry the
        // extra day.
        seconds = (time.hour % 24) * 3600 + time.minute * 60 + time.second;
    } else if (calendar == Calendar::Date) {
        at = writeDate(at, shown);
    } else {
        // The instant: the day before the shown one for a negative serial
        // with a time of day, the day after for one that rounds up.
        CalendarDate date = shown;
        double day = std::trunc(serial);
        const int32_t rounded = fractionSeconds(serial);
        seconds = rounded;
        // The fraction counts away from zero, so a negative serial is turned into a day and a time
        // forward from its midnight: -1.25 has 21600 seconds, and becomes day -2 at 64800, which
        // is 18:00:00.
        if (serial < 0 && rounded > 0) {
            day -= 1;
            seconds = kDaySeconds - rounded;
        }
        if (seconds == kDaySeconds) {
            day += 1;
            seconds = 0;
        }
        CalendarDate instant{};
        // An unchanged day keeps `shown`, with no second conversion.
        if (day != std::trunc(serial)) {
            if (dateFromSerial(day, &instant) && instant.year >= 1 && instant.year <= kLastIsoYear)
                date = instant;
            else  // the instant lies past the dates written: the shown day's end or start
                seconds = serial < 0 ? 0 : kDaySeconds - 1;
        }
        at = writeDate(at, date);
        *at++ = 'T';
    }
    if (calendar != Calendar::Date) at = writeTime(at, seconds);
    *at = '\0';
    // The length leaves out the NUL; the longest form takes 19 characters.
    return static_cast<uint8_t>(at - out);
}

void readCellValue(const SheetContext *sheet, CellValue *out) {
    const CellState &cell = sheet->cell;
    // A record that yields no value leaves `stored` blank, but perhaps
    // marked as a formula's.
    RecordValue stored;
    const bool known = readRecordValue(sheet, &stored);
    const FormatMeaning meaning = keptFormatMeaning(cell);
    // The flag alone is not enough: a formula record whose result is still pending sets it and yet
    // yields no value.
    out->formula = known && stored.formula ? 1 : 0;
    out->family = meaning.family;
    out->formatCode = cell.formatCode;
    out->decimals = hasDecimals(meaning.family) ? cell.formatDecimals : 0;
    out->customFormat = meaning.family == FormatFamily::Custom ? cell.customFormat : nullptr;
    out->number = 0;
    out->text = nullptr;
    out->textLength = 0;
    out->isoLength = 0;
    out->iso[0] = '\0';
    switch (stored.kind) {
        case RecordValue::Number:
            out->number = stored.number;
            out->type = ValueType::Number;
            // Most cells' formats show no calendar: no call for them.
            if (meaning.calendar == Calendar::None) return;
            // A serial that showsCalendar refuses stays a plain Number with an empty iso.
            if (CalendarDate shown{}; showsCalendar(meaning, stored.number, &shown)) {
                out->type = typeOf(meaning.calendar);
                out->isoLength = isoFromSerial(meaning.calendar, stored.number, shown, out->iso);
            }
            return;
        case RecordValue::Text:
            out->type = ValueType::Text;
            out->text = stored.text;
            out->textLength = stored.textLength;
            return;
        case RecordValue::Error: out->type = ValueType::Error; return;
        case RecordValue::Blank: out->type = ValueType::Blank; return;
    }
}

}  // namespace wbr
