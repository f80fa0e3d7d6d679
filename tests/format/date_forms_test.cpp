// The date and time format codes and their range check.
#include <gtest/gtest.h>

#include "support/format_context.h"

namespace {

using formattest::FormatFixture;

// Shows serials through the date and time format codes and compares the text and the alignment
// flags. A date comes from the whole days, with 0 as 30 December 1899, and a time from the
// fraction. Codes 5 to 9 accept a fixed span of years, the other date codes whatever has a
// calendar date, and an overflow shows "*" and sets its own alignment. The style name and file
// version set on the fixture change what some codes show.
struct DateCase {
    uint8_t code;
    double serial;
    const char *text;
    bool overflow = false;  // "*" aligned as an overflow
};

TEST(DateForms, ByCode) {
    // Codes 5 and 8 write a year before 1900 with four digits and later ones with two, so serial 0
    // gives 30-Dec-1899 and serial 2 gives 01-Jan-00. Code 0x60 writes two digits even for 1899.
    const DateCase cases[] = {
        {8, 0, "12/30/1899"},
        {5, 2, "01-Jan-00"},
        {8, 60, "02/28/00"},
        {8, 61, "03/01/00"},
        {5, 36526, "01-Jan-00"},
        {7, 36526, "Jan-2000"},
        {8, 36526, "01/01/00"},
        {7, 36000, "Jul-98"},
        {6, 37000, "19-Apr"},
        {9, 37000, "04/19"},
        {14, 37000, "2001"},
        {15, 37000, "Apr"},
        {0x60, 37000, "4/19/01"},
        {0x60, 36526, "1/1/00"},
        {8, -1, "12/29/1899"},
        {8, -1.5, "12/29/1899"},
        {8, 1.5, "12/31/1899"},
        {5, 0, "30-Dec-1899"},
        {7, 0, "Dec-1899"},
        {0x60, 0, "12/30/99"},
        // The range of codes 5 to 9: 1 January 1600 to 31 December 3199.
        {5, 474816, "31-Dec-99"},
        {6, 474816, "31-Dec"},
        {7, 474816, "Dec-3199"},
        {8, 474816, "12/31/99"},
        {9, 474816, "12/31"},
        {5, -109571, "01-Jan-1600"},
        {6, -109571, "01-Jan"},
        {7, -109571, "Jan-1600"},
        {8, -109571, "01/01/1600"},
        {9, -109571, "01/01"},
        {5, 474817, "*", true},
        {6, 474817, "*", true},
        {7, 474817, "*", true},
        {8, 474817, "*", true},
        {9, 474817, "*", true},
        {5, -109572, "*", true},
        {6, -109572, "*", true},
        {7, -109572, "*", true},
        {8, -109572, "*", true},
        {9, -109572, "*", true},
        {5, 474816.5, "*", true},
        {9, -109571.5, "*", true},
        {5, 1e300, "*", true},
        // Codes without a range check.
        {14, 474817, "3200"},
        {15, 474817, "Jan"},
        {0x60, 474817, "1/1/00"},
        {14, -109572, "1599"},
        {0x60, -109572, "12/31/99"},
        {14, -693593, "01"},
        {15, -693593, "Jan"},
        // Before the year 1, or beyond 32 bits of days: no date to show.
        {14, -693594, "*", true},
        {15, -693594, "*", true},
        {0x60, -693594, "*", true},
        {14, 2147483648.0, "*", true},
        {0x60, -2147483649.0, "*", true},
    };
    FormatFixture fx;
    for (const DateCase &c : cases) {
        // A value other than 0x001C is planted first, so the check below shows both that an
        // overflow replaces the flags and that an ordinary date leaves them alone.
        fx.element()->cell.alignFlags = 0x0001;
        EXPECT_EQ(fx.show(c.code, c.serial), c.text) << int(c.code) << " " << c.serial;
        EXPECT_EQ(fx.element()->cell.alignFlags, c.overflow ? 0x001C : 0x0001)
            << int(c.code) << " " << c.serial;
    }
}

TEST(DateForms, LongDateOnlyUnderTheDateStyle) {
    FormatFixture fx;
    // Without the style the code shows the plain number. The name must match exactly, in length
    // and in case, as "Dates" and "date" show.
    EXPECT_EQ(fx.show(0x70, 37000), "37000");
    fx.setStyleName("Dates");
    EXPECT_EQ(fx.show(0x70, 37000), "37000");
    fx.setStyleName("date");
    EXPECT_EQ(fx.show(0x70, 37000), "37000");
    fx.setStyleName("Date");
    EXPECT_EQ(fx.show(0x70, 37000), "April 19, 2001");
    // The limit of codes 5 to 9 does not apply: 474817.5 drops its half day and shows the first
    // day of 3200.
    EXPECT_EQ(fx.show(0x70, 474817.5), "January 1, 3200");
    EXPECT_EQ(fx.show(0x70, -693593), "January 1, 0001");
    EXPECT_EQ(fx.show(0x70, -693594), "*");
    EXPECT_EQ(fx.element()->cell.alignFlags, 0x001C);
}

struct TimeCase {
    uint8_t code;
    double serial;
    const char *text;
};

TEST(TimeForms, ByCode) {
    // A negative serial counts its time up from the day below, so -0.25 is three quarters of a
    // day, 18:00:00. 0.99999999 rounds to midnight and wraps to 00:00:00 or 12:00:00 AM. Serials
    // far beyond 32 bits of days still have a time, as 3e9 + 0.75 shows.
    const TimeCase cases[] = {
        {10, 0, "12:00:00 AM"},
        {10, 0.5, "12:00:00 PM"},
        {10, 0.333333333, "08:00:00 AM"},
        {10, 36526.25, "06:00:00 AM"},
        {10, 0.99999999, "12:00:00 AM"},
        {10, 0.75, "06:00:00 PM"},
        {10, 0.0104166666, "12:15:00 AM"},
        {11, 0.75, "06:00 PM"},
        {11, 0.0104166666, "12:15 AM"},
        {11, 0, "12:00 AM"},
        {11, 0.5, "12:00 PM"},
        {11, 0.99999999, "12:00 AM"},
        {12, 0.5, "12:00:00"},
        {12, 0.75, "18:00:00"},
        {12, 0.99999999, "00:00:00"},
        {12, 0, "00:00:00"},
        {12, 0.333333333, "08:00:00"},
        {12, 0.0104166666, "00:15:00"},
        {13, 0.75, "18:00"},
        {13, 0.0104166666, "00:15"},
        {13, 0.99999999, "00:00"},
        {12, -0.25, "18:00:00"},
        {12, -1.5, "12:00:00"},
        {10, -0.75, "06:00:00 AM"},
        {12, 3e9 + 0.75, "18:00:00"},
        {13, -1e300, "00:00"},
    };
    FormatFixture fx;
    for (const TimeCase &c : cases) {
        fx.element()->cell.alignFlags = 0x0002;
        EXPECT_EQ(fx.show(c.code, c.serial), c.text) << int(c.code) << " " << c.serial;
        // Even at -1e300 a time is no overflow, so the planted flags must survive.
        EXPECT_EQ(fx.element()->cell.alignFlags, 0x0002);
    }
}

TEST(TimeForms, Version1007ShowsTheTwentyFourHourFormsOnTheTwelveHourClock) {
    const TimeCase cases[] = {
        {12, 0.75, "06:00:00 PM"}, {13, 0.75, "06:00 PM"},    {12, 0, "12:00:00 AM"},
        {13, 0.5, "12:00 PM"},     {10, 0.75, "06:00:00 PM"}, {11, 0.0104166666, "12:15 AM"},
    };
    FormatFixture fx;
    // Under this version codes 12 and 13 print what 10 and 11 print, so 0.75 gives 06:00:00 PM.
    // Setting 0x1006 on the same fixture brings back 18:00:00, so the version is looked at on each
    // call.
    fx.ctx()->page.fileVersion = 0x1007;
    for (const TimeCase &c : cases)
        EXPECT_EQ(fx.show(c.code, c.serial), c.text) << int(c.code) << " " << c.serial;
    fx.ctx()->page.fileVersion = 0x1006;
    EXPECT_EQ(fx.show(12, 0.75), "18:00:00");
}

}  // namespace
