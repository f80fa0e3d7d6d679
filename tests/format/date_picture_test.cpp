// Date-time pictures: the tokens, quoted text, the hour flag, the case
// conversions of the host and the length limit.
#include <gtest/gtest.h>

#include <string>

#include "support/format_context.h"

namespace {

using formattest::FormatFixture;
using formattest::kNoText;

// Runs date-time pictures against literal output. After the leading T, known letter groups become
// date or time fields, while quoted parts and other letters are copied as they stand. AMPM in the
// picture puts the hours on the twelve-hour clock, and an hour decides how a following M is read.
// The last tests cover serials without a date, the length limit, and the host's case functions,
// which are swapped through pointers on the fixture's context.
struct PictureCase {
    const char *picture;
    double value;
    const char *text;
};

TEST(DatePicture, Tokens) {
    // A name follows the case of its token, as in WEEKDAY, Weekday and weekday, but a lower-case
    // dd is no token and is copied. YY shortens 1998 to 98 and writes 1899 and 2001 in full.
    const PictureCase cases[] = {
        {"TDD/MM/YYYY", 37000, "19/04/2001"},
        {"TMM/DD/YY", 37000, "04/19/2001"},
        {"TMM/DD/YY", 36000, "07/24/98"},
        {"TYY", 0, "1899"},
        {"TWeekday, Month D", 37000, "Thursday, April 19"},
        {"Tmonth' 'D", 37000, "april 19"},
        {"TWEEKDAY", 37000, "THURSDAY"},
        {"Tweekday", 37000, "thursday"},
        {"TMONTH", 37000, "APRIL"},
        {"TMonth", 37000, "April"},
        {"Tmon", 37000, "apr"},
        {"TMON", 37000, "APR"},
        {"TMon.", 37000, "Apr."},
        {"Twday", 37000, "thu"},
        {"TWDAY", 37000, "THU"},
        {"TWday D", 37000, "Thu 19"},
        {"THH:MM AMPM", 0.75, "06:00 PM"},
        {"THH:MM AMPM", 0.5, "12:00 PM"},
        {"THH:MM AMPM", 0, "12:00 AM"},
        {"THH AMPM", 0.99999999, "12 AM"},
        {"TH:MM AMPM", 13.0 / 24 + 5.0 / 1440, "1:05 PM"},
        {"THH:MM:SS", 0.75, "18:00:00"},
        {"THH:MM:SS", 0.99999999, "00:00:00"},
        {"THH:MM:SS", -0.25, "18:00:00"},
        {"TDD.MM.YYYY HH:MM", 37000.75, "19.04.2001 18:00"},
        {"TM", 37000, "4"},
        {"TD", 37000, "19"},
        {"Tdd", 37000, "dd"},
        {"T'Q'Month", 37000, "QApril"},
        {"TYYYY-MM-DD", 2, "1900-01-01"},
        {"TYYYY", 474817, "3200"},
        {"TYYYY", -693593, "0001"},
        // "%.d" of a zero: shown as "0".
        {"TH:M", 0.5, "12:0"},
        {"TH:M:S", 0, "0:0:0"},
        {"TS", 1.0 / 86400, "1"},
        // The first character only says what kind of picture this is.
        {"TT", 37000, "T"},
        {"Txyz", 37000, "xyz"},
    };
    FormatFixture fx;
    for (const PictureCase &c : cases)
        EXPECT_EQ(fx.showPicture(c.picture, c.value), c.text) << c.picture << " " << c.value;
}

// An hour makes the next M a minute, even across literal text, as in HH-MM. A day in between
// undoes that, so HHDDMM ends in the month, 04. One minute uses it up: HH:MM/MM gives 18:00/04.
TEST(DatePicture, MinuteOnlyRightAfterAnHour) {
    // A quoted AMPM is copied as text but still selects the twelve-hour clock, so 0.75 shows 06
    // and not 18.
    const PictureCase cases[] = {
        {"THH:MM", 37000.75, "18:00"},           {"THH'h'MM", 37000.75, "18h00"},
        {"THH-MM", 37000.75, "18-00"},           {"THHDDMM", 37000.75, "181904"},
        {"TMM HH", 37000.75, "04 18"},           {"THH:MM/MM", 37000.75, "18:00/04"},
        {"THMM", 37000.75 + 7.0 / 1440, "1807"}, {"TSS:MM", 37000.75, "00:04"},
        {"THH'AMPM'", 0.75, "06AMPM"},           {"TH:M", 37000.75 + 7.0 / 1440, "18:7"},
    };
    FormatFixture fx;
    for (const PictureCase &c : cases)
        EXPECT_EQ(fx.showPicture(c.picture, c.value), c.text) << c.picture << " " << c.value;
}

TEST(DatePicture, QuotedText) {
    // Two quoted parts side by side just join, so 'a''b' gives ab; a doubled quote does not stand
    // for a quote character.
    const PictureCase cases[] = {
        {"T'Day 'D", 37000, "Day 19"}, {"T'YYYY'", 37000, "YYYY"}, {"TD'", 37000, "19"},
        {"TD'  of", 37000, "19  of"},  // an unclosed quote ends the picture
        {"T'a''b'", 37000, "ab"},
    };
    FormatFixture fx;
    for (const PictureCase &c : cases)
        EXPECT_EQ(fx.showPicture(c.picture, c.value), c.text) << c.picture;
}

TEST(DatePicture, DatesOutsideTheCalendarOverflow) {
    FormatFixture fx;
    // The picture asks for a time alone, yet the serial must still have a calendar date, unlike
    // with the time format codes. -693594 lies one day before the year 1, and 2147483648 is one
    // past 32 bits.
    for (double serial : {-693594.0, 2147483648.0, -1e300}) {
        fx.element()->cell.alignFlags = 0;
        EXPECT_EQ(fx.showPicture("THH:MM", serial), "*") << serial;
        EXPECT_EQ(fx.element()->cell.alignFlags, 0x001C);
    }
}

TEST(DatePicture, StopsAt511Characters) {
    FormatFixture fx;
    EXPECT_EQ(fx.showPicture(("T" + std::string(600, 'D')).c_str(), 37000).size(), 511u);
    EXPECT_EQ(fx.showPicture(("T'" + std::string(700, 'x') + "'").c_str(), 37000).size(), 511u);
    EXPECT_EQ(fx.showPicture(("T" + std::string(600, 'x')).c_str(), 37000).size(), 511u);
    std::string weekdays = "T" + std::string(400, 'x');
    for (int i = 0; i < 20; ++i) weekdays += "Weekday";
    const std::string cut = fx.showPicture(weekdays.c_str(), 37000);
    EXPECT_EQ(cut.size(), 511u);
    // The 400 letters leave 111 characters: 13 times "Thursday" takes 104, and the last 7 hold
    // "Thursda". The limit cuts inside a name instead of dropping it whole.
    EXPECT_EQ(cut.substr(cut.size() - 8), "yThursda");
}

const char *longText(HostServices *, const char *) {
    // Static, so the pointer handed back stays valid after the return.
    static const std::string text(2000, 'Q');
    return text.c_str();
}
const char *noText(HostServices *, const char *) { return nullptr; }

TEST(DatePicture, CaseConversionGoesThroughTheHost) {
    FormatFixture fx;
    const int before = fx.host().caseConversions();
    EXPECT_EQ(fx.showPicture("TMON wday Mon", 37000), "APR thu Apr");
    // MON and wday each need one conversion; Mon is written without asking the host.
    EXPECT_EQ(fx.host().caseConversions() - before, 2);

    HostServices *host = fx.ctx()->host;
    host->upperCase = &longText;
    const std::string cut = fx.showPicture("TD MONTH", 37000);
    EXPECT_EQ(cut.size(), 511u);
    // "19 " takes three characters, so 508 of the host's 2000 still fit.
    EXPECT_EQ(cut.substr(0, 4), "19 Q");
    // A host function that returns null and one that is missing lead to the same result: the name
    // in its ordinary spelling.
    host->upperCase = &noText;
    host->lowerCase = nullptr;
    EXPECT_EQ(fx.showPicture("TMONTH month", 37000), "April April");
}

}  // namespace
