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
