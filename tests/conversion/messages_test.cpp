/*
 * Checks how workbook bytes become text for a terminal or a message. The tests pass literal bytes
 * and compare whole strings, so a changed escape spelling or cut position fails here.
 */
#include "conversion/messages.h"

#include <gtest/gtest.h>

#include "conversion/text_encoding.h"

namespace {

using wbrconv::terminalSafe;

// A control of two bytes gives two escapes, one for each byte. The backslash is doubled before
// x1B, which keeps a name that spells an escape apart from one holding the byte.
TEST(TerminalSafe, EscapesControlsAndBytesThatAreNotUtf8) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain Sheet 1", "plain Sheet 1"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // UTF-8 stays
        {"a\nb\tc\r", "a\\x0Ab\\x09c\\x0D"},
        {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
        {"\x7F", "\\x7F"},
        {"\xC2\x9B"
         "2J",
         "\\xC2\\x9B2J"},                     // C1 control (CSI) in UTF-8
        {"\xFF\xC3(", "\\xFF\\xC3("},         // not UTF-8
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
        {"C:\\x1B", "C:\\\\x1B"},             // a backslash that looks like an escape
        {"C:\\dir", "C:\\dir"},
    };
    for (const auto &c : cases) EXPECT_EQ(terminalSafe(c.in), c.out) << c.in;
}

TEST(TerminalSafe, SheetNamesFromTheCodePage) {
    // 0x9D is undefined in Windows-1252 and maps to the C1 control U+009D.
    EXPECT_EQ(wbrconv::sheetNameForTerminal("Q\x9D\x80\x1B"), "Q\\xC2\\x9D\xE2\x82\xAC\\x1B");
}

TEST(ShortNameList, ShowsAFewNamesCutShort) {
    using wbrconv::shortNameList;
    EXPECT_EQ(shortNameList({}, 0), "");
    EXPECT_EQ(shortNameList({"A", "B"}, 2), "A, B");
    // The second argument is the full count, not the list's length: 65536 less the five names
    // shown leaves 65531.
    EXPECT_EQ(shortNameList({"A", "B", "C", "D", "E"}, 65536), "A, B, C, D, E and 65531 more");
    std::string longName(50, 'n');
    longName += "\xC3\xA9";
    EXPECT_EQ(shortNameList({longName}, 1), std::string(40, 'n') + "...");
    // The limit counts characters: 40 of these take 80 bytes.
    std::string accented;
    for (int i = 0; i < 45; ++i) accented += "\xC3\xA9";
    std::string cut;
    for (int i = 0; i < 40; ++i) cut += "\xC3\xA9";
    EXPECT_EQ(shortNameList({accented}, 1), cut + "...") << "cut on a character boundary";
}

TEST(ValidUtf8, ReplacesEachStrayByte) {
    EXPECT_EQ(wbrconv::validUtf8("ok \xC3\xA9"), "ok \xC3\xA9");
    // The literal is split because a hex escape would take the b as another digit.
    EXPECT_EQ(wbrconv::validUtf8("a\xFF"
                                 "b\xC3"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    // E0 needs a following byte of at least A0, so all three bytes are stray.
    EXPECT_EQ(wbrconv::validUtf8("\xE0\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD")
        << "an overlong form";
    EXPECT_EQ(wbrconv::validUtf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

}  // namespace
