#include "format/format_value.h"

#include <cmath>
#include <cstring>

#include "format/custom_format.h"
#include "format/date_forms.h"
#include "format/double_rounding.h"
#include "format/format_codes.h"
#include "format/general_form.h"
#include "format/number_forms.h"
#include "format/number_text.h"
#include "format/text_buffer.h"
#include "records/text_copies.h"

namespace wbr {

namespace {

// Holds every form: the widest bar a file's column can give (0x7FFF at one
// point is 2731 characters), the currency form of 1e308 with 255 decimals
// (about 670) and picture results (511). Longer bars are cut at its end.
constexpr size_t kWorkAreaSize = 4096;

constexpr double kDefaultPointSize = 10.0;

constexpr uint8_t kFirstDate = kDayMonthYear;
constexpr uint8_t kLastDate = kMonthDay;
constexpr uint8_t kFirstTime = kClockSeconds12;
constexpr uint8_t kLastTime = kClockMinutes24;

// Characters the column holds at the cell's font size. A font of size 0
// counts as the default size.
int32_t fitWidthOf(const SheetElement *element, int32_t columnWidth) {
    double size = kDefaultPointSize;
    if (element->cell.hasFont && element->cell.font.size != 0)
        size = static_cast<double>(element->cell.font.size);
    // |columnWidth| / 12 / size + 0.5 stays far inside the 32-bit range.
    const double perPoint = roundedToDouble(static_cast<double>(columnWidth) / 12.0);
    return static_cast<int32_t>(roundedToDouble(roundedToDouble(perPoint / size) + 0.5));
}

void formatByCode(TextBuffer *text, SheetContext *ctx, SheetElement *element, uint8_t code,
                  double value, int decimals, int32_t fitWidth) {
    if ((code >= kFirstDate && code <= kLastDate) || code == kYearOnly || code == kMonthName ||
        code == kNumericDate)
        return formatDateCode(text, element, code, value);
    if (code >= kFirstTime && code <= kLastTime) return formatTimeCode(text, ctx, code, value);
    if (code >= kFirstCustomFormat) return formatCustom(text, ctx, element, value, fitWidth);
    switch (code) {
        case kBarFormat: return formatBar(text, element, value, fitWidth);
        case kFixedFormat: return formatFixed(text, value, decimals);
        case kScientificFormat: return formatScientific(text, value, decimals);
        case kCurrencyFormat: return formatCurrency(text, value, decimals);
        case kPercentFormat: return formatPercent(text, value, decimals);
        case kCommaFormat: return formatComma(text, value, decimals);
        case kLongDate:
            if (hasDateStyle(ctx)) return formatLongDate(text, element, value);
            return formatGeneral(text, value, fitWidth);
        default: return formatGeneral(text, value, fitWidth);
    }
}

}  // namespace

char *formatValue(SheetContext *ctx, SheetElement *element, uint8_t formatCode, double value,
                  uint8_t decimals, int32_t columnWidth) {
    if (columnWidth == 0 || formatCode == kHiddenFormat) return nullptr;
    const int32_t fitWidth = fitWidthOf(element, columnWidth);
    char storage[kWorkAreaSize];
    TextBuffer text = textOver(storage, sizeof storage);
    if (!std::isfinite(value))
        appendNonFinite(&text, value);
    else
        formatByCode(&text, ctx, element, formatCode, value, decimals, fitWidth);
    if (text.length == 0) return nullptr;
    return copyDisplayText(ctx, text.data);
}

char *copyDisplayText(SheetContext *ctx, const char *text) {
    if (!text) return nullptr;
    return copyToPayload(ctx->payloadAlloc, ctx->payloadHandle, text, std::strlen(text));
}

}  // namespace wbr
