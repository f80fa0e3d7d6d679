// Fonts, named styles, cell attributes and custom number formats: each record
// becomes one node at the head of its list in the sheet context.
#include <cstring>

#include "records/record_reader.h"
#include "records/record_types.h"
#include "records/settings_records.h"
#include "records/text_copies.h"

namespace wbr {

namespace {

// Each entry holds three 8-bit channels. A zero nibble gives 0xFFFFFF, while 0x000000 is entry 3,
// so a zeroed colour byte does not mean black.
constexpr uint32_t kColorTable[16] = {
    0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00,
    0xFF00FF, 0x00FFFF, 0x800080, 0x008000, 0x008080, 0x800000, 0x000080, 0x808000,
};

// These three tables have an entry for every value of the bit fields that index them, so the
// lookups need no range check.
constexpr uint8_t kHorizontalAlign[8] = {0, 0x0C, 0x04, 0x08, 0x40, 0, 0x40, 0};
constexpr uint8_t kVerticalAlign[4] = {2, 1, 3, 2};
constexpr uint8_t kBorderStyle[4] = {0, 5, 8, 6};

// One less than the size of FontNode.face, which leaves room for the NUL.
constexpr uint32_t kFaceLimit = 32;

// Reads the current body and takes a node of `size` bytes from the host.
void *readBodyIntoNode(SheetContext *ctx, uint32_t size) {
    // The body is read first, so a failed read leaves no node to free. The node comes back
    // unfilled: callers must set every field, and they link it only after the null check.
    if (!readRecordBody(ctx->input)) return nullptr;
    return ctx->host->alloc(&ctx->host->pool, size);
}

// A pool copy of the body text at offset; null when the copy cannot be had.
char *copyBodyText(SheetContext *ctx, uint32_t offset) {
    uint32_t length = 0;
    const char *text = bodyText(ctx->input, offset, &length);
    return copyToPool(ctx->host, text, length);
}

// The weights are percentages that add up to 100. Each product is divided separately and rounds
// down, so two channels of 0xFF at 50 and 50 give 127 + 127 = 254. A sum cannot pass 255, hence
// nothing carries into the next channel.
uint32_t blendBytes(uint32_t colorA, uint32_t colorB, uint32_t weightA, uint32_t weightB) {
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t a = (colorA >> shift) & 0xFF;
        const uint32_t b = (colorB >> shift) & 0xFF;
        result |= ((a * weightA) / 100 + (b * weightB) / 100) << shift;
    }
    return result;
}

}  // namespace

uint32_t colorTableEntry(unsigned index) { return kColorTable[index & 0x0F]; }

// Patterns 0 and 7 fall to the default and give colorB whole. Pattern 3 with 0xFFFFFF over
// 0x000000 gives 255 * 25 / 100 = 63 per channel, or 0x3F3F3F.
uint32_t blendFill(uint32_t colorA, uint32_t colorB, uint8_t pattern) {
    switch (pattern) {
        case 1: return colorA;
        case 2: return blendBytes(colorA, colorB, 50, 50);
        case 3: return blendBytes(colorA, colorB, 25, 75);
        case 4: return blendBytes(colorA, colorB, 35, 65);
        case 5: return blendBytes(colorA, colorB, 75, 25);
        case 6: return blendBytes(colorA, colorB, 65, 35);
        default: return colorB;
    }
}

int readUnusedRecord(SheetContext *ctx) { return readRecordBody(ctx->input) ? 0 : 1; }

int readFontRecord(SheetContext *ctx) {
    auto *node = static_cast<FontNode *>(readBodyIntoNode(ctx, sizeof(FontNode)));
    if (!node) return 1;
    // Fonts carry no id in the record: they are numbered from 1 in file order, by adding one to
    // the newest node's id. This must happen before the new node becomes the head.
    node->id = ctx->styles.fonts ? static_cast<uint8_t>(ctx->styles.fonts->id + 1) : 1;
    node->next = ctx->styles.fonts;
    ctx->styles.fonts = node;

    node->size = bodyByte(ctx->input, font::kSize);
    const uint8_t style = bodyByte(ctx->input, font::kStyle);
    node->bold = (style & font::kBold) ? 1 : 0;
    node->italic = (style & font::kItalic) ? 1 : 0;
    node->underline = (style & font::kUnderline) ? 1 : 0;
    node->strikeout = (style & font::kStrikeout) ? 1 : 0;
    uint32_t length = 0;
    const char *face = bodyText(ctx->input, font::kFace, &length);
    if (length > kFaceLimit) length = kFaceLimit;
    // Clearing all 33 bytes first terminates the name, even one cut to 32 bytes.
    std::memset(node->face, 0, sizeof node->face);
    std::memcpy(node->face, face, length);
    return 0;
}

int readNamedStyleRecord(SheetContext *ctx) {
    auto *node = static_cast<NamedStyleNode *>(readBodyIntoNode(ctx, sizeof(NamedStyleNode)));
    if (!node) return 1;
    node->next = ctx->styles.namedStyles;
    ctx->styles.namedStyles = node;

    node->id = bodyWord(ctx->input, namedStyle::kNumber);
    // Attribute nodes are numbered from 1 but the word holds an index from 0, hence the 1 added:
    // index 2 refers to the node with id 3.
    node->attributeIndex = static_cast<uint16_t>(
        attributeIndexOf(bodyWord(ctx->input, namedStyle::kAttributeWord)) + 1);
    // A name that cannot be copied stays null and the record still succeeds.
    node->name = copyBodyText(ctx, namedStyle::kName);
    return 0;
}

int readAttributeRecord(SheetContext *ctx) {
    auto *node = static_cast<AttributeNode *>(readBodyIntoNode(ctx, sizeof(AttributeNode)));
    if (!node) return 1;
    node->id = ctx->styles.attributes ? static_cast<uint16_t>(ctx->styles.attributes->id + 1) : 1;
    node->next = ctx->styles.attributes;
    ctx->styles.attributes = node;

    const uint8_t format = bodyByte(ctx->input, attribute::kFormat);
    // In this range the high nibble is the format and the low one the decimals: 0x32 becomes 0x30
    // with 2 decimals. Codes above 0x70 stay whole because they match the ids that
    // readFormatRecord gives custom formats.
    if (format >= 0x10 && format <= 0x70) {
        node->formatCode = format & 0xF0;
        node->decimals = format & 0x0F;
    } else {
        node->formatCode = format;
        node->decimals = 0;
    }

    const uint8_t align = bodyByte(ctx->input, attribute::kAlign);
    // One byte holds three fields. For 0x8A the low three bits are 2, giving 0x04, the next two
    // are 1, giving 1, and the set top bit makes wrap 0x20.
    node->horizontalAlign = kHorizontalAlign[align & 0x07];
    node->verticalAlign = kVerticalAlign[(align >> 3) & 0x03];
    node->wrap = (align & 0x80) ? 0x20 : 0x80;

    const uint8_t fillColors = bodyByte(ctx->input, attribute::kFillColors);
    const uint8_t patternAndText = bodyByte(ctx->input, attribute::kPatternAndText);
    node->colorA = colorTableEntry(fillColors & 0x0F);
    node->colorB = colorTableEntry(fillColors >> 4);
    node->pattern = patternAndText & 0x07;
    node->textColor = colorTableEntry(patternAndText >> 4);

    node->fontId = bodyByte(ctx->input, attribute::kFont);

    const uint8_t borders = bodyByte(ctx->input, attribute::kBorders);
    // Two bits for each border, lowest pair first: 0x1B gives 6, 8, 5, 0.
    for (int i = 0; i < 4; ++i) node->borderStyles[i] = kBorderStyle[(borders >> (2 * i)) & 0x03];

    node->namedStyleIndex = bodyByte(ctx->input, attribute::kNamedStyle);

    const uint8_t borderColors12 = bodyByte(ctx->input, attribute::kBorderColors12);
    const uint8_t borderColors34 = bodyByte(ctx->input, attribute::kBorderColors34);
    node->borderColors[0] = colorTableEntry(borderColors12 & 0x0F);
    node->borderColors[1] = colorTableEntry(borderColors12 >> 4);
    node->borderColors[2] = colorTableEntry(borderColors34 & 0x0F);
    node->borderColors[3] = colorTableEntry(borderColors34 >> 4);
    return 0;
}

int readFormatRecord(SheetContext *ctx) {
    auto *node = static_cast<FormatNode *>(readBodyIntoNode(ctx, sizeof(FormatNode)));
    if (!node) return 1;
    node->next = ctx->styles.formats;
    ctx->styles.formats = node;

    const uint16_t number = bodyWord(ctx->input, customFormat::kNumber);
    // Beyond adding a node, the record changes the state of the cell at hand. The code set there
    // is the low byte of the number, without the 0x70 added to the node's id.
    ctx->cell.formatCode = static_cast<uint8_t>(number & 0xFF);
    ctx->cell.formatStateFrom = nullptr;
    // Format number 5 gets id 0x75, the code by which an attribute refers to it.
    node->id = static_cast<uint16_t>(number + 0x70);
    node->text = copyBodyText(ctx, customFormat::kText);
    return 0;
}

}  // namespace wbr
