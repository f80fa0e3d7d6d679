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

// Replaces the sheet's custom format text with a copy of `text`; the old copy
// goes back to the host first. A format whose text was lost leaves none.
void replaceCustomFormat(SheetContext *ctx, const char *text) {
    // The text already held is the same: keep it.
    if (ctx->cell.customFormat && text && std::strcmp(ctx->cell.customFormat, text) == 0) return;
    if (ctx->cell.customFormatCopy) {
        ctx->host->free(&ctx->host->pool, ctx->cell.customFormatCopy);
        ctx->cell.customFormatCopy = nullptr;
    }
    ctx->cell.customFormat = nullptr;
    if (!text) return;
    ctx->cell.customFormatCopy = copyToPool(ctx->host, text, std::strlen(text));
    ctx->cell.customFormat = ctx->cell.customFormatCopy;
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

// The font's fields but its face, as applyAttribute writes them.
void writeFontFields(CellPayload &cell, const FontNode *font) {
    cell.font.size = font->size;
    cell.font.bold = font->bold;
    cell.font.italic = font->italic;
    cell.font.underline = font->underline;
    cell.font.strikeout = font->strikeout;
    cell.font.extra1 = 1;
    cell.font.extra2 = 0;
}

// The font of a resolved look, its face already cut and padded.
void writeFont(CellPayload &cell, const ResolvedLook &look, const FontNode *font) {
    std::memcpy(cell.font.face, look.face, sizeof look.face);
    writeFontFields(cell, font);
}

// Writes a look as applyAttribute would have, field by field, so that the
// bytes between the fields stay as they were. The font and the style name
// are written only when they are not already those of the look. It calls
// nothing, and is inlined in both its callers: on the path of nearly every
// cell it then saves no registers.
[[gnu::always_inline]] inline void applyLook(SheetContext *ctx, SheetElement *element,
                                             const ResolvedLook &look) {
    if (!look.found) return;
    CellState &state = ctx->cell;
    if (look.style && look.style != state.writtenStyle) {
        std::memcpy(state.styleName, look.styleName, sizeof look.styleName);
        state.writtenStyle = look.style;
    }
    state.formatCode = look.formatCode;
    state.formatDecimals = look.formatDecimals;
    // The format's own text: the style lists keep it until the sheet's close.
    if (look.writesCustomFormat) state.customFormat = look.customFormat;
    // Taken before the element is written: the compiler cannot tell that
    // the element's fields are not the look's, and would read them again.
    const uint16_t alignFlags = look.alignFlags;
    const uint32_t textColor = look.textColor;
    const uint32_t fillColor = look.fillColor;
    const uint32_t hasBorders = look.hasBorders;
    const FontNode *font = look.font;
    const bool newFont = font && font != state.writtenFont;
    CellPayload &cell = element->cell;
    cell.alignFlags = alignFlags;
    cell.textColor = textColor;
    cell.fillColor = fillColor;
    cell.hasBorders = hasBorders;
    cell.hasFont = 1;
    if (look.writesBorders)
        for (int i = 0; i < 4; ++i) {
            cell.borders[i].style = look.borderStyles[i];
            cell.borders[i].color = look.borderColors[i];
        }
    if (newFont) {
        state.writtenFont = font;
        writeFont(cell, look, font);
    }
}

// Applies a look and keeps it as the one the element holds.
int applyAndKeep(SheetContext *ctx, SheetElement *element, const ResolvedLook &look) {
    CellState &state = ctx->cell;
    if (element != state.lastElement ||
        element->kind != static_cast<uint32_t>(SheetElementKind::Cell)) {
        // The element holds no cell of ours: everything is written.
        state.writtenFont = nullptr;
        state.writtenStyle = nullptr;
    }
    applyLook(ctx, element, look);
    state.lastLook = &look;
    state.lastElement = element;
    return 0;
}

// Out of line: a sheet's cells resolve only a few looks, and the path that
// applies a kept look then calls nothing and saves no registers.
[[gnu::noinline]] int resolveAndApply(SheetContext *ctx, SheetElement *element,
                                      ResolvedLook &look) {
    resolveLook(ctx, look);
    return applyAndKeep(ctx, element, look);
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
        writeFontFields(cell, font);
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
    CellState &state = ctx->cell;
    const uint16_t index = state.attributeIndex;
    const auto kind = static_cast<uint8_t>(state.cellKind);
    ResolvedLook &look = state.looks[(index * 2u + kind) % kResolvedLookSlots];
    if (look.attributeIndex != index || look.cellKind != kind || index == 0)
        return resolveAndApply(ctx, element, look);
    if (&look == state.lastLook && element == state.lastElement &&
        element->kind == static_cast<uint32_t>(SheetElementKind::Cell)) {
        // The cell before had this look, and nothing but the forms has written
        // the element since: only what they may change is written again.
        if (look.found) {
            state.formatCode = look.formatCode;
            state.formatDecimals = look.formatDecimals;
            element->cell.alignFlags = look.alignFlags;
        }
        return 0;
    }
    return applyAndKeep(ctx, element, look);
}

}  // namespace wbr
