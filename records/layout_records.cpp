#include "cells/attribute_resolution.h"
#include "records/record_reader.h"
#include "records/record_types.h"
#include "records/settings_records.h"

namespace wbr {

namespace {

constexpr uint32_t kLastColumn = kColumnLimit - 1;
constexpr uint32_t kLastRow = 0xFFFF;  // 1-based row numbers are 16-bit

// Every handler here reads its body with readBodyOrPassOver: the open reads
// on after a failed row record, from after its body.

// Puts a (row, height) node at the head of the row-height list; 1 when the
// node cannot be allocated. The new node is the first that a walk from the
// head meets for its row, so the row index, if there is one, takes it.
int prependRowHeight(SheetContext *ctx, uint16_t row, uint16_t height) {
    HostServices *host = ctx->host;
    auto *node = static_cast<RowHeightNode *>(host->alloc(&host->pool, sizeof(RowHeightNode)));
    if (!node) return 1;
    node->row = row;
    node->height = height;
    node->next = ctx->rowHeights;
    ctx->rowHeights = node;
    if (ctx->rowHeightIndex) ctx->rowHeightIndex[row] = node;
    return 0;
}

// Makes the row index over the list as it stands, once for the open. When the
// pool cannot hold it, rows are found by walking the list, with the same
// results; a later hidden-rows record asks again.
void makeRowHeightIndex(SheetContext *ctx) {
    if (ctx->rowHeightIndex) return;
    HostServices *host = ctx->host;
    auto **index = static_cast<RowHeightNode **>(
        host->calloc(&host->pool, kRowIndexEntries, sizeof(RowHeightNode *)));
    if (!index) return;
    for (RowHeightNode *node = ctx->rowHeights; node; node = node->next)
        if (!index[node->row]) index[node->row] = node;
    ctx->rowHeightIndex = index;
}

}  // namespace

uint16_t decodeSizeWord(uint16_t word) {
    return (word & 0x8000) ? static_cast<uint16_t>(word & 0x0FFF) : word;
}

int markRowHidden(SheetContext *ctx, uint16_t row) {
    RowHeightNode *found = nullptr;
    if (ctx->rowHeightIndex) {
        found = ctx->rowHeightIndex[row];
    } else {
        for (RowHeightNode *node = ctx->rowHeights; node && !found; node = node->next)
            if (node->row == row) found = node;
    }
    if (found) {
        found->height = 0;
        return 0;
    }
    // Also with an empty list: a hidden row is kept as a row of height 0.
    return prependRowHeight(ctx, row, 0);
}

int readDimensionsRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx)) return 1;
    ctx->columnCount = static_cast<uint16_t>(bodyByte(ctx, dimensions::kLastColumn) + 1);
    ctx->rowCount = static_cast<uint16_t>(bodyWord(ctx, dimensions::kLastRow) + 1);
    return 0;
}

int readSheetExtentRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx)) return 1;
    uint16_t columns = 0;
    uint16_t rows = 0;
    // Only whole entries count, and the last of them decides.
    for (uint32_t entry = 0; entry + sheetExtent::kEntrySize <= ctx->recordLength;
         entry += sheetExtent::kEntrySize) {
        columns = static_cast<uint16_t>(bodyWord(ctx, entry + sheetExtent::kLastColumn) + 1);
        rows = static_cast<uint16_t>(bodyWord(ctx, entry + sheetExtent::kLastRow) + 1);
    }
    ctx->columnCount = columns;
    ctx->rowCount = rows;
    return 0;
}

int readDefaultRowHeightRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx)) return 1;
    ctx->defaultRowHeight = decodeSizeWord(bodyWord(ctx, sizeRecord::kSize));
    return 0;
}

int readDefaultColumnWidthRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx)) return 1;
    ctx->defaultColumnWidth = decodeSizeWord(bodyWord(ctx, sizeRecord::kSize));
    return 0;
}

int readRowHeightRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx)) return 1;
    uint16_t height = decodeSizeWord(bodyWord(ctx, rowHeight::kHeight));
    if (height == ctx->defaultRowHeight) return 1;
    uint32_t row = bodyWord(ctx, rowHeight::kRow) + 1u;
    if (row > kLastRow) return 0;
    return prependRowHeight(ctx, static_cast<uint16_t>(row), height);
}

int readRowHeightRangeRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx)) return 1;
    uint16_t height = decodeSizeWord(bodyWord(ctx, rowHeightRange::kHeight));
    if (height == ctx->defaultRowHeight) return 1;
    uint32_t first = bodyWord(ctx, rowHeightRange::kFirstRow) + 1u;
    uint32_t last = bodyWord(ctx, rowHeightRange::kLastRow) + 1u;
    if (last > kLastRow) last = kLastRow;
    for (uint32_t row = first; row <= last; ++row)
        if (prependRowHeight(ctx, static_cast<uint16_t>(row), height) != 0) return 1;
    return 0;
}

namespace {

// Without the row index: the same marks and the same new nodes as looking
// up each set row from the head, in two walks of the list. The body is the
// set of rows; a row's first node in the list as it stood is the one a walk
// from the head would find, since the nodes this record adds hold rows that
// had none. When a node cannot be allocated, rows from that one on are left
// as they were, as the row-by-row reading leaves them.
void hideRowsByWalking(SheetContext *ctx) {
    const uint8_t *wanted = ctx->recordBuffer;
    const uint32_t rowLimit = 8u * ctx->recordLength;  // rows 1 to rowLimit
    uint8_t held[kRecordBufferSize] = {};              // wanted rows that have a node, until marked

    RowHeightNode *const oldHead = ctx->rowHeights;
    for (const RowHeightNode *node = oldHead; node; node = node->next) {
        const uint32_t bit = node->row - 1u;
        if (bit < rowLimit) held[bit / 8] |= wanted[bit / 8] & (1u << bit % 8);
    }

    uint32_t stopRow = rowLimit + 1;
    for (uint32_t i = 0; i < ctx->recordLength && stopRow > rowLimit; ++i) {
        const uint32_t missing = wanted[i] & ~held[i] & 0xFFu;
        for (uint32_t b = 0; b < 8 && missing >> b; ++b) {
            if (!(missing & (1u << b))) continue;
            const uint32_t row = 8 * i + b + 1;
            if (prependRowHeight(ctx, static_cast<uint16_t>(row), 0) != 0) {
                stopRow = row;
                break;
            }
        }
    }

    for (RowHeightNode *node = oldHead; node; node = node->next) {
        // Rows 1 to stopRow - 1 lie in the body; held marks only wanted rows.
        const uint32_t bit = node->row - 1u;
        if (bit >= stopRow - 1 || !(held[bit / 8] & (1u << bit % 8))) continue;
        node->height = 0;
        held[bit / 8] &= static_cast<uint8_t>(~(1u << bit % 8));
    }
}

}  // namespace

int readHiddenRowsRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx)) return 1;
    // The row index finds each row; a list that starts empty needs none, and
    // without one the list is walked twice for the whole record.
    if (ctx->rowHeights && ctx->recordLength > 0) makeRowHeightIndex(ctx);
    if (!ctx->rowHeightIndex) {
        hideRowsByWalking(ctx);
        return 0;
    }
    for (uint32_t i = 0; i < ctx->recordLength; ++i) {
        uint8_t bits = ctx->recordBuffer[i];
        for (uint32_t b = 0; b < 8; ++b) {
            if (!(bits & (1u << b))) continue;
            // A body of at most 5120 bytes names rows up to 40960 only.
            if (markRowHidden(ctx, static_cast<uint16_t>(8 * i + b + 1)) != 0) return 0;
        }
    }
    return 0;
}

int readColumnWidthRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx)) return 1;
    uint16_t column = bodyWord(ctx, columnWidth::kColumn);
    if (column <= kLastColumn)
        ctx->columnWidths[column] = decodeSizeWord(bodyWord(ctx, columnWidth::kWidth));
    return 0;
}

int readHiddenColumnsRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx)) return 1;
    for (uint32_t i = 0; i < ctx->recordLength && 8 * i <= kLastColumn; ++i) {
        uint8_t bits = ctx->recordBuffer[i];
        for (uint32_t b = 0; b < 8; ++b)
            if (bits & (1u << b)) ctx->columnWidths[8 * i + b] = 0;
    }
    return 0;
}

int readColumnAttributeRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx)) return 1;
    ctx->fillColumn = bodyWord(ctx, columnAttribute::kColumn);
    uint16_t id = bodyWord(ctx, columnAttribute::kAttributeId);
    ctx->attributeIndex = id ? id : 1;

    // Through the sheet's style index: many such records over a long list
    // cost one pass of the list, not one each.
    const AttributeNode *attribute = findAttribute(ctx, ctx->attributeIndex);
    if (!attribute) return 0;

    if (const NamedStyleNode *style = findNamedStyle(ctx, attribute->namedStyleIndex)) {
        for (char &c : ctx->styleName) c = '\0';
        if (style->name) {
            for (std::size_t i = 0; i + 1 < sizeof ctx->styleName && style->name[i]; ++i)
                ctx->styleName[i] = style->name[i];
        }
    }

    if (ctx->fillColumn <= kLastColumn)
        ctx->columnFills[ctx->fillColumn] = static_cast<int32_t>(
            blendFill(attribute->colorA, attribute->colorB, attribute->pattern));
    return 0;
}

}  // namespace wbr
