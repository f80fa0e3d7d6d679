// The number formats of a workbook's cells in the terms of the spreadsheets
// they migrate to: each format family (general, fixed, scientific, currency,
// percent, comma, the date and time forms, custom date and numeric pictures)
// becomes a format of sections and tokens, which the XLSX writer writes as a
// format code ("$#,##0.00_);($#,##0.00)_)") and the ODS writer as a number
// style. A cell whose shown text such a format cannot give (the "+"/"-" bar,
// a picture that the targets cannot express, a general number cut to a
// narrow column, a rounding at a tie that spreadsheets take the other way)
// keeps its value under the nearest format and is a fallback.
#ifndef WBR_CONVERSION_NUMBER_FORMAT_TRANSLATION_H
#define WBR_CONVERSION_NUMBER_FORMAT_TRANSLATION_H

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "cells/cell_value.h"

namespace wbrconv {

enum class TokenKind : uint8_t {
    Literal,  // text shown as it is
    Space,    // a space as wide as ")" ("_)")
    Number,   // the number's digits: the section's digit fields
    Day,      // d
    Day2,     // dd
    WeekdayShort,
    WeekdayLong,
    Month,  // m
    Month2,
    MonthShort,
    MonthLong,
    Year2,
    Year4,
    Hour,  // h: 12-hour when the section holds AmPm
    Hour2,
    Minute,
    Minute2,
    Second,
    Second2,
    AmPm,
};

struct FormatToken {
    TokenKind kind;
    std::string text;  // Literal's
};

enum class SectionForm : uint8_t {
    General,     // the target's own general form
    Digits,      // fixed decimals, optional grouping, literals around
    Percent,     // the digits of the value times 100, then "%"
    Scientific,  // d.ddE+000
    Date,        // date and time tokens and literals
    Empty,       // shows nothing
    Text,        // "@": a text as it is
};

struct FormatSection {
    SectionForm form = SectionForm::General;
    uint8_t minInteger = 1;  // integer digits always shown (Digits, Percent)
    uint8_t decimals = 0;
    bool grouping = false;
    std::vector<FormatToken> tokens;  // Digits, Percent, Scientific: one Number token
};

// Sections in the targets' order: all values; or values from 0 up and
// below 0; or above 0, below 0 and 0.
struct TargetFormat {
    std::vector<FormatSection> sections;
    std::string code;  // the XLSX format code
    // Whether a section shows a date or time (ODS: a date style).
    bool isDate() const { return !sections.empty() && sections[0].form == SectionForm::Date; }
    bool hasTime() const { return timePart; }
    bool hasDate() const { return datePart; }
    // Worked out once: a time token in any section, a date token in a Date one.
    bool timePart = false, datePart = false;
};

// The XLSX format code of sections.
std::string formatCode(const std::vector<FormatSection> &sections);

enum class CellWrite : uint8_t {
    Blank,
    Number,  // a number, or a date or time under a date format
    Text,    // a text; or the shown text of a value that the target cannot hold
};

// XLSX counts days in the 1900 date system, which has a 29 February 1900
// that never was and no day before 1 January 1900.
enum class SerialMove : uint8_t {
    None,
    DayEarlier,  // before 1 March 1900: one day earlier, so that the same date shows
    AsText,      // before 1900, or not a number a spreadsheet holds: the shown text
};

struct CellTranslation {
    CellWrite write = CellWrite::Blank;
    const TargetFormat *format = nullptr;  // valid as long as the translator
    double number = 0;                     // the stored number (a date: the workbook's serial)
    double xlsxSerial = 0;                 // the number in the XLSX 1900 date system
    SerialMove xlsxMove = SerialMove::None;
    bool fallback = false;         // the target's format cannot show the cell's text
    const char *reason = nullptr;  // why, for the fallback list
};

// Translates cells, keeping each format it makes (formats are few; cells many).
class FormatTranslator {
public:
    FormatTranslator();
    ~FormatTranslator();
    FormatTranslator(const FormatTranslator &) = delete;
    FormatTranslator &operator=(const FormatTranslator &) = delete;

    // value: the cell's as the core gives it; shown: its display text
    // (Windows-1252, as the element holds it) or null.
    void translate(const wbr::CellValue &value, const char *shown, CellTranslation &out);

    // The format for sections, kept once.
    const TargetFormat *intern(std::vector<FormatSection> sections);

private:
    struct Family;
    const Family &familyOf(const wbr::CellValue &value);
    const TargetFormat *generalFormat() {
        if (!general_) general_ = intern({FormatSection{}});
        return general_;
    }

    std::map<std::string, std::unique_ptr<TargetFormat>> formats_;  // by code
    std::map<std::tuple<uint8_t, uint8_t, uint8_t, std::string>, std::unique_ptr<Family>> families_;
    const TargetFormat *general_ = nullptr;
    // The general form's shapes by exponent, a point without decimals, and
    // decimals.
    static constexpr std::size_t kGeneralDecimals = 32;
    const TargetFormat *generalShapes_[2][2][kGeneralDecimals] = {};
    // Families met lately, by a hash of the cell's format fields. A custom
    // format's text is compared too (where the reader keeps it is a hint only).
    struct RecentFamily {
        uint8_t family = 0, code = 0, decimals = 0;
        const char *custom = nullptr;
        const std::string *customText = nullptr;  // the families_ key's
        const Family *found = nullptr;
    };
    std::array<RecentFamily, 32> recentFamilies_{};
};

// What the targets show for a number under a section of Digits, Percent or
// Scientific form (the sign left to the caller), and whether spreadsheets
// could round it otherwise: at or within a rounding step of a tie, or beyond
// the 15 significant digits that some show. For tests and the translator.
struct RenderedText {
    std::string text;
    bool uncertain = false;
};
RenderedText renderNumberSection(const FormatSection &section, double magnitude);
// value at decimals as printf's "%.*f" writes it, into out (kFixedTextBytes),
// for a value below 1e300; the length, 0 when it does not fit. Values away
// from a rounding tie take a shortcut; fixedTextSlowly is the same without
// it, to test the shortcut by.
constexpr std::size_t kFixedTextBytes = 400;
std::size_t fixedText(char *out, double value, int decimals);
std::size_t fixedTextSlowly(char *out, double value, int decimals);
// Whether a spreadsheet shows number under a shape of the general form (one
// section of digits, scientific or a bare point) as the text shown (not
// null), by rendering it; the translator's shortcut for the plain shapes is
// tested against this.
bool showsAsGeneralSlowly(const TargetFormat &shape, double number, const char *shown);
// What the targets show for a date serial under a Date section: the time
// rounded to the second, carried into the date.
RenderedText renderDateSection(const FormatSection &section, double serial);

}  // namespace wbrconv

#endif
