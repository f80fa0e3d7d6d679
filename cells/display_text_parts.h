// The two quick pieces of numericDisplayText, each standing in for a plain
// computation that gives the same result: the fit width kept by column (for
// fitWidthOf) and the length of the formed text up to a NUL (for strnlen).
// Inline, for numericDisplayText and for the tests that hold each against
// its plain computation.
#ifndef WBR_CELLS_DISPLAY_TEXT_PARTS_H
#define WBR_CELLS_DISPLAY_TEXT_PARTS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "format/format_value.h"
#include "format/text_buffer.h"
#include "records/cell_state.h"

namespace wbr {

// The high bit of each zero byte of `word` (and perhaps of a 0x01 byte above
// a zero one): non-zero exactly when the word holds a zero byte.
constexpr uint64_t zeroBytesOf(uint64_t word) {
    constexpr uint64_t kEveryByte = 0x0101010101010101u;
    return (word - kEveryByte) & ~word & (kEveryByte << 7);
}

// The bytes before the text's first NUL: its length, unless a form put a NUL
// inside it. Looked at eight bytes at a time, as a NUL is all but never there:
// a text of eight bytes or more as its first and last eight and those between;
// a shorter one lies in the first eight bytes of its area, which must be
// there (numericDisplayText clears them before the forms write), so it is one
// load whose bytes past the text are made non-zero.
inline size_t bytesBeforeNul(const TextBuffer &text) {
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
inline int32_t keptFitWidth(FitWidthMemo *fits, const CellPayload &cell, int32_t columnWidth) {
    const uint32_t fontSize = cell.hasFont ? cell.font.size : 0;
    // Any column number gives a slot; the one a cell reader gives is 1 to 256.
    FitWidthMemo &memo = fits[(cell.column - 1) % kFitWidthSlots];
    if (memo.columnWidth == columnWidth && memo.fontSize == fontSize) return memo.fitWidth;
    memo.columnWidth = columnWidth;
    memo.fontSize = fontSize;
    memo.fitWidth = fitWidthOf(cell, columnWidth);
    return memo.fitWidth;
}

}  // namespace wbr

#endif
