#include "cells/display_text.h"

#include <cstring>

#include "format/format_codes.h"
#include "format/format_value.h"
#include "records/text_copies.h"

namespace wbr {

namespace {

// The bytes before the text's first NUL: its length, unless a form put a NUL
// inside it. Looked at eight bytes at a time, as a NUL is all but never there.
size_t bytesBeforeNul(const TextBuffer &text) {
    const char *data = text.data;
    const size_t length = text.length;
    constexpr uint64_t kEveryByte = 0x0101010101010101u;
    uint64_t zero = 0;
    if (length >= 8) {
        uint64_t word;
        for (size_t at = 0; at + 8 < length; at += 8) {
            std::memcpy(&word, data + at, 8);
            zero |= (word - kEveryByte) & ~word & (kEveryByte << 7);
        }
        std::memcpy(&word, data + length - 8, 8);
        zero |= (word - kEveryByte) & ~word & (kEveryByte << 7);
    } else {
        for (size_t at = 0; at < length; ++at) zero |= data[at] == '\0';
    }
    return zero ? std::strlen(data) : length;
}

// fitWidthOf the cell, worked out only for a column width and font size
// not met before (or whose slot another pair took since).
int32_t memoFitWidth(FitWidthMemo *fits, const CellPayload &cell, int32_t columnWidth) {
    const uint32_t fontSize = cell.hasFont ? cell.font.size : 0;
    const uint32_t mixed = static_cast<uint32_t>(columnWidth) * 2654435761u + fontSize * 40503u;
    const uint32_t slot = (mixed >> 16) % kFitWidthSlots;
    FitWidthMemo &memo = fits[slot];
    if (memo.known && memo.columnWidth == columnWidth && memo.fontSize == fontSize)
        return memo.fitWidth;
    memo.known = 1;
    memo.columnWidth = columnWidth;
    memo.fontSize = fontSize;
    memo.fitWidth = fitWidthOf(cell, columnWidth);
    return memo.fitWidth;
}

}  // namespace

char *numericDisplayText(SheetContext *ctx, SheetElement *element, uint8_t formatCode, double value,
                         uint8_t decimals, int32_t columnWidth) {
    if (columnWidth == 0 || formatCode == kHiddenFormat) return nullptr;
    const FormatInput in{formatCode,
                         decimals,
                         ctx->cell.customFormat,
                         ctx->cell.styleName,
                         value,
                         memoFitWidth(ctx->cell.fits, element->cell, columnWidth),
                         ctx->page.fileVersion,
                         ctx->host};
    FormatOutcome outcome{element->cell.alignFlags, ctx->cell.pictureSection};
    char storage[kDisplayTextArea];
    TextBuffer text = textOver(storage, sizeof storage);
    formatValue(in, &outcome, &text);
    element->cell.alignFlags = outcome.alignFlags;
    ctx->cell.pictureSection = outcome.pictureSection;
    if (text.length == 0) return nullptr;
    return copyToPayload(ctx->payloadAlloc, ctx->payloadHandle, text.data, bytesBeforeNul(text));
}

}  // namespace wbr
