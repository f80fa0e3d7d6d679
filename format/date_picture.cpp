/*
 * Lays out date-time pictures by walking them from the second character on. Quoted text is copied,
 * tokens are replaced by fields of the date or time, and other characters pass through.
 * datePictureFields makes the same walk without output, to tell whether date or time fields
 * appear, so a change to the walk belongs in both functions. Both find tokens through tokenAt,
 * whose index is built from PictureTokens at compile time.
 */
#include "format/date_picture.h"

#include <cassert>
#include <cstring>

#include "format/name_tables.h"
#include "format/picture_area.h"
#include "format/text_buffer.h"

namespace wbr {

namespace {

// Tokens of different lengths can share a kind: "DD" and "D" are both kDay and differ just in
// their digit count.
enum TokenKind : uint8_t {
    kWeekdayUpper = 0,
    kWeekdayAsStored = 1,
    kWeekdayLower = 2,
    kMonthUpper = 3,
    kMonthAsStored = 4,
    kMonthLower = 5,
    kAmPm = 6,
    kWdayUpper = 7,
    kWdayAsStored = 8,
    kWdayLower = 9,
    kMonUpper = 0x0A,
    kMonAsStored = 0x0B,
    kMonLower = 0x0C,
    kDay = 0x0D,
    kHour = 0x0E,
    kMinuteOrMonth = 0x0F,
    kSecond = 0x10,
    kFullYear = 0x11,
    kShortYear = 0x12,
};

enum class Case { AsStored, Upper, Lower };

// The longest name, "September" or "Wednesday", has 9 characters.
constexpr size_t kNameScratchSize = 16;

// Each formatDatePicture call writes here and returns a pointer into it, so a caller that keeps
// the text has to copy it before the next call.
char datePictureOutput[kPictureAreaSize];

// Digits of a token's "%.Nd" form. The one-letter tokens ("%.d") show a
// zero as "0", not as nothing.
constexpr int minimumDigits(const char *format) {
    // The tests run left to right and stop at the first mismatch, so a short form such as "%s" is
    // not read past its end. "%.4d" gives 4; "%.d" and "%s" give 1.
    if (format[0] == '%' && format[1] == '.' && (format[2] == '4' || format[2] == '2') &&
        format[3] == 'd' && format[4] == '\0')
        return format[2] - '0';
    return 1;
}

// The host converts a copy of the name; its text is copied out at once.
void appendName(TextBuffer *out, HostServices *host, const char *name, Case nameCase) {
    if (nameCase == Case::AsStored) return appendString(out, name);
    char scratch[kNameScratchSize];
    // strncpy adds no NUL when the name fills the space, hence the explicit one on the next line.
    std::strncpy(scratch, name, sizeof scratch - 1);
    scratch[sizeof scratch - 1] = '\0';
    // The host may leave a conversion unset or return null; the name then appears as stored.
    const char *(*convert)(HostServices *, const char *) =
        nameCase == Case::Upper ? host->upperCase : host->lowerCase;
    const char *converted = convert ? convert(host, scratch) : nullptr;
    appendString(out, converted ? converted : name);
}

// Whether the picture at `place`, whose first character is the token's,
// goes on with the rest of the token's text. The token's bytes are not NUL,
// so the picture's NUL stops the walk as a mismatch.
bool continuesWith(const char *place, const PictureToken &token) {
    // Starts at 1 because tokenAt has already matched the first character through the index. For a
    // one-letter token the loop does not run and the match holds.
    for (uint16_t i = 1; i < token.length; ++i)
        if (place[i] != token.text[i]) return false;
    return true;
}

// The tokens by their first character, each character's in the table's
// order, so that a place is tried against the few tokens it can start and a
// character that starts none ("/", ":", " ") is passed at once.
constexpr int kNoToken = -1;
// Adding a token means raising this count and the array size in the header together.
constexpr int kTokenCount = 23;

// Linked lists held in two arrays: `first` gives the head for a character, `next` the following
// token, and kNoToken ends a list.
struct TokensByFirst {
    int8_t first[128];         // the first token starting with the character
    int8_t next[kTokenCount];  // the next token with the same first character
};

}  // namespace

// The order matters beyond speed: if "M" stood before "MONTH", the picture "TMONTH" would show the
// month's number followed by "ONTH".
constexpr PictureToken PictureTokens[kTokenCount] = {
    {"WEEKDAY", 7, "%s", kWeekdayUpper},
    {"Weekday", 7, "%s", kWeekdayAsStored},
    {"weekday", 7, "%s", kWeekdayLower},
    {"MONTH", 5, "%s", kMonthUpper},
    {"Month", 5, "%s", kMonthAsStored},
    {"month", 5, "%s", kMonthLower},
    {"AMPM", 4, "%s", kAmPm},
    {"WDAY", 4, "%s", kWdayUpper},
    {"Wday", 4, "%s", kWdayAsStored},
    {"wday", 4, "%s", kWdayLower},
    {"YYYY", 4, "%.4d", kFullYear},
    {"MON", 3, "%s", kMonUpper},
    {"Mon", 3, "%s", kMonAsStored},
    {"mon", 3, "%s", kMonLower},
    {"DD", 2, "%.2d", kDay},
    {"HH", 2, "%.2d", kHour},
    {"MM", 2, "%.2d", kMinuteOrMonth},
    {"SS", 2, "%.2d", kSecond},
    {"YY", 2, "%.2d", kShortYear},
    {"D", 1, "%.d", kDay},
    {"H", 1, "%.d", kHour},
    {"M", 1, "%.d", kMinuteOrMonth},
    {"S", 1, "%.d", kSecond},
};

namespace {

constexpr TokensByFirst indexTokens() {
    TokensByFirst index{};
    for (int8_t &token : index.first) token = kNoToken;
    for (int8_t &token : index.next) token = kNoToken;
    // From the last token back, each one put before those already chained.
    for (int i = kTokenCount - 1; i >= 0; --i) {
        const auto c = static_cast<unsigned char>(PictureTokens[i].text[0]);
        // Going backwards leaves the lowest index at the head. For 'Y', "YY" (18) is chained
        // first, then "YYYY" (10) is put before it, so the longer token is tried first.
        index.next[i] = index.first[c];
        index.first[c] = static_cast<int8_t>(i);
    }
    return index;
}

constexpr TokensByFirst kTokensByFirst = indexTokens();

// Each token's minimumDigits, worked out once.
struct TokenDigits {
    int8_t of[kTokenCount];
};

constexpr TokenDigits digitsOfTokens() {
    TokenDigits digits{};
    for (int i = 0; i < kTokenCount; ++i)
        digits.of[i] = static_cast<int8_t>(minimumDigits(PictureTokens[i].format));
    return digits;
}

constexpr TokenDigits kTokenDigits = digitsOfTokens();

const PictureToken *tokenAt(const char *place) {
    const auto c = static_cast<unsigned char>(place[0]);
    // Characters from 128 up start no token and would index past the table. The unsigned
    // conversion above keeps a negative char from becoming a negative index. A NUL has an empty
    // list and also gives null.
    if (c >= sizeof kTokensByFirst.first) return nullptr;
    for (int i = kTokensByFirst.first[c]; i != kNoToken; i = kTokensByFirst.next[i])
        if (continuesWith(place, PictureTokens[i])) return &PictureTokens[i];
    return nullptr;
}

// Holds references, so it must not outlive the date and time passed to formatDatePicture.
struct PictureFields {
    const CalendarDate &date;
    const ClockTime &time;
    int32_t weekday;
    bool twelveHour;  // the picture holds "AMPM"
};

void appendToken(TextBuffer *out, HostServices *host, const PictureToken &token,
                 const PictureFields &f, bool afterHour) {
    // The digit count is found by the token's position, so `token` must be an element of
    // PictureTokens itself and not a copy.
    const int digits = kTokenDigits.of[&token - PictureTokens];
    // All four names are looked up whatever the token, so the weekday and month must be valid
    // table indexes even for a picture that shows only seconds.
    const char *weekdayLong = WeekdayLongNames[f.weekday];
    const char *weekdayShort = WeekdayShortNames[f.weekday];
    const char *monthLong = MonthLongNames[f.date.month];
    const char *monthShort = MonthShortNames[f.date.month];
    switch (token.kind) {
        case kWeekdayUpper: return appendName(out, host, weekdayLong, Case::Upper);
        case kWeekdayAsStored: return appendName(out, host, weekdayLong, Case::AsStored);
        case kWeekdayLower: return appendName(out, host, weekdayLong, Case::Lower);
        case kMonthUpper: return appendName(out, host, monthLong, Case::Upper);
        case kMonthAsStored: return appendName(out, host, monthLong, Case::AsStored);
        case kMonthLower: return appendName(out, host, monthLong, Case::Lower);
        case kWdayUpper: return appendName(out, host, weekdayShort, Case::Upper);
        case kWdayAsStored: return appendName(out, host, weekdayShort, Case::AsStored);
        case kWdayLower: return appendName(out, host, weekdayShort, Case::Lower);
        case kMonUpper: return appendName(out, host, monthShort, Case::Upper);
        case kMonAsStored: return appendName(out, host, monthShort, Case::AsStored);
        case kMonLower: return appendName(out, host, monthShort, Case::Lower);
        case kAmPm: {
            int32_t shown = 0;
            return appendString(out, twelveHourClock(f.time.hour, &shown) ? "PM" : "AM");
        }
        case kDay: return appendInteger(out, f.date.day, digits);
        case kHour: {
            int32_t hour = twentyFourHourClock(f.time.hour);
            // Just the converted hour is wanted here; the kAmPm token writes the half of the day.
            // Hour 13 shows as 1 with "AMPM" in the picture and as 13 without.
            if (f.twelveHour) twelveHourClock(f.time.hour, &hour);
            return appendInteger(out, hour, digits);
        }
        case kMinuteOrMonth:
            return appendInteger(out, afterHour ? f.time.minute : f.date.month, digits);
        case kSecond: return appendInteger(out, f.time.second, digits);
        case kFullYear: return appendInteger(out, f.date.year, digits);
        case kShortYear: {
            // Other centuries keep the whole year even for "YY": 1995 gives 95, 2005 gives 2005.
            const bool shortened = inTwentiethCentury(f.date.year);
            return appendInteger(out, shortened ? f.date.year % 100 : f.date.year, digits);
        }
        default: assert(!"every token kind has its case"); return;
    }
}

}  // namespace

const char *formatDatePicture(HostServices *host, const char *picture, const CalendarDate &date,
                              const ClockTime &time, int32_t weekday) {
    TextBuffer out = textOver(datePictureOutput, sizeof datePictureOutput);
    // An empty picture has no second character, and the walk below would start beyond its NUL.
    if (!picture[0]) return out.data;
    // The search comes before the walk because "AMPM" may follow the hour it changes: "TH:MM AMPM"
    // at 13:05 gives "1:05 PM".
    const PictureFields fields{date, time, weekday, std::strstr(picture + 1, "AMPM") != nullptr};
    bool afterHour = false;
    const char *p = picture + 1;
    while (*p && !textFull(&out)) {
        if (*p == '\'') {
            const char *close = std::strchr(p + 1, '\'');
            // Without a closing quote the rest of the picture is literal text, and the walk ends.
            if (!close) {
                appendString(&out, p + 1);
                break;
            }
            // The length leaves out both quotes: in 'at' the closing one is 3 places on, and 3 - 1
            // gives 2 bytes. Two quotes in a row add nothing.
            appendBytes(&out, p + 1, static_cast<size_t>(close - p - 1));
            p = close + 1;
            continue;
        }
        const PictureToken *token = tokenAt(p);
        if (!token) {
            appendChar(&out, *p++);
            continue;
        }
        appendToken(&out, host, *token, fields, afterHour);
        // Literals and quoted text continue the loop before this line, so they do not clear the
        // flag: in "THH:MM" the MM is minutes despite the colon. Any other token clears it, so in
        // "THH:SS:MM" the MM is the month.
        afterHour = token->kind == kHour;
        p += token->length;
    }
    return out.data;
}

PictureFieldsShown datePictureFields(const char *picture) {
    PictureFieldsShown shown{false, false};
    if (!picture[0]) return shown;
    bool afterHour = false;
    const char *p = picture + 1;
    while (*p) {
        if (*p == '\'') {
            const char *close = std::strchr(p + 1, '\'');
            // The rest is literal text, so it can add no fields.
            if (!close) break;
            p = close + 1;
            continue;
        }
        const PictureToken *token = tokenAt(p);
        if (!token) {
            ++p;
            continue;
        }
        switch (token->kind) {
            case kAmPm:
            case kHour:
            case kSecond: shown.time = true; break;
            // The conditional picks which member is set: "THH:MM" marks the time alone, "TMM/DD"
            // the date alone.
            case kMinuteOrMonth: (afterHour ? shown.time : shown.date) = true; break;
            // Every kind not named above counts as a date field, so a new time token needs its own
            // case.
            default: shown.date = true; break;
        }
        afterHour = token->kind == kHour;
        p += token->length;
    }
    return shown;
}

}  // namespace wbr
