// The number format codes of cell attributes, and the alignments that some
// forms give their cell.
#ifndef WBR_FORMAT_FORMAT_CODES_H
#define WBR_FORMAT_FORMAT_CODES_H

#include <cstdint>

namespace wbr {

enum FormatCode : uint8_t {
    kGeneralFormat = 0,
    kBarFormat = 1,     // "+" or "-" bars as wide as the value
    kHiddenFormat = 4,  // no display text
    // Dates 5 to 9, 14, 15 and 0x60; times 10 to 13.
    kDayMonthYear = 5,
    kDayMonth = 6,
    kMonthYear = 7,
    kSlashedDate = 8,
    kMonthDay = 9,
    kClockSeconds12 = 10,
    kClockMinutes12 = 11,
    kClockSeconds24 = 12,
    kClockMinutes24 = 13,
    kYearOnly = 14,
    kMonthName = 15,
    // Numeric forms; the low four bits of the attribute's byte are decimals.
    kFixedFormat = 0x10,
    kScientificFormat = 0x20,
    kCurrencyFormat = 0x30,
    kPercentFormat = 0x40,
    kCommaFormat = 0x50,
    kNumericDate = 0x60,
    kLongDate = 0x70,           // the long date under the "Date" style, else general
    kFirstCustomFormat = 0x71,  // custom format texts from here on
};

// The alignment of a value that its form cannot show ("*" or "#" fill).
constexpr uint16_t kOverflowAlign = 0x001C;
// The alignment of the bar form.
constexpr uint16_t kBarAlign = 0x000C;

}  // namespace wbr

#endif
