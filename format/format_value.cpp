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

constexpr uint8_t kFirstDate = kDayMonthYear;
constexpr uint8_t kLastDate = kMonthDay;
constexpr uint8_t kFirstTime = kClockSeconds12;
constexpr uint8_t kLastTime = kClockMinutes24;

void formatByCode(TextBuffer *text, const FormatInput &in, FormatOutcome *outcome) {
    const uint8_t code = in.code;
    const double value = in.value;
    const int decimals = in.decimals;
    const int32_t fitWidth = in.fitWidth;
    if ((code >= kFirstDate && code <= kLastDate) || code == kYearOnly || code == kMonthName ||
        code == kNumericDate)
        return formatDateCode(text, &outcome->alignFlags, code, value);
    if (code >= kFirstTime && code <= kLastTime)
        return formatTimeCode(text, in.fileVersion, code, value);
    if (code >= kFirstCustomFormat) return formatCustom(text, in, outcome);
    switch (code) {
        case kBarFormat: return formatBar(text, &outcome->alignFlags, value, fitWidth);
        case kFixedFormat: return formatFixed(text, value, decimals);
        case kScientificFormat: return formatScientific(text, value, decimals);
        case kCurrencyFormat: return formatCurrency(text, value, decimals);
        case kPercentFormat: return formatPercent(text, value, decimals);
        case kCommaFormat: return formatComma(text, value, decimals);
        case kLongDate:
            if (hasDateStyle(in.styleName))
                return formatLongDate(text, &outcome->alignFlags, value);
            return formatGeneral(text, value, fitWidth);
        default: return formatGeneral(text, value, fitWidth);
    }
}

}  // namespace

int32_t fitWidthOf(const CellPayload &cell, int32_t columnWidth) {
    double size = kDefaultPointSize;
    if (cell.hasFont && cell.font.size != 0) size = static_cast<double>(cell.font.size);
    // |columnWidth| / 12 / size + 0.5 stays far inside the 32-bit range.
    const double perPoint = roundedToDouble(static_cast<double>(columnWidth) / 12.0);
    return static_cast<int32_t>(roundedToDouble(roundedToDouble(perPoint / size) + 0.5));
}

void formatValue(const FormatInput &in, FormatOutcome *outcome, TextBuffer *text) {
    if (!std::isfinite(in.value))
        appendNonFinite(text, in.value);
    else
        formatByCode(text, in, outcome);
}

}  // namespace wbr
