/*
 * Translates the number formats of workbook cells into section lists with a spreadsheet format
 * code, and checks by rendering whether the targets would show a cell as the workbook did.
 * translate asks familyOf for the cached family of the cell's format, then gets a TargetFormat
 * through intern. The render functions predict the target's text; where it differs from the shown
 * text, or its rounding is in doubt, the cell is marked as a fallback with a reason. Formats and
 * families belong to the translator's maps, and the code passes plain pointers to them around.
 */
#include "conversion/number_format_translation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "format/date_serial.h"

namespace wbrconv {

namespace {

using wbr::FormatFamily;
using wbr::ValueType;

// Entry 0 is a filler, so that a month from 1 to 12 indexes the table directly.
const char *const kMonthShort[] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kMonthLong[] = {"",        "January",  "February", "March",  "April",
                                  "May",     "June",     "July",     "August", "September",
                                  "October", "November", "December"};
// Indexed as the weekday index: 0 Saturday.
const char *const kWeekdayShort[] = {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};
const char *const kWeekdayLong[] = {"Saturday",  "Sunday",   "Monday", "Tuesday",
                                    "Wednesday", "Thursday", "Friday"};

// Each entry is exact in a double, so scaling by one adds a single rounding error. The index must
// be 0 to 15, which has to be checked or clamped before a lookup.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// The first serial of 1 March 1900, from which the 1900 date system counts
// as the workbook does; serial 2 is 1 January 1900.
constexpr double kFirstTrueSerial = 61.0;
// The shift of one day that translate applies would take an earlier serial below 1, so such a date
// is written as text instead.
constexpr double kFirstXlsxSerial = 2.0;
// 1 January 10000: no target shows it.
constexpr double kFirstSerialPast9999 = 2958466.0;

// Whether spreadsheets could round value at decimals otherwise than the C
// library does (half to even on the exact binary value): at a tie, within
// the 15 significant digits that some round to first, or where the digits
// pass those 15.
bool nearRoundingTie(double value, int decimals) {
    // The negated comparison makes NaN count as a tie as well. The limit on decimals also guards
    // the table lookup below, so it must come first. The value is meant to be a magnitude: below 0
    // the tolerance at the end would be negative and no tie would be found.
    if (!(value < 1e15) || decimals > 15) return true;
    const double scaled = value * kPowersOfTen[decimals];
    if (!(scaled < 1e15)) return true;
    // Below 1e15 and from 0 the integer conversion is the floor, without a call.
    const double floor =
        scaled >= 0 ? static_cast<double>(static_cast<int64_t>(scaled)) : std::floor(scaled);
    const double fraction = scaled - floor;
    // The tolerance grows with the scaled value, as the spacing of doubles does. 1.005 at 2
    // decimals scales to about 100.49999999999999, which is 1.4e-14 from the tie and well inside
    // the tolerance of 4e-13, so it counts as one. From 1.25e14 on the tolerance reaches 0.5 and
    // every scaled value counts as a tie.
    return std::fabs(fraction - 0.5) <= scaled * 4e-15 + 1e-300;
}

}  // namespace

std::size_t fixedTextSlowly(char *out, double value, int decimals) {
    // std::to_chars rounds as printf's "%.*f" does, without its locale and
    // stream machinery.
    const auto [written, status] =
        std::to_chars(out, out + kFixedTextBytes, value, std::chars_format::fixed, decimals);
    // The text has no terminating zero, so callers work with the length. 0 means that the text did
    // not fit, which appendDigits turns into an uncertain result.
    return status == std::errc() ? static_cast<std::size_t>(written - out) : 0;
}

namespace {

// fixedText for a value from +0 away from a tie at decimals (0 to 15): the
// product with 10^decimals (exact powers, an error of half a unit in its
// last place) rounds as the exact value does.
std::size_t fixedTextAwayFromTie(char *out, double value, int decimals) {
    // Call this only after nearRoundingTie has returned false for the same arguments: that keeps
    // the product below 1e15, within int64_t, and the index within the table.
    const double scaled = value * kPowersOfTen[decimals];
    const double floor = static_cast<double>(static_cast<int64_t>(scaled));
    // The digits of the rounded integer are then split at the point. 12.346 at 2 decimals scales
    // to 1234.6 and rounds to 1235, whose first 2 digits go before the point: "12.35". 0.05 scales
    // to 5, a single digit, so a "0", the point and one filling zero come before it: "0.05".
    const auto rounded = static_cast<uint64_t>(floor) + (scaled - floor > 0.5 ? 1 : 0);
    char digits[24];
    std::size_t count = static_cast<std::size_t>(
        std::to_chars(digits, digits + sizeof digits, rounded).ptr - digits);
    const auto d = static_cast<std::size_t>(decimals);
    char *at = out;
    // At least one digit before the point.
    if (count <= d) *at++ = '0';
    const std::size_t whole = count > d ? count - d : 0;
    std::memcpy(at, digits, whole);
    at += whole;
    if (d) {
        *at++ = '.';
        const std::size_t zeros = count < d ? d - count : 0;
        std::memset(at, '0', zeros);
        at += zeros;
        std::memcpy(at, digits + whole, count - whole);
        at += count - whole;
    }
    return static_cast<std::size_t>(at - out);
}

}  // namespace

std::size_t fixedText(char *out, double value, int decimals) {
    // The sign bit sends negative zero the slow way too. The bounds on decimals are tested before
    // nearRoundingTie, which would index its table with a negative number. What remains meets the
    // conditions of fixedTextAwayFromTie.
    if (std::signbit(value) || decimals < 0 || decimals > 15 || nearRoundingTie(value, decimals))
        return fixedTextSlowly(out, value, decimals);
    return fixedTextAwayFromTie(out, value, decimals);
}

namespace {

// The number part of a Digits or Percent section.
void appendDigits(std::string &out, const FormatSection &section, double value, bool &uncertain) {
    char text[kFixedTextBytes];
    // The negated comparison catches NaN and infinity too. Nothing is appended then, and the flag
    // alone tells the caller that the number is not in the text.
    if (!(value < 1e300)) {
        uncertain = true;
        return;
    }
    const std::size_t length = fixedText(text, value, section.decimals);
    if (!length) {
        uncertain = true;
        return;
    }
    // Near a tie the digits are still written but marked, and textEquals then refuses them. A mark
    // set by an earlier token stays.
    uncertain = uncertain || nearRoundingTie(value, section.decimals);
    const char *end = text + length;
    // Without decimals there is no point: std::find then gives end, the whole text counts as
    // integer digits and the last append adds nothing.
    const char *point = std::find(static_cast<const char *>(text), end, '.');
    std::size_t whole = static_cast<std::size_t>(point - text);
    // A lone "0" before the point is dropped when the section asks for no integer digit: 0.5 under
    // "#.00" becomes ".50".
    if (whole == 1 && text[0] == '0' && section.minInteger == 0) {
        whole = 0;
        // Some show "0" for a zero under "#", some nothing.
        if (section.decimals == 0) uncertain = true;
    }
    // The integer digits padded to the section's least, grouped by three
    // from the right.
    const std::size_t pad = whole < section.minInteger ? section.minInteger - whole : 0;
    // Padding zeros are grouped like other digits: 42 with at least 5 digits and grouping becomes
    // "00,042". A comma goes before a digit when the digits left, itself included, are a multiple
    // of three, so 1234567 gets its commas at i = 1 and i = 4.
    const std::size_t digits = pad + whole;
    char grouped[kFixedTextBytes + kFixedTextBytes / 3 + 256];
    char *at = grouped;
    for (std::size_t i = 0; i < digits; ++i) {
        if (section.grouping && i && (digits - i) % 3 == 0) *at++ = ',';
        *at++ = i < pad ? '0' : text[i - pad];
    }
    out.append(grouped, static_cast<std::size_t>(at - grouped));
    out.append(point, static_cast<std::size_t>(end - point));
}

void appendScientific(std::string &out, const FormatSection &section, double magnitude,
                      bool &uncertain) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*E", section.decimals, magnitude);
    // Zero has no logarithm and needs no tie test. Otherwise the mantissa is what gets rounded:
    // 12350 at 2 decimals has the mantissa 1.235, a tie. A mantissa at 1 or 10 is uncertain as
    // well, since near a power of ten the logarithm may fall on either side of the integer and put
    // the exponent off by one.
    if (magnitude != 0 && std::isfinite(magnitude)) {
        double exponent = std::floor(std::log10(magnitude));
        double mantissa = magnitude / std::pow(10.0, exponent);
        uncertain = uncertain || nearRoundingTie(mantissa, section.decimals) ||
                    std::fabs(mantissa - 1.0) < 1e-12 || std::fabs(mantissa - 10.0) < 1e-11;
    }
    // Infinity and NaN print without an "E"; their text is kept but marked uncertain.
    const char *e = std::strchr(text, 'E');
    if (!e) {
        uncertain = true;
        out += text;
        return;
    }
    out.append(text, static_cast<std::size_t>(e - text) + 2);  // through the exponent's sign
    std::string exponent = e + 2;
    // At least three digits, to match the "E+000" that numberCode writes: "1.23E+04" becomes
    // "1.23E+004".
    if (exponent.size() < 3) exponent.insert(0, 3 - exponent.size(), '0');
    out += exponent;
}

bool isTimeToken(TokenKind kind) {
    switch (kind) {
        case TokenKind::Hour:
        case TokenKind::Hour2:
        case TokenKind::Minute:
        case TokenKind::Minute2:
        case TokenKind::Second:
        case TokenKind::Second2:
        case TokenKind::AmPm: return true;
        default: return false;
    }
}

bool isDateToken(TokenKind kind) {
    // Defined by exclusion: a kind added to TokenKind counts as a date token unless it is named
    // here or in isTimeToken.
    return kind != TokenKind::Literal && kind != TokenKind::Space && kind != TokenKind::Number &&
           !isTimeToken(kind);
}

// At least two digits, as "%.2d" writes them.
void appendTwo(std::string &out, int32_t value) {
    if (value >= 0 && value < 100) {
        const char two[2] = {static_cast<char>('0' + value / 10),
                             static_cast<char>('0' + value % 10)};
        out.append(two, 2);
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%.2d", value);
    out += text;
}

void appendPlain(std::string &out, int32_t value) {
    // Room for the longest int32_t, 11 characters with its sign, so to_chars cannot fail.
    char text[16];
    out.append(text,
               static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text));
}

// At least four digits, as "%.4d" writes them.
void appendFour(std::string &out, int32_t value) {
    if (value >= 0 && value < 10000) {
        // Written as two pairs: 2024 as 20 and 24, 987 as 09 and 87.
        appendTwo(out, value / 100);
        appendTwo(out, value % 100);
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%.4d", value);
    out += text;
}

// Characters the XLSX codes show as they are, outside quotes.
bool plainInCode(char ch, bool date) {
    // strchr also finds the terminating zero of its string, so a zero character is ruled out
    // separately.
    if (std::strchr("$-+/():  ", ch) && ch) return true;
    // In a number code a bare comma or point would be read as grouping or as the decimal point, so
    // there they go into quotes.
    return date && (ch == ',' || ch == '.');
}

void appendLiteralCode(std::string &code, const std::string &text, bool date) {
    // Characters that need quotes are collected and written as one quoted run, which is closed
    // before any other character. A double quote would end the run, so it stands outside it behind
    // a backslash: the text 5" pipe becomes "5"\" "pipe".
    std::string quoted;
    auto flush = [&] {
        if (quoted.empty()) return;
        code += '"';
        code += quoted;
        code += '"';
        quoted.clear();
    };
    for (char ch : text) {
        if (ch == '"') {
            flush();
            code += "\\\"";
        } else if (plainInCode(ch, date)) {
            flush();
            code += ch;
        } else {
            quoted += ch;
        }
    }
    flush();
}

std::string numberCode(const FormatSection &section) {
    std::string code;
    if (section.form == SectionForm::Scientific) {
        code = "0";
    } else {
        // "#" stands for an optional digit and "0" for a required one. With grouping there are at
        // least four places, so that the comma has a digit before it and size() - 3 stays above 0:
        // minInteger 1 gives "###0" and then "#,##0". One comma groups the whole number. Without
        // grouping or required digits one "#" still has to stand for the number.
        std::size_t places = section.minInteger;
        if (section.grouping && places < 4) places = 4;
        if (places == 0) places = 1;
        std::string integer(places - section.minInteger, '#');
        integer.append(section.minInteger, '0');
        if (section.grouping) integer.insert(integer.size() - 3, 1, ',');
        code = integer;
    }
    if (section.decimals) {
        code += '.';
        code.append(section.decimals, '0');
    }
    // The percent sign comes with the Number token, here as in renderNumberSection; a literal "%"
    // among the tokens would show a second one.
    if (section.form == SectionForm::Percent) code += '%';
    if (section.form == SectionForm::Scientific) code += "E+000";
    return code;
}

// Months and minutes share "m" and "mm". A spreadsheet tells them apart by an hour before or
// seconds after them, so the order of the tokens decides what the finished code means.
const char *dateTokenCode(TokenKind kind) {
    switch (kind) {
        case TokenKind::Day: return "d";
        case TokenKind::Day2: return "dd";
        case TokenKind::WeekdayShort: return "ddd";
        case TokenKind::WeekdayLong: return "dddd";
        case TokenKind::Month: return "m";
        case TokenKind::Month2: return "mm";
        case TokenKind::MonthShort: return "mmm";
        case TokenKind::MonthLong: return "mmmm";
        case TokenKind::Year2: return "yy";
        case TokenKind::Year4: return "yyyy";
        case TokenKind::Hour: return "h";
        case TokenKind::Hour2: return "hh";
        case TokenKind::Minute: return "m";
        case TokenKind::Minute2: return "mm";
        case TokenKind::Second: return "s";
        case TokenKind::Second2: return "ss";
        case TokenKind::AmPm: return "AM/PM";
        default: return "";
    }
}

std::string sectionCode(const FormatSection &section) {
    // Tokens play no part in these forms. An Empty section leaves nothing between its semicolons,
    // which hides the values it applies to.
    switch (section.form) {
        case SectionForm::General: return "General";
        case SectionForm::Empty: return "";
        case SectionForm::Text: return "@";
        default: break;
    }
    const bool date = section.form == SectionForm::Date;
    std::string code;
    for (const FormatToken &token : section.tokens) {
        switch (token.kind) {
            case TokenKind::Literal: appendLiteralCode(code, token.text, date); break;
            // A gap as wide as ")", for which the render functions put one space.
            case TokenKind::Space: code += "_)"; break;
            case TokenKind::Number: code += numberCode(section); break;
            default: code += dateTokenCode(token.kind); break;
        }
    }
    return code;
}

FormatToken literal(std::string text) { return {TokenKind::Literal, std::move(text)}; }
FormatToken token(TokenKind kind) { return {kind, {}}; }

// minInteger keeps the default of FormatSection; a caller that needs another value sets it
// afterwards, as translateNumberSection does.
FormatSection digitSection(SectionForm form, uint8_t decimals, bool grouping,
                           std::vector<FormatToken> tokens) {
    FormatSection section;
    section.form = form;
    section.decimals = decimals;
    section.grouping = grouping;
    section.tokens = std::move(tokens);
    return section;
}

FormatSection plainNumber(SectionForm form, uint8_t decimals) {
    return digitSection(form, decimals, false, {token(TokenKind::Number)});
}

FormatSection dateSection(std::vector<FormatToken> tokens) {
    FormatSection section;
    section.form = SectionForm::Date;
    section.minInteger = 0;
    section.tokens = std::move(tokens);
    return section;
}

FormatSection formOnly(SectionForm form) {
    FormatSection section;
    section.form = form;
    return section;
}

// Parentheses for values below 0, and a space as wide as ")" after the
// others, as the currency and comma forms show them.
std::vector<FormatSection> accountingSections(const char *symbol, uint8_t decimals) {
    // 1234.5 with "$" and 2 decimals shows as "$1,234.50 ", and -1234.5 as "($1,234.50) ". The
    // negative section carries its own sign, because sectionFor asks for no minus once there are
    // two sections.
    std::vector<FormatSection> sections;
    std::vector<FormatToken> positive, negative;
    if (*symbol) positive.push_back(literal(symbol));
    positive.push_back(token(TokenKind::Number));
    positive.push_back(token(TokenKind::Space));
    negative.push_back(literal(std::string("(") + symbol));
    negative.push_back(token(TokenKind::Number));
    negative.push_back(literal(")"));
    negative.push_back(token(TokenKind::Space));
    sections.push_back(digitSection(SectionForm::Digits, decimals, true, std::move(positive)));
    sections.push_back(digitSection(SectionForm::Digits, decimals, true, std::move(negative)));
    return sections;
}

// How the two-digit year of a form depends on the year.
enum class YearRule : uint8_t {
    // The year tokens stay as the pattern has them.
    None,
    From1900,  // two digits from 1900 on, else the full year
    Century,   // two digits for 1900 to 1999, else the full year
};

std::vector<FormatToken> dateTokens(const char *pattern) {
    // A small pattern language for the fixed forms: D d, DD dd, MO mmm, MM
    // mm, M m, ML mmmm, Y yy, YYYY yyyy, h, hh, mi, ss, AP; other text literal.
    std::vector<FormatToken> tokens;
    // The first name that matches wins, so longer names stand before the shorter ones they begin
    // with: "YYYY" before "Y", and "ML", "MO" and "MM" before "M". Case matters. "DD-MO-Y" gives
    // Day2, "-", MonthShort, "-" and Year2.
    static const struct {
        const char *name;
        TokenKind kind;
    } kNames[] = {
        {"YYYY", TokenKind::Year4}, {"ML", TokenKind::MonthLong}, {"MO", TokenKind::MonthShort},
        {"MM", TokenKind::Month2},  {"DD", TokenKind::Day2},      {"hh", TokenKind::Hour2},
        {"mi", TokenKind::Minute2}, {"ss", TokenKind::Second2},   {"AP", TokenKind::AmPm},
        {"Y", TokenKind::Year2},    {"M", TokenKind::Month},      {"D", TokenKind::Day}};
    std::string pending;
    for (const char *at = pattern; *at;) {
        bool matched = false;
        for (const auto &name : kNames) {
            std::size_t length = std::strlen(name.name);
            if (std::strncmp(at, name.name, length) == 0) {
                if (!pending.empty()) tokens.push_back(literal(std::move(pending)));
                // The content of a moved-from string is unspecified, so it is cleared before it
                // collects again.
                pending.clear();
                tokens.push_back(token(name.kind));
                at += length;
                matched = true;
                break;
            }
        }
        if (!matched) pending.push_back(*at++);
    }
    if (!pending.empty()) tokens.push_back(literal(pending));
    return tokens;
}

// The workbook's date and time of a serial, as its forms show them.
struct ShownMoment {
    // The date and time fields count only when ok is true.
    wbr::CalendarDate date{};
    int32_t weekday = 0;
    int32_t hour = 0, minute = 0, second = 0;
    bool ok = false;
};

ShownMoment targetMoment(double serial) {
    ShownMoment moment;
    // The bound keeps the day within int32_t, the type in which serialDay returns it.
    if (!std::isfinite(serial) || std::fabs(serial) > 2e9) return moment;
    double day = std::trunc(serial);
    // The fraction of the day, rounded to whole seconds; the absolute value is for negative
    // serials, whose fraction is negative. 1.999999 gives 86400 seconds, so the carry below makes
    // it midnight of day 2.
    auto seconds = static_cast<int32_t>(std::fabs(serial - day) * 86400.0 + 0.5);
    if (serial >= 0 && seconds >= 86400) {
        // The targets carry a time that rounds to midnight into the next day.
        seconds -= 86400;
        day += 1;
    }
    // Taken after the carry, so that the date and the weekday belong to the same day as the time.
    if (!wbr::dateFromSerial(day, &moment.date)) return moment;
    int32_t whole = 0;
    wbr::serialDay(day, &whole);
    moment.weekday = wbr::weekdayIndex(whole);
    moment.hour = seconds / 3600;
    moment.minute = seconds / 60 % 60;
    moment.second = seconds % 60;
    moment.ok = true;
    return moment;
}

}  // namespace

std::string formatCode(const std::vector<FormatSection> &sections) {
    // An empty list does not count as hidden: it gives an empty code.
    bool allEmpty = !sections.empty();
    for (const FormatSection &section : sections)
        allEmpty = allEmpty && section.form == SectionForm::Empty;
    // One semicolon more than joining three empty sections would give, so that the fourth section,
    // the one for text, is empty as well.
    if (allEmpty) return ";;;";
    std::string code;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i) code += ';';
        code += sectionCode(sections[i]);
    }
    return code;
}

namespace {

// Whether a token of the kind stands in the sections (in their Date sections
// alone with dateSectionsOnly).
bool sectionsHold(const std::vector<FormatSection> &sections, bool (*kind)(TokenKind),
                  bool dateSectionsOnly) {
    for (const FormatSection &section : sections)
        if (!dateSectionsOnly || section.form == SectionForm::Date)
            for (const FormatToken &t : section.tokens)
                if (kind(t.kind)) return true;
    return false;
}

}  // namespace

// The sign is left to the caller, which puts a minus in front when sectionFor asks for one. A
// section without a Number token gives its literals alone, whatever the value.
RenderedText renderNumberSection(const FormatSection &section, double magnitude) {
    RenderedText out;
    for (const FormatToken &t : section.tokens) {
        switch (t.kind) {
            case TokenKind::Literal: out.text += t.text; break;
            case TokenKind::Space: out.text += ' '; break;
            case TokenKind::Number:
                if (section.form == SectionForm::Scientific) {
                    appendScientific(out.text, section, magnitude, out.uncertain);
                } else if (section.form == SectionForm::Percent) {
                    // Scaled before it is rounded, so that the tie test sees the number as shown:
                    // 0.125 is judged as 12.5.
                    appendDigits(out.text, section, magnitude * 100.0, out.uncertain);
                    out.text += '%';
                } else {
                    appendDigits(out.text, section, magnitude, out.uncertain);
                }
                break;
            default: out.uncertain = true; break;
        }
    }
    return out;
}

RenderedText renderDateSection(const FormatSection &section, double serial) {
    RenderedText out;
    const ShownMoment m = targetMoment(serial);
    if (!m.ok) {
        out.uncertain = true;
        return out;
    }
    bool twelve = false;
    // Looked for before rendering, because the AM or PM token may follow the hour that it changes.
    for (const FormatToken &t : section.tokens) twelve = twelve || t.kind == TokenKind::AmPm;
    int32_t hour = m.hour;
    // 0 and 12 both show as 12, and 13 as 1. The AmPm case reads m.hour instead, which still
    // counts to 23.
    if (twelve) hour = hour % 12 == 0 ? 12 : hour % 12;
    for (const FormatToken &t : section.tokens) {
        switch (t.kind) {
            case TokenKind::Literal: out.text += t.text; break;
            case TokenKind::Space: out.text += ' '; break;
            case TokenKind::Number: out.uncertain = true; break;
            case TokenKind::Day: appendPlain(out.text, m.date.day); break;
            case TokenKind::Day2: appendTwo(out.text, m.date.day); break;
            case TokenKind::WeekdayShort: out.text += kWeekdayShort[m.weekday]; break;
            case TokenKind::WeekdayLong: out.text += kWeekdayLong[m.weekday]; break;
            case TokenKind::Month: appendPlain(out.text, m.date.month); break;
            case TokenKind::Month2: appendTwo(out.text, m.date.month); break;
            case TokenKind::MonthShort: out.text += kMonthShort[m.date.month]; break;
            case TokenKind::MonthLong: out.text += kMonthLong[m.date.month]; break;
            // Adding 100 before the second remainder keeps the result from 0 to 99 for a year
            // below 0.
            case TokenKind::Year2: appendTwo(out.text, ((m.date.year % 100) + 100) % 100); break;
            case TokenKind::Year4: appendFour(out.text, m.date.year); break;
            case TokenKind::Hour: appendPlain(out.text, hour); break;
            case TokenKind::Hour2: appendTwo(out.text, hour); break;
            case TokenKind::Minute: appendPlain(out.text, m.minute); break;
            case TokenKind::Minute2: appendTwo(out.text, m.minute); break;
            case TokenKind::Second: appendPlain(out.text, m.second); break;
            case TokenKind::Second2: appendTwo(out.text, m.second); break;
            case TokenKind::AmPm: out.text += m.hour >= 12 ? "PM" : "AM"; break;
        }
    }
    // Before 1900 and below 0 the targets' calendars part ways.
    if (serial < 0 || m.date.year < 1900 || m.date.year > 9999) out.uncertain = true;
    return out;
}

// What one format (family, code, decimals, custom text) becomes.
struct FormatTranslator::Family {
    enum class Kind {
        General,  // the shown text's own shape decides
        Fixed,    // one format, exact but for rounding
        Picture,  // numeric picture sections, checked cell by cell
        Date,     // date tokens, checked cell by cell
        Inexpressible,
        Hidden,
    };
    Kind kind = Kind::General;
    const TargetFormat *format = nullptr;  // Fixed, Picture, Inexpressible, Hidden
    // Date: the sections with two-digit years, and the rule for them.
    std::vector<FormatSection> dateSections;
    YearRule yearRule = YearRule::None;
    // Null until translate meets the first cell that needs the format. Under YearRule::None only
    // the first is used.
    const TargetFormat *dateFormats[2] = {nullptr, nullptr};  // two-digit years, full years
    bool customDate = false;         // a date picture, which the "Date" style may override
    const char *reason = nullptr;    // Inexpressible; or Date: every cell a fallback
    bool sectionedNegative = false;  // Fixed: negative zero keeps its sign
};

// Defined here, where Family is complete: the unique_ptrs to it could not be destroyed where it is
// only declared.
FormatTranslator::FormatTranslator() = default;
FormatTranslator::~FormatTranslator() = default;

const TargetFormat *FormatTranslator::intern(std::vector<FormatSection> sections) {
    // The code is the identity of a format: section lists that give the same code share the object
    // made for the first of them. It has to be made before sections is moved from.
    std::string code = formatCode(sections);
    auto found = formats_.find(code);
    if (found != formats_.end()) return found->second.get();
    auto format = std::make_unique<TargetFormat>();
    format->sections = std::move(sections);
    format->code = code;
    format->timePart = sectionsHold(format->sections, isTimeToken, false);
    format->datePart = sectionsHold(format->sections, isDateToken, true);
    // Taken before the unique_ptr moves into the map; the object itself stays where it is.
    const TargetFormat *kept = format.get();
    formats_.emplace(std::move(code), std::move(format));
    return kept;
}

namespace {

// A numeric picture's section (after its "N") in the targets' terms; false
// when the targets have no form for it.
bool translateNumberSection(const std::string &text, bool negativeOfSeveral,
                            FormatSection &section) {
    // Without a point, npos makes substr take the whole text. A comma before the point turns on
    // grouping for the whole number, since a section holds no positions for single commas.
    const std::size_t point = text.find('.');
    const std::string before = text.substr(0, point);
    uint8_t minInteger = 0, decimals = 0;
    bool grouping = before.find(',') != std::string::npos;
    bool pointSeen = false, numberPlaced = false, literalInside = false;
    std::vector<FormatToken> tokens;
    std::string pending;
    auto flush = [&] {
        if (pending.empty()) return;
        if (numberPlaced && !pointSeen && section.form == SectionForm::Digits) literalInside = true;
        tokens.push_back(literal(pending));
        pending.clear();
    };
    section = FormatSection{};
    section.form = SectionForm::Digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '0' || ch == '9') {
            // One Number token stands for all digits of the section: the first digit places it,
            // and later ones only add to the counts.
            if (!numberPlaced) {
                flush();
                tokens.push_back(token(TokenKind::Number));
                numberPlaced = true;
            } else if (!pending.empty()) {
                // Text between two digits cannot be shown with a single Number token, so a picture
                // such as 99'-'99 is refused at the end.
                literalInside = true;
            }
            // Before the point "0" is a required digit and "9" an optional one; after it both
            // count as decimals. 9,990.00 gives minInteger 1, 2 decimals and grouping, which
            // numberCode writes as #,##0.00.
            if (pointSeen)
                ++decimals;
            else if (ch == '0')
                ++minInteger;
        } else if (ch == '.') {
            // A picture may begin with its point, as .00 does; the number is placed here then.
            if (!numberPlaced) {
                flush();
                tokens.push_back(token(TokenKind::Number));
                numberPlaced = true;
            }
            pointSeen = true;
        } else if (ch == ',') {
            // A comma among the integer digits is already covered by grouping; in other places it
            // is shown as text.
            if (pointSeen || !numberPlaced) pending.push_back(',');
        } else if (ch == '%' || ch == 'E') {
            // The whole section becomes the percent or scientific form.
            uint8_t places = decimals;
            // The mantissa's places are the characters between the point and the "E", at most 30,
            // and 2 when there are none: 9.999E999 gives 3, 9E9 gives 2.
            if (ch == 'E') {
                places = point == std::string::npos || point > i
                             ? 0
                             : static_cast<uint8_t>(std::min<std::size_t>(i - point - 1, 30));
                if (places == 0) places = 2;
            }
            // A fresh section replaces what was gathered so far, and the rest of the picture is
            // not read.
            std::vector<FormatToken> form;
            // The targets add no minus to the negative one of several sections, so it brings its
            // own.
            if (negativeOfSeveral) form.push_back(literal("-"));
            form.push_back(token(TokenKind::Number));
            section = digitSection(ch == '%' ? SectionForm::Percent : SectionForm::Scientific,
                                   places, false, std::move(form));
            section.minInteger = 1;
            return places <= 30;
        } else if (ch == '\'') {
            // A quote that is never closed takes the rest of the text. Setting i to the closing
            // quote lets the loop step over it.
            std::size_t close = text.find('\'', i + 1);
            if (close == std::string::npos) close = text.size();
            pending += text.substr(i + 1, close - i - 1);
            i = close;
        } else if (ch == '+' || ch == '-' || ch == ';') {
            // not shown
        } else {
            pending.push_back(ch);
        }
    }
    flush();
    // A section of words alone is refused here; familyOf builds the one such picture it knows by
    // hand.
    if (!numberPlaced) return false;
    section.minInteger = minInteger;
    section.decimals = decimals;
    section.grouping = grouping;
    section.tokens = std::move(tokens);
    return !literalInside && decimals <= 30;
}

std::vector<std::string> splitSections(const char *picture) {
    // Starting with one section means the result is never empty. A semicolon at the end adds an
    // empty one: N0;; gives N0 and two empty sections.
    std::vector<std::string> sections(1);
    for (const char *at = picture; *at; ++at) {
        if (*at == ';')
            sections.emplace_back();
        else
            sections.back().push_back(*at);
    }
    return sections;
}

struct DatePicture {
    std::vector<FormatToken> tokens;
    const char *reason = nullptr;  // a token no target can show
    // Makes familyOf choose the Century rule, under which years outside 1900 to 1999 show in full.
    bool twoDigitYear = false;
};

// A date-time picture (after its "T") as date tokens.
DatePicture translateDatePicture(const char *picture) {
    // The first match wins, so longer names come first: MONTH before MON before M, YYYY before YY.
    // An entry with a reason still yields its token, so that the cell gets a usable format beside
    // the fallback.
    static const struct {
        const char *text;
        TokenKind kind;
        const char *reason;  // the targets' nearest, with this reason
    } kTokens[] = {
        {"WEEKDAY", TokenKind::WeekdayLong, "weekday in capitals"},
        {"Weekday", TokenKind::WeekdayLong, nullptr},
        {"weekday", TokenKind::WeekdayLong, "weekday in small letters"},
        {"MONTH", TokenKind::MonthLong, "month in capitals"},
        {"Month", TokenKind::MonthLong, nullptr},
        {"month", TokenKind::MonthLong, "month in small letters"},
        {"AMPM", TokenKind::AmPm, nullptr},
        {"WDAY", TokenKind::WeekdayShort, "weekday in capitals"},
        {"Wday", TokenKind::WeekdayShort, nullptr},
        {"wday", TokenKind::WeekdayShort, "weekday in small letters"},
        {"YYYY", TokenKind::Year4, nullptr},
        {"MON", TokenKind::MonthShort, "month in capitals"},
        {"Mon", TokenKind::MonthShort, nullptr},
        {"mon", TokenKind::MonthShort, "month in small letters"},
        {"DD", TokenKind::Day2, nullptr},
        {"HH", TokenKind::Hour2, nullptr},
        {"MM", TokenKind::Month2, nullptr},
        {"SS", TokenKind::Second2, nullptr},
        {"YY", TokenKind::Year2, nullptr},
        {"D", TokenKind::Day, nullptr},
        {"H", TokenKind::Hour, nullptr},
        {"M", TokenKind::Month, nullptr},
        {"S", TokenKind::Second, nullptr},
    };
    DatePicture out;
    std::string pending;
    bool afterHour = false;
    auto flush = [&] {
        if (!pending.empty()) out.tokens.push_back(literal(pending));
        pending.clear();
    };
    const char *at = picture;
    if (*at) ++at;  // the "T"
    while (*at) {
        if (*at == '\'') {
            const char *close = std::strchr(at + 1, '\'');
            if (!close) {
                // An open quote takes the rest of the picture; the flush after the loop makes a
                // literal of it.
                pending += at + 1;
                break;
            }
            pending.append(at + 1, close);
            at = close + 1;
            continue;
        }
        bool matched = false;
        for (const auto &t : kTokens) {
            const std::size_t length = std::strlen(t.text);
            if (std::strncmp(at, t.text, length) != 0) continue;
            flush();
            TokenKind kind = t.kind;
            // M and MM are minutes when the token before them is an hour, with nothing but text
            // between: in MM'/'DD' 'HH':'MM the first MM is the month and the second the minute.
            if (afterHour && kind == TokenKind::Month2) kind = TokenKind::Minute2;
            if (afterHour && kind == TokenKind::Month) kind = TokenKind::Minute;
            if (t.kind == TokenKind::Year2) out.twoDigitYear = true;
            if (t.reason && !out.reason) out.reason = t.reason;
            out.tokens.push_back(token(kind));
            // The next token ends the reach of an hour, so in HH':'MM' 'MM the last MM is a month
            // again.
            afterHour = kind == TokenKind::Hour || kind == TokenKind::Hour2;
            at += length;
            matched = true;
            break;
        }
        if (!matched) pending.push_back(*at++);
    }
    flush();
    // A month right before seconds reads as minutes in XLSX codes.
    TokenKind last = TokenKind::Literal;
    for (const FormatToken &t : out.tokens) {
        // Text between the two does not part them for a spreadsheet, so it is passed over: MM':'SS
        // without an hour is caught here, while after HH the MM has already become a minute.
        if (t.kind == TokenKind::Literal || t.kind == TokenKind::Space) continue;
        if ((t.kind == TokenKind::Second || t.kind == TokenKind::Second2) &&
            (last == TokenKind::Month || last == TokenKind::Month2) && !out.reason)
            out.reason = "month before seconds";
        last = t.kind;
    }
    return out;
}

bool isWholeText(const char *text, std::size_t &decimals, bool &point, bool &exponent) {
    // -?digits(.digits*)? or -?d.ddE[+-]ddd
    const char *at = text;
    if (*at == '-') ++at;
    // A digit must come first, so ".5", an empty text and a column filled with asterisks are
    // refused. The outputs count only when the result is true.
    if (!std::isdigit(static_cast<unsigned char>(*at))) return false;
    while (std::isdigit(static_cast<unsigned char>(*at))) ++at;
    decimals = 0;
    point = exponent = false;
    // There may be no decimals after it: "12." sets point with 0 decimals, which translate handles
    // as a shape of its own.
    if (*at == '.') {
        point = true;
        ++at;
        while (std::isdigit(static_cast<unsigned char>(*at))) {
            ++at;
            ++decimals;
        }
    }
    if (*at == 'E') {
        exponent = true;
        ++at;
        if (*at != '+' && *at != '-') return false;
        ++at;
        while (std::isdigit(static_cast<unsigned char>(*at))) ++at;
    }
    // A character left over, such as a comma, a percent sign or a space, refuses the text.
    return *at == '\0';
}

}  // namespace

const FormatTranslator::Family &FormatTranslator::familyOf(const wbr::CellValue &value) {
    const char *custom = value.customFormat;
    const auto familyCode = static_cast<uint8_t>(value.family);
    // Picks a slot in a small cache before the map, which spares building a string key when the
    // same format comes again. Two formats that meet in one slot merely replace each other.
    const std::size_t hash = (familyCode * 131u + value.formatCode * 17u + value.decimals +
                              (reinterpret_cast<std::uintptr_t>(custom) >> 3)) %
                             recentFamilies_.size();
    RecentFamily &recent = recentFamilies_[hash];
    // An equal address is not enough: the memory may hold another picture by now, so the text is
    // also compared with the copy in the map's key.
    if (recent.found && recent.family == familyCode && recent.code == value.formatCode &&
        recent.decimals == value.decimals && recent.custom == custom &&
        (!custom || *recent.customText == custom))
        return *recent.found;
    // A null picture and an empty one share a key, and so a family.
    auto key = std::make_tuple(static_cast<uint8_t>(value.family), value.formatCode, value.decimals,
                               std::string(custom ? custom : ""));
    auto found = families_.find(key);
    if (found == families_.end()) {
        auto family = std::make_unique<Family>();
        Family &f = *family;
        const uint8_t d = value.decimals;
        auto fixed = [&](std::vector<FormatSection> sections) {
            f.kind = Family::Kind::Fixed;
            f.format = intern(std::move(sections));
        };
        // The target formats are left to translate, because the year rule may ask for a second one
        // with full years.
        auto date = [&](const char *pattern, YearRule rule) {
            f.kind = Family::Kind::Date;
            f.dateSections = {dateSection(dateTokens(pattern))};
            f.yearRule = rule;
        };
        switch (value.family) {
            case FormatFamily::Fixed: fixed({plainNumber(SectionForm::Digits, d)}); break;
            case FormatFamily::Scientific: fixed({plainNumber(SectionForm::Scientific, d)}); break;
            case FormatFamily::Percent: fixed({plainNumber(SectionForm::Percent, d)}); break;
            case FormatFamily::Currency: fixed(accountingSections("$", d)); break;
            case FormatFamily::Comma: fixed(accountingSections("", d)); break;
            case FormatFamily::Hidden:
                f.kind = Family::Kind::Hidden;
                f.format = intern({formOnly(SectionForm::Empty), formOnly(SectionForm::Empty),
                                   formOnly(SectionForm::Empty)});
                break;
            case FormatFamily::Bar:
                f.kind = Family::Kind::Inexpressible;
                f.format = generalFormat();
                f.reason = "the \"+\"/\"-\" bar";
                break;
            case FormatFamily::DateForm:
                // The rule matters for the patterns with "Y". Under From1900 the year 1985 shows
                // as 85 and 1885 in full; under Century 2024 shows in full too. "M/D/Y" has no
                // rule and keeps two digits.
                switch (value.formatCode) {
                    case 5: date("DD-MO-Y", YearRule::From1900); break;
                    case 6: date("DD-MO", YearRule::None); break;
                    case 7: date("MO-Y", YearRule::Century); break;
                    case 8: date("MM/DD/Y", YearRule::From1900); break;
                    case 9: date("MM/DD", YearRule::None); break;
                    case 14: date("YYYY", YearRule::None); break;
                    case 15: date("MO", YearRule::None); break;
                    case 0x60: date("M/D/Y", YearRule::None); break;
                    default: date("ML D, YYYY", YearRule::None); break;
                }
                break;
            case FormatFamily::TimeForm:
                switch (value.formatCode) {
                    case 10: date("hh:mi:ss AP", YearRule::None); break;
                    case 11: date("hh:mi AP", YearRule::None); break;
                    case 12: date("hh:mi:ss", YearRule::None); break;
                    default: date("hh:mi", YearRule::None); break;
                }
                break;
            case FormatFamily::Custom: {
                const std::string picture = custom ? custom : "";
                // Pictures with a translation of their own come first, since the branches for "T"
                // and "N" below would take them otherwise.
                if (picture == "TMon") {
                    date("MO", YearRule::None);
                } else if (picture == "TYYYY") {
                    date("YYYY", YearRule::None);
                } else if (picture == "TWeekday" || picture == "TWday") {
                    f.kind = Family::Kind::Date;
                    // Built from the token itself, as the pattern language of dateTokens has no
                    // name for a weekday.
                    f.dateSections = {dateSection({token(
                        picture == "TWday" ? TokenKind::WeekdayShort : TokenKind::WeekdayLong)})};
                } else if (picture == "TMM' 'DD' 'YY' 'HH':'MM':'SS' 'AMPM") {
                    date("MM DD Y hh:mi:ss AP", YearRule::Century);
                } else if (picture == "TMonth' 'D', 'YYYY'") {
                    date("ML D, YYYY", YearRule::None);
                } else if (picture == "N'Positive';N'Zero';N'Negative'") {
                    // Words without a number, which translateNumberSection would refuse. The three
                    // are interned in the targets' order: positive, negative, zero.
                    auto text = [](const char *words) {
                        return digitSection(SectionForm::Digits, 0, false, {literal(words)});
                    };
                    f.kind = Family::Kind::Picture;
                    f.format = intern({text("Positive"), text("Negative"), text("Zero")});
                } else if (picture == "N9;N0;N'-'9") {
                    f.kind = Family::Kind::General;
                } else if (value.type == ValueType::Date && picture[0] == 'N') {
                    // The "Date" style shows every other picture as the long date.
                    date("ML D, YYYY", YearRule::None);
                } else if (picture[0] == 'T') {
                    // A reason does not stop the translation: the nearest tokens are kept as the
                    // format, and translate reports the reason.
                    DatePicture translated = translateDatePicture(picture.c_str());
                    f.kind = Family::Kind::Date;
                    f.dateSections = {dateSection(std::move(translated.tokens))};
                    f.yearRule = translated.twoDigitYear ? YearRule::Century : YearRule::None;
                    f.reason = translated.reason;
                    f.customDate = true;
                } else if (picture[0] == 'N') {
                    std::vector<std::string> parts = splitSections(picture.c_str());
                    std::vector<FormatSection> sections;
                    bool ok = parts.size() <= 3;
                    // The last of several parts is taken as the one for negative values, also when
                    // there are only two.
                    for (std::size_t i = 0; ok && i < parts.size(); ++i) {
                        FormatSection section;
                        if (parts[i].empty() || parts[i][0] != 'N') {
                            // A part that is empty or does not start with "N" shows nothing for
                            // its values.
                            section = formOnly(SectionForm::Empty);
                        } else if (!translateNumberSection(
                                       parts[i].substr(1),
                                       parts.size() > 1 && i + 1 == parts.size(), section)) {
                            ok = false;
                        }
                        sections.push_back(std::move(section));
                    }
                    if (parts.size() > 3) {
                        f.kind = Family::Kind::Hidden;
                        f.format =
                            intern({formOnly(SectionForm::Empty), formOnly(SectionForm::Empty),
                                    formOnly(SectionForm::Empty)});
                    } else if (!ok) {
                        f.kind = Family::Kind::Inexpressible;
                        f.format = generalFormat();
                        f.reason = "a numeric picture the targets cannot show";
                    } else {
                        // The workbook's order is positive, zero, negative.
                        if (sections.size() == 3) std::swap(sections[1], sections[2]);
                        // The sections are now in the order that sectionFor reads: positive,
                        // negative, zero. Two parts are in that order from the start.
                        f.kind = Family::Kind::Picture;
                        f.format = intern(std::move(sections));
                    }
                } else {
                    // An empty picture ends here too: picture[0] of an empty string reads its
                    // terminating zero.
                    f.kind = Family::Kind::General;
                }
                break;
            }
            case FormatFamily::General: f.kind = Family::Kind::General; break;
        }
        found = families_.emplace(std::move(key), std::move(family)).first;
    }
    // The slot points into the map entry, to the text of its key and to the family, so entries
    // must stay in place as long as the cache is used.
    recent = {familyCode, value.formatCode,           value.decimals,
              custom,     &std::get<3>(found->first), found->second.get()};
    return *recent.found;
}

namespace {

bool textEquals(const RenderedText &rendered, const char *shown) {
    // A null text equals an empty rendering. An uncertain rendering is refused even when its
    // characters match.
    return !rendered.uncertain && rendered.text == (shown ? shown : "");
}

// The section a target uses for value, and whether it adds a minus sign.
const FormatSection &sectionFor(const TargetFormat &format, double value, bool &minus) {
    const auto &s = format.sections;
    // Zero is asked for first, then a negative value, whose section shows its own sign. So a minus
    // is wanted only with a single section. With two sections a zero falls to the first. The list
    // must not be empty.
    minus = false;
    if (s.size() >= 3 && value == 0) return s[2];
    if (s.size() >= 2 && value < 0) return s[1];
    minus = value < 0;
    return s[0];
}

// Whether the targets show number under the general form's shape as shown:
// the plain shapes (digits and decimals) directly, the others by rendering.
bool showsAsGeneral(const TargetFormat &shape, double number, const char *shown) {
    const FormatSection &first = shape.sections[0];
    const double magnitude = std::fabs(number);
    if (shape.sections.size() == 1 && first.form == SectionForm::Digits && first.minInteger == 1 &&
        !first.grouping && first.tokens.size() == 1 && magnitude < 1e300) {
        // The slow way would refuse a tie too, by marking its text uncertain. Passing this test
        // also meets the conditions of fixedTextAwayFromTie.
        if (nearRoundingTie(magnitude, first.decimals)) return false;
        char text[kFixedTextBytes];
        const std::size_t length = fixedTextAwayFromTie(text, magnitude, first.decimals);
        if (number < 0 && *shown++ != '-') return false;
        // The length is compared first, as memcmp must not read past the end of shown.
        return length && std::strlen(shown) == length && std::memcmp(shown, text, length) == 0;
    }
    return showsAsGeneralSlowly(shape, number, shown);
}

}  // namespace

bool showsAsGeneralSlowly(const TargetFormat &shape, double number, const char *shown) {
    bool minus = false;
    const FormatSection &chosen = sectionFor(shape, number, minus);
    RenderedText rendered = renderNumberSection(chosen, std::fabs(number));
    // The minus goes before the whole section, its literals included.
    if (minus) rendered.text.insert(0, 1, '-');
    return textEquals(rendered, shown);
}

// Decides for one cell what to write, its format, its serial for XLSX and whether it is a
// fallback. shown is the workbook's own text, or null when there is none; without it there is
// nothing to compare, and no fallback is set.
void FormatTranslator::translate(const wbr::CellValue &value, const char *shown,
                                 CellTranslation &out) {
    out = CellTranslation{};
    auto fallback = [&](const char *reason) {
        out.fallback = true;
        out.reason = reason;
    };
    switch (value.type) {
        case ValueType::Blank:
            out.write = CellWrite::Blank;
            out.format = generalFormat();
            return;
        case ValueType::Text:
        case ValueType::Error: {
            const Family &family = familyOf(value);
            // A text cell stays text even when nothing is shown, while an error without a shown
            // text becomes a blank.
            out.write = shown || value.type == ValueType::Text ? CellWrite::Text : CellWrite::Blank;
            // Of the number formats only the hiding one matters to a text, since ";;;" hides text
            // as well.
            out.format = family.kind == Family::Kind::Hidden ? family.format : generalFormat();
            return;
        }
        default: break;
    }
    double number = value.number;
    // value.number keeps its sign bit, which the Fixed case tests later.
    if (number == 0) number = 0.0;  // no negative zero: the targets read "-0" as 0
    out.number = number;
    out.xlsxSerial = number;
    out.write = CellWrite::Number;
    const Family &family = familyOf(value);
    // Tested before the cases below, whose logarithms, ties and serials need a finite number.
    if (!std::isfinite(number)) {
        out.write = CellWrite::Text;
        out.format = generalFormat();
        if (shown) fallback("not a number the targets hold");
        return;
    }
    // A column of width 0 shows no text, and the targets hide the column.
    const bool hiddenColumn = !shown && family.kind != Family::Kind::Hidden;
    switch (family.kind) {
        case Family::Kind::Hidden: out.format = family.format; return;
        case Family::Kind::Inexpressible:
            out.format = family.format;
            if (shown) fallback(family.reason);
            return;
        case Family::Kind::Fixed: {
            out.format = family.format;
            if (hiddenColumn) return;
            const FormatSection &first = family.format->sections[0];
            double magnitude = std::fabs(value.number);
            // The tie is judged on the number as it is shown, after the factor of 100.
            if (first.form == SectionForm::Percent) magnitude *= 100;
            double scaled = magnitude;
            if (first.form == SectionForm::Scientific && magnitude != 0) {
                // The same mantissa test as in appendScientific, but without rendering. It refuses
                // exact powers of ten such as 1000 too.
                scaled = magnitude / std::pow(10.0, std::floor(std::log10(magnitude)));
                if (std::fabs(scaled - 1.0) < 1e-12 || std::fabs(scaled - 10.0) < 1e-11)
                    return fallback("a rounding the targets may take the other way");
            }
            // Fixed forms are judged by their rounding alone; no text is rendered or compared
            // here.
            if (nearRoundingTie(scaled, first.decimals))
                return fallback("a rounding the targets may take the other way");
            // The workbook keeps the minus of a negative that rounds to 0.
            if (family.format->sections.size() == 1 && std::signbit(value.number) &&
                first.form != SectionForm::Scientific &&
                magnitude * kPowersOfTen[std::min<int>(first.decimals, 15)] < 0.5)
                return fallback("a negative number shown as -0");
            // The test above leaves out the scientific form, so this one catches a negative zero
            // there. A value such as -0.004 with 2 decimals is caught above, as 0.4 is below 0.5.
            if (family.format->sections.size() == 1 && std::signbit(value.number) &&
                value.number == 0)
                return fallback("a negative number shown as -0");
            return;
        }
        case Family::Kind::Picture: {
            out.format = family.format;
            if (hiddenColumn) return;
            bool minus = false;
            // Chosen by the number before rounding: -0.001 takes the negative section, if there is
            // one, even when its digits round to 0.
            const FormatSection &section = sectionFor(*family.format, number, minus);
            RenderedText rendered;
            if (section.form != SectionForm::Empty)
                rendered = renderNumberSection(section, std::fabs(number));
            if (minus) rendered.text.insert(0, 1, '-');
            if (!textEquals(rendered, shown))
                fallback("a numeric picture the targets show otherwise");
            return;
        }
        case Family::Kind::General: {
            std::size_t decimals = 0;
            bool point = false, exponent = false;
            // The shown text itself gives the format: "12.50" leads to two decimals. A text of
            // another shape keeps the general format.
            if (!shown || !isWholeText(shown, decimals, point, exponent)) {
                out.format = generalFormat();
                if (shown) fallback("a general number the targets show otherwise");
                return;
            }
            // For a text such as "12." the point is added as a literal, since a number with 0
            // decimals shows none.
            const bool barePoint = point && decimals == 0;
            // Each shape's format found once, not by its code for every cell.
            const TargetFormat *unkept = nullptr;
            // A reference to the slot, so that the assignment below fills the cache. A text with
            // more decimals than the cache has room for uses the local pointer, and intern finds
            // its format by the code.
            const TargetFormat *&shape = decimals < kGeneralDecimals
                                             ? generalShapes_[exponent][barePoint][decimals]
                                             : unkept;
            if (!shape) {
                // The scientific shape has 2 decimals whatever the text has, so "1.5E+010" gets
                // that format and then fails the comparison below.
                FormatSection section =
                    exponent ? plainNumber(SectionForm::Scientific, 2)
                             : plainNumber(SectionForm::Digits, static_cast<uint8_t>(decimals));
                if (barePoint) section.tokens.push_back(literal("."));
                shape = intern({section});
            }
            out.format = shape;
            // The shape says nothing about the digits: 12.349 shown as "12.34" has the shape of 2
            // decimals, which gives "12.35", so the cell falls back.
            if (!showsAsGeneral(*shape, number, shown))
                fallback("a general number fitted to its column");
            return;
        }
        case Family::Kind::Date: break;
    }

    // Dates and times: the form that shows the year in two digits or in four.
    wbr::CalendarDate shownDate{};
    const bool dated = wbr::dateFromSerial(number, &shownDate);
    // Stays true under YearRule::None, so that the sections are used unchanged, whatever year
    // token they hold.
    bool shortYear = true;
    if (family.yearRule == YearRule::From1900) shortYear = shownDate.year >= 1900;
    if (family.yearRule == YearRule::Century) shortYear = wbr::inTwentiethCentury(shownDate.year);
    // The cast is allowed because familyOf made the object non-const. The slot is a cache, filled
    // by the first cell that needs it.
    const TargetFormat *&chosen = const_cast<Family &>(family).dateFormats[shortYear ? 0 : 1];
    if (!chosen) {
        std::vector<FormatSection> sections = family.dateSections;
        // Only two-digit year tokens change: with "DD-MO-Y", 1 January 1899 shows as 01-Jan-1899.
        if (!shortYear)
            for (FormatSection &section : sections)
                for (FormatToken &t : section.tokens)
                    if (t.kind == TokenKind::Year2) t.kind = TokenKind::Year4;
        chosen = intern(std::move(sections));
    }
    out.format = chosen;
    // The 24-hour forms show the 12-hour clock in some workbooks.
    if (shown && value.family == FormatFamily::TimeForm &&
        (value.formatCode == 12 || value.formatCode == 13)) {
        // Only out.format is replaced, not the slot in the family, so that cells shown with the
        // 24-hour clock keep their format.
        std::size_t length = std::strlen(shown);
        if (length > 3 && (std::strcmp(shown + length - 3, " AM") == 0 ||
                           std::strcmp(shown + length - 3, " PM") == 0))
            out.format = intern(
                {dateSection(dateTokens(value.formatCode == 12 ? "hh:mi:ss AP" : "hh:mi AP"))});
    }
    const bool showsDate = out.format->hasDate();
    // Serial 2 is 1 January 1900 in the workbook and serial 1 in XLSX, so serials from 2 to below
    // 61 move down a day: 60, which is 28 February 1900, becomes 59. From 61 on both count alike.
    // out.number keeps the workbook's serial.
    if (showsDate) {
        if (!dated || number < kFirstXlsxSerial || number >= kFirstSerialPast9999)
            out.xlsxMove = SerialMove::AsText;
        else if (number < kFirstTrueSerial) {
            out.xlsxMove = SerialMove::DayEarlier;
            out.xlsxSerial = number - 1;
        }
    } else if (number < 0 || number >= kFirstSerialPast9999) {
        // A time alone needs no shift by a day, but spreadsheets show no time for a negative
        // serial in the 1900 date system.
        out.xlsxMove = SerialMove::AsText;
    }
    if (!dated && !shown) return;
    if (hiddenColumn) return;
    // Rendered from the workbook's serial, not from the one moved for XLSX.
    RenderedText rendered = renderDateSection(out.format->sections[0], number);
    if (textEquals(rendered, shown)) {
        // A matching text does not lift the reason: TMM':'SS renders its month here as the
        // workbook does, but a spreadsheet reads the code mm:ss as minutes.
        if (family.reason) fallback(family.reason);
        return;
    }
    if (family.customDate) {
        // A picture under the "Date" style shows the long date.
        const TargetFormat *longDate = intern({dateSection(dateTokens("ML D, YYYY"))});
        // When the long date gives exactly the shown text, the family's reason no longer applies,
        // since the picture's own tokens are not used.
        if (textEquals(renderDateSection(longDate->sections[0], number), shown)) {
            out.format = longDate;
            return;
        }
    }
    fallback(family.reason ? family.reason : "a date or time the targets show otherwise");
}

}  // namespace wbrconv
