#include "cells/display_text.h"

#include <bit>
#include <cstring>

#include "format/format_codes.h"
#include "format/format_value.h"
#include "records/text_copies.h"

namespace wbr {

namespace {

// The high bit of each zero byte of `word` (and perhaps of a 0x01 byte above
// a zero one): non-zero exactly when the word holds a zero byte.
constexpr uint64_t zeroBytesOf(uint64_t word) {
    constexpr uint64_t kEveryByte = 0x0101010101010101u;
    return (word - kEveryByte) & ~word & (kEveryByte << 7);
}

// The bytes before the text's first NUL: its length, unless a form put a NUL
// inside it. Looked at eight bytes at a time, as a NUL is all but never there:
// a text of eight bytes or more as its first and last eight and those between;
// a shorter one lies in the first eight bytes of its area, which are all set
// (cleared before the forms write), so it is one load whose bytes past the
// text are made non-zero.
size_t bytesBeforeNul(const TextBuffer &text) {
    const char *data = text.data;
    const size_t length = text.length;
    uint64_t word;
    uint64_t zero;
    std::memcpy(&word, data, 8);
    if (length >= 8) {
        zero = zeroBytesOf(word);
        std::memcpy(&word, data + length - 8, 8);
        zero |= zeroBytesOf(word);
        for (size_t at = 8; at + 8 < length; at += 8) {
            std::memcpy(&word, data + at, 8);
            zero |= zeroBytesOf(word);
        }
    } else {
        // All ones over the bytes from `length` on, wherever they sit in the word.
        const uint64_t past = std::endian::native == std::endian::little
                                  ? ~uint64_t{0} << (8 * length)
                                  : ~uint64_t{0} >> (8 * length);
        zero = zeroBytesOf(word | past);
    }
    return zero ? std::strlen(data) : length;
}

// fitWidthOf the cell, worked out only for a column width and font size
// not met before in the cell's column (or since).
int32_t memoFitWidth(FitWidthMemo *fits, const CellPayload &cell, int32_t columnWidth) {
    const uint32_t fontSize = cell.hasFont ? cell.font.size : 0;
    // Any column number gives a slot; the one a cell reader gives is 1 to 256.
    FitWidthMemo &memo = fits[(cell.column - 1) % kFitWidthSlots];
    if (memo.columnWidth == columnWidth && memo.fontSize == fontSize) return memo.fitWidth;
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
    static_assert(kDisplayTextArea >= 8);
    std::memset(storage, 0, 8);  // for bytesBeforeNul
    TextBuffer text = textOver(storage, sizeof storage);
    formatValue(in, &outcome, &text);
    element->cell.alignFlags = outcome.alignFlags;
    ctx->cell.pictureSection = outcome.pictureSection;
    if (text.length == 0) return nullptr;
    return copyToPayload(ctx->payloadAlloc, ctx->payloadHandle, text.data, bytesBeforeNul(text));
}

}  // namespace wbr
