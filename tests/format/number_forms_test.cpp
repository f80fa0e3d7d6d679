// The numeric format codes: fixed, scientific, currency, percent, comma and
// the bar, and the texts they share with the C library.
#include "format/number_forms.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "format/number_text.h"
#include "format/text_buffer.h"
#include "support/format_context.h"

namespace {

using formattest::FormatFixture;

struct CodeCase {
    uint8_t code;
    uint8_t decimals;
    double value;
    const char *text;
};

// Rounding works on the exact binary value, and true ties go to the even digit: -2.5 gives "-2"
// and 0.5 gives "0". Brackets follow the sign of the value, not the rounded text, so -0.001 shows
// "($0.00) " while -0.0, which is not below zero, shows "$0.00 ". Currency and comma texts end in
// a space whether or not they have a closing bracket.
TEST(NumberForms, ByCode) {
    const CodeCase cases[] = {
        {0x10, 2, 1234.567, "1234.57"},
        {0x10, 0, -2.5, "-2"},
        {0x10, 3, -0.0005, "-0.001"},
        {0x10, 0, 0.5, "0"},
        {0x10, 15, 0.1, "0.100000000000000"},
        {0x20, 2, 1234.567, "1.23E+003"},
        {0x20, 2, -1234.567, "-1.23E+003"},
        {0x20, 0, 5, "5E+000"},
        {0x20, 3, 1e-300, "1.000E-300"},
        {0x20, 1, 0, "0.0E+000"},
        {0x30, 2, 1234.5, "$1,234.50 "},
        {0x30, 2, -1234.5, "($1,234.50) "},
        {0x30, 0, 999, "$999 "},
        {0x30, 2, -0.0, "$0.00 "},
        {0x30, 2, -0.001, "($0.00) "},
        {0x30, 1, 1234567.89, "$1,234,567.9 "},
        {0x40, 1, 0.125, "12.5%"},
        {0x40, 1, -0.125, "-12.5%"},
        {0x40, 0, 12345.678, "1234568%"},
        {0x50, 0, -1234567, "(1,234,567) "},
        {0x50, 0, 999, "999 "},
        {0x50, 2, 123456, "123,456.00 "},
        {0x50, 0, 1000, "1,000 "},
    };
    FormatFixture fx;
    for (const CodeCase &c : cases)
        EXPECT_EQ(fx.show(c.code, c.value, c.decimals), c.text)
            << std::hex << int(c.code) << " " << c.value;
}

// DBL_MAX and 1e308 both have 309 whole digits, which form 103 groups and so take 102 commas. With
// 255 decimals the plain text has 309 + 1 + 255 = 565 characters before any comma is added.
TEST(NumberForms, LargestValuesWithManyDecimalsStayWhole) {
    FormatFixture fx;
    char expected[1024];
    for (uint8_t decimals : {uint8_t{15}, uint8_t{255}}) {
        std::snprintf(expected, sizeof expected, "%.*f", decimals, DBL_MAX);
        const std::string fixed = fx.show(0x10, DBL_MAX, decimals);
        EXPECT_EQ(fixed, expected);
        const std::string currency = fx.show(0x30, -DBL_MAX, decimals);
        EXPECT_EQ(currency.substr(0, 6), "($179,");
        EXPECT_EQ(currency.substr(currency.size() - 2), ") ");
        // The commas come to 102, and the other 4 characters are "(", "$", ")" and the final
        // space.
        EXPECT_EQ(currency.size(), fixed.size() + 102 + 4);
        const std::string comma = fx.show(0x50, 1e308, decimals);
        EXPECT_EQ(comma.substr(0, 4), "100,");
        // Whole digits, commas, the point, the decimals and the final space.
        EXPECT_EQ(comma.size(), 309u + 102 + 1 + decimals + 1);
        EXPECT_EQ(fx.show(0x40, 1e308, decimals), "INF%");  // the product overflows
    }
}

// The values mix true ties such as 0.125 and 2.5 with decimals that only look like ties, such as
// -2.675 and 4.35, whose binary values lie slightly to one side. The smallest subnormal and
// DBL_MAX cover the ends of the range.
TEST(NumberText, MatchesTheCLibrary) {
    const double values[] = {0.0,     -0.0,   0.125,   0.375, 2.5,    1e-7,    123456789.987654321,
                             1.0 / 3, -2.675, 1e22,    1e23,  5e-324, DBL_MAX, -9.995,
                             0.5,     1.5,    99999.5, 1e100, 4.35,   0.045};
    for (double v : values) {
        for (int decimals : {0, 1, 2, 3, 8, 15, 17, 40}) {
            char expected[1024];
            char storage[1024];
            wbr::TextBuffer text = wbr::textOver(storage, sizeof storage);
            std::snprintf(expected, sizeof expected, "%.*f", decimals, v);
            wbr::appendFixed(&text, v, decimals);
            EXPECT_STREQ(text.data, expected) << v << " " << decimals;

            // The C library writes two exponent digits at least; ours three.
            std::snprintf(expected, sizeof expected, "%.*E", decimals, v);
            std::string sci = expected;
            // The exponent digits start at e + 2, after "E" and the sign. "5E+00" has two, so one
            // zero goes in and gives "5E+000"; "E+308" already has three and stays.
            const size_t e = sci.find('E');
            while (sci.size() - e - 2 < 3) sci.insert(e + 2, "0");
            // The append functions add at the end, so the fixed text must go before the scientific
            // one is written to the same area.
            wbr::clearText(&text);
            wbr::appendScientific(&text, v, decimals);
            EXPECT_EQ(text.data, sci) << v << " " << decimals;
        }
    }
}

// Groups are counted leftward from the point, or from the end when there is none, so the decimals
// of "0.12345" stay as they are.
TEST(GroupThousands, PutsCommasInTheWholePart) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"1234567.89", "1,234,567.89"},
        {"123456", "123,456"},
        {"123", "123"},
        {"12", "12"},
        {"1234", "1,234"},
        {"0.12345", "0.12345"},
        {"", ""},
        {"1000.", "1,000."},
    };
    for (const auto &c : cases) {
        char storage[64];
        wbr::TextBuffer text = wbr::textOver(storage, sizeof storage);
        wbr::appendString(&text, c.in);
        wbr::groupThousands(&text);
        EXPECT_STREQ(text.data, c.out);
        // The commas are inserted in place, so the stored length must grow with the text or a
        // later append would land in the wrong spot.
        EXPECT_EQ(text.length, std::string(c.out).size());
    }
}

// The area holds 7 characters and the NUL, while "1,234,567" would need 9. Only the length and the
// final NUL are fixed here, not which characters remain.
TEST(GroupThousands, NeverGrowsPastItsArea) {
    char storage[8];
    wbr::TextBuffer text = wbr::textOver(storage, sizeof storage);
    wbr::appendString(&text, "1234567");
    wbr::groupThousands(&text);
    EXPECT_EQ(text.length, 7u);
    EXPECT_EQ(storage[7], '\0');
}

// The count is the magnitude rounded up: 0.001 gives one mark, -2.5 gives three, and 8.0001 needs
// nine, which is over the fit of 8. Starting from 0x0003, the bar clears those two bits and sets
// 0x000C; the "*" sets 0x0010 as well.
TEST(Bar, LimitsAndAlignment) {
    const struct {
        double value;
        const char *text;
        uint16_t align;
    } cases[] = {
        {3, "+++", 0x000C},      {-2.5, "---", 0x000C},    {2.3, "+++", 0x000C},
        {0, ".", 0x000C},        {-0.0, ".", 0x000C},      {9, "*", 0x001C},
        {8, "++++++++", 0x000C}, {-8, "--------", 0x000C}, {8.0001, "*", 0x001C},
        {0.001, "+", 0x000C},    {-9, "*", 0x001C},
    };
    FormatFixture fx;
    for (const auto &c : cases) {
        fx.element()->cell.alignFlags = 0x0003;
        EXPECT_EQ(fx.show(1, c.value), c.text) << c.value;
        EXPECT_EQ(fx.element()->cell.alignFlags, c.align) << c.value;
    }
}

TEST(Bar, WidestColumnOfAFileAndBeyond) {
    FormatFixture fx;
    fx.setFontSize(1);
    // A size word of 0x7FFF at one point holds 2731 characters.
    EXPECT_EQ(fx.show(1, 2731, 0, 0x7FFF), std::string(2731, '+'));
    EXPECT_EQ(fx.show(1, 2732, 0, 0x7FFF), "*");
    // Wider still: the bar is cut at the end of the work area.
    const std::string cut = fx.show(1, -1e8, 0, INT32_MAX);
    EXPECT_EQ(cut, std::string(cut.size(), '-'));
    EXPECT_EQ(cut.size(), 4095u);
    EXPECT_EQ(fx.show(1, 1e12, 0, INT32_MAX), "*");
    EXPECT_EQ(fx.show(1, 1, 0, INT32_MIN), "*");

    // Called on its own, a NaN is no count of characters either.
    char storage[16];
    wbr::TextBuffer text = wbr::textOver(storage, sizeof storage);
    // Through the fixture a NaN shows as "NAN" before the bar is reached, so this check has to
    // call formatBar itself.
    wbr::formatBar(&text, &fx.element()->cell.alignFlags, std::nan(""), 8);
    EXPECT_STREQ(text.data, "*");
}

}  // namespace
