// A cell's look: its named style's attribute first, then its own attribute on
// top, into the element and into the sheet's per-cell format state.
#include "cells/attribute_resolution.h"

#include <cstring>

#include "records/text_copies.h"

namespace wbr {

namespace {

constexpr uint16_t kAlignWithoutAttributes = 0x008E;
constexpr uint8_t kTextCellAlign = 0x0C;
constexpr uint8_t kNumericCellAlign = 0x08;

template <typename Node>
const Node *walkToNode(const Node *head, uint32_t key) {
    for (const Node *node = head; node; node = node->next)
        if (node->id == key) return node;
    return nullptr;
}

// The first node from the head whose id is `key`, through the sheet's index
// for the keys it covers and by a walk for any other.
template <typename Node, std::size_t kKeys>
const Node *findNode(const Node *head, const Node *&indexedHead, const Node *(&table)[kKeys],
                     uint32_t key) {
    if (key >= kKeys) return walkToNode(head, key);
    if (indexedHead != head) {
        for (const Node *&entry : table) entry = nullptr;
        for (const Node *node = head; node; node = node->next)
            if (node->id < kKeys && !table[node->id]) table[node->id] = node;
        indexedHead = head;
    }
    return table[key];
}

// The pool block for large attribute ids, emptied, or null when the pool
// cannot hold it.
const AttributeNode **emptyLargeAttributeTable(SheetContext *ctx) {
    StyleIndex &index = ctx->styleIndex;
    HostServices *host = ctx->host;
    if (index.largeAttributes)
        std::memset(index.largeAttributes, 0, kAttributeIdCount * sizeof *index.largeAttributes);
    else
        index.largeAttributes = static_cast<const AttributeNode **>(
            host->calloc(&host->pool, kAttributeIdCount, sizeof *index.largeAttributes));
    return index.largeAttributes;
}

// Builds the attribute tables for the current list head: the inline table
// always, the large-id table once the list holds a large id.
void indexAttributes(SheetContext *ctx) {
    StyleIndex &index = ctx->styleIndex;
    for (const AttributeNode *&entry : index.attributes) entry = nullptr;
    index.hasLargeAttributeIds = 0;
    const AttributeNode **large = nullptr;
    for (const AttributeNode *node = ctx->attributes; node; node = node->next) {
        const uint16_t id = node->id;
        if (id < kAttributeKeyLimit) {
            if (!index.attributes[id]) index.attributes[id] = node;
            continue;
        }
        if (!index.hasLargeAttributeIds) {
            index.hasLargeAttributeIds = 1;
            large = emptyLargeAttributeTable(ctx);
        }
        if (large && !large[id]) large[id] = node;
    }
    index.attributesHead = ctx->attributes;
}

const FormatNode *findFormat(SheetContext *ctx, uint8_t code) {
    StyleIndex &index = ctx->styleIndex;
    return findNode<FormatNode>(ctx->formats, index.formatsHead, index.formats, code);
}

const FontNode *findFont(SheetContext *ctx, uint8_t id) {
    StyleIndex &index = ctx->styleIndex;
    return findNode<FontNode>(ctx->fonts, index.fontsHead, index.fonts, id);
}

// Copies at most `limit` bytes of text and a NUL into a cleared area of
// limit + 1 bytes.
void copyBoundedText(char *area, uint32_t limit, const char *text) {
    std::memset(area, 0, limit + 1);
    if (!text) return;
    uint32_t length = 0;
    while (length < limit && text[length]) ++length;
    std::memcpy(area, text, length);
}

// Replaces the sheet's custom format text with a copy of `text`; the old one
// goes back to the host first. A format whose text was lost leaves none.
void replaceCustomFormat(SheetContext *ctx, const char *text) {
    if (ctx->customFormat) {
        ctx->host->free(&ctx->host->pool, ctx->customFormat);
        ctx->customFormat = nullptr;
    }
    if (text) ctx->customFormat = copyToPool(ctx->host, text, std::strlen(text));
}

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

const AttributeNode *findAttribute(SheetContext *ctx, uint16_t id) {
    StyleIndex &index = ctx->styleIndex;
    if (index.attributesHead != ctx->attributes) indexAttributes(ctx);
    if (id < kAttributeKeyLimit) return index.attributes[id];
    // No node has such an id: a walk would find none.
    if (!index.hasLargeAttributeIds) return nullptr;
    if (index.largeAttributes) return index.largeAttributes[id];
    return walkToNode(ctx->attributes, id);
}

const NamedStyleNode *findNamedStyle(SheetContext *ctx, uint8_t id) {
    StyleIndex &index = ctx->styleIndex;
    return findNode<NamedStyleNode>(ctx->namedStyles, index.namedStylesHead, index.namedStyles, id);
}

void releaseStyleIndex(SheetContext *ctx) {
    StyleIndex &index = ctx->styleIndex;
    if (index.largeAttributes) ctx->host->free(&ctx->host->pool, index.largeAttributes);
    std::memset(&index, 0, sizeof index);
}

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

int applyAttribute(SheetContext *ctx, SheetElement *element, const AttributeNode *attribute) {
    CellPayload &cell = element->cell;

    ctx->formatCode = attribute->formatCode;
    if (const FormatNode *format = findFormat(ctx, attribute->formatCode))
        replaceCustomFormat(ctx, format->text);
    ctx->formatDecimals = attribute->decimals;

    uint8_t horizontal = attribute->horizontalAlign;
    if (horizontal == 0) horizontal = ctx->cellKind == 2 ? kNumericCellAlign : kTextCellAlign;
    cell.alignFlags =
        static_cast<uint16_t>(attribute->verticalAlign | horizontal | attribute->wrap);

    cell.textColor = attribute->textColor;
    cell.fillColor = blendFill(attribute->colorA, attribute->colorB, attribute->pattern);

    const uint8_t *styles = attribute->borderStyles;
    if (styles[0] == 0 && styles[1] == 0 && styles[2] == 0 && styles[3] == 0) {
        cell.hasBorders = 0;
    } else {
        cell.hasBorders = 1;
        for (int i = 0; i < 4; ++i) {
            cell.borders[i].style = styles[i];
            cell.borders[i].color = attribute->borderColors[i];
        }
    }

    cell.hasFont = 1;
    if (const FontNode *font = findFont(ctx, attribute->fontId)) {
        copyBoundedText(cell.font.face, sizeof cell.font.face - 1, font->face);
        cell.font.size = font->size;
        cell.font.bold = font->bold;
        cell.font.italic = font->italic;
        cell.font.underline = font->underline;
        cell.font.strikeout = font->strikeout;
        cell.font.extra1 = 1;
        cell.font.extra2 = 0;
    }
    return 0;
}

int resolveCellAttributes(SheetContext *ctx, SheetElement *element) {
    if (!ctx->attributes) {
        CellPayload &cell = element->cell;
        cell.hasFont = 0;
        cell.auxValue = 0;
        cell.hasBorders = 0;
        cell.fillColor = 0xFFFFFFFF;
        cell.textColor = 0;
        cell.alignFlags = kAlignWithoutAttributes;
        return 0;
    }

    const AttributeNode *own = findAttribute(ctx, ctx->attributeIndex);
    if (!own) return 0;

    if (const NamedStyleNode *style = findNamedStyle(ctx, own->namedStyleIndex)) {
        copyBoundedText(ctx->styleName, sizeof ctx->styleName - 1, style->name);
        if (const AttributeNode *styleAttribute = findAttribute(ctx, style->attributeIndex))
            applyAttribute(ctx, element, styleAttribute);
    }
    applyAttribute(ctx, element, own);
    return 0;
}

}  // namespace wbr
