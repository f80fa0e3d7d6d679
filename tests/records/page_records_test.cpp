/*
 * Checks what the open keeps from the page records of a workbook: header and footer texts, two
 * print flags, the file version and the refusal flag. Texts and flags count only between a begin
 * and an end record of the print settings, which set and clear one shared state, so the order of
 * the records decides the result. OpenedSheet takes the workbook's records first and the sheet's
 * records second, builds a one-sheet workbook around them and opens it. Its closeAndCheck then
 * confirms that the copied texts were freed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/structure_workbench.h"

namespace {

using hostkit::Body;
using hostkit::RecordBuilder;
using structuretest::OpenedSheet;

const std::vector<uint8_t> kOpenBracket = RecordBuilder().printSettingsBegin(Body().u16(0)).bytes();
const std::vector<uint8_t> kCloseBracket = RecordBuilder().printSettingsEnd(Body().u16(0)).bytes();

std::vector<uint8_t> header(const std::string &text) {
    return RecordBuilder().pageHeader(text).bytes();
}
std::vector<uint8_t> footer(const std::string &text) {
    return RecordBuilder().pageFooter(text).bytes();
}
// The body of a print flag record is a single byte.
std::vector<uint8_t> printFlag(uint16_t type, uint8_t value) {
    return RecordBuilder().record(type, Body().u8(value)).bytes();
}
// Each part is a whole record with its own length, so plain concatenation gives a valid sequence.
std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
// Keeps a missing text apart from an empty one: null turns into "(null)" while "" stays as it is.
const char *orNull(const char *text) { return text ? text : "(null)"; }

TEST(PageRecords, HeaderAndFooterTakenInsideTheBracketOnly) {
    struct Case {
        const char *what;
        std::vector<uint8_t> records;
        const char *header;  // null: no header text
        const char *footer;
    };
    // The false leaves out the closing NUL, so the text ends only where the body ends.
    auto headerWithoutNul = RecordBuilder().pageHeader("edge", false).bytes();
    // The bracket is a flag and not a depth: after two opens a single close ends it, and the
    // header that follows is ignored. Text stops at its first NUL, so a body of "a", NUL, "b", NUL
    // gives "a".
    const Case cases[] = {
        {"outside", join({header("H"), footer("F")}), nullptr, nullptr},
        {"inside", join({kOpenBracket, header("H"), footer("F"), kCloseBracket}), "H", "F"},
        {"second wins", join({kOpenBracket, header("one"), header("two"), kCloseBracket}), "two",
         nullptr},
        {"after the bracket", join({kOpenBracket, header("in"), kCloseBracket, header("out")}),
         "in", nullptr},
        {"close before any open", join({kCloseBracket, header("H"), footer("F")}), nullptr,
         nullptr},
        {"second open leaves it open",
         join({kOpenBracket, kOpenBracket, kCloseBracket, header("H")}), nullptr, nullptr},
        {"empty text", join({kOpenBracket, header(""), kCloseBracket}), "", nullptr},
        {"text without NUL", join({kOpenBracket, headerWithoutNul, kCloseBracket}), "edge",
         nullptr},
        {"text up to its NUL",
         join({kOpenBracket, RecordBuilder()
                                 .record(wbr::record::kPageFooter, Body().text("a").text("b"))
                                 .bytes()}),
         nullptr, "a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpenedSheet opened(c.records, {});
        ASSERT_NE(opened.sheet, nullptr);
        EXPECT_STREQ(orNull(opened.sheet->page.headerText), orNull(c.header));
        EXPECT_STREQ(orNull(opened.sheet->page.footerText), orNull(c.footer));
        // For "second wins" this also shows that the first copy was freed when the second one
        // replaced it.
        EXPECT_TRUE(opened.closeAndCheck()) << opened.bench.host.pool().report();
    }
}

TEST(PageRecords, SheetLevelPageRecordsAreIgnored) {
    // The same records that work in the workbook part are placed in the sheet part here. Even the
    // opening bracket is passed over, so the bracket state stays 0.
    OpenedSheet opened({}, join({kOpenBracket, header("H"), printFlag(0x101, 0)}));
    ASSERT_NE(opened.sheet, nullptr);
    EXPECT_EQ(opened.sheet->page.headerText, nullptr);
    EXPECT_EQ(opened.sheet->page.printFlag1, 0u);
    EXPECT_EQ(opened.sheet->page.inPrintSettings, 0u);
}

TEST(PageRecords, HeaderCopyThatCannotBeAllocatedIsNull) {
    OpenedSheet opened({}, {});
    // Opening and closing once creates the reader beforehand, so that it does not count among the
    // allocations below.
    opened.closeAndCheck();
    uint32_t offset = 0;
    opened.bench.file.setData(structuretest::oneSheetWorkbook(
        join({kOpenBracket, header("one"), header("two")}), {}, &offset));
    // The context, the first copy, then the second copy fails.
    opened.bench.host.pool().failAllocation(3);
    opened.sheet = opened.bench.open(offset);
    ASSERT_NE(opened.sheet, nullptr);
    // The old text is dropped before the new copy is made, so a failed copy leaves null and not
    // "one". The open itself still succeeds.
    EXPECT_EQ(opened.sheet->page.headerText, nullptr);
    EXPECT_TRUE(opened.closeAndCheck());
}

TEST(PageRecords, PrintFlags) {
    struct Case {
        std::vector<uint8_t> records;
        uint32_t flag1;
        uint32_t flag2;
    };
    // A flag becomes 1 when its byte is 0 and becomes 0 for the other values tried. The last
    // record inside the bracket decides: 0 then 0xFF ends as 0. In the last row the 1 comes after
    // the close, so the second flag keeps its earlier 1.
    const Case cases[] = {
        {join({kOpenBracket, printFlag(0x101, 0), printFlag(0x102, 0)}), 1, 1},
        {join({kOpenBracket, printFlag(0x101, 1), printFlag(0x102, 0)}), 0, 1},
        {join({kOpenBracket, printFlag(0x101, 0xFF), printFlag(0x102, 1)}), 0, 0},
        {join({kOpenBracket, printFlag(0x101, 0), printFlag(0x101, 0xFF)}), 0, 0},
        {join({printFlag(0x101, 0), printFlag(0x102, 0)}), 0, 0},
        {join({kCloseBracket, printFlag(0x101, 0)}), 0, 0},
        {join({kOpenBracket, printFlag(0x102, 0), kCloseBracket, printFlag(0x102, 1)}), 0, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        OpenedSheet opened(cases[i].records, {});
        ASSERT_NE(opened.sheet, nullptr);
        EXPECT_EQ(opened.sheet->page.printFlag1, cases[i].flag1);
        EXPECT_EQ(opened.sheet->page.printFlag2, cases[i].flag2);
    }
}

TEST(PageRecords, FileVersion) {
    RecordBuilder version1007;
    uint32_t offset1007 = 0;
    version1007.beginFile(0x1007);
    offset1007 = version1007.offset();
    version1007.beginSheet(0).endSheet().endFile();
    RecordBuilder noBeginning;
    // This workbook starts with a font record. The open accepts that, and the version keeps its
    // first value of 0x1002.
    noBeginning.font(10, 0, "Arial");
    uint32_t offsetNone = noBeginning.offset();
    noBeginning.beginSheet(0).endSheet().endFile();

    structuretest::Workbench with(version1007.bytes());
    SheetContext *sheet = with.open(offset1007);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->page.fileVersion, 0x1007);
    with.close(sheet);

    structuretest::Workbench without(noBeginning.bytes());
    sheet = without.open(offsetNone);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->page.fileVersion, 0x1002);
    without.close(sheet);
}

TEST(PageRecords, RefusedWorkbooks) {
    // The value 0x8000 has a zero low byte, so it shows that the whole 16-bit word is tested.
    const std::pair<uint16_t, bool> cases[] = {{0, true}, {1, false}, {0x8000, false}};
    for (auto [value, opens] : cases) {
        SCOPED_TRACE(value);
        OpenedSheet opened(RecordBuilder().refusalFlag(value).bytes(), {});
        EXPECT_EQ(opened.sheet != nullptr, opens);
        EXPECT_TRUE(opened.closeAndCheck());
    }
}

}  // namespace
