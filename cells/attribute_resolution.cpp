// A cell's look: its named style's attribute first, then its own attribute on
// top, into the element and into the sheet's per-cell format state.
#include "cells/attribute_resolution.h"

#include <cstddef>
#include <cstring>

#include "records/settings_records.h"
#include "records/style_index.h"

namespace wbr {

namespace {

constexpr uint8_t kTextCellAlign = 0x0C;
constexpr uint8_t kNumericCellAlign = 0x08;

// The font's bytes that a look writes: all its fields, not the padding after
// them, which keeps what the record held.
constexpr std::size_t kFontFieldBytes = offsetof(ElementFont, extra2) + 1;

// The four bytes of a key as one word, to compare keys in one step.
inline uint32_t keyWord(const LookKey &key) {
    static_assert(sizeof key == 4);
    uint32_t word;
    std::memcpy(&word, &key, sizeof word);
    return word;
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

// The writes of one attribute, added to `look` on top of what an earlier
// attribute wrote.
void addAttribute(SheetContext *ctx, ResolvedLook &look, const AttributeNode *attribute) {
    look.formatCode = attribute->formatCode;
    if (const FormatNode *format = findFormat(ctx->styles, attribute->formatCode)) {
        look.writesCustomFormat = 1;
        look.customFormat = format->text;
    }
    look.formatDecimals = attribute->decimals;
    uint8_t horizontal = attribute->horizontalAlign;
    if (horizontal == 0)
        horizontal = ctx->cell.cellKind == CellKind::Numeric ? kNumericCellAlign : kTextCellAlign;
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
    if (const FontNode *font = findFont(ctx->styles, attribute->fontId)) {
        look.writesFont = 1;
        static_assert(sizeof look.font.face == 32);
        copyBoundedText(look.font.face, sizeof look.font.face - 1, font->face);
        look.font.size = font->size;
        look.font.bold = font->bold;
        look.font.italic = font->italic;
        look.font.underline = font->underline;
        look.font.strikeout = font->strikeout;
        look.font.extra1 = 1;
        look.font.extra2 = 0;
    }
}

// The look of the cell at hand, found through the style lists.
void resolveLook(SheetContext *ctx, ResolvedLook &look) {
    look = ResolvedLook{};
    look.key.attributeIndex = ctx->cell.attributeIndex;
    look.key.cellKind = ctx->cell.cellKind;
    const AttributeNode *own = findAttribute(ctx->styles, ctx->host, ctx->cell.attributeIndex);
    if (!own) return;
    look.key.found = 1;
    if (const NamedStyleNode *style = findNamedStyle(ctx->styles, own->namedStyleIndex)) {
        look.writesStyleName = 1;
        static_assert(sizeof look.styleName == sizeof ctx->cell.styleName);
        copyBoundedText(look.styleName, sizeof look.styleName - 1, style->name);
        if (const AttributeNode *styleAttribute =
                findAttribute(ctx->styles, ctx->host, style->attributeIndex))
            addAttribute(ctx, look, styleAttribute);
    }
    addAttribute(ctx, look, own);
}

// Writes a look of an attribute that exists into the cell state and the
// element, every field it holds, field by field, so that the bytes between
// the fields stay as they were. It calls nothing, and is inlined in both its
// callers: on the path of nearly every cell it then saves no registers.
[[gnu::always_inline]] inline int applyLook(SheetContext *ctx, SheetElement *element,
                                            const ResolvedLook &look) {
    CellState &state = ctx->cell;
    // The cell state is the module's own: what it holds is known.
    if (state.formatStateFrom != &look) {
        if (look.writesStyleName)
            std::memcpy(state.styleName, look.styleName, sizeof look.styleName);
        state.formatCode = look.formatCode;
        state.formatDecimals = look.formatDecimals;
        // The format's own text: the style lists keep it until the sheet's close.
        if (look.writesCustomFormat) state.customFormat = look.customFormat;
        state.formatStateFrom = &look;
    }
    // Taken before the element is written: the compiler cannot tell that
    // the element is not the look, and would read the look again.
    const uint16_t alignFlags = look.alignFlags;
    const uint32_t textColor = look.textColor;
    const uint32_t fillColor = look.fillColor;
    const uint32_t hasBorders = look.hasBorders;
    const bool writesBorders = look.writesBorders;
    const bool writesFont = look.writesFont;
    CellPayload &cell = element->cell;
    cell.alignFlags = alignFlags;
    cell.textColor = textColor;
    cell.fillColor = fillColor;
    cell.hasBorders = hasBorders;
    cell.hasFont = 1;
    if (writesBorders)
        for (int i = 0; i < 4; ++i) {
            cell.borders[i].style = look.borderStyles[i];
            cell.borders[i].color = look.borderColors[i];
        }
    if (writesFont) std::memcpy(&cell.font, &look.font, kFontFieldBytes);
    return 0;
}

// Out of line: a sheet's cells resolve only a few looks, and the path that
// applies a kept look then calls nothing and saves no registers.
[[gnu::noinline]] int resolveAndApply(SheetContext *ctx, SheetElement *element,
                                      ResolvedLook &look) {
    // The entry is written again: the state no longer holds what it held.
    if (ctx->cell.formatStateFrom == &look) ctx->cell.formatStateFrom = nullptr;
    resolveLook(ctx, look);
    if (!look.key.found) return 0;
    return applyLook(ctx, element, look);
}

}  // namespace

int resolveCellAttributes(SheetContext *ctx, SheetElement *element) {
    if (!ctx->styles.attributes) {
        CellPayload &cell = element->cell;
        cell.hasFont = 0;
        cell.auxValue = 0;
        cell.hasBorders = 0;
        cell.fillColor = WBR_NO_FILL;
        cell.textColor = WBR_NEUTRAL_TEXT_COLOR;
        cell.alignFlags = WBR_NEUTRAL_ALIGN_FLAGS;
        return 0;
    }

    // Runs of cells share a few attributes: their looks are resolved once.
    // A cell whose attribute does not exist matches no entry and is looked
    // up each time, to find that nothing is written.
    CellState &state = ctx->cell;
    const uint16_t index = state.attributeIndex;
    const CellKind kind = state.cellKind;
    ResolvedLook &look =
        state.looks[(index * 2u + static_cast<uint32_t>(kind)) % kResolvedLookSlots].look;
    if (keyWord(look.key) != keyWord(LookKey{index, kind, 1}))
        return resolveAndApply(ctx, element, look);
    return applyLook(ctx, element, look);
}

}  // namespace wbr
