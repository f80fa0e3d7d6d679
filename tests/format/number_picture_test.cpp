// Numeric pictures: placeholders, grouping, suppression, sections, the
// percent and scientific forms and quoted text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/format_context.h"

namespace {

using formattest::FormatFixture;
using formattest::kNoText;

struct PictureCase {
    const char *picture;
    double value;
    const char *text;
    int32_t section = 0;  // SheetContext.pictureSection afterwards
};

// Runs the cases on one fixture. The section is set to -1 before each, a value no case expects, so
// a number left over from the case before cannot pass as the result.
void expectPictures(const PictureCase *cases, size_t count) {
    FormatFixture fx;
    for (size_t i = 0; i < count; ++i) {
        const PictureCase &c = cases[i];
        fx.ctx()->cell.pictureSection = -1;
        EXPECT_EQ(fx.showPicture(c.picture, c.value), c.text) << c.picture << " " << c.value;
        EXPECT_EQ(fx.ctx()->cell.pictureSection, c.section) << c.picture << " " << c.value;
    }
}

TEST(NumberPicture, OneSection) {
    const PictureCase cases[] = {
        {"N9,999.00", 1234.5, "1,234.50"},
        {"N9,999.00", 5, "5.00"},
        {"N9,999.00", -1234.5, "-1,234.50"},
        {"N9,999", 1000500, "1,000,500"},
        {"N9,999", 1234567, "1,234,567"},
        {"N9,999", 123456789, "123,456,789"},
        {"N9,999", 12345, "12,345"},
        {"N9,999", -1234567, "-1,234,567"},
        {"N9", 1005, "1005"},
        {"N0", 100, "100"},
        {"N000", 7, "007"},
        {"N0,000", 12, "0,012"},
        {"N9.99", 0.5, ".50"},
        {"N0.00", 0.5, "0.50"},
        {"N99.9", 0.26, ".3"},
        {"N99.9", 20.26, "20.3"},
        {"N9.99", 0, ".00"},
        {"N0", -0.4, "-0"},
        {"N0", -0.0, "0"},
        {"N$9.99", 5, "5.00"},
        {"N$9.99", -5, "-$5.00"},
    };
    expectPictures(cases, std::size(cases));

    FormatFixture fx;
    char expected[400];
    // 309 whole digits, the point and two decimals make 312 characters, below the 511 at which
    // output is cut.
    std::snprintf(expected, sizeof expected, "%.2f", 1e308);
    EXPECT_EQ(fx.showPicture("N0.00", 1e308), expected);
}

// The decimals of the scientific form are the placeholders after the point. With none, as in "0E"
// or "0.E", two are used, so 12345 shows "1.23E+004". The exponent has three digits even when the
// picture gives two. 1e307 times 100 is beyond the range of a double, hence "INF%".
TEST(NumberPicture, PercentAndScientific) {
    const PictureCase cases[] = {
        {"N0.0%", 0.125, "12.5%"},
        {"N0.0%", -0.125, "-12.5%"},
        {"N0%", 0.5, "50%"},
        {"N0.00%", 1e307, "INF%"},
        {"N0.00E+00", 12345, "1.23E+004"},
        {"N0.00E+00", -12345, "-1.23E+004"},
        {"N0.000E", 12346, "1.235E+004"},
        {"N0E", 12345, "1.23E+004"},
        {"N0.E", 12345, "1.23E+004"},
        {"N0.00E+00", 0, "0.00E+000"},
        {"N0.00E+00", 1e-300, "1.00E-300"},
    };
    expectPictures(cases, std::size(cases));
    // Percent and scientific texts keep their minus even in a section of their own for negative
    // values, unlike the plain digits of "0.00;0.00", which show -5 as "5.00".
    const PictureCase sections[] = {
        {"N0.0%;N0.0%", -0.125, "-12.5%", 2},
        {"N0;N0.00E+00", -12345, "-1.23E+004", 2},
    };
    expectPictures(sections, std::size(sections));
}

// The section number is 0 for values above zero, 1 for zero and 2 for values below it. With only
// two sections zero falls back to 0, yet a negative value still reports 2. The exact value
// decides, not its rounded text: 1e-300 shows "0" but uses section 0, not the zero section.
TEST(NumberPicture, SectionsByValue) {
    const PictureCase cases[] = {
        {"N9,999.00;N'('9,999.00')'", -1234.5, "(1,234.50)", 2},
        {"N9,999.00;N'('9,999.00')'", 1234.5, "1,234.50", 0},
        {"N9,999.00;N'('9,999.00')'", 0, ".00", 0},
        {"N0;N'nil';N'('0')'", 0, "nil", 1},
        {"N0;N'nil';N'('0')'", -0.0, "nil", 1},
        {"N0;N'nil';N'('0')'", -5, "(5)", 2},
        {"N0;N'nil';N'('0')'", 5, "5", 0},
        {"N0;N'nil';N'('0')'", 1e-300, "0", 0},
        {"N0.00;N0.00", -5, "5.00", 2},
        {"N0;N'-'0", -5, "-5", 2},
    };
    expectPictures(cases, std::size(cases));
}

TEST(NumberPicture, SectionsWithoutText) {
    FormatFixture fx;
    // The checks below share this state and depend on their order. Pictures with four sections are
    // turned down before a section is chosen, so the 7 survives them. The later ones choose a
    // section first and then find no text in it, so the number changes even though nothing is
    // shown.
    fx.ctx()->cell.pictureSection = 7;
    EXPECT_EQ(fx.showPicture("N9;N9;N9;N9", 5), kNoText);
    EXPECT_EQ(fx.showPicture("N0;;;", 0), kNoText);
    EXPECT_EQ(fx.ctx()->cell.pictureSection, 7);  // unchanged
    EXPECT_EQ(fx.showPicture("N0;X0", -5), kNoText);
    EXPECT_EQ(fx.ctx()->cell.pictureSection, 2);
    EXPECT_EQ(fx.showPicture("N0;", -5), kNoText);
    EXPECT_EQ(fx.showPicture("N0;N0;", -5), kNoText);
    EXPECT_EQ(fx.showPicture("N0;;N0", 0), kNoText);
    EXPECT_EQ(fx.ctx()->cell.pictureSection, 1);
}

// Quoted characters do not steer the number: '.5' asks for no decimals, ' E' does not select the
// scientific form, and the quoted comma in 9','999 appears only where it stands, so 1234567 shows
// as "1234,567".
TEST(NumberPicture, QuotedText) {
    const PictureCase cases[] = {
        {"N'Total: '0.00", 3.5, "Total: 3.50"},
        {"N0.00' kg'", 3.5, "3.50 kg"},
        {"N0' kg", 3, "3 kg"},  // an unclosed quote ends the section
        {"N'nil'", 12, "nil"},
        // Quoted placeholders, points and commas are text.
        {"N0'.5'", 3, "3.5"},
        {"N'9 '0", 4, "9 4"},
        {"N0.00' 9mm'", 1.5, "1.50 9mm"},
        {"N0' E'", 2, "2 E"},
        {"N9','999", 1234567, "1234,567"},
    };
    expectPictures(cases, std::size(cases));
}

// Whole digits are shown even when no placeholder stands for them: .99 turns 12.345 into "12.35".
// Both zeros in 0.0.0 after the first point count as decimals, and the second point is repeated as
// text. A percent sign ahead of the digits still scales the value by 100.
TEST(NumberPicture, PlaceholdersOutOfStepWithTheNumber) {
    const PictureCase cases[] = {
        {"N.99", 0.5, ".50"},   {"N.99", 12.345, "12.35"},       {"N.", 7, "7."},
        {"N0.0.0", 5, "5.0.0"}, {"N9,99", 1234567, "1,2345,67"}, {"N,0", 5, "5"},
        {"N%0", 0.5, "50%"},
    };
    expectPictures(cases, std::size(cases));
}

TEST(NumberPicture, LongSectionsAreCutAt511Characters) {
    FormatFixture fx;
    // 512 characters: the section keeps 209 of its decimals.
    const std::string digits = "N" + std::string(300, '0') + "." + std::string(210, '0');
    const std::string shown = fx.showPicture(digits.c_str(), 1);
    // The kept section is the N, 300 zeros, the point and 209 zeros. The N is not shown, which
    // leaves 510 characters.
    EXPECT_EQ(shown.size(), 510u);
    EXPECT_EQ(shown.substr(shown.size() - 211), "1." + std::string(209, '0'));
    // Cut inside quoted text: the quote is left open and ends the section.
    const std::string open = "N0'" + std::string(900, 'x') + "'";
    // The N, the 0 and the quote take 3 of the 511 characters, so 508 of the x's remain.
    EXPECT_EQ(fx.showPicture(open.c_str(), 1), "1" + std::string(508, 'x'));
    // Extra digits and text beyond 511 characters of output.
    const std::string text = "N0'" + std::string(505, 'x') + "'";
    const std::string full = fx.showPicture(text.c_str(), 1e300);
    // This picture is short enough to be kept whole, so the cut falls on the output: 1e300 has 301
    // digits, which leaves room for 210 of the 505 x's.
    EXPECT_EQ(full.size(), 511u);
    EXPECT_EQ(full.substr(full.size() - 210), std::string(210, 'x'));
    const std::string many = "N" + std::string(2000, '9');
    // The cut leaves 510 placeholders for 301 digits, and a 9 without a digit shows nothing.
    EXPECT_EQ(fx.showPicture(many.c_str(), 1e300).size(), 301u);
    const std::string sections = "N0;N0;N" + std::string(3000, '0');
    // The limit counts from the start of the chosen section, not of the whole picture: the six
    // characters before it take nothing from its 510 zeros.
    EXPECT_EQ(fx.showPicture(sections.c_str(), -1), std::string(509, '0') + "1");
    EXPECT_EQ(fx.ctx()->cell.pictureSection, 2);
}

}  // namespace
