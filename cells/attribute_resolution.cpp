// A cell's look: its named style's attribute first, then its own attribute on
// top, into the element and into the sheet's per-cell format state.
#include "cells/attribute_resolution.h"

#include <cassert>
#include <cstring>

#include "records/settings_records.h"
#include "records/style_index.h"
#include "records/text_copies.h"

namespace wbr {

namespace {

constexpr uint16_t kAlignWithoutAttributes = 0x008E;
constexpr uint8_t kTextCellAlign = 0x0C;
constexpr uint8_t kNumericCellAlign = 0x08;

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
    if (ctx->cell.customFormat) {
        ctx->host->free(&ctx->host->pool, ctx->cell.customFormat);
        ctx->cell.customFormat = nullptr;
    }
    if (text) ctx->cell.customFormat = copyToPool(ctx->host, text, std::strlen(text));
}

}  // namespace

int applyAttribute(SheetContext *ctx, SheetElement *element, const AttributeNode *attribute) {
    assert(attribute);
    CellPayload &cell = element->cell;

    ctx->cell.formatCode = attribute->formatCode;
    if (const FormatNode *format = findFormat(ctx->styles, attribute->formatCode))
        replaceCustomFormat(ctx, format->text);
    ctx->cell.formatDecimals = attribute->decimals;

    uint8_t horizontal = attribute->horizontalAlign;
    if (horizontal == 0) horizontal = ctx->cell.cellKind == 2 ? kNumericCellAlign : kTextCellAlign;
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
    if (const FontNode *font = findFont(ctx->styles, attribute->fontId)) {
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
    if (!ctx->styles.attributes) {
        CellPayload &cell = element->cell;
        cell.hasFont = 0;
        cell.auxValue = 0;
        cell.hasBorders = 0;
        cell.fillColor = 0xFFFFFFFF;
        cell.textColor = 0;
        cell.alignFlags = kAlignWithoutAttributes;
        return 0;
    }

    const AttributeNode *own = findAttribute(ctx->styles, ctx->host, ctx->cell.attributeIndex);
    if (!own) return 0;

    if (const NamedStyleNode *style = findNamedStyle(ctx->styles, own->namedStyleIndex)) {
        copyBoundedText(ctx->cell.styleName, sizeof ctx->cell.styleName - 1, style->name);
        if (const AttributeNode *styleAttribute =
                findAttribute(ctx->styles, ctx->host, style->attributeIndex))
            applyAttribute(ctx, element, styleAttribute);
    }
    applyAttribute(ctx, element, own);
    return 0;
}

}  // namespace wbr
