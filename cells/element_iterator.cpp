// The element stream of an open sheet: sheet info, column-width runs, then a
// second pass over the sheet's records for row heights, header, footer and
// cells. Each call writes only the fields of the element it yields.
#include "cells/element_iterator.h"

#include <cstdint>
#include <cstring>

#include "cells/cell_records.h"
#include "records/record_reader.h"
#include "records/record_types.h"
#include "records/text_copies.h"

namespace wbr {

namespace {

constexpr uint32_t kPhaseOpened = 0;
constexpr uint32_t kPhaseColumnRuns = 1;
constexpr uint32_t kPhaseRecordPass = 3;

constexpr uint32_t kNoFill = 0xFFFFFFFF;
constexpr uint8_t kDefaultFontSize = 10;
constexpr uint8_t kDefaultFontExtra2 = 0x12;

constexpr int32_t kMore = 0;
constexpr int32_t kEnd = 1;

uint32_t sheetFillOf(const SheetContext *ctx) {
    const int32_t first = ctx->columnFills[0];
    if (first == -1) return kNoFill;
    for (int column = 1; column < kColumnLimit; ++column)
        if (ctx->columnFills[column] != first) return kNoFill;
    return static_cast<uint32_t>(first);
}

// Fills unset widths with the default and returns the 1-based column where
// the first run starts, or 0 when every width is the default.
uint32_t normaliseColumnWidths(SheetContext *ctx) {
    const int32_t standard = ctx->defaultColumnWidth;
    uint32_t first = 0;
    for (int column = kColumnLimit - 1; column >= 0; --column) {
        int32_t &width = ctx->columnWidths[column];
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
    info.rowCount = ctx->rowCount;
    info.columnCount = ctx->columnCount;
    info.printFlag1 = ctx->printFlag1;
    info.printFlag2 = ctx->printFlag2;
    info.defaultColumnWidth = ctx->defaultColumnWidth;
    info.defaultRowHeight = ctx->defaultRowHeight;
    info.pageValue1 = ctx->pageValues[0];
    info.pageValue2 = ctx->pageValues[1];
    info.pageValue3 = ctx->pageValues[2];
    info.pageValue4 = ctx->pageValues[3];
    info.pageValue5 = ctx->pageValues[4];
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
    ctx->elementPhase = kPhaseColumnRuns;
    ctx->columnRunCursor = normaliseColumnWidths(ctx);
    return kMore;
}

int32_t yieldColumnRun(SheetContext *ctx, SheetElement *element) {
    const int first = static_cast<int>(ctx->columnRunCursor) - 1;
    const int32_t width = ctx->columnWidths[first];
    int next = first + 1;
    while (next < kColumnLimit && ctx->columnWidths[next] == width) ++next;

    element->kind = static_cast<uint32_t>(SheetElementKind::ColumnWidthRun);
    element->range.rangeFirst = static_cast<uint32_t>(first) + 1;
    element->range.rangeLast = static_cast<uint32_t>(next);
    element->range.rangeSize = width;

    const int32_t standard = ctx->defaultColumnWidth;
    while (next < kColumnLimit && ctx->columnWidths[next] == standard) ++next;
    ctx->columnRunCursor = next < kColumnLimit ? static_cast<uint32_t>(next) + 1 : 0;
    return kMore;
}

int32_t yieldRowHeight(SheetContext *ctx, SheetElement *element) {
    RowHeightNode *node = ctx->rowHeights;
    element->kind = static_cast<uint32_t>(SheetElementKind::RowHeight);
    element->range.rangeFirst = node->row;
    element->range.rangeLast = node->row;
    element->range.rangeSize = node->height;
    ctx->rowHeights = node->next;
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
    element->cell.cellCode = 7;
    element->cell.auxFlag = 0;
    element->cell.cellSubCode = 0;
    element->kind = static_cast<uint32_t>(SheetElementKind::Cell);
    return kMore;
}

// The record whose header was just read is the one at the sheet's offset.
bool isOwnBeginning(SheetContext *ctx) {
    const int32_t position = ctx->stream->tell(ctx->stream);
    return position >= 0 && static_cast<uint32_t>(position) == ctx->sheetOffset + kRecordHeaderSize;
}

int32_t readNextCell(SheetContext *ctx, SheetElement *element) {
    for (;;) {
        if (readRecordHeader(ctx) != 0 || ctx->recordType == record::kEndOfFile) return kEnd;
        switch (ctx->recordType) {
            case record::kBlankCell:
                if (readBlankCell(ctx, element) == 0) return finishCell(element);
                if (passOverlongBody(ctx) != 0) return kEnd;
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
                if (!ctx->formulaPending) return finishCell(element);
                break;
            case record::kEndOfSheet: readRecordBody(ctx); return kEnd;
            case record::kBeginningOfSheet:
                // Another sheet begins: a sheet without its end-of-sheet
                // record ends here, as if that record stood here. The sheet's
                // own beginning record, where the pass starts, is passed over.
                if (!isOwnBeginning(ctx)) return kEnd;
                if (skipRecordBody(ctx) != 0) return kEnd;
                break;
            default:
                if (skipRecordBody(ctx) != 0) return kEnd;
                break;
        }
    }
}

}  // namespace

int32_t readSheetElement(SheetContext *ctx, SheetElement *element) {
    if (!ctx || !element) return kEnd;
    if (ctx->elementPhase == kPhaseOpened) return yieldSheetInfo(ctx, element);
    if (ctx->columnRunCursor != 0) return yieldColumnRun(ctx, element);

    if (ctx->elementPhase == kPhaseColumnRuns) {
        ctx->elementPhase = kPhaseRecordPass;
        if (ctx->sheetOffset > static_cast<uint32_t>(INT32_MAX)) return kEnd;
        if (!ctx->stream->seek(ctx->stream, static_cast<int32_t>(ctx->sheetOffset), 0)) return kEnd;
    }
    if (ctx->rowHeights) return yieldRowHeight(ctx, element);
    if (ctx->headerText && ctx->headerText[0])
        return yieldPageText(ctx, element, ctx->headerText, SheetElementKind::HeaderText);
    if (ctx->footerText && ctx->footerText[0])
        return yieldPageText(ctx, element, ctx->footerText, SheetElementKind::FooterText);
    return readNextCell(ctx, element);
}

}  // namespace wbr
