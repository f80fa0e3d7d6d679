#include "conversion/file_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wbrconv {
namespace {

TEST(FileNames, SheetNamesBecomeSafeStems) {
    struct Case {
        const char *name;
        const char *stem;
    };
    const Case cases[] = {
        {"Budget 2024", "Budget 2024"},
        {"../x", "__x"},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {"..", "_"},
        {".hidden", "_hidden"},
        {"a..b", "a.b"},
        {"tab\there", "tab_here"},
        {"end.", "end"},
        {"what?*", "what__"},
        {"con", "_con"},
        {"LPT1.x", "_LPT1.x"},
        // The other device names of Windows.
        {"CONIN$", "_CONIN$"},
        {"conout$.txt", "_conout$.txt"},
        {"COM0", "_COM0"},
        {"lpt0", "_lpt0"},
        {"COM\xB9", "_COM\xC2\xB9"},  // superscript one, two, three
        {"LPT\xB2", "_LPT\xC2\xB2"},
        {"com\xB3.x", "_com\xC2\xB3.x"},
        {"nul .csv", "_nul .csv"},
        {"COM10", "COM10"},
        {"LPT\xB4", "LPT\xC2\xB4"},  // an acute accent, no device
        {"", "fallback"},
        {"caf\xE9", "caf\xC3\xA9"},
        {"odd\x81", "odd_"},
    };
    for (const Case &c : cases) EXPECT_EQ(safeFileStem(c.name, "fallback"), c.stem) << c.name;
}

TEST(FileNames, LongNamesAreCutOnACharacterBoundary) {
    std::string name(200, '\xE9');  // two bytes each in UTF-8
    std::string stem = safeFileStem(name, "x");
    EXPECT_LE(stem.size(), 120u);
    EXPECT_EQ(stem.size() % 2, 0u);
}

TEST(FileNames, DuplicatesGetASuffixIgnoringCase) {
    UniqueNames names;
    EXPECT_EQ(names.claim("A", ".csv"), "A.csv");
    EXPECT_EQ(names.claim("A", ".csv"), "A-2.csv");
    EXPECT_EQ(names.claim("a", ".csv"), "a-3.csv");
    EXPECT_EQ(names.claim("A-2", ".csv"), "A-2-2.csv");
    EXPECT_EQ(names.claim("B", ".csv"), "B.csv");
}

// Names that a file system ignoring case takes for one: each pair must get
// two files. Sheet names come in Windows-1252, workbook names in UTF-8.
TEST(UniqueNames, NamesThatDifferInCaseAloneNeverShareAFile) {
    struct Pair {
        const char *first;
        const char *second;
    };
    const Pair pairs[] = {
        {"Book", "book"},
        {"\xC3\x84", "\xC3\xA4"},          // Ä ä
        {"\xC3\x84pfel", "\xC3\xA4pfel"},  // Äpfel äpfel
        {"\xC3\x9E", "\xC3\xBE"},          // Þ þ
        {"\xC5\x92uvre", "\xC5\x93uvre"},  // Œuvre œuvre
        {"\xC5\xA0", "\xC5\xA1"},          // Š š
        {"\xC5\xB8", "\xC3\xBF"},          // Ÿ ÿ
        {"\xC4\xB9", "\xC4\xBA"},          // Ĺ ĺ (odd and even swapped)
        {"\xCE\xA3", "\xCF\x82"},          // Σ ς
        {"\xCE\x86", "\xCE\xAC"},          // Ά ά
        {"\xD0\x96", "\xD0\xB6"},          // Ж ж
        {"\xD0\x81", "\xD1\x91"},          // Ё ё
        {"\xD2\x90", "\xD2\x91"},          // Ґ ґ
        {"\xC2\xB5", "\xCE\xBC"},          // micro sign, mu
        {"\xE1\xBA\x9E", "\xC3\x9F"},      // ẞ ß
        {"\xE1\xBB\xB2", "\xE1\xBB\xB3"},  // Ỳ ỳ
    };
    for (const Pair &pair : pairs) {
        EXPECT_EQ(foldedCase(pair.first), foldedCase(pair.second)) << pair.first;
        UniqueNames names;
        std::string first = names.claim(pair.first, ".csv");
        std::string second = names.claim(pair.second, ".csv");
        EXPECT_NE(foldedCase(first), foldedCase(second)) << pair.first << " " << pair.second;
        EXPECT_EQ(second, std::string(pair.second) + "-2.csv");
    }
    // Letters that only look alike, and bytes that are not UTF-8, stay apart.
    EXPECT_NE(foldedCase("\xC3\x84"), foldedCase("A"));
    EXPECT_NE(foldedCase("\xCE\x91"), foldedCase("A"));  // Greek capital alpha
    EXPECT_EQ(foldedCase("x\xC3"), "x\xC3");
    EXPECT_EQ(foldedCase("\xFF\x80Z"), "\xFF\x80z");
}

TEST(FileNames, LongPathsInMessagesKeepTheirStartAndEnd) {
    std::string path = "/start/" + std::string(4000, 'd') + "/\xC3\xA4nd.wb2";
    std::string shown = abbreviatedPath(path);
    EXPECT_LT(shown.size(), 200u);
    EXPECT_EQ(shown.rfind("/start/", 0), 0u);
    EXPECT_NE(shown.find("..."), std::string::npos);
    EXPECT_EQ(shown.substr(shown.size() - 9), "/\xC3\xA4nd.wb2");
    EXPECT_EQ(abbreviatedPath("/short/path"), "/short/path");
}

TEST(UniqueNames, ManySheetsOfOneNameEachTakeTheNextSuffix) {
    UniqueNames names;
    EXPECT_EQ(names.claim("S-3", ".csv"), "S-3.csv");
    std::vector<std::string> got;
    for (int i = 0; i < 30000; ++i) got.push_back(names.claim("S", ".csv"));
    EXPECT_EQ(got[0], "S.csv");
    EXPECT_EQ(got[1], "S-2.csv");
    EXPECT_EQ(got[2], "S-4.csv") << "S-3 was taken by another sheet";
    EXPECT_EQ(got.back(), "S-30001.csv");
    EXPECT_EQ(names.claim("S-4", ".csv"), "S-4-2.csv");
}

}  // namespace
}  // namespace wbrconv
