/*
 * Checks the upper and lower case mapping of code page 1252, first one byte at a time and then
 * over whole strings. The byte tests call the two mapping functions directly; the last test goes
 * through the function table of a HostEnvironment, whose counter sees each conversion call.
 */
#include <gtest/gtest.h>

#include "hostkit/host_environment.h"

namespace {

using hostkit::lowerCase1252;
using hostkit::upperCase1252;

struct CasePair {
    unsigned char upper;
    unsigned char lower;
    const char *what;
};

// No single offset covers the table: A to a is 0x20, 0x8A to 0x9A is 0x10, and 0x9F to 0xFF is
// 0x60.
const CasePair kPairs[] = {
    {'A', 'a', "A"},          {'Z', 'z', "Z"},         {0x8A, 0x9A, "S caron"},
    {0x8C, 0x9C, "OE"},       {0x8E, 0x9E, "Z caron"}, {0x9F, 0xFF, "Y diaeresis"},
    {0xC0, 0xE0, "A grave"},  {0xC9, 0xE9, "E acute"}, {0xD0, 0xF0, "Eth"},
    {0xD6, 0xF6, "O umlaut"}, {0xD8, 0xF8, "O slash"}, {0xDE, 0xFE, "Thorn"},
};

TEST(CaseConversion1252, LettersMapBothWays) {
    for (const CasePair &p : kPairs) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(lowerCase1252(p.upper), p.lower);
        EXPECT_EQ(upperCase1252(p.lower), p.upper);
        EXPECT_EQ(lowerCase1252(p.lower), p.lower);
        EXPECT_EQ(upperCase1252(p.upper), p.upper);
    }
}

TEST(CaseConversion1252, CaselessBytesStayAsTheyAre) {
    // Multiplication and division signs sit amid the letters; sharp s and
    // micro have no capital in the code page.
    for (int c : {0x30, 0x40, 0x5B, 0x60, 0x7B, 0x00, 0x7F, 0x80, 0xA0, 0xB5, 0xD7, 0xDF, 0xF7}) {
        SCOPED_TRACE(c);
        auto byte = static_cast<unsigned char>(c);
        EXPECT_EQ(lowerCase1252(byte), byte);
        EXPECT_EQ(upperCase1252(byte), byte);
    }
}

TEST(CaseConversion1252, ServicesConvertWholeTextsAndCountCalls) {
    hostkit::HostEnvironment host;
    HostServices *s = host.services();
    // An escape ends at the first character that is no hex digit, here j, J, a space or the quote.
    // A letter from a to f there would be taken into the escape.
    EXPECT_STREQ(s->upperCase(s, "mmm d\xE9j\xE0 \xFF"), "MMM D\xC9J\xC0 \x9F");
    EXPECT_STREQ(s->lowerCase(s, "YYYY \xC6\x8A"), "yyyy \xE6\x9A");
    EXPECT_STREQ(s->lowerCase(s, ""), "");
    // The call on the empty text counts as well: one upperCase and two lowerCase.
    EXPECT_EQ(host.caseConversions(), 3);
}

}  // namespace
