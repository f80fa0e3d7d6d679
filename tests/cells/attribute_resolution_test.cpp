/*
 * Checks how a cell's attribute id turns into alignment, colours, borders, font and number format.
 * Style records are loaded into the lists of a sheet context, a test sets the cell's attribute
 * index and kind there, and resolveCellAttributes writes its result partly to the element and
 * partly back to the context's cell. Both keep their earlier content where a call supplies
 * nothing, so the tests fill them with known values first and look for what stayed. The lookups
 * behind this use an index over the lists, which is compared with a plain walk from the head, also
 * after the lists have grown and after the index was released.
 */
#include "cells/attribute_resolution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostkit/record_builder.h"
#include "records/settings_records.h"
#include "records/style_index.h"
#include "support/attribute_bytes.h"
#include "support/cells_context.h"

namespace {

using cellstest::filledElement;
using cellstest::SheetFixture;
using hostkit::RecordBuilder;
using testsupport::attributeBytes;

// Used to show that a block was left alone: filledElement presets its bytes to 0xAB, so a block
// that still holds 0xAB throughout was not written.
bool bytesAre(const void *area, std::size_t size, uint8_t value) {
    const auto *bytes = static_cast<const uint8_t *>(area);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != value) return false;
    return true;
}

// Patterns 0 and 7 give colour b and pattern 1 gives colour a; the others weigh the two in
// percent, byte by byte. With a white and b black the result shows the weight of a: 255*25/100 is
// 63 or 0x3F for pattern 3, 35 percent gives 0x59, 75 gives 0xBF and 65 gives 0xA5.
TEST(BlendFill, PatternsMixColoursByteByByte) {
    struct Case {
        uint8_t pattern;
        uint32_t a, b, fill;
    } cases[] = {
        {0, 0x000000FF, 0x00FF0000, 0x00FF0000},
        {1, 0x000000FF, 0x00FF0000, 0x000000FF},
        {2, 0x000000FF, 0x00FF0000, 0x007F007F},
        {3, 0x00FFFFFF, 0x00000000, 0x003F3F3F},
        {4, 0x00FFFFFF, 0x00000000, 0x00595959},
        {5, 0x00FFFFFF, 0x00000000, 0x00BFBFBF},
        {6, 0x00FFFFFF, 0x00000000, 0x00A5A5A5},
        {7, 0x000000FF, 0x00FF0000, 0x00FF0000},
        // Each weighted byte truncates on its own: 255*50/100 twice is 254.
        {2, 0x00FFFFFF, 0x00FFFFFF, 0x00FEFEFE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wbr::blendFill(c.a, c.b, c.pattern), c.fill) << int(c.pattern);
}

TEST(ResolveCellAttributes, SheetWithoutAttributesGivesFixedFieldsOnly) {
    SheetFixture sheet;
    SheetContext *ctx = sheet.ctx();
    // Id 1 is asked for although no attribute was loaded.
    ctx->cell.attributeIndex = 1;
    ctx->cell.cellKind = wbr::CellKind::Numeric;
    // Values that differ from 0, so the checks at the end can tell an untouched format from a
    // cleared one.
    ctx->cell.formatCode = 0x33;
    ctx->cell.formatDecimals = 4;
    SheetElement element = filledElement();
    EXPECT_EQ(wbr::resolveCellAttributes(ctx, &element), 0);
    const CellPayload &cell = element.cell;
    // The same flags as for a text, although the cell is numeric: without attributes the cell kind
    // is not taken into account.
    EXPECT_EQ(cell.alignFlags, 0x008E);
    EXPECT_EQ(cell.fillColor, 0xFFFFFFFFu);
    EXPECT_EQ(cell.textColor, 0u);
    EXPECT_EQ(cell.hasBorders, 0u);
    EXPECT_EQ(cell.hasFont, 0u);
    EXPECT_EQ(cell.auxValue, 0u);
    EXPECT_TRUE(bytesAre(&cell.font, sizeof cell.font, 0xAB)) << "font block untouched";
    EXPECT_TRUE(bytesAre(cell.borders, sizeof cell.borders, 0xAB));
    EXPECT_EQ(ctx->cell.formatCode, 0x33);
    EXPECT_EQ(ctx->cell.formatDecimals, 4);
}

// The attribute sets no alignment, so the cell kind decides: numeric cells get 0x008A, texts and
// cells of no kind 0x008E.
TEST(ResolveCellAttributes, DefaultHorizontalAlignmentFollowsCellKind) {
    struct Case {
        wbr::CellKind cellKind;
        uint16_t flags;
    } cases[] = {{wbr::CellKind::Text, 0x008E},
                 {wbr::CellKind::Numeric, 0x008A},
                 {wbr::CellKind::None, 0x008E}};
    for (const Case &c : cases) {
        // A new fixture for each kind, so nothing carries over from the case before.
        SheetFixture sheet;
        ASSERT_EQ(sheet.loadStyles(RecordBuilder().attribute(attributeBytes({})).bytes()), 0);
        sheet.ctx()->cell.attributeIndex = 1;
        sheet.ctx()->cell.cellKind = c.cellKind;
        SheetElement element = filledElement();
        wbr::resolveCellAttributes(sheet.ctx(), &element);
        EXPECT_EQ(element.cell.alignFlags, c.flags) << static_cast<int>(c.cellKind);
        // hasFont is set because an attribute was found, even though there is no font to copy. A
        // reader of the element cannot conclude from it that the font block was filled in.
        EXPECT_EQ(element.cell.hasFont, 1u);
        EXPECT_TRUE(bytesAre(&element.cell.font, sizeof element.cell.font, 0xAB))
            << "no font list: the font block stays";
    }
}

// Attribute 1 is the named style's: custom format, borders, font 1.
// Attribute 2 is the cell's own: no custom format, no borders, an unknown font.
std::vector<uint8_t> styledWorkbook(const std::string &styleName) {
    RecordBuilder records;
    // Fonts are numbered from 1 in the order of their records, so these are 1 and 2, and the 9
    // used below matches neither.
    records.font(12, 0x01, "Times New Roman").font(9, 0x02, "Courier");
    // Number 5 matches the low digit of the format byte 0x75 in attribute 1.
    records.customFormat(5, "0.0");
    records.attribute(attributeBytes({.format = 0x75,
                                      .alignment = 0x8B,
                                      .colors = 0x63,
                                      .patternAndText = 0x41,
                                      .font = 1,
                                      .borders = 0x55,
                                      .borderColors12 = 0x33,
                                      .borderColors34 = 0x33}));
    records.attribute(
        attributeBytes({.format = 0x12, .patternAndText = 0x50, .font = 9, .namedStyle = 2}));
    // This word leads the style to attribute 1. Attribute 2 names the style by its number 2, so
    // resolving attribute 2 passes through both attributes.
    records.namedStyle(2, hostkit::attributeWordFor(0), styleName);
    return records.bytes();
}

// The style's attribute is applied first and the cell's own over it. Format code, alignment and
// colours end up as the own attribute's, while the custom format text, the border entries and the
// font remain from the style, because the own attribute has nothing to put there.
TEST(ResolveCellAttributes, NamedStyleFirstThenOwnAttributeKeepsWhatOwnLacks) {
    SheetFixture sheet;
    ASSERT_EQ(sheet.loadStyles(styledWorkbook("Date")), 0);
    SheetContext *ctx = sheet.ctx();
    ctx->cell.attributeIndex = 2;
    ctx->cell.cellKind = wbr::CellKind::Numeric;
    SheetElement element = filledElement();
    EXPECT_EQ(wbr::resolveCellAttributes(ctx, &element), 0);

    const CellPayload &cell = element.cell;
    // The own format byte 0x12 splits into code 0x10 and 2 decimals and replaces the style's 0x75.
    EXPECT_EQ(ctx->cell.formatCode, 0x10);
    EXPECT_EQ(ctx->cell.formatDecimals, 2);
    ASSERT_NE(ctx->cell.customFormat, nullptr);
    EXPECT_STREQ(ctx->cell.customFormat, "0.0") << "kept from the named style";
    EXPECT_STREQ(ctx->cell.styleName, "Date");
    EXPECT_EQ(cell.alignFlags, 0x008A);
    EXPECT_EQ(cell.textColor, 0x00FF00u);
    EXPECT_EQ(cell.fillColor, 0x00FFFFFFu);
    // The flag is the own attribute's. It must be read before the border entries, which still hold
    // the style's values.
    EXPECT_EQ(cell.hasBorders, 0u);
    for (const ElementBorder &border : cell.borders) {
        EXPECT_EQ(border.style, 5) << "the style's borders stay in place";
        EXPECT_EQ(border.color, 0u);
    }
    EXPECT_EQ(cell.hasFont, 1u);
    // The own attribute asks for font 9, which does not exist, so the style's font 1 is left in
    // the block.
    EXPECT_STREQ(cell.font.face, "Times New Roman");
    EXPECT_EQ(cell.font.size, 12u);
    EXPECT_EQ(cell.font.bold, 1);
    EXPECT_EQ(cell.font.italic, 0);
    EXPECT_EQ(cell.font.extra1, 1);
    EXPECT_EQ(cell.font.extra2, 0);
}

TEST(ResolveCellAttributes, AttributeOfItsOwnGivesEveryField) {
    SheetFixture sheet;
    ASSERT_EQ(sheet.loadStyles(styledWorkbook("Heading")), 0);
    SheetContext *ctx = sheet.ctx();
    ctx->cell.attributeIndex = 1;
    ctx->cell.cellKind = wbr::CellKind::Text;
    SheetElement element = filledElement();
    wbr::resolveCellAttributes(ctx, &element);
    // A custom format's byte stays whole, since its low digit is the number of the format and not
    // a count of decimals.
    EXPECT_EQ(ctx->cell.formatCode, 0x75);
    EXPECT_STREQ(ctx->cell.customFormat, "0.0");
    EXPECT_STREQ(ctx->cell.styleName, "") << "attribute 1 names style 0, which does not exist";
    EXPECT_EQ(element.cell.alignFlags, 0x0029);
    EXPECT_EQ(element.cell.textColor, 0x0000FFu);
    EXPECT_EQ(element.cell.fillColor, 0x000000u);
    EXPECT_EQ(element.cell.hasBorders, 1u);
}

// An id that is missing from a list with entries changes nothing, in contrast to a sheet without
// attributes, where the fixed fields are written. The call returns 0 in both cases.
TEST(ResolveCellAttributes, MissingAttributeKeepsThePreviousCell) {
    SheetFixture sheet;
    ASSERT_EQ(sheet.loadStyles(styledWorkbook("Date")), 0);
    SheetContext *ctx = sheet.ctx();
    ctx->cell.attributeIndex = 2;
    ctx->cell.cellKind = wbr::CellKind::Numeric;
    SheetElement element = filledElement();
    wbr::resolveCellAttributes(ctx, &element);
    const SheetElement before = element;
    const char *customFormat = ctx->cell.customFormat;

    ctx->cell.attributeIndex = 77;
    // The kind changes along with the id. If the alignment were worked out again, it would turn
    // from 0x008A to 0x008E and the byte comparison would fail.
    ctx->cell.cellKind = wbr::CellKind::Text;
    EXPECT_EQ(wbr::resolveCellAttributes(ctx, &element), 0);
    EXPECT_EQ(std::memcmp(&element, &before, sizeof element), 0);
    EXPECT_EQ(ctx->cell.formatCode, 0x10);
    EXPECT_EQ(ctx->cell.formatDecimals, 2);
    // Compares the pointers, so an equal text at another address would not do.
    EXPECT_EQ(ctx->cell.customFormat, customFormat);
    EXPECT_STREQ(ctx->cell.styleName, "Date");
}

TEST(ResolveCellAttributes, StyleNameIsCutTo31Characters) {
    SheetFixture sheet;
    // 40 characters go in and 31 come out. Building a std::string from the result also needs the
    // terminator to be in place after the cut.
    const std::string name(40, 's');
    ASSERT_EQ(sheet.loadStyles(styledWorkbook(name)), 0);
    sheet.ctx()->cell.attributeIndex = 2;
    SheetElement element = filledElement();
    wbr::resolveCellAttributes(sheet.ctx(), &element);
    EXPECT_EQ(std::string(sheet.ctx()->cell.styleName), name.substr(0, 31));
}

// Each cell's custom format text is its format's own, in the style list: a
// cell of another custom format takes that one, and no copy is kept.
TEST(ResolveCellAttributes, CustomFormatIsEachCellsFormatsOwnText) {
    SheetFixture sheet;
    RecordBuilder records;
    records.customFormat(5, "0.0").customFormat(6, "#,##0");
    records.attribute(attributeBytes({.format = 0x75})).attribute(attributeBytes({.format = 0x76}));
    ASSERT_EQ(sheet.loadStyles(records.bytes()), 0);
    SheetContext *ctx = sheet.ctx();
    // Counted after loading and before the first resolve, so a copy of a format text that stays
    // allocated would show as an extra block.
    const std::size_t live = sheet.host().pool().liveBlocks();
    SheetElement element = filledElement();
    // Goes back to attribute 1 at the end, to show that the second cell's format does not stick.
    for (uint16_t id : {1, 2, 1}) {
        ctx->cell.attributeIndex = id;
        wbr::resolveCellAttributes(ctx, &element);
        EXPECT_STREQ(ctx->cell.customFormat, id == 1 ? "0.0" : "#,##0");
    }
    EXPECT_EQ(sheet.host().pool().liveBlocks(), live);
}

TEST(ResolveCellAttributes, FontFaceIsCutTo31Characters) {
    SheetFixture sheet;
    // 32 characters, one more than are kept.
    const std::string face(32, 'f');
    RecordBuilder records;
    records.font(8, 0x24, face).attribute(attributeBytes({.font = 1}));
    ASSERT_EQ(sheet.loadStyles(records.bytes()), 0);
    sheet.ctx()->cell.attributeIndex = 1;
    SheetElement element = filledElement();
    wbr::resolveCellAttributes(sheet.ctx(), &element);
    EXPECT_EQ(std::string(element.cell.font.face), face.substr(0, 31));
    EXPECT_EQ(element.cell.font.size, 8u);
    EXPECT_EQ(element.cell.font.underline, 1);
    EXPECT_EQ(element.cell.font.strikeout, 1);
}

}  // namespace

// Lookups go through the sheet's index; they must find what a walk from each
// list's head finds: the newest of equal ids, also after the list has grown.
TEST(ResolveCellAttributes, LookupsFindTheNewestOfEqualIds) {
    SheetFixture sheet;
    RecordBuilder records;
    records.font(8, 0, "Oldest");
    // Font ids are 8 bits wide: 1 + 255 fonts bring the count to 256, the next is the 257th, and
    // 257 modulo 256 is id 1 again.
    for (int i = 0; i < 255; ++i) records.font(9, 0, "Filler");
    records.font(11, 0, "Newest");  // the 257th font: id 1 again
    records.customFormat(5, "first").customFormat(5, "second");
    records.namedStyle(7, 0, "A").namedStyle(7, 0, "B");
    // One attribute refers to a repeated font, custom format and style, so a single resolve tests
    // the three lookups.
    records.attribute(attributeBytes({.format = 0x75, .font = 1, .namedStyle = 7}));
    ASSERT_EQ(sheet.loadStyles(records.bytes()), 0);
    SheetContext *ctx = sheet.ctx();
    ctx->cell.attributeIndex = 1;
    SheetElement element = filledElement();
    wbr::resolveCellAttributes(ctx, &element);
    EXPECT_STREQ(element.cell.font.face, "Newest");
    EXPECT_STREQ(ctx->cell.customFormat, "second");
    EXPECT_STREQ(ctx->cell.styleName, "B");

    // Loaded into the same sheet after the index was already used. Each list has a newer entry
    // now, and an index that missed the growth would still give "B", "second" and "Filler".
    RecordBuilder more;
    more.namedStyle(7, 0, "C").customFormat(5, "third").font(12, 0, "Later");
    more.attribute(attributeBytes({.format = 0x75, .font = 2, .namedStyle = 7}));
    ASSERT_EQ(sheet.loadStyles(more.bytes()), 0);
    // Attribute ids go on counting across both loads, so the new attribute is number 2.
    ctx->cell.attributeIndex = 2;
    wbr::resolveCellAttributes(ctx, &element);
    EXPECT_STREQ(ctx->cell.styleName, "C");
    EXPECT_STREQ(ctx->cell.customFormat, "third");
    EXPECT_STREQ(element.cell.font.face, "Later") << "font id 2 of the 258th font";
}

TEST(ResolveCellAttributes, AttributeIdsBeyondTheIndexAreStillFound) {
    SheetFixture sheet;
    RecordBuilder records;
    // The two attributes looked up have formats that differ from each other and from the rest, so
    // a wrong hit shows in the format code: 0x12 gives 0x10, 0x23 gives 0x20 with 3 decimals.
    for (int id = 1; id <= 9000; ++id)
        records.attribute(attributeBytes({.format = uint8_t(id == 8192   ? 0x12
                                                            : id == 9000 ? 0x23
                                                                         : 0x00)}));
    ASSERT_EQ(sheet.loadStyles(records.bytes()), 0);
    SheetContext *ctx = sheet.ctx();
    SheetElement element = filledElement();
    // 8192 is the last id served without the additional table, 9000 lies beyond it.
    ctx->cell.attributeIndex = 8192;
    wbr::resolveCellAttributes(ctx, &element);
    EXPECT_EQ(ctx->cell.formatCode, 0x10);
    ctx->cell.attributeIndex = 9000;
    wbr::resolveCellAttributes(ctx, &element);
    EXPECT_EQ(ctx->cell.formatCode, 0x20);
    EXPECT_EQ(ctx->cell.formatDecimals, 3);
    // The table for ids beyond 8192 is the sheet's until its close.
    EXPECT_NE(ctx->styles.index.largeAttributes, nullptr);
    wbr::releaseStyleIndex(ctx->styles, ctx->host);
}

namespace {

// Puts an attribute with `id` at the head of the list, as a newer record would.
const wbr::AttributeNode *pushAttribute(SheetFixture &sheet, uint16_t id) {
    HostServices *host = sheet.host().services();
    auto *node =
        static_cast<wbr::AttributeNode *>(host->alloc(&host->pool, sizeof(wbr::AttributeNode)));
    // Clears the fields that are not set below, since the block comes straight from the host's
    // allocator.
    std::memset(node, 0, sizeof *node);
    node->id = id;
    // The old head must be linked before the new node replaces it, or the rest of the list would
    // be lost.
    node->next = sheet.ctx()->styles.attributes;
    sheet.ctx()->styles.attributes = node;
    return node;
}

// The plain search that the index is measured against. The first hit from the head is the newest
// node of that id; a missing id gives null.
const wbr::AttributeNode *walkTo(const SheetContext *ctx, uint16_t id) {
    for (const wbr::AttributeNode *node = ctx->styles.attributes; node; node = node->next)
        if (node->id == id) return node;
    return nullptr;
}

}  // namespace

// Whole 16-bit ids, as column-attribute records name them: what the index
// gives is what a walk from the head gives, with its table for large ids or
// without it (the pool refusing it), also when the list grows after a lookup.
TEST(FindAttribute, EverySixteenBitIdFindsWhatAWalkFinds) {
    // Both ends of the 16-bit range, both sides of the limit at 8192, and some ids that are not in
    // the list and must give null.
    const uint16_t probes[] = {0, 1, 2, 8191, 8192, 8193, 8194, 20000, 40000, 65534, 65535};
    for (bool refuseTable : {false, true}) {
        SCOPED_TRACE(refuseTable ? "large-id table refused" : "with the large-id table");
        SheetFixture sheet;
        SheetContext *ctx = sheet.ctx();
        // Compares node pointers rather than ids, so an older node with the same id counts as
        // wrong.
        auto expectAsWalk = [&](const char *when) {
            for (uint16_t id : probes)
                EXPECT_EQ(wbr::findAttribute(ctx->styles, ctx->host, id), walkTo(ctx, id))
                    << when << ", id " << id;
        };
        // 8192 still counts as small, and 0 is an id like the others here.
        for (uint16_t id : {1, 2, 8192, 0}) pushAttribute(sheet, id);
        const std::size_t live = sheet.host().pool().liveBlocks();
        expectAsWalk("small ids only");
        EXPECT_EQ(wbr::findAttribute(ctx->styles, ctx->host, 40000), nullptr);
        EXPECT_EQ(sheet.host().pool().liveBlocks(), live) << "no table while no id is large";

        // The first ids above 8192, which make the lookup ask for its table.
        const wbr::AttributeNode *older = pushAttribute(sheet, 40000);
        pushAttribute(sheet, 8193);
        // The next allocation is the table's; refused, it is asked for again
        // once the list has changed.
        if (refuseTable) sheet.host().pool().failAllocation(1);
        expectAsWalk("a large id");
        // The probes contain several large ids, so after the refusal the lookup must not ask again
        // while the list is unchanged: a second request would succeed and leave a table here.
        EXPECT_EQ(ctx->styles.index.largeAttributes == nullptr, refuseTable);

        // Newer nodes of ids already found, and a new large id.
        const wbr::AttributeNode *newer = pushAttribute(sheet, 40000);
        pushAttribute(sheet, 8192);
        pushAttribute(sheet, 65535);
        expectAsWalk("after the list grew");
        // States the rule directly: of two nodes with id 40000, the one added later is found.
        EXPECT_EQ(wbr::findAttribute(ctx->styles, ctx->host, 40000), newer);
        EXPECT_NE(newer, older);
        wbr::releaseStyleIndex(ctx->styles, ctx->host);
        EXPECT_EQ(ctx->styles.index.largeAttributes, nullptr);
        // A released index is built again by the next lookup, which is why it is released once
        // more below.
        expectAsWalk("after the index was released");
        wbr::releaseStyleIndex(ctx->styles, ctx->host);
    }
}
