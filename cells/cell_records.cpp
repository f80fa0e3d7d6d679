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
int readCellBody(SheetContext *ctx, CellKind cellKind) {
    ctx->cell.cellKind = cellKind;
    return readRecordBody(ctx->input) ? 0 : 1;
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

char *bodyTextCopy(SheetContext *ctx) {
    if (ctx->cell.formatCode == kHiddenFormat) return nullptr;
    uint32_t length = 0;
    const char *text = bodyText(ctx->input, cell::kText, &length);
    return copyCellText(ctx, text, length);
}

double bodyDouble(const SheetContext *ctx, uint32_t offset) {
    uint8_t bytes[8];
    copyBodyBytes(ctx->input, offset, bytes, sizeof bytes);
    return readDouble(ctx->input, bytes);
}

// What a formula record's cached result is, by the word at offsets 12 to 13
// and the tag at 10 to 11.
enum class FormulaResult {
    String,   // in the 0x33 record that follows
    Error,    // "ERR"
    Whole,    // a 32-bit whole number
    Nothing,  // nothing to show
    Number,   // the double at offset 6
};

FormulaResult formulaResultOf(const RecordStream &in) {
    const uint16_t top = bodyWord(in, formula::kResultTop);
    if (top == formula::kStringResult) return FormulaResult::String;
    if (top != formula::kSpecialResult && top != formula::kSpecialResultNegative)
        return FormulaResult::Number;
    const uint16_t tag = bodyWord(in, formula::kResultTag);
    if (tag == formula::kErrorTag) return FormulaResult::Error;
    if (tag == formula::kIntegerTag) return FormulaResult::Whole;
    return FormulaResult::Nothing;
}

// The whole number sits in the low four bytes of the value.
int32_t wholeResultOf(const RecordStream &in) {
    uint8_t bytes[4];
    copyBodyBytes(in, formula::kWholeResult, bytes, sizeof bytes);
    return static_cast<int32_t>(readLong(in, bytes));
}

int readTextCell(SheetContext *ctx, SheetElement *element) {
    if (readCellBody(ctx, CellKind::Text)) return 1;
    placeCell(ctx, element);
    element->cell.displayText = bodyTextCopy(ctx);
    return 0;
}

}  // namespace

int readBlankCell(SheetContext *ctx, SheetElement *element) {
    if (readCellBody(ctx, CellKind::Text)) return 1;
    placeCell(ctx, element);
    element->cell.displayText = nullptr;
    return 0;
}

int readIntegerCell(SheetContext *ctx, SheetElement *element) {
    if (readCellBody(ctx, CellKind::Numeric)) return 1;
    placeCell(ctx, element);
    const auto value = static_cast<int16_t>(bodyWord(ctx->input, cell::kValue));
    element->cell.displayText = numericText(ctx, element, static_cast<double>(value));
    return 0;
}

int readNumberCell(SheetContext *ctx, SheetElement *element) {
    if (readCellBody(ctx, CellKind::Numeric)) return 1;
    placeCell(ctx, element);
    element->cell.displayText = numericText(ctx, element, bodyDouble(ctx, cell::kValue));
    return 0;
}

int readLabelCell(SheetContext *ctx, SheetElement *element) { return readTextCell(ctx, element); }

int readStringCell(SheetContext *ctx, SheetElement *element) { return readTextCell(ctx, element); }

int readFormulaCell(SheetContext *ctx, SheetElement *element) {
    if (readCellBody(ctx, CellKind::Numeric)) return 1;
    ctx->progress.formulaPending = 0;

    switch (formulaResultOf(ctx->input)) {
        case FormulaResult::String:
        case FormulaResult::Nothing: ctx->progress.formulaPending = 1; return 0;
        case FormulaResult::Error: {
            placeCell(ctx, element);
            static const char kErrorText[] = "ERR";
            element->cell.displayText = ctx->cell.formatCode == kHiddenFormat
                                            ? nullptr
                                            : copyCellText(ctx, kErrorText, sizeof kErrorText - 1);
            return 0;
        }
        case FormulaResult::Whole: {
            const int32_t whole = wholeResultOf(ctx->input);
            placeCell(ctx, element);
            element->cell.displayText = numericText(ctx, element, static_cast<double>(whole));
            return 0;
        }
        case FormulaResult::Number: break;
    }
    placeCell(ctx, element);
    element->cell.displayText = numericText(ctx, element, bodyDouble(ctx, cell::kValue));
    return 0;
}

bool readRecordValue(const SheetContext *ctx, RecordValue *out) {
    const RecordStream &in = ctx->input;
    *out = RecordValue{};
    switch (in.recordType) {
        case record::kBlankCell: out->kind = RecordValue::Blank; return true;
        case record::kIntegerCell:
            out->kind = RecordValue::Number;
            out->number = static_cast<int16_t>(bodyWord(in, cell::kValue));
            return true;
        case record::kNumberCell:
            out->kind = RecordValue::Number;
            out->number = bodyDouble(ctx, cell::kValue);
            return true;
        case record::kStringCell: out->formula = true; [[fallthrough]];
        case record::kLabelCell:
            out->kind = RecordValue::Text;
            out->text = bodyText(in, cell::kText, &out->textLength);
            return true;
        case record::kFormulaCell:
            out->formula = true;
            switch (formulaResultOf(in)) {
                case FormulaResult::Error: out->kind = RecordValue::Error; return true;
                case FormulaResult::Whole:
                    out->kind = RecordValue::Number;
                    out->number = wholeResultOf(in);
                    return true;
                case FormulaResult::Number:
                    out->kind = RecordValue::Number;
                    out->number = bodyDouble(ctx, cell::kValue);
                    return true;
                case FormulaResult::String:
                case FormulaResult::Nothing: return false;
            }
            return false;
        default: return false;
    }
}

}  // namespace wbr
