// The fixed-decimals shortcut against std::to_chars, the digits of grouped
// sections, and a grouped numeric picture that the targets show as the
// workbook does.
#include "conversion/number_format_translation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

using wbrconv::FormatSection;
using wbrconv::FormatToken;
using wbrconv::kFixedTextBytes;
using wbrconv::SectionForm;
using wbrconv::TokenKind;

// The string is built from the returned length, so no closing NUL is relied on. The slowly flag
// picks the reference that the shortcut is held against.
std::string fixed(double value, int decimals, bool slowly) {
    char text[kFixedTextBytes];
    const std::size_t length = slowly ? wbrconv::fixedTextSlowly(text, value, decimals)
                                      : wbrconv::fixedText(text, value, decimals);
    return std::string(text, length);
}

TEST(NumberFormatTranslation, FixedTextShortcutWritesWhatToCharsWrites) {
    // 0.5, 2.5 and 0.125 are exact in binary, so they are true ties at 0 or 2 decimals. 9.99995 at
    // 2 decimals carries into a new integer digit, 10.00. 4e15 and 1e16 lie on either side of
    // 2^53, past which a double no longer holds every integer.
    const double edges[] = {0.0,     -0.0,     0.5,    1.5,      2.5,     0.125,    0.07161,
                            0.00386, 1e-7,     1e-300, 0.999999, 9.99995, 123456.5, 1e15 - 1,
                            1e15,    1e15 + 2, 4e15,   1e16,     -1.25,   2230.5,   0.1 + 0.2};
    for (double value : edges)
        for (int decimals = 0; decimals <= 15; ++decimals) {
            SCOPED_TRACE(testing::Message() << value << " at " << decimals);
            EXPECT_EQ(fixed(value, decimals, false), fixed(value, decimals, true));
        }
    // The fixed seed lets a failing value come back on the next run with the same library.
    std::mt19937_64 random(20261226);
    // Drawing the exponent evenly gives small magnitudes as many tries as large ones; drawing the
    // value itself would leave nearly all of them close to 1e16.
    std::uniform_real_distribution<double> exponent(-8.0, 16.0);
    std::uniform_int_distribution<int> places(0, 15);
    for (int i = 0; i < 200000; ++i) {
        const int decimals = places(random);
        double value = std::pow(10.0, exponent(random));
        // Values with few decimals, as stored numbers mostly are, and their
        // halves, which sit at a tie.
        if (i % 3 == 1) value = std::round(value * 100.0) / 100.0;
        // For example 1.234 becomes 1234.5 / 1000 = 1.2345, a tie at 3 decimals in print. The
        // stored double usually lies slightly above or below it, and the rounding must follow that
        // stored value.
        if (i % 3 == 2) value = (std::round(value * 1000.0) + 0.5) / 1000.0;
        ASSERT_EQ(fixed(value, decimals, false), fixed(value, decimals, true))
            << value << " at " << decimals;
    }
}

// Builds the section by hand, so that the rendering is tested without parsing a picture first.
FormatSection grouped(uint8_t minInteger, uint8_t decimals) {
    FormatSection section;
    section.form = SectionForm::Digits;
    section.minInteger = minInteger;
    section.decimals = decimals;
    section.grouping = true;
    section.tokens.push_back(FormatToken{TokenKind::Number, {}});
    return section;
}

TEST(NumberFormatTranslation, GroupedDigitsHaveACommaEveryThreeFromTheRight) {
    struct Case {
        double value;
        uint8_t minInteger, decimals;
        const char *text;
    };
    // Padding zeros count as digits for the commas: 12 with a minimum of five integer digits gives
    // 00,012. With a minimum of 0, the zero before the point goes, and 0.25 shows as .25.
    const Case cases[] = {
        {123, 1, 2, "123.00"},     {1234.5, 1, 2, "1,234.50"},   {12345, 1, 0, "12,345"},
        {123456, 1, 0, "123,456"}, {1234567, 1, 0, "1,234,567"}, {12345678.9, 1, 1, "12,345,678.9"},
        {0.25, 0, 2, ".25"},       {0.25, 1, 2, "0.25"},         {12, 5, 0, "00,012"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const wbrconv::RenderedText rendered =
            wbrconv::renderNumberSection(grouped(c.minInteger, c.decimals), c.value);
        EXPECT_EQ(rendered.text, c.text);
        EXPECT_FALSE(rendered.uncertain);
    }
}

TEST(NumberFormatTranslation, AGroupedPictureOfFiveDigitsIsNoFallback) {
    wbrconv::FormatTranslator translator;
    // The part after the semicolon serves negative numbers, and its quoted parentheses stand in
    // place of the minus sign: -12671.64 shows as (12,671.64). The picture draws four integer
    // digits, yet a longer number must keep all of its own, with further commas.
    const char picture[] = "N9,999.00;N'('9,999.00')'";
    wbr::CellValue value{};
    value.type = wbr::ValueType::Number;
    value.family = wbr::FormatFamily::Custom;
    value.customFormat = picture;
    struct Case {
        double number;
        const char *shown;
    };
    for (const Case &c : {Case{12671.64, "12,671.64"}, Case{-12671.64, "(12,671.64)"},
                          Case{1234.5, "1,234.50"}, Case{12345678.9, "12,345,678.90"}}) {
        SCOPED_TRACE(c.shown);
        value.number = c.number;
        // A fresh result for each case keeps an earlier fallback or reason from carrying over.
        wbrconv::CellTranslation out;
        translator.translate(value, c.shown, out);
        EXPECT_EQ(out.write, wbrconv::CellWrite::Number);
        EXPECT_FALSE(out.fallback) << out.reason;
    }
    // A text the picture does not give stays a fallback.
    value.number = 12671.64;
    wbrconv::CellTranslation out;
    // Only the comma is missing; the same number shown as 12,671.64 passed in the loop above.
    translator.translate(value, "12671.64", out);
    EXPECT_TRUE(out.fallback);
}

// The translator's check of a general number's text against rendering it.
TEST(NumberFormatTranslation, GeneralShortcutJudgesAsRenderingDoes) {
    wbrconv::FormatTranslator translator;
    wbr::CellValue value{};
    value.type = wbr::ValueType::Number;
    value.family = wbr::FormatFamily::General;
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> exponent(-6.0, 16.0);
    // Half of the changes, 3 to 5, leave the text as it was written.
    std::uniform_int_distribution<int> places(0, 17), change(0, 5);
    int fallbacks = 0;
    for (int i = 0; i < 100000; ++i) {
        double number = std::pow(10.0, exponent(random));
        if (i % 2) number = -number;
        // Eighths are exact in binary and end within three decimals, as 2.3 becomes 18 / 8 = 2.25,
        // so many texts show the number in full.
        if (i % 5 == 0) number = std::round(number * 8.0) / 8.0;
        if (i % 97 == 0) number = 0;
        // The text as the workbook might show it: the number at some
        // decimals, now and then a digit off, exponent form, or a bare point.
        std::string shown = fixed(number, places(random), true);
        switch (change(random)) {
            case 0:
                // A 9 turns to 0 without a carry, so 1.29 becomes 1.20 and the text keeps its
                // length.
                shown.back() = shown.back() == '9' ? '0' : static_cast<char>(shown.back() + 1);
                break;
            case 1: {
                char text[64];
                std::snprintf(text, sizeof text, "%.2E", number);
                shown = text;
                break;
            }
            // Only a text without a point gets one, as 12 becomes "12."; others stay unchanged.
            case 2: shown += shown.find('.') == std::string::npos ? "." : ""; break;
            default: break;
        }
        value.number = number;
        wbrconv::CellTranslation out;
        translator.translate(value, shown.c_str(), out);
        ASSERT_NE(out.format, nullptr);
        // The expected answer is worked out from the format and number that translate put in out,
        // so the quick verdict is held to the slow one for that same output.
        ASSERT_EQ(out.fallback,
                  !wbrconv::showsAsGeneralSlowly(*out.format, out.number, shown.c_str()))
            << number << " shown as " << shown;
        fallbacks += out.fallback;
    }
    // Both answers occur.
    EXPECT_GT(fallbacks, 1000);
    // Agreement would prove little if both sides gave one answer throughout, so more than 10000 of
    // the 100000 texts must also pass without a fallback.
    EXPECT_LT(fallbacks, 90000);
}

}  // namespace
