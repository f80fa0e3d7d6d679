// Custom format texts: the built-in pictures, the "Date" style and the
// fallback to the general form.
#include <gtest/gtest.h>

#include "support/format_context.h"

namespace {

using formattest::FormatFixture;
using formattest::kNoText;

// Shows numbers through custom format texts and compares the results literally. The first
// character of a picture gives its kind, T for dates and N for numbers; text of neither kind falls
// back to the general form, and the "Date" style takes over from pictures that are not built in.
// Each test shares one fixture among its cases, so a style name or format set on it stays in force
// for the cases after it.
struct PictureCase {
    const char *picture;
    double value;
    const char *text;
};

// The same MM is the month at the start and the minute after HH.
const char *const kDateAndTime = "TMM' 'DD' 'YY' 'HH':'MM':'SS' 'AMPM";

TEST(BuiltInPictures, FixedOutputs) {
    // 36000.99999999 rounds up to midnight and shows 12:00:00 AM, yet the date stays 24 July:
    // rounding the time does not move the day on.
    const PictureCase cases[] = {
        {"TMon", 37000, "Apr"},
        {"TYYYY", 37000, "2001"},
        {"TYYYY", 0, "1899"},
        {"TYYYY", -693593, "0001"},
        {"TWeekday", 37000, "Thursday"},
        {"TWday", -1, "Fri"},
        {"TWday", 0, "Sat"},
        {"TWeekday", -693594, "Sunday"},  // a weekday needs no calendar year
        {"TMonth' 'D', 'YYYY'", 37000, "April 19, 2001"},
        {kDateAndTime, 37000.75, "04 19 2001 06:00:00 PM"},
        {kDateAndTime, 36000.25, "07 24 98 06:00:00 AM"},
        {kDateAndTime, 36000.99999999, "07 24 98 12:00:00 AM"},
        {kDateAndTime, 0.5, "12 30 1899 12:00:00 PM"},
        {"N'Positive';N'Zero';N'Negative'", 5, "Positive"},
        {"N'Positive';N'Zero';N'Negative'", 0, "Zero"},
        {"N'Positive';N'Zero';N'Negative'", -0.0, "Zero"},
        {"N'Positive';N'Zero';N'Negative'", -3, "Negative"},
        {"N9;N0;N'-'9", 42, "42"},
        {"N9;N0;N'-'9", 3.14159265358979, "3.14159"},
        {"N9;N0;N'-'9", 123456789, "1.23E+008"},
    };
    FormatFixture fx;
    for (const PictureCase &c : cases)
        EXPECT_EQ(fx.showPicture(c.picture, c.value), c.text) << c.picture << " " << c.value;
}

TEST(BuiltInPictures, DatesOutsideTheCalendarOverflow) {
    FormatFixture fx;
    for (const char *picture : {"TMon", "TYYYY", "TMonth' 'D', 'YYYY'", kDateAndTime}) {
        // Cleared for each picture, so the 0x001C checked below must come from the call in
        // between.
        fx.element()->cell.alignFlags = 0;
        EXPECT_EQ(fx.showPicture(picture, -693594), "*") << picture;
        EXPECT_EQ(fx.element()->cell.alignFlags, 0x001C) << picture;
        EXPECT_EQ(fx.showPicture(picture, 1e12), "*") << picture;
    }
    // A weekday still needs a day number that fits 32 bits, which 3e9 does not.
    EXPECT_EQ(fx.showPicture("TWday", 3e9), "*");
}

TEST(CustomFormat, DateStyleOverridesAllButTheBuiltIns) {
    FormatFixture fx;
    fx.setStyleName("Date");
    // TMon and N9;N0;N'-'9 are built in and keep their own output; N0.00 is not, so even a number
    // picture gives the long date here.
    const PictureCase cases[] = {
        {"TMM/DD", 37000, "April 19, 2001"}, {"TMon", 37000, "Apr"},
        {"N0.00", 37000, "April 19, 2001"},  {"Xyz", 37000, "April 19, 2001"},
        {"", 37000, "April 19, 2001"},       {"N9;N0;N'-'9", 37000, "37000"},
    };
    for (const PictureCase &c : cases)
        EXPECT_EQ(fx.showPicture(c.picture, c.value), c.text) << c.picture;
    fx.setCustomFormat(nullptr);
    EXPECT_EQ(fx.show(0x71, 37000), "April 19, 2001");
    // One day before 1 January of the year 1, so the long date overflows as well.
    EXPECT_EQ(fx.showPicture("TMM/DD", -693594), "*");
}

TEST(CustomFormat, OtherTextsShowTheGeneralForm) {
    FormatFixture fx;
    // The kind letter must be a capital and come first: neither tMon nor a TMon after a space is
    // read as a date picture.
    for (const char *picture : {"Xyz", "", "tMon", "nMon", " TMon"})
        EXPECT_EQ(fx.showPicture(picture, 3.14159265358979), "3.14159") << picture;
    fx.setCustomFormat(nullptr);
    EXPECT_EQ(fx.show(0xFF, 3.14159265358979), "3.14159");
    EXPECT_EQ(fx.show(0x71, 123456789, 0, 964 * 2), "123456789");
}

TEST(CustomFormat, PictureWithoutCharactersGivesNoText) {
    FormatFixture fx;
    EXPECT_EQ(fx.showPicture("T", 37000), kNoText);
    EXPECT_EQ(fx.showPicture("N", 5), kNoText);
    // N9 prints no digit for a zero, so nothing is left to show.
    EXPECT_EQ(fx.showPicture("N9", 0), kNoText);
    EXPECT_EQ(fx.showPicture("T''", 37000), kNoText);
}

}  // namespace
