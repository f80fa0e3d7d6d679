// The six cell records: position, attribute and display text of one cell.
// Fields past a short body read as 0; nothing is read beyond the body.
#include "cells/cell_records.h"

#include <cassert>
#include <cstring>

#include "cells/attribute_resolution.h"
#include "cells/display_text.h"
#include "format/format_codes.h"
#include "records/record_reader.h"
#include "records/record_types.h"
#include "records/text_copies.h"

namespace wbr {

namespace {

// Sets the cell kind and reads the body: 0, or 1 when the body read fails.
int readCellBody(SheetContext *ctx, uint32_t cellKind) {
    ctx->cell.cellKind = cellKind;
    return readBody(ctx->input) ? 0 : 1;
}

// The common head: column, sheet, row and attribute word.
constexpr uint32_t kHeadBytes = cell::kAttributeWord + 2;

// Position and attribute of the common head.
void placeCell(SheetContext *ctx, SheetElement *element) {
    const RecordStream &in = ctx->input;
    // All three are read before the element is written, and with one length
    // check when the head is whole, as it nearly always is.
    uint32_t column, row;
    uint16_t word;
    if (in.recordLength >= kHeadBytes) {
        column = in.recordBuffer[cell::kColumn];
        row = littleWord(in.recordBuffer + cell::kRow);
        word = littleWord(in.recordBuffer + cell::kAttributeWord);
    } else {
        column = bodyByte(in, cell::kColumn);
        row = bodyWord(in, cell::kRow);
        word = bodyWord(in, cell::kAttributeWord);
    }
    element->cell.column = column + 1;
    element->cell.row = row + 1;
    const uint16_t index = attributeIndexOf(word);
    ctx->cell.attributeIndex = index ? index : 1;
    resolveCellAttributes(ctx, element);
}

// A copy of `length` bytes of text for the host, or null.
char *copyCellText(SheetContext *ctx, const char *text, uint32_t length) {
    return copyToPayload(ctx->payloadAlloc, ctx->payloadHandle, text, length);
}

// numericDisplayText gives no text for the hidden format.
char *numericText(SheetContext *ctx, SheetElement *element, double value) {
    // placeCell put the column there: a byte plus 1.
    assert(element->cell.column >= 1 && element->cell.column <= kColumnLimit);
    const int32_t width = ctx->layout.columnWidths[element->cell.column - 1];
    return numericDisplayText(ctx, element, ctx->cell.formatCode, value, ctx->cell.formatDecimals,
                              width);
}

// The value the cell holds, kept beside the text it shows.
void storeNumber(SheetContext *ctx, double value, uint8_t formula) {
    ctx->stored.kind = kStoredNumber;
    ctx->stored.formula = formula;
    ctx->stored.number = value;
}

void storeKind(SheetContext *ctx, StoredKind kind, uint8_t formula) {
    ctx->stored.kind = kind;
    ctx->stored.formula = formula;
}

// A hidden cell keeps its stored text, though it shows none.
char *bodyTextCopy(SheetContext *ctx, uint8_t formula) {
    uint32_t length = 0;
    const char *text = bodyText(ctx->input, cell::kText, &length);
    ctx->stored.kind = kStoredText;
    ctx->stored.formula = formula;
    ctx->stored.text = text;
    ctx->stored.textLength = length;
    if (ctx->cell.formatCode == kHiddenFormat) return nullptr;
    return copyCellText(ctx, text, length);
}

double bodyDouble(const SheetContext *ctx, uint32_t offset) {
    uint8_t bytes[8];
    copyBodyBytes(ctx->input, offset, bytes, sizeof bytes);
    return readDouble(ctx->input, bytes);
}

int readTextCell(SheetContext *ctx, SheetElement *element, uint8_t formula) {
    if (readCellBody(ctx, kTextCell)) return 1;
    placeCell(ctx, element);
    element->cell.displayText = bodyTextCopy(ctx, formula);
    return 0;
}

}  // namespace

int readBlankCell(SheetContext *ctx, SheetElement *element) {
    if (readCellBody(ctx, kTextCell)) return 1;
    placeCell(ctx, element);
    storeKind(ctx, kStoredBlank, 0);
    element->cell.displayText = nullptr;
    return 0;
}

int readIntegerCell(SheetContext *ctx, SheetElement *element) {
    if (readCellBody(ctx, kNumericCell)) return 1;
    placeCell(ctx, element);
    const auto value = static_cast<int16_t>(bodyWord(ctx->input, cell::kValue));
    storeNumber(ctx, static_cast<double>(value), 0);
    element->cell.displayText = numericText(ctx, element, static_cast<double>(value));
    return 0;
}

int readNumberCell(SheetContext *ctx, SheetElement *element) {
    if (readCellBody(ctx, kNumericCell)) return 1;
    placeCell(ctx, element);
    const double value = bodyDouble(ctx, cell::kValue);
    storeNumber(ctx, value, 0);
    element->cell.displayText = numericText(ctx, element, value);
    return 0;
}

int readLabelCell(SheetContext *ctx, SheetElement *element) {
    return readTextCell(ctx, element, 0);
}

// The text result of the formula before it.
int readStringCell(SheetContext *ctx, SheetElement *element) {
    return readTextCell(ctx, element, 1);
}

int readFormulaCell(SheetContext *ctx, SheetElement *element) {
    if (readCellBody(ctx, kNumericCell)) return 1;
    ctx->progress.formulaPending = 0;

    const uint16_t top = bodyWord(ctx->input, formula::kResultTop);
    if (top == formula::kStringResult) {
        ctx->progress.formulaPending = 1;
        return 0;
    }
    if (top == formula::kSpecialResult || top == formula::kSpecialResultNegative) {
        const uint16_t tag = bodyWord(ctx->input, formula::kResultTag);
        if (tag == formula::kErrorTag) {
            placeCell(ctx, element);
            storeKind(ctx, kStoredError, 1);
            static const char kErrorText[] = "ERR";
            element->cell.displayText = ctx->cell.formatCode == kHiddenFormat
                                            ? nullptr
                                            : copyCellText(ctx, kErrorText, sizeof kErrorText - 1);
            return 0;
        }
        if (tag == formula::kIntegerTag) {
            // The whole number sits in the low four bytes of the value.
            uint8_t bytes[4];
            copyBodyBytes(ctx->input, formula::kWholeResult, bytes, sizeof bytes);
            const auto whole = static_cast<int32_t>(readLong(ctx->input, bytes));
            placeCell(ctx, element);
            storeNumber(ctx, static_cast<double>(whole), 1);
            element->cell.displayText = numericText(ctx, element, static_cast<double>(whole));
            return 0;
        }
        ctx->progress.formulaPending = 1;
        return 0;
    }

    placeCell(ctx, element);
    const double value = bodyDouble(ctx, cell::kValue);
    storeNumber(ctx, value, 1);
    element->cell.displayText = numericText(ctx, element, value);
    return 0;
}

}  // namespace wbr
