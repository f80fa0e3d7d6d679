// The stored value, type and number format of cells, as the linked reader
// core gives them beside the element stream.
#include "conversion/cell_values.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "cells/cell_value.h"
#include "hostkit/reader_core.h"
#include "hostkit/record_builder.h"
#include "hostkit/workbook.h"
#include "support/attribute_bytes.h"
#include "support/cells_context.h"

namespace {

using hostkit::attributeWordFor;
using hostkit::Body;
using hostkit::RecordBuilder;
using testsupport::attributeBytes;
using wbr::FormatFamily;
using wbr::ValueType;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 19 February 2014, 13:45:00.
constexpr double kDay = 41689.0;
// 13 hours 45 minutes are 825 of the day's 1440 minutes, and 825 / 1440 = 0.57291666...
constexpr double kQuarterToTwo = 0.5729166666666666;
// The day and the fraction above in one serial. Doubles near 41689 lie about 7e-12 apart, so the
// last digits differ from those of the bare fraction.
constexpr double kMoment = 41689.5729166666642;

// Which record carries the cell. The formula kinds are apart because each stores its result in
// another way: a plain double, an error tag, a whole number, or a text that follows in a record of
// its own.
enum class Record {
    Number,
    Integer,
    Formula,
    ErrorFormula,
    WholeFormula,
    StringFormula,
    Label,
    Blank
};

// One row of the table: what goes into the workbook first, then what must be read back. The
// position in the table matters too, since it decides both the cell's row and the number of its
// attribute.
struct Case {
    const char *what;
    uint8_t format;      // the attribute's format byte
    // The number the format is stored under comes from the format byte, so cases that share a byte
    // must share the text, as the two with 0x78 do.
    const char *custom;  // the custom format of format bytes from 0x71, or null
    bool dateStyle;      // the cell's named style is "Date"
    Record record;
    // An error or text result and a label ignore it. For WholeFormula it is only the expected
    // value: the bytes in the record are spelled out by hand and must be changed with it.
    double number;  // the stored number, for the numeric records
    // The format byte alone does not settle it: 0x05 gives a Date for 41689 but a Number for
    // 474817, and the picture of 0x78 gives a Number unless the named style is "Date".
    ValueType type;
    // Empty for the other types. Times round to whole seconds: 0.99999999 of a day wraps to
    // 00:00:00, and with a date 0.999999 carries into the next day. Only 2958465.99999999 stays at
    // 23:59:59, as the carry would leave the year 9999.
    const char *iso;  // for dates and times
    // Follows the format even where the type falls back to Number: serial 474817 under 0x05 is
    // still DateForm. Byte 0x70 counts as DateForm only with the "Date" style, else as General.
    FormatFamily family;
    // In the fixed, scientific, currency, percent and comma cases this is the low half of the
    // format byte: 0x12 gives 2, 0x41 gives 1.
    uint8_t decimals;
};

// Serial 0 is 1899-12-30, so 2 is 1900-01-01 and 60 is 1900-02-28. Negative serials differ by
// type: the date of -1.5 drops the fraction toward zero and is day -1, 1899-12-29, while the
// instant of -1.25 goes down to day -2 and adds 0.75 of a day, 1899-12-28T18:00:00. A time uses
// the fraction alone, so even 1e12 + 0.25 gives 06:00:00.
const Case kCases[] = {
    {"general", 0x00, nullptr, false, Record::Number, 0.1, ValueType::Number, "",
     FormatFamily::General, 0},
    {"fixed", 0x12, nullptr, false, Record::Number, 1234.567, ValueType::Number, "",
     FormatFamily::Fixed, 2},
    {"scientific", 0x22, nullptr, false, Record::Number, 1e300, ValueType::Number, "",
     FormatFamily::Scientific, 2},
    {"currency", 0x32, nullptr, false, Record::Number, -352334.47, ValueType::Number, "",
     FormatFamily::Currency, 2},
    {"percent", 0x41, nullptr, false, Record::Number, 0.075, ValueType::Number, "",
     FormatFamily::Percent, 1},
    {"comma", 0x50, nullptr, false, Record::Integer, -1, ValueType::Number, "", FormatFamily::Comma,
     0},
    {"bar", 0x01, nullptr, false, Record::Number, 3, ValueType::Number, "", FormatFamily::Bar, 0},
    {"day month year", 0x05, nullptr, false, Record::Number, kDay, ValueType::Date, "2014-02-19",
     FormatFamily::DateForm, 0},
    {"day month", 0x06, nullptr, false, Record::Number, kDay, ValueType::Date, "2014-02-19",
     FormatFamily::DateForm, 0},
    {"month year", 0x07, nullptr, false, Record::Number, kDay, ValueType::Date, "2014-02-19",
     FormatFamily::DateForm, 0},
    {"slashed date", 0x08, nullptr, false, Record::Number, 60, ValueType::Date, "1900-02-28",
     FormatFamily::DateForm, 0},
    {"month day", 0x09, nullptr, false, Record::Number, -1.5, ValueType::Date, "1899-12-29",
     FormatFamily::DateForm, 0},
    {"date past its range", 0x05, nullptr, false, Record::Number, 474817, ValueType::Number, "",
     FormatFamily::DateForm, 0},
    {"date before its range", 0x08, nullptr, false, Record::Number, -109572, ValueType::Number, "",
     FormatFamily::DateForm, 0},
    {"infinite date", 0x08, nullptr, false, Record::Number, kInf, ValueType::Number, "",
     FormatFamily::DateForm, 0},
    {"clock 12", 0x0A, nullptr, false, Record::Number, kQuarterToTwo, ValueType::Time, "13:45:00",
     FormatFamily::TimeForm, 0},
    {"clock 12 minutes", 0x0B, nullptr, false, Record::Number, kMoment, ValueType::Time, "13:45:00",
     FormatFamily::TimeForm, 0},
    {"clock 24", 0x0C, nullptr, false, Record::Number, 0.99999999, ValueType::Time, "00:00:00",
     FormatFamily::TimeForm, 0},
    {"clock 24 minutes", 0x0D, nullptr, false, Record::Number, 1e12 + 0.25, ValueType::Time,
     "06:00:00", FormatFamily::TimeForm, 0},
    {"time of a negative serial", 0x0C, nullptr, false, Record::Number, -0.25, ValueType::Time,
     "18:00:00", FormatFamily::TimeForm, 0},
    {"year", 0x0E, nullptr, false, Record::Number, kMoment, ValueType::Date, "2014-02-19",
     FormatFamily::DateForm, 0},
    {"month", 0x0F, nullptr, false, Record::Number, 2, ValueType::Date, "1900-01-01",
     FormatFamily::DateForm, 0},
    {"year past 9999", 0x0E, nullptr, false, Record::Number, 2958466, ValueType::Number, "",
     FormatFamily::DateForm, 0},
    {"numeric date", 0x60, nullptr, false, Record::Number, kMoment, ValueType::Date, "2014-02-19",
     FormatFamily::DateForm, 0},
    {"long date", 0x70, nullptr, true, Record::Number, 37000, ValueType::Date, "2001-04-19",
     FormatFamily::DateForm, 0},
    {"long date without its style", 0x70, nullptr, false, Record::Number, 37000, ValueType::Number,
     "", FormatFamily::General, 0},
    {"date and time picture", 0x71, "TMM/DD/YY HH:MM", false, Record::Number, kMoment,
     ValueType::DateTime, "2014-02-19T13:45:00", FormatFamily::Custom, 0},
    {"a day that rounds up", 0x71, "TMM/DD/YY HH:MM", false, Record::Number, kDay + 0.999999,
     ValueType::DateTime, "2014-02-20T00:00:00", FormatFamily::Custom, 0},
    {"instant of a negative serial", 0x71, "TMM/DD/YY HH:MM", false, Record::Number, -1.25,
     ValueType::DateTime, "1899-12-28T18:00:00", FormatFamily::Custom, 0},
    {"the last second of 9999", 0x71, "TMM/DD/YY HH:MM", false, Record::Number, 2958465.99999999,
     ValueType::DateTime, "9999-12-31T23:59:59", FormatFamily::Custom, 0},
    {"time picture", 0x72, "THH:MM:SS AMPM", false, Record::Number, kQuarterToTwo, ValueType::Time,
     "13:45:00", FormatFamily::Custom, 0},
    {"minutes after an hour", 0x73, "TH' h 'M", false, Record::Number, 0.5, ValueType::Time,
     "12:00:00", FormatFamily::Custom, 0},
    {"month without an hour", 0x74, "TDD.MM.YYYY", false, Record::Number, kDay, ValueType::Date,
     "2014-02-19", FormatFamily::Custom, 0},
    {"built-in month", 0x75, "TMon", false, Record::Number, kDay, ValueType::Date, "2014-02-19",
     FormatFamily::Custom, 0},
    {"built-in date and time", 0x76, "TMM' 'DD' 'YY' 'HH':'MM':'SS' 'AMPM", false, Record::Number,
     kMoment, ValueType::DateTime, "2014-02-19T13:45:00", FormatFamily::Custom, 0},
    {"picture of quoted text", 0x77, "T'DD MM'", false, Record::Number, kDay, ValueType::Number, "",
     FormatFamily::Custom, 0},
    {"numeric picture", 0x78, "N9,999.00", false, Record::Number, 1234.5, ValueType::Number, "",
     FormatFamily::Custom, 0},
    {"picture under the Date style", 0x78, "N9,999.00", true, Record::Number, kDay, ValueType::Date,
     "2014-02-19", FormatFamily::Custom, 0},
    {"hidden number", 0x04, nullptr, false, Record::Number, 2.5, ValueType::Number, "",
     FormatFamily::Hidden, 0},
    {"hidden label", 0x04, nullptr, false, Record::Label, 0, ValueType::Text, "",
     FormatFamily::Hidden, 0},
    {"label", 0x00, nullptr, false, Record::Label, 0, ValueType::Text, "", FormatFamily::General,
     0},
    {"blank", 0x12, nullptr, false, Record::Blank, 0, ValueType::Blank, "", FormatFamily::Fixed, 2},
    {"error result", 0x12, nullptr, false, Record::ErrorFormula, 0, ValueType::Error, "",
     FormatFamily::Fixed, 2},
    {"numeric result", 0x08, nullptr, false, Record::Formula, kDay, ValueType::Date, "2014-02-19",
     FormatFamily::DateForm, 0},
    // The whole number's high half is the tag 3 itself.
    {"whole result", 0x00, nullptr, false, Record::WholeFormula, 0x31234, ValueType::Number, "",
     FormatFamily::General, 0},
    {"text result", 0x00, nullptr, false, Record::StringFormula, 0, ValueType::Text, "",
     FormatFamily::General, 0},
    {"infinity", 0x00, nullptr, false, Record::Number, -kInf, ValueType::Number, "",
     FormatFamily::General, 0},
    {"not a number", 0x12, nullptr, false, Record::Number, kNaN, ValueType::Number, "",
     FormatFamily::Fixed, 2},
};

// What is kept of a cell once reading is over. The texts are copied because the pointers inside
// the value must not be followed after the sheet is done; later code may only compare them with
// null.
struct Seen {
    wbr::CellValue value;
    std::string text;    // the stored text, for text cells
    std::string custom;  // the custom format's text: the pointers live as long as the sheet
    bool shown;          // the element has a display text
};

// Reads every cell's value through the linked core: by 1-based row.
std::map<uint32_t, Seen> readValues(const std::vector<uint8_t> &bytes) {
    // Stays empty when the workbook does not open. Callers therefore assert the number of cells
    // before they look at one, which also catches a reading that ended early.
    std::map<uint32_t, Seen> seen;
    auto core = hostkit::linkedReaderCore();
    hostkit::HostEnvironment host;
    hostkit::WorkbookError error{};
    std::string message;
    auto book = hostkit::Workbook::openBytes(*core, host, bytes, &error, &message);
    EXPECT_NE(book, nullptr) << message;
    if (!book) return seen;
    EXPECT_TRUE(book->hasValues());
    book->readSheet(
        0,
        [&](const SheetElement &element) {
            // Returning true goes on to the next element, so other kinds are passed over without
            // ending the sheet.
            if (element.kind != static_cast<uint32_t>(SheetElementKind::Cell)) return true;
            Seen cell{};
            // The call names no cell: it answers for the element being delivered, so it has to be
            // made inside this callback.
            EXPECT_TRUE(book->cellValue(&cell.value));
            // A cell without text has a null pointer here, which must not reach assign. The length
            // is passed along, so the copy does not depend on a terminator.
            if (cell.value.text) cell.text.assign(cell.value.text, cell.value.textLength);
            if (cell.value.customFormat) cell.custom = cell.value.customFormat;
            cell.shown = element.cell.displayText != nullptr;
            // The row alone is the key, so a test workbook may hold one cell per row; a second one
            // would replace the first.
            seen[element.cell.row] = cell;
            return true;
        },
        &error, &message);
    return seen;
}

// Writes one cell per case, all in column 0, with case i in 0-based row i. Attributes, style names
// and custom formats come before the sheet because its cells refer to them by number.
std::vector<uint8_t> tableWorkbook() {
    RecordBuilder book;
    book.beginFile();
    book.attribute(attributeBytes({}));  // 1: the named style's
    // These take the numbers from 2 on, in table order. The named style is 1 for "Date" and 2 for
    // "Normal", the two names given below.
    for (const Case &c : kCases)
        book.attribute(
            attributeBytes({.format = c.format, .namedStyle = uint8_t(c.dateStyle ? 1 : 2)}));
    // A cell keeps the style name of the cell before it unless its attribute
    // names another, as its text does: each cell here names one.
    book.namedStyle(1, 0, "Date").namedStyle(2, 0, "Normal");
    // The format's number is the byte less 0x70: 0x71 is format 1 and 0x78 is format 8.
    for (const Case &c : kCases)
        if (c.custom) book.customFormat(c.format - 0x70, c.custom);
    book.beginSheet(0);
    for (uint16_t row = 0; row < std::size(kCases); ++row) {
        const Case &c = kCases[row];
        // Attribute 1 belongs to the named style, so the case in row 0 uses attribute 2, row 1
        // uses 3, and so on. Another attribute added ahead of the cases would shift this.
        const uint16_t word = attributeWordFor(static_cast<uint16_t>(row + 2));
        switch (c.record) {
            case Record::Number: book.number(0, row, c.number, word); break;
            // This record takes a 16-bit whole number, so a case that uses it needs a number
            // within -32768 to 32767.
            case Record::Integer: book.integer(0, row, static_cast<int16_t>(c.number), word); break;
            case Record::Formula: book.formula(0, row, c.number, word); break;
            case Record::ErrorFormula:
                // The result field is eight bytes. A top word of 0x7FF0 with the tag 0 in the word
                // below it marks an error.
                book.formulaRaw(0, row, Body().zeros(6).u16(0x7FF0), word);
                break;
            case Record::WholeFormula:
                // Here the tag word is 3 and doubles as the number's high half: 3 * 65536 + 0x1234
                // = 0x31234, or 201268.
                book.formulaRaw(0, row, Body().u16(0).u16(0x1234).u16(3).u16(0x7FF0), word);
                break;
            case Record::StringFormula:
                // A top word of 0x7FF8 says that the result is a text, which the string record
                // right after the formula supplies.
                book.formulaRaw(0, row, Body().zeros(6).u16(0x7FF8), word)
                    .stringResult(0, row, "result", word);
                break;
            // The byte E9 is a single-byte accented letter, not UTF-8. The test expects the same
            // byte back, so stored texts arrive unconverted.
            case Record::Label: book.label(0, row, "Caf\xE9", word); break;
            case Record::Blank: book.blank(0, row, word); break;
        }
    }
    book.endSheet();
    book.endFile();
    return book.bytes();
}

TEST(CellValues, EveryFormatFamilyGivesItsTypeValueAndSerial) {
    std::map<uint32_t, Seen> seen = readValues(tableWorkbook());
    // Has to be an assertion: the loop looks cells up with operator[], which would quietly make an
    // empty entry for a missing row.
    ASSERT_EQ(seen.size(), std::size(kCases));
    // Rows come back 1-based, so row 1 belongs to the first case of the table.
    for (uint32_t row = 1; row <= std::size(kCases); ++row) {
        const Case &c = kCases[row - 1];
        SCOPED_TRACE(c.what);
        const wbr::CellValue &v = seen[row].value;
        // Types and families are compared by name so that a failure prints words rather than
        // numbers.
        EXPECT_STREQ(wbrconv::valueTypeName(v.type), wbrconv::valueTypeName(c.type));
        EXPECT_STREQ(wbrconv::formatKindName(v.family), wbrconv::formatKindName(c.family));
        EXPECT_EQ(v.decimals, c.decimals);
        // Checks the stated length; the next line checks that a zero byte ends the text at that
        // same place.
        EXPECT_EQ(std::string(v.iso, v.isoLength), c.iso);
        EXPECT_STREQ(v.iso, c.iso);
        EXPECT_EQ(seen[row].custom, c.custom ? c.custom : "");
        // Only null or not is asked here, since the text behind the pointer is gone by now. Its
        // copy is compared above.
        EXPECT_EQ(v.customFormat != nullptr, c.custom != nullptr);
        const bool formula = c.record == Record::Formula || c.record == Record::ErrorFormula ||
                             c.record == Record::WholeFormula || c.record == Record::StringFormula;
        EXPECT_EQ(v.formula, formula ? 1 : 0);
        // Bits are compared instead of doubles because the table holds a NaN, which is unequal
        // even to itself.
        if (wbrconv::holdsNumber(c.type)) {
            EXPECT_EQ(std::bit_cast<uint64_t>(v.number), std::bit_cast<uint64_t>(c.number))
                << v.number;
        }
        if (c.type == ValueType::Text) {
            EXPECT_EQ(seen[row].text, c.record == Record::Label ? "Caf\xE9" : "result");
        }
        // The hidden format shows nothing but keeps the value.
        if (c.family == FormatFamily::Hidden) {
            EXPECT_FALSE(seen[row].shown);
        }
    }
}

TEST(CellValues, AwkwardDoublesComeBackBitForBit) {
    // Values that a detour through text or a narrower type would spoil: the smallest subnormals,
    // both zeros, the largest double, and whole numbers around 2^53, where doubles stop holding
    // every integer.
    const double doubles[] = {
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::max(),
        -0.0,
        0.0,
        0.1,
        0.3,
        1.0 / 3.0,
        -352334.47,
        9007199254740993.0,  // 2^53 + 1 rounds to 2^53
        9007199254740991.0,
        1e22,
        1.2345678901234567e-300,
        -4.9406564584124654e-320,
        123456789012345680000.0,
    };
    RecordBuilder book;
    book.beginFile().beginSheet(0);
    for (uint16_t row = 0; row < std::size(doubles); ++row) book.number(0, row, doubles[row]);
    book.endSheet().endFile();
    std::map<uint32_t, Seen> seen = readValues(book.bytes());
    ASSERT_EQ(seen.size(), std::size(doubles));
    for (uint32_t row = 1; row <= std::size(doubles); ++row) {
        const double expected = doubles[row - 1];
        const wbr::CellValue &v = seen[row].value;
        // As doubles -0.0 and 0.0 are equal; their bits tell a lost sign.
        EXPECT_EQ(std::bit_cast<uint64_t>(v.number), std::bit_cast<uint64_t>(expected));
        std::string text;
        wbrconv::appendShortestDouble(text, v.number);
        // The shortest text must still have enough digits for strtod to find exactly this double
        // again.
        const double back = std::strtod(text.c_str(), nullptr);
        EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(expected)) << text;
        std::string csv;
        // A cell with a plain number goes into the CSV in the very same form.
        wbrconv::appendValueText1252(csv, v);
        EXPECT_EQ(csv, text);
    }
}

TEST(CellValues, FewDecimalsGiveTheDigitsOfTheGeneralShortestForm) {
    // Fractions of a few decimals take a fast path: the same text as
    // std::to_chars's shortest form, read back to the same double.
    uint64_t state = 0x9E3779B97F4A7C15u;
    // A xorshift generator with a fixed start, so every run tests the same values. The state must
    // not be zero, since zero would only ever give zero.
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 200000; ++i) {
        // One draw serves twice: its remainder by 10 picks 0 to 9 decimals, and its top four bits
        // pick a divisor from 2^0 to 2^15.
        const uint64_t bits = next();
        const int decimals = static_cast<int>(bits % 10);
        // The remainder is taken unsigned and then shifted, giving -10^12 up to 10^12 - 1. With
        // remainder 1000000123456, divisor 1 and 3 decimals, the value becomes 123456 / 1000 =
        // 123.456.
        const double whole =
            static_cast<double>(static_cast<int64_t>(next() % 2000000000000) - 1000000000000) /
            static_cast<double>(uint64_t{1} << (bits >> 60));
        // Odd rounds test decimal fractions. Even rounds test arbitrary mantissas: the shift
        // clears the sign and the top exponent bit, and the mask sets the next six, which leaves
        // values from 2^-15 to just under 2.
        const double value = i % 2 ? whole / std::pow(10.0, decimals)
                                   : std::bit_cast<double>((next() >> 2) | 0x3F00000000000000u);
        // Whole numbers are left out because std::to_chars may shorten them with an exponent, as
        // 100000 to 1e+05, and this test is about fractions.
        if (std::trunc(value) == value && std::fabs(value) < 9007199254740992.0) continue;
        std::string text;
        wbrconv::appendShortestDouble(text, value);
        // The shortest form of a double takes at most 24 characters, so the text and its
        // terminator fit.
        char general[32];
        *std::to_chars(general, general + sizeof general, value).ptr = '\0';
        // An assertion, so that a broken fast path reports its first value and not thousands of
        // them.
        ASSERT_EQ(text, general) << value;
    }
}

// Pins the exact spelling where several would read back alike: negative zero keeps its sign and
// gets a decimal, plain zero does not, and an exponent carries its plus sign.
TEST(CellValues, ShortestTextsOfNumbers) {
    const struct {
        double value;
        const char *text;
    } cases[] = {{-352334.47, "-352334.47"}, {-0.0, "-0.0"},   {0.0, "0"},
                 {1e300, "1e+300"},          {0.075, "0.075"}, {2230.5, "2230.5"}};
    for (const auto &c : cases) {
        std::string text;
        wbrconv::appendShortestDouble(text, c.value);
        EXPECT_EQ(text, c.text);
    }
    // Built by hand, without a workbook. The type has to be set, as the writer is handed the whole
    // value and not just a number.
    wbr::CellValue value{};
    value.type = ValueType::Number;
    // Values without digits are written as words, and only infinity is tested with a sign.
    for (const auto &[number, text] : {std::pair{kInf, "inf"}, {-kInf, "-inf"}, {kNaN, "nan"}}) {
        value.number = number;
        std::string csv;
        wbrconv::appendValueText1252(csv, value);
        EXPECT_EQ(csv, text);
    }
}

}  // namespace
