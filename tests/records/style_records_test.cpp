/*
 * Runs the style record handlers one at a time on hand-built records and checks the nodes they add
 * to the font, attribute, named style and format lists. SheetFixture supplies the context and the
 * stream: feed either takes new bytes or goes on to the next record given to setRecords, and
 * passes back the handler's result, 0 for a record read and 1 for a failure. New nodes go to the
 * head of their list, so the list pointer gives the record read last. Fonts and attributes get
 * their ids by counting, which makes the order of the records significant; named styles and
 * formats carry a number of their own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "hostkit/record_builder.h"
#include "records/settings_records.h"
#include "support/attribute_bytes.h"
#include "support/cells_context.h"

namespace {

using cellstest::SheetFixture;
using hostkit::Body;
using hostkit::RecordBuilder;
using testsupport::attributeBytes;

TEST(FontRecord, IdsCountUpFromOneNewestFirstAndWrapAt256) {
    SheetFixture sheet;
    RecordBuilder records;
    // 257 fonts are the fewest that show the id passing through 0 and reaching 1 again.
    for (int i = 0; i < 257; ++i) records.font(10, 0, "Arial");
    sheet.setRecords(records.bytes());
    for (int i = 0; i < 3; ++i) ASSERT_EQ(sheet.feed(wbr::readFontRecord), 0);
    EXPECT_EQ(sheet.ctx()->styles.fonts->id, 3);
    EXPECT_EQ(sheet.ctx()->styles.fonts->next->id, 2);
    EXPECT_EQ(sheet.ctx()->styles.fonts->next->next->id, 1);
    for (int i = 3; i < 257; ++i) ASSERT_EQ(sheet.feed(wbr::readFontRecord), 0);
    // The id is kept in 8 bits: the 256th font gets 0 and the 257th gets 1, the same id as the
    // first. From there on an id no longer names a single node.
    EXPECT_EQ(sheet.ctx()->styles.fonts->id, 1) << "the 257th font";
    EXPECT_EQ(sheet.ctx()->styles.fonts->next->id, 0) << "the 256th font";
}

TEST(FontRecord, SizeKeepsItsLowByteAndStyleBitsAreDecoded) {
    SheetFixture sheet;
    // The size 300 is 0x12C, and its low byte 0x2C is 44. The style byte 0x27 is 0x20 + 0x04 +
    // 0x02 + 0x01, one bit for each of the four styles.
    ASSERT_EQ(sheet.feed(RecordBuilder().font(300, 0x27, "Courier").bytes(), wbr::readFontRecord),
              0);
    const wbr::FontNode *font = sheet.ctx()->styles.fonts;
    EXPECT_EQ(font->size, 44);
    EXPECT_EQ(font->bold, 1);
    EXPECT_EQ(font->italic, 1);
    EXPECT_EQ(font->underline, 1);
    EXPECT_EQ(font->strikeout, 1);
    EXPECT_STREQ(font->face, "Courier");

    ASSERT_EQ(sheet.feed(RecordBuilder().font(12, 0xD8, "X").bytes(), wbr::readFontRecord), 0);
    font = sheet.ctx()->styles.fonts;
    EXPECT_EQ(font->bold + font->italic + font->underline + font->strikeout, 0)
        << "bits 0x08, 0x10, 0x40 and 0x80 mean nothing";
}

// The face is cut after 32 bytes and still ends with a NUL, so a name of exactly 32 bytes survives
// whole and one of 40 loses its last 8.
TEST(FontRecord, FaceKeepsAtMost32Bytes) {
    struct Case {
        std::size_t length;
        std::size_t kept;
    } cases[] = {{40, 32}, {32, 32}, {31, 31}, {0, 0}};
    for (const Case &c : cases) {
        SheetFixture sheet;
        std::string face;
        for (std::size_t i = 0; i < c.length; ++i) face += static_cast<char>('a' + i % 26);
        ASSERT_EQ(sheet.feed(RecordBuilder().font(10, 0, face).bytes(), wbr::readFontRecord), 0);
        EXPECT_EQ(std::string(sheet.ctx()->styles.fonts->face), face.substr(0, c.kept)) << c.length;
    }
}

// Counting starts at 1, so an id of 0 does not name one of these first attributes.
TEST(AttributeRecord, IdsCountUpFromOne) {
    SheetFixture sheet;
    RecordBuilder records;
    for (int i = 0; i < 3; ++i) records.attribute(attributeBytes({}));
    sheet.setRecords(records.bytes());
    for (int i = 0; i < 3; ++i) ASSERT_EQ(sheet.feed(wbr::readAttributeRecord), 0);
    EXPECT_EQ(sheet.ctx()->styles.attributes->id, 3);
    EXPECT_EQ(sheet.ctx()->styles.attributes->next->next->id, 1);
    EXPECT_EQ(sheet.ctx()->styles.attributes->next->next->next, nullptr);
}

// From 0x10 to 0x6F the high half of the byte is the code and the low half the decimals: 0x6F
// gives 0x60 and 15. The tested bytes outside that range are kept whole with no decimals. That
// matters for 0x75, which is the id the format record test below expects for custom format 5.
TEST(AttributeRecord, NumberFormatByteGivesCodeAndDecimals) {
    struct Case {
        uint8_t byte, code, decimals;
    } cases[] = {{0x12, 0x10, 2}, {0x10, 0x10, 0}, {0x6F, 0x60, 15}, {0x70, 0x70, 0},
                 {0x75, 0x75, 0}, {0x05, 0x05, 0}, {0x0F, 0x0F, 0},  {0x80, 0x80, 0}};
    for (const Case &c : cases) {
        SheetFixture sheet;
        ASSERT_EQ(sheet.feed(RecordBuilder().attribute(attributeBytes({.format = c.byte})).bytes(),
                             wbr::readAttributeRecord),
                  0);
        EXPECT_EQ(sheet.ctx()->styles.attributes->formatCode, c.code) << int(c.byte);
        EXPECT_EQ(sheet.ctx()->styles.attributes->decimals, c.decimals) << int(c.byte);
    }
}

// Three fields share the byte. Bits 0 to 2 choose the horizontal code, bits 3 and 4 the vertical
// one, and bit 7 the wrap. For 0x8B these are 3, 1 and 1, stored as 0x08, 1 and 0x20. In 0x1D the
// vertical field is 3 and gives 2, the same as 0. In 0x66 bits 5 and 6 are set and change nothing.
TEST(AttributeRecord, AlignmentByteGivesStoredCodes) {
    struct Case {
        uint8_t byte, horizontal, vertical, wrap;
    } cases[] = {
        {0x8B, 0x08, 1, 0x20}, {0x00, 0x00, 2, 0x80}, {0x01, 0x0C, 2, 0x80}, {0x02, 0x04, 2, 0x80},
        {0x14, 0x40, 3, 0x80}, {0x1D, 0x00, 2, 0x80}, {0x66, 0x40, 2, 0x80}, {0x07, 0x00, 2, 0x80},
    };
    for (const Case &c : cases) {
        SheetFixture sheet;
        ASSERT_EQ(
            sheet.feed(RecordBuilder().attribute(attributeBytes({.alignment = c.byte})).bytes(),
                       wbr::readAttributeRecord),
            0);
        const wbr::AttributeNode *node = sheet.ctx()->styles.attributes;
        EXPECT_EQ(node->horizontalAlign, c.horizontal) << int(c.byte);
        EXPECT_EQ(node->verticalAlign, c.vertical) << int(c.byte);
        EXPECT_EQ(node->wrap, c.wrap) << int(c.byte);
    }
}

// Bytes that hold two values are split low half first: 0x63 gives colour 3, black, to colorA and
// colour 6, blue, to colorB. The byte 0x52 is pattern 2 with text colour 5, green.
TEST(AttributeRecord, ColoursFontBordersAndNamedStyle) {
    SheetFixture sheet;
    ASSERT_EQ(sheet.feed(RecordBuilder()
                             .attribute(attributeBytes({.colors = 0x63,
                                                        .patternAndText = 0x52,
                                                        .font = 7,
                                                        .borders = 0xE4,
                                                        .namedStyle = 9,
                                                        .borderColors12 = 0x21,
                                                        .borderColors34 = 0xF4}))
                             .bytes(),
                         wbr::readAttributeRecord),
              0);
    const wbr::AttributeNode *node = sheet.ctx()->styles.attributes;
    EXPECT_EQ(node->colorA, 0x000000u);
    EXPECT_EQ(node->colorB, 0xFF0000u);
    EXPECT_EQ(node->pattern, 2);
    EXPECT_EQ(node->textColor, 0x00FF00u);
    EXPECT_EQ(node->fontId, 7);
    // The borders byte holds four 2-bit fields, lowest first. 0xE4 is 11 10 01 00 in binary, so
    // the fields are 0, 1, 2 and 3, and they are stored as 0, 5, 8 and 6.
    const uint8_t styles[4] = {0, 5, 8, 6};
    EXPECT_EQ(std::memcmp(node->borderStyles, styles, 4), 0);
    EXPECT_EQ(node->namedStyleIndex, 9);
    // The border colours follow the same low-half-first order: 0x21 gives entries 1 and 2, and
    // 0xF4 gives entries 4 and 15.
    EXPECT_EQ(node->borderColors[0], 0xC0C0C0u);
    EXPECT_EQ(node->borderColors[1], 0x808080u);
    EXPECT_EQ(node->borderColors[2], 0x0000FFu);
    EXPECT_EQ(node->borderColors[3], 0x808000u);
}

TEST(AttributeRecord, ShortBodyReadsMissingBytesAsZero) {
    SheetFixture sheet;
    // A full record first, so that a short one would show its stale bytes.
    RecordBuilder records;
    records.attribute(attributeBytes({.format = 0x75,
                                      .alignment = 0x8B,
                                      .colors = 0x63,
                                      .patternAndText = 0xF7,
                                      .font = 5,
                                      .borders = 0xFF,
                                      .namedStyle = 3,
                                      .borderColors12 = 0x44,
                                      .borderColors34 = 0x44}));
    // Just the format and alignment bytes are present; the handler must accept this and take the
    // rest as zero.
    records.attribute({0x22, 0x01});
    sheet.setRecords(records.bytes());
    ASSERT_EQ(sheet.feed(wbr::readAttributeRecord), 0);
    ASSERT_EQ(sheet.feed(wbr::readAttributeRecord), 0);
    const wbr::AttributeNode *node = sheet.ctx()->styles.attributes;
    EXPECT_EQ(node->id, 2);
    EXPECT_EQ(node->formatCode, 0x20);
    EXPECT_EQ(node->decimals, 2);
    EXPECT_EQ(node->horizontalAlign, 0x0C);
    // A missing colour byte reads as index 0, which is white in the colour table, so the expected
    // value is 0xFFFFFF and not 0.
    EXPECT_EQ(node->colorA, 0xFFFFFFu);
    EXPECT_EQ(node->pattern, 0);
    EXPECT_EQ(node->fontId, 0);
    EXPECT_EQ(node->borderStyles[0] | node->borderStyles[3], 0);
    EXPECT_EQ(node->namedStyleIndex, 0);
    EXPECT_EQ(node->borderColors[3], 0xFFFFFFu);
}

// The attribute id is the word shifted right by 3, plus 1: 0x0010 gives 2 + 1 = 3, and 0x0027
// gives 4 + 1 = 5. Both records use style id 4, and a walk from the head meets the later one
// first.
TEST(NamedStyleRecord, AttributeWordNamesAttributeIdAndLaterStyleComesFirst) {
    SheetFixture sheet;
    RecordBuilder records;
    records.namedStyle(4, 0x0010, "Comma").namedStyle(4, 0x0027, "Currency");
    sheet.setRecords(records.bytes());
    ASSERT_EQ(sheet.feed(wbr::readNamedStyleRecord), 0);
    EXPECT_EQ(sheet.ctx()->styles.namedStyles->attributeIndex, 3);
    EXPECT_STREQ(sheet.ctx()->styles.namedStyles->name, "Comma");
    ASSERT_EQ(sheet.feed(wbr::readNamedStyleRecord), 0);
    const wbr::NamedStyleNode *first = sheet.ctx()->styles.namedStyles;
    EXPECT_EQ(first->id, 4);
    EXPECT_EQ(first->attributeIndex, 5) << "bits 0 to 2 of the word are not used";
    EXPECT_STREQ(first->name, "Currency");
}

TEST(NamedStyleRecord, LongNameIsCopiedWholeAndShortBodyGivesEmptyName) {
    SheetFixture sheet;
    // Unlike a font face, the name has no 32-byte limit; its copy is as long as the text needs.
    const std::string longName(300, 'n');
    ASSERT_EQ(
        sheet.feed(RecordBuilder().namedStyle(1, 0, longName).bytes(), wbr::readNamedStyleRecord),
        0);
    EXPECT_EQ(std::string(sheet.ctx()->styles.namedStyles->name), longName);

    // The body stops after three bytes: id 7, then only the low byte of the attribute word. The
    // missing high byte counts as 0, so the word is 0x0018 and the attribute id is 3 + 1 = 4. The
    // name is an empty string here and not null.
    ASSERT_EQ(
        sheet.feed(RecordBuilder().record(wbr::record::kNamedStyle, {0x07, 0x00, 0x18}).bytes(),
                   wbr::readNamedStyleRecord),
        0);
    EXPECT_EQ(sheet.ctx()->styles.namedStyles->id, 7);
    EXPECT_EQ(sheet.ctx()->styles.namedStyles->attributeIndex, 4);
    EXPECT_STREQ(sheet.ctx()->styles.namedStyles->name, "");
}

// The id is the number plus 0x70 in 16 bits, so 5 gives 0x75 and 0xFFA0 wraps round to 0x0010. The
// code stored in the sheet's cell state is just the low byte of the number, 0xA0 in that last
// case.
TEST(FormatRecord, NumberGivesIdAndSetsSheetFormatCode) {
    struct Case {
        uint16_t number;
        uint16_t id;
        uint8_t code;
    } cases[] = {{5, 0x75, 5}, {0, 0x70, 0}, {0x8F, 0xFF, 0x8F}, {0xFFA0, 0x0010, 0xA0}};
    for (const Case &c : cases) {
        SheetFixture sheet;
        ASSERT_EQ(sheet.feed(RecordBuilder().customFormat(c.number, "mm/dd").bytes(),
                             wbr::readFormatRecord),
                  0);
        EXPECT_EQ(sheet.ctx()->styles.formats->id, c.id) << c.number;
        EXPECT_EQ(sheet.ctx()->cell.formatCode, c.code) << c.number;
        EXPECT_STREQ(sheet.ctx()->styles.formats->text, "mm/dd");
    }
}

// The stored text must get its own terminator, because the record does not supply one.
TEST(FormatRecord, TextWithoutNulEndsWithTheBody) {
    SheetFixture sheet;
    ASSERT_EQ(
        sheet.feed(
            RecordBuilder().record(wbr::record::kFormat, Body().u16(1).text("0.00", false)).bytes(),
            wbr::readFormatRecord),
        0);
    EXPECT_STREQ(sheet.ctx()->styles.formats->text, "0.00");
}

// Every handler fails on a body the stream cannot deliver or on a failed
// node, and counts a record whose text copy failed as read.
TEST(StyleRecords, FailuresStoreNothingAndLostTextsStayNull) {
    using Handler = int (*)(SheetContext *);
    const Handler handlers[] = {wbr::readFontRecord, wbr::readNamedStyleRecord,
                                wbr::readAttributeRecord, wbr::readFormatRecord};
    namespace R = wbr::record;
    const uint16_t types[] = {R::kFont, R::kNamedStyle, R::kAttribute, R::kFormat};
    for (int i = 0; i < 4; ++i) {
        SheetFixture sheet;
        // These 12 bytes are acceptable to all four handlers, so each failure below comes from the
        // length or the allocation and not from the content.
        const std::vector<uint8_t> body = Body().u16(1).u16(2).text("abc").zeros(4);
        // The header promises 40 bytes and the stream ends after 12.
        EXPECT_EQ(
            sheet.feed(RecordBuilder().recordWithLength(types[i], 40, body).bytes(), handlers[i]),
            1)
            << "short stream, type " << types[i];
        EXPECT_EQ(
            sheet.feed(RecordBuilder().recordWithLength(types[i], 6000, body).bytes(), handlers[i]),
            1)
            << "body beyond the buffer, type " << types[i];
        // The body can be read this time; the handler's first allocation, the node, is what fails.
        sheet.host().pool().failAllocation(1);
        EXPECT_EQ(sheet.feed(RecordBuilder().record(types[i], body).bytes(), handlers[i]), 1)
            << "failed node, type " << types[i];
        const SheetContext *ctx = sheet.ctx();
        // After three failures no list may hold a node, not even a partly filled one.
        EXPECT_TRUE(!ctx->styles.fonts && !ctx->styles.namedStyles && !ctx->styles.attributes &&
                    !ctx->styles.formats);
    }

    SheetFixture sheet;
    // The node is the first allocation and the text copy the second. Losing the text still counts
    // as success, so code that walks these lists must expect a null name or text.
    sheet.host().pool().failAllocation(2);
    ASSERT_EQ(
        sheet.feed(RecordBuilder().namedStyle(1, 0, "Total").bytes(), wbr::readNamedStyleRecord),
        0);
    EXPECT_EQ(sheet.ctx()->styles.namedStyles->name, nullptr);
    sheet.host().pool().failAllocation(2);
    ASSERT_EQ(sheet.feed(RecordBuilder().customFormat(3, "0%").bytes(), wbr::readFormatRecord), 0);
    EXPECT_EQ(sheet.ctx()->styles.formats->text, nullptr);
    // The format code is set even though the text was lost.
    EXPECT_EQ(sheet.ctx()->cell.formatCode, 3);
}

TEST(UnusedRecord, BodyIsReadAndNothingKept) {
    SheetFixture sheet;
    RecordBuilder records;
    records.record(wbr::record::kWorkbookUnused, std::vector<uint8_t>(1000, 0x5A))
        .record(wbr::record::kWorkbookUnused, {});
    records.recordWithLength(wbr::record::kSheetUnused, 50, {1, 2});
    sheet.setRecords(records.bytes());
    ASSERT_EQ(sheet.feed(wbr::readUnusedRecord), 0);
    // The position is past the 4-byte header and the 1000-byte body, so the next feed starts at a
    // record header.
    EXPECT_EQ(sheet.file().stream()->tell(sheet.file().stream()), 1004);
    // An empty body is accepted as well.
    ASSERT_EQ(sheet.feed(wbr::readUnusedRecord), 0);
    // Even a body that is thrown away must be complete: 50 bytes are promised and 2 are there.
    EXPECT_EQ(sheet.feed(wbr::readUnusedRecord), 1);
    EXPECT_EQ(sheet.host().pool().liveBlocks(), 0u);
}

// Attributes name their colours by a 4-bit index into a fixed table: sixteen
// distinct colours, the basic ones where the spreadsheet shows them, the same
// table for text, fill and borders.
TEST(ColorTable, SixteenFixedEntries) {
    SheetFixture sheet;
    RecordBuilder records;
    // Each attribute puts the same index i into both halves of its colour bytes, so all of its
    // colours must come out equal. In patternAndText the index takes the high half and the pattern
    // is 1.
    for (uint8_t i = 0; i < 16; ++i)
        records.attribute(attributeBytes({.colors = uint8_t(i << 4 | i),
                                          .patternAndText = uint8_t(i << 4 | 1),
                                          .borderColors12 = uint8_t(i << 4 | i),
                                          .borderColors34 = uint8_t(i << 4 | i)}));
    ASSERT_EQ(sheet.loadStyles(records.bytes()), 0);
    std::vector<uint32_t> colours;
    for (const wbr::AttributeNode *node = sheet.ctx()->styles.attributes; node; node = node->next) {
        EXPECT_EQ(node->colorA, node->textColor) << node->id;
        EXPECT_EQ(node->colorB, node->textColor) << node->id;
        for (uint32_t border : node->borderColors) EXPECT_EQ(border, node->textColor) << node->id;
        // Inserting at the front turns the order round again, so that colours[i] is the entry for
        // index i.
        colours.insert(colours.begin(), node->textColor);  // the list is newest first
    }
    ASSERT_EQ(colours.size(), 16u);
    EXPECT_EQ(std::set<uint32_t>(colours.begin(), colours.end()).size(), 16u);
    // Colours are 0x00BBGGRR.
    EXPECT_EQ(colours[0], 0xFFFFFFu) << "white";
    EXPECT_EQ(colours[3], 0x000000u) << "black";
    EXPECT_EQ(colours[4], 0x0000FFu) << "red";
    EXPECT_EQ(colours[5], 0x00FF00u) << "green";
    EXPECT_EQ(colours[6], 0xFF0000u) << "blue";
    // The top byte is unused and must stay 0 in every entry.
    for (uint32_t colour : colours) EXPECT_EQ(colour & 0xFF000000u, 0u);
}

}  // namespace
