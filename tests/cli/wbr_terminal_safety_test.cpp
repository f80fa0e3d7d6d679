// Names from workbooks and file names never reach stderr or a listing as
// control characters, messages stay short, and UTF-8 outputs stay valid.
#include <gtest/gtest.h>

#include <algorithm>

#include "conversion/text_encoding.h"
#include "support/cli_fixtures.h"
#include "support/cli_run.h"

namespace {

using clitest::runCli;

bool hasRawControls(const std::string &text) {
    // Writing i + 1 < size() rather than i < size() - 1 keeps empty text from wrapping around to a
    // huge bound.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {  // the final newline is the line's own
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as controls
        // without this cast.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

// Relies on validUtf8 changing only text that is invalid.
bool isValidUtf8(const std::string &text) { return wbrconv::validUtf8(text) == text; }

TEST(WbrTerminalSafety, SheetNamesInMessagesAreEscapedAndTheListIsShort) {
    clitest::TempDir dir;
    std::vector<clitest::FixtureSheet> sheets;
    sheets.push_back({"\x1B]0;owned\x07\x1B[2J", {{0, 0, "x"}}});
    for (int i = 0; i < 300; ++i)
        sheets.push_back({"sheet with a rather long name number " + std::to_string(i), {}});
    std::string book = dir.file("many.wb2", clitest::labelWorkbook(sheets));
    clitest::RunResult run = runCli({"csv", book, "--sheet", "nope\x1B[1m"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(clitest::isOneLineNaming(run.err, book)) << run.err;
    EXPECT_FALSE(hasRawControls(run.err)) << run.err;
    EXPECT_NE(run.err.find("\\x1B]0;owned\\x07"), std::string::npos) << run.err;
    // The workbook has 301 sheets, so "296 more" means that five names are listed.
    EXPECT_NE(run.err.find("and 296 more"), std::string::npos) << run.err;
    EXPECT_LT(run.err.size(), 400u) << run.err;

    clitest::RunResult listing = runCli({"sheets", book});
    EXPECT_EQ(listing.exitCode, 0);
    // One line for each sheet: the one with control characters and the 300 added in the loop.
    EXPECT_EQ(std::count(listing.out.begin(), listing.out.end(), '\n'), 301);
    EXPECT_EQ(listing.out.find('\x1B'), std::string::npos);
}

TEST(WbrTerminalSafety, FileNamesCannotForgeLinesOrBreakTheHtmlPage) {
    clitest::TempDir dir;
    std::vector<uint8_t> bytes = clitest::labelWorkbook({{"A", {{0, 0, "x"}}}});
    // The name holds a newline and tabs, which separate rows and fields in the listing. Printed
    // raw, it would pass for a second row.
    std::string forged = dir.file("a\n1\tforged\t0.wb2", bytes);
    std::string plain = dir.file("plain.wb2", bytes);
    clitest::RunResult listing = runCli({"sheets", forged, plain});
    EXPECT_EQ(listing.exitCode, 0);
    EXPECT_EQ(std::count(listing.out.begin(), listing.out.end(), '\n'), 2) << listing.out;
    EXPECT_NE(listing.out.find("a\\x0A1\\x09forged\\x090.wb2\t1\tA\t"), std::string::npos)
        << listing.out;

    // The file is never created, so the error has to print this name, with an escape character and
    // a byte that UTF-8 never uses.
    std::string missing = dir.join("gone\x1B[2J\xFF.wb2");
    clitest::RunResult error = runCli({"json", missing});
    EXPECT_EQ(error.exitCode, 1);
    EXPECT_FALSE(hasRawControls(error.err)) << error.err;
    EXPECT_TRUE(isValidUtf8(error.err)) << error.err;

    // 0xE9 is a whole letter in Latin-1 but opens a three-byte sequence in UTF-8. The "." after it
    // breaks that sequence, so the title shows U+FFFD, the bytes EF BF BD.
    std::string latin1 = dir.file("caf\xE9.wb2", bytes);
    clitest::RunResult page = runCli({"html", latin1});
    EXPECT_EQ(page.exitCode, 0) << page.err;
    EXPECT_TRUE(isValidUtf8(page.out));
    EXPECT_NE(page.out.find("<title>caf\xEF\xBF\xBD.wb2</title>"), std::string::npos);
}

}  // namespace
