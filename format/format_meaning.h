// What a cell's number format makes of the number it shows: the family of
// the format and whether the number is a date, a time of day or both.
#ifndef WBR_FORMAT_FORMAT_MEANING_H
#define WBR_FORMAT_FORMAT_MEANING_H

#include <cstdint>

#include "format/date_serial.h"
#include "format/format_codes.h"

namespace wbr {

enum class FormatFamily : uint8_t {
    General,  // also every code without a form of its own
    Fixed,
    Scientific,
    Currency,
    Percent,
    Comma,
    Bar,
    Hidden,
    DateForm,  // codes 5 to 9, 14, 15, the numeric date, the long date
    TimeForm,  // codes 10 to 13
    Custom,    // a custom format text
};

enum class Calendar : uint8_t {
    None,  // a plain number
    Date,
    Time,
    DateAndTime,
};

struct FormatMeaning {
    FormatFamily family;
    Calendar calendar;
    bool rangeChecked;  // the forms of codes 5 to 9, which show "*" outside 1600 to 3199
};

// The meaning of a code below the custom formats under a style not named
// "Date" (for every code but the long date, under any style).
constexpr FormatMeaning codeMeaning(uint8_t code) {
    constexpr auto plain = [](FormatFamily family) {
        return FormatMeaning{family, Calendar::None, false};
    };
    switch (code) {
        case kBarFormat: return plain(FormatFamily::Bar);
        case kHiddenFormat: return plain(FormatFamily::Hidden);
        case kDayMonthYear:
        case kDayMonth:
        case kMonthYear:
        case kSlashedDate:
        case kMonthDay: return {FormatFamily::DateForm, Calendar::Date, true};
        case kYearOnly:
        case kMonthName:
        case kNumericDate: return {FormatFamily::DateForm, Calendar::Date, false};
        case kClockSeconds12:
        case kClockMinutes12:
        case kClockSeconds24:
        case kClockMinutes24: return {FormatFamily::TimeForm, Calendar::Time, false};
        case kFixedFormat: return plain(FormatFamily::Fixed);
        case kScientificFormat: return plain(FormatFamily::Scientific);
        case kCurrencyFormat: return plain(FormatFamily::Currency);
        case kPercentFormat: return plain(FormatFamily::Percent);
        case kCommaFormat: return plain(FormatFamily::Comma);
        default: return plain(FormatFamily::General);
    }
}

// codeMeaning of each code below the long date, whose meanings depend on
// nothing else: a lookup for the cells' values.
struct CodeMeanings {
    FormatMeaning of[kLongDate];
};

constexpr CodeMeanings makeCodeMeanings() {
    CodeMeanings meanings{};
    for (int code = 0; code < kLongDate; ++code)
        meanings.of[code] = codeMeaning(static_cast<uint8_t>(code));
    return meanings;
}

inline constexpr CodeMeanings kCodeMeanings = makeCodeMeanings();

// The meaning of a format code with its custom text (null for none) under
// the cell's named style.
FormatMeaning formatMeaning(uint8_t code, const char *customFormat, const char *styleName);

// The last year of four digits: later dates have no plain ISO 8601 form.
constexpr int32_t kLastIsoYear = 9999;

// Whether the format shows the serial as a date (or its time of day): a
// date form shows "*" for a serial that no calendar date fits, and such a
// value stays a number, as does a date after the year 9999.
// The date the forms show for it (the serial's whole part toward zero) in
// *date, for a meaning with a date.
bool showsCalendar(const FormatMeaning &meaning, double serial, CalendarDate *date);

}  // namespace wbr

#endif
