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

// Gives the sheet's own copy of a custom format text back to the host.
void releaseCustomFormatCopy(SheetContext *ctx) {
    if (!ctx->cell.customFormatCopy) return;
    ctx->host->free(&ctx->host->pool, ctx->cell.customFormatCopy);
    ctx->cell.customFormatCopy = nullptr;
}

// Replaces the sheet's custom format text with a copy of `text`; the old one
// goes back to the host first. A format whose text was lost leaves none.
void replaceCustomFormat(SheetContext *ctx, const char *text) {
    // The text already held is the same: keep it.
    if (ctx->cell.customFormat && text && std::strcmp(ctx->cell.customFormat, text) == 0) return;
    releaseCustomFormatCopy(ctx);
    ctx->cell.customFormat = nullptr;
    if (!text) return;
    ctx->cell.customFormatCopy = copyToPool(ctx->host, text, std::strlen(text));
    ctx->cell.customFormat = ctx->cell.customFormatCopy;
}

// Makes the custom format's own text (or none, when it was lost) the sheet's:
// the style lists keep their texts until the sheet's close.
void useCustomFormat(SheetContext *ctx, const char *text) {
    releaseCustomFormatCopy(ctx);
    ctx->cell.customFormat = text;
}

// The writes of applyAttribute for one attribute, added to `look` on top of
// what an earlier attribute wrote.
void addAttribute(SheetContext *ctx, ResolvedLook &look, const AttributeNode *attribute) {
    look.formatCode = attribute->formatCode;
    if (const FormatNode *format = findFormat(ctx->styles, attribute->formatCode)) {
        look.writesCustomFormat = 1;
        look.customFormat = format->text;
    }
    look.formatDecimals = attribute->decimals;
    uint8_t horizontal = attribute->horizontalAlign;
    if (horizontal == 0) horizontal = ctx->cell.cellKind == 2 ? kNumericCellAlign : kTextCellAlign;
    look.alignFlags =
        static_cast<uint16_t>(attribute->verticalAlign | horizontal | attribute->wrap);
    look.textColor = attribute->textColor;
    look.fillColor = blendFill(attribute->colorA, attribute->colorB, attribute->pattern);
    const uint8_t *styles = attribute->borderStyles;
    if (styles[0] == 0 && styles[1] == 0 && styles[2] == 0 && styles[3] == 0) {
        look.hasBorders = 0;
    } else {
        look.hasBorders = 1;
        look.writesBorders = 1;
        for (int i = 0; i < 4; ++i) {
            look.borderStyles[i] = styles[i];
            look.borderColors[i] = attribute->borderColors[i];
        }
    }
    if (const FontNode *font = findFont(ctx->styles, attribute->fontId)) look.font = font;
}

// The look of the cell at hand, found through the style lists.
void resolveLook(SheetContext *ctx, ResolvedLook &look) {
    look = ResolvedLook{};
    look.attributeIndex = ctx->cell.attributeIndex;
    look.cellKind = static_cast<uint8_t>(ctx->cell.cellKind);
    const AttributeNode *own = findAttribute(ctx->styles, ctx->host, ctx->cell.attributeIndex);
    if (!own) return;
    look.found = 1;
    if (const NamedStyleNode *style = findNamedStyle(ctx->styles, own->namedStyleIndex)) {
        look.style = style;
        if (const AttributeNode *styleAttribute =
                findAttribute(ctx->styles, ctx->host, style->attributeIndex))
            addAttribute(ctx, look, styleAttribute);
    }
    addAttribute(ctx, look, own);
    // The two texts as they will stand, NUL-padded, for one copy each.
    static_assert(sizeof look.face == sizeof(ElementFont::face));
    static_assert(sizeof look.styleName == sizeof ctx->cell.styleName);
    if (look.font) copyBoundedText(look.face, sizeof look.face - 1, look.font->face);
    if (look.style) copyBoundedText(look.styleName, sizeof look.styleName - 1, look.style->name);
}

// Writes a look as applyAttribute would have, field by field, so that the
// bytes between the fields stay as they were.
void applyLook(SheetContext *ctx, SheetElement *element, const ResolvedLook &look) {
    if (!look.found) return;
    if (look.style && look.style != ctx->cell.writtenStyle) {
        std::memcpy(ctx->cell.styleName, look.styleName, sizeof look.styleName);
        ctx->cell.writtenStyle = look.style;
    }
    ctx->cell.formatCode = look.formatCode;
    if (look.writesCustomFormat) useCustomFormat(ctx, look.customFormat);
    ctx->cell.formatDecimals = look.formatDecimals;
    CellPayload &cell = element->cell;
    cell.alignFlags = look.alignFlags;
    cell.textColor = look.textColor;
    cell.fillColor = look.fillColor;
    cell.hasBorders = look.hasBorders;
    if (look.writesBorders)
        for (int i = 0; i < 4; ++i) {
            cell.borders[i].style = look.borderStyles[i];
            cell.borders[i].color = look.borderColors[i];
        }
    cell.hasFont = 1;
    if (const FontNode *font = look.font; font && font != ctx->cell.writtenFont) {
        ctx->cell.writtenFont = font;
        std::memcpy(cell.font.face, look.face, sizeof look.face);
        cell.font.size = font->size;
        cell.font.bold = font->bold;
        cell.font.italic = font->italic;
        cell.font.underline = font->underline;
        cell.font.strikeout = font->strikeout;
        cell.font.extra1 = 1;
        cell.font.extra2 = 0;
    }
}

}  // namespace

int applyAttribute(SheetContext *ctx, SheetElement *element, const AttributeNode *attribute) {
    assert(attribute);
    ctx->cell.lastLook = nullptr;
    ctx->cell.writtenFont = nullptr;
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

    // Runs of cells share a few attributes: their looks are resolved once.
    const uint16_t index = ctx->cell.attributeIndex;
    const auto kind = static_cast<uint8_t>(ctx->cell.cellKind);
    ResolvedLook &look = ctx->cell.looks[(index * 2u + kind) % kResolvedLookSlots];
    if (look.attributeIndex != index || look.cellKind != kind || index == 0) {
        resolveLook(ctx, look);
    } else if (&look == ctx->cell.lastLook && element == ctx->cell.lastElement &&
               element->kind == static_cast<uint32_t>(SheetElementKind::Cell)) {
        // The cell before had this look, and nothing but the forms has written
        // the element since: only what they may change is written again.
        if (look.found) {
            ctx->cell.formatCode = look.formatCode;
            ctx->cell.formatDecimals = look.formatDecimals;
            element->cell.alignFlags = look.alignFlags;
        }
        return 0;
    }
    if (element != ctx->cell.lastElement ||
        element->kind != static_cast<uint32_t>(SheetElementKind::Cell)) {
        // The element holds no cell of ours: everything is written.
        ctx->cell.writtenFont = nullptr;
        ctx->cell.writtenStyle = nullptr;
    }
    applyLook(ctx, element, look);
    ctx->cell.lastLook = &look;
    ctx->cell.lastElement = element;
    return 0;
}

}  // namespace wbr
