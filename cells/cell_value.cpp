#include "cells/cell_value.h"

#include <cassert>
#include <cmath>

#include "records/sheet_context.h"

namespace wbr {

namespace {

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

uint8_t isoFromSerial(Calendar calendar, double serial, char *out) {
    assert(calendar != Calendar::None && std::isfinite(serial));
    const double magnitude = std::fabs(serial);
    const double whole = std::trunc(magnitude);
    auto seconds = static_cast<int32_t>((magnitude - whole) * 86400.0 + 0.5);
    double day = std::trunc(serial);
    if (seconds >= 86400) {
        seconds = 0;
        day += serial < 0 ? -1.0 : 1.0;
    }
    char *at = out;
    if (calendar != Calendar::Time) {
        CalendarDate date{};
        // The next day of the last one a form shows is the year 10000 at most.
        if (!dateFromSerial(day, &date) || date.year > kLastIsoYear) dateFromSerial(serial, &date);
        at = writeDate(at, date);
        if (calendar == Calendar::DateAndTime) *at++ = 'T';
    }
    if (calendar != Calendar::Date) at = writeTime(at, seconds);
    *at = '\0';
    return static_cast<uint8_t>(at - out);
}

void readCellValue(const SheetContext *sheet, CellValue *out) {
    const CellState &cell = sheet->cell;
    const StoredValue &stored = sheet->stored;
    const FormatMeaning meaning = formatMeaning(cell.formatCode, cell.customFormat, cell.styleName);
    out->formula = stored.formula;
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
        case kStoredNumber:
            out->number = stored.number;
            out->type = ValueType::Number;
            if (showsCalendar(meaning, stored.number)) {
                out->type = typeOf(meaning.calendar);
                out->isoLength = isoFromSerial(meaning.calendar, stored.number, out->iso);
            }
            return;
        case kStoredText:
            out->type = ValueType::Text;
            out->text = stored.text;
            out->textLength = stored.textLength;
            return;
        case kStoredError: out->type = ValueType::Error; return;
        default: out->type = ValueType::Blank; return;
    }
}

}  // namespace wbr
