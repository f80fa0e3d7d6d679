// The element stream of an open sheet: sheet info, column-width runs, then a
// second pass over the sheet's records for row heights, header, footer and
// cells. Each call writes only the fields of the element it yields.
#include "cells/element_iterator.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "cells/cell_records.h"
#include "records/record_reader.h"
#include "records/record_types.h"
#include "records/text_copies.h"

namespace wbr {

namespace {

constexpr uint8_t kDefaultFontSize = 10;
constexpr uint8_t kDefaultFontExtra2 = 0x12;

constexpr int32_t kMore = 0;
constexpr int32_t kEnd = 1;

uint32_t sheetFillOf(const SheetContext *ctx) {
    const int32_t first = ctx->layout.columnFills[0];
    if (first == -1) return WBR_NO_FILL;
    for (int column = 1; column < kColumnLimit; ++column)
        if (ctx->layout.columnFills[column] != first) return WBR_NO_FILL;
    return static_cast<uint32_t>(first);
}

// Fills unset widths with the default and returns the 1-based column where
// the first run starts, or 0 when every width is the default.
uint32_t normaliseColumnWidths(SheetContext *ctx) {
    const int32_t standard = ctx->layout.defaultColumnWidth;
    uint32_t first = 0;
    for (int column = kColumnLimit - 1; column >= 0; --column) {
        int32_t &width = ctx->layout.columnWidths[column];
        if (width == -1)
            width = standard;
        else if (width != standard)
            first = static_cast<uint32_t>(column) + 1;
    }
    return first;
}

int32_t yieldSheetInfo(SheetContext *ctx, SheetElement *element) {
    SheetInfoPayload &info = element->info;
    info.infoTag = 1;
    info.rowCount = ctx->layout.rowCount;
    info.columnCount = ctx->layout.columnCount;
    info.printFlag1 = ctx->page.printFlag1;
    info.printFlag2 = ctx->page.printFlag2;
    info.defaultColumnWidth = ctx->layout.defaultColumnWidth;
    info.defaultRowHeight = ctx->layout.defaultRowHeight;
    info.pageValue1 = ctx->page.pageValues[0];
    info.pageValue2 = ctx->page.pageValues[1];
    info.pageValue3 = ctx->page.pageValues[2];
    info.pageValue4 = ctx->page.pageValues[3];
    info.pageValue5 = ctx->page.pageValues[4];
    info.hasDefaultFont = 1;
    ElementFont &font = info.defaultFont;
    std::memset(font.face, 0, sizeof font.face);
    std::memcpy(font.face, "Arial", 5);
    font.size = kDefaultFontSize;
    font.bold = 0;
    font.italic = 0;
    font.underline = 0;
    font.strikeout = 0;
    font.extra1 = 0;
    font.extra2 = kDefaultFontExtra2;
    info.sheetFill = sheetFillOf(ctx);

    element->kind = static_cast<uint32_t>(SheetElementKind::SheetInfo);
    ctx->progress.elementPhase = ElementPhase::ColumnRuns;
    ctx->progress.columnRunCursor = normaliseColumnWidths(ctx);
    return kMore;
}

int32_t yieldColumnRun(SheetContext *ctx, SheetElement *element) {
    assert(ctx->progress.columnRunCursor >= 1 && ctx->progress.columnRunCursor <= kColumnLimit);
    const int first = static_cast<int>(ctx->progress.columnRunCursor) - 1;
    const int32_t width = ctx->layout.columnWidths[first];
    int next = first + 1;
    while (next < kColumnLimit && ctx->layout.columnWidths[next] == width) ++next;

    element->kind = static_cast<uint32_t>(SheetElementKind::ColumnWidthRun);
    element->range.rangeFirst = static_cast<uint32_t>(first) + 1;
    element->range.rangeLast = static_cast<uint32_t>(next);
    element->range.rangeSize = width;

    const int32_t standard = ctx->layout.defaultColumnWidth;
    while (next < kColumnLimit && ctx->layout.columnWidths[next] == standard) ++next;
    ctx->progress.columnRunCursor = next < kColumnLimit ? static_cast<uint32_t>(next) + 1 : 0;
    return kMore;
}

int32_t yieldRowHeight(SheetContext *ctx, SheetElement *element) {
    RowHeightNode *node = ctx->layout.rowHeights;
    assert(node);
    element->kind = static_cast<uint32_t>(SheetElementKind::RowHeight);
    element->range.rangeFirst = node->row;
    element->range.rangeLast = node->row;
    element->range.rangeSize = node->height;
    ctx->layout.rowHeights = node->next;
    ctx->host->free(&ctx->host->pool, node);
    return kMore;
}

// Hands the host its own copy of a page text and empties the sheet's, so that
// the text is yielded once.
int32_t yieldPageText(SheetContext *ctx, SheetElement *element, char *text, SheetElementKind kind) {
    element->page.text = copyToPool(ctx->host, text, std::strlen(text));
    text[0] = '\0';
    element->kind = static_cast<uint32_t>(kind);
    return kMore;
}

int32_t finishCell(SheetElement *element) {
    element->cell.cellCode = WBR_CELL_CODE;
    element->cell.auxFlag = 0;
    element->cell.cellSubCode = WBR_CELL_SUB_CODE;
    element->kind = static_cast<uint32_t>(SheetElementKind::Cell);
    return kMore;
}

// The record whose header was just read is the one at the sheet's offset.
bool isOwnBeginning(const RecordStream &input) {
    const int32_t position = input.stream->tell(input.stream);
    return position >= 0 &&
           static_cast<uint32_t>(position) == input.sheetOffset + kRecordHeaderSize;
}

int32_t readNextCell(SheetContext *ctx, SheetElement *element) {
    for (;;) {
        // A failed header read gives an end-of-file record.
        readRecordHeader(ctx->input);
        switch (ctx->input.recordType) {
            case record::kEndOfFile: return kEnd;
            case record::kBlankCell:
                if (readBlankCell(ctx, element) == 0) return finishCell(element);
                if (!passOverlongBody(ctx->input)) return kEnd;
                break;
            case record::kIntegerCell:
                return readIntegerCell(ctx, element) == 0 ? finishCell(element) : kEnd;
            case record::kNumberCell:
                return readNumberCell(ctx, element) == 0 ? finishCell(element) : kEnd;
            case record::kLabelCell:
                return readLabelCell(ctx, element) == 0 ? finishCell(element) : kEnd;
            case record::kStringCell:
                return readStringCell(ctx, element) == 0 ? finishCell(element) : kEnd;
            case record::kFormulaCell:
                if (readFormulaCell(ctx, element) != 0) return kEnd;
                if (!ctx->progress.formulaPending) return finishCell(element);
                break;
            case record::kEndOfSheet:
                // The stream is left right after the sheet's last record.
                ctx->input.readsAhead = 0;
                readRecordBody(ctx->input);
                return kEnd;
            case record::kBeginningOfSheet:
                // Another sheet begins: a sheet without its end-of-sheet
                // record ends here, as if that record stood here. The sheet's
                // own beginning record, where the pass starts, is passed over.
                if (!isOwnBeginning(ctx->input)) return kEnd;
                if (!skipRecordBody(ctx->input)) return kEnd;
                break;
            default:
                if (!skipRecordBody(ctx->input)) return kEnd;
                break;
        }
    }
}

// Every element before the first cell: the sheet info, the column runs, the
// rewind for the record pass, row heights, header and footer. Out of line, so
// that the call of nearly every cell goes on to the cell without saving a
// register.
[[gnu::noinline]] int32_t readElementBeforeCells(SheetContext *ctx, SheetElement *element) {
    if (ctx->progress.elementPhase == ElementPhase::Opened) return yieldSheetInfo(ctx, element);
    if (ctx->progress.columnRunCursor != 0) return yieldColumnRun(ctx, element);

    if (ctx->progress.elementPhase == ElementPhase::ColumnRuns) {
        ctx->progress.elementPhase = ElementPhase::RecordPass;
        if (ctx->input.sheetOffset > static_cast<uint32_t>(INT32_MAX)) return kEnd;
        if (!ctx->input.stream->seek(ctx->input.stream,
                                     static_cast<int32_t>(ctx->input.sheetOffset),
                                     WBR_SEEK_FROM_START))
            return kEnd;
        ctx->input.readsAhead = 1;
        ctx->input.headerAhead = HeaderAhead::None;
    }
    if (ctx->layout.rowHeights) return yieldRowHeight(ctx, element);
    if (ctx->page.headerText && ctx->page.headerText[0])
        return yieldPageText(ctx, element, ctx->page.headerText, SheetElementKind::HeaderText);
    if (ctx->page.footerText && ctx->page.footerText[0])
        return yieldPageText(ctx, element, ctx->page.footerText, SheetElementKind::FooterText);
    // The cell pass never adds a row height, header or footer.
    ctx->progress.elementPhase = ElementPhase::Cells;
    return readNextCell(ctx, element);
}

}  // namespace

int32_t readSheetElement(SheetContext *ctx, SheetElement *element) {
    if (!ctx || !element) return kEnd;
    // Nearly every call: nothing is left to yield before the next cell.
    if (ctx->progress.elementPhase == ElementPhase::Cells) return readNextCell(ctx, element);
    return readElementBeforeCells(ctx, element);
}

}  // namespace wbr
