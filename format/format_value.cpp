/*
 * Turns a number into display text with one table lookup by format code. formatValue is the way
 * in; formatByCode picks the form and passes each writer only what it needs, so the cell's
 * alignment is in reach of the date, long date, bar and custom forms but not of the others.
 * fitWidthOf gives the column's width in characters, by which the bar and general forms judge
 * whether a value fits.
 */
#include "format/format_value.h"

#include <cmath>

#include "format/custom_format.h"
#include "format/date_forms.h"
#include "format/double_rounding.h"
#include "format/format_codes.h"
#include "format/general_form.h"
#include "format/number_forms.h"
#include "format/number_text.h"

namespace wbr {

namespace {

constexpr double kDefaultPointSize = 10.0;

// What each code shows, looked up once, so that a cell's form is one
// switch rather than a run of range tests.
enum class Form : uint8_t {
    General,
    Date,
    Time,
    Custom,
    Bar,
    Fixed,
    Scientific,
    Currency,
    Percent,
    Comma,
    LongDate,
};

struct FormTable {
    // One entry for each value of a uint8_t code, so the lookup needs no range test.
    Form of[256];
};

constexpr FormTable makeFormTable() {
    FormTable table{};
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code < 256; ++code) {
        Form form = Form::General;
        if ((code >= kDayMonthYear && code <= kMonthDay) || code == kYearOnly ||
            code == kMonthName || code == kNumericDate)
            form = Form::Date;
        else if (code >= kClockSeconds12 && code <= kClockMinutes24)
            form = Form::Time;
        else if (code >= kFirstCustomFormat)
            form = Form::Custom;
        else if (code == kBarFormat)
            form = Form::Bar;
        else if (code == kFixedFormat)
            form = Form::Fixed;
        else if (code == kScientificFormat)
            form = Form::Scientific;
        else if (code == kCurrencyFormat)
            form = Form::Currency;
        else if (code == kPercentFormat)
            form = Form::Percent;
        else if (code == kCommaFormat)
            form = Form::Comma;
        else if (code == kLongDate)
            form = Form::LongDate;
        table.of[code] = form;
    }
    return table;
}

constexpr FormTable kForms = makeFormTable();

void formatByCode(TextBuffer *text, const FormatInput &in, FormatOutcome *outcome) {
    const double value = in.value;
    switch (kForms.of[in.code]) {
        case Form::Date: return formatDateCode(text, &outcome->alignFlags, in.code, value);
        case Form::Time: return formatTimeCode(text, in.fileVersion, in.code, value);
        case Form::Custom: return formatCustom(text, in, outcome);
        case Form::Bar: return formatBar(text, &outcome->alignFlags, value, in.fitWidth);
        case Form::Fixed: return formatFixed(text, value, in.decimals);
        case Form::Scientific: return formatScientific(text, value, in.decimals);
        case Form::Currency: return formatCurrency(text, value, in.decimals);
        case Form::Percent: return formatPercent(text, value, in.decimals);
        case Form::Comma: return formatComma(text, value, in.decimals);
        case Form::LongDate:
            // The long date depends on the cell's style as well as its code, which the table
            // cannot hold, so it is settled here.
            if (hasDateStyle(in.styleName))
                return formatLongDate(text, &outcome->alignFlags, value);
            return formatGeneral(text, value, in.fitWidth);
        case Form::General: return formatGeneral(text, value, in.fitWidth);
    }
}

}  // namespace

int32_t fitWidthOf(const CellPayload &cell, int32_t columnWidth) {
    double size = kDefaultPointSize;
    if (cell.hasFont && cell.font.size != 0) size = static_cast<double>(cell.font.size);
    // |columnWidth| / 12 / size + 0.5 stays far inside the 32-bit range.
    const double perPoint = roundedToDouble(static_cast<double>(columnWidth) / 12.0);
    // Adding 0.5 before the cast rounds a half up: a width of 1020 at size 10 gives 85 / 10 + 0.5
    // = 9.
    return static_cast<int32_t>(roundedToDouble(roundedToDouble(perPoint / size) + 0.5));
}

void formatValue(const FormatInput &in, FormatOutcome *outcome, TextBuffer *text) {
    // Infinities and NaN are taken out first, whatever the code, so the forms see finite values
    // only and *outcome keeps what the caller put in it.
    if (!std::isfinite(in.value))
        appendNonFinite(text, in.value);
    else
        formatByCode(text, in, outcome);
}

}  // namespace wbr
