#include <cassert>

#include "records/record_reader.h"
#include "records/record_types.h"
#include "records/settings_records.h"
#include "records/style_index.h"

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
    node->next = ctx->layout.rowHeights;
    ctx->layout.rowHeights = node;
    if (ctx->layout.rowHeightIndex) ctx->layout.rowHeightIndex[row] = node;
    return 0;
}

// Makes the row index over the list as it stands, once for the open. When the
// pool cannot hold it, rows are found by walking the list, with the same
// results; a later hidden-rows record asks again.
void makeRowHeightIndex(SheetContext *ctx) {
    if (ctx->layout.rowHeightIndex) return;
    HostServices *host = ctx->host;
    auto **index = static_cast<RowHeightNode **>(
        host->calloc(&host->pool, kRowIndexEntries, sizeof(RowHeightNode *)));
    if (!index) return;
    for (RowHeightNode *node = ctx->layout.rowHeights; node; node = node->next)
        if (!index[node->row]) index[node->row] = node;
    ctx->layout.rowHeightIndex = index;
}

// Hides a row through the row index: its first node gets height 0, or a
// node of height 0 is added. 1 when that node cannot be allocated.
int markRowHidden(SheetContext *ctx, uint16_t row) {
    assert(ctx->layout.rowHeightIndex);
    if (RowHeightNode *found = ctx->layout.rowHeightIndex[row]) {
        found->height = 0;
        return 0;
    }
    return prependRowHeight(ctx, row, 0);
}

}  // namespace

uint16_t decodeSizeWord(uint16_t word) {
    return (word & 0x8000) ? static_cast<uint16_t>(word & 0x0FFF) : word;
}

int readDimensionsRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx->input)) return 1;
    ctx->layout.columnCount =
        static_cast<uint16_t>(bodyByte(ctx->input, dimensions::kLastColumn) + 1);
    ctx->layout.rowCount = static_cast<uint16_t>(bodyWord(ctx->input, dimensions::kLastRow) + 1);
    return 0;
}

int readSheetExtentRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx->input)) return 1;
    uint16_t columns = 0;
    uint16_t rows = 0;
    // Only whole entries count, and the last of them decides.
    for (uint32_t entry = 0; entry + sheetExtent::kEntrySize <= ctx->input.recordLength;
         entry += sheetExtent::kEntrySize) {
        columns = static_cast<uint16_t>(bodyWord(ctx->input, entry + sheetExtent::kLastColumn) + 1);
        rows = static_cast<uint16_t>(bodyWord(ctx->input, entry + sheetExtent::kLastRow) + 1);
    }
    ctx->layout.columnCount = columns;
    ctx->layout.rowCount = rows;
    return 0;
}

int readDefaultRowHeightRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx->input)) return 1;
    ctx->layout.defaultRowHeight = decodeSizeWord(bodyWord(ctx->input, sizeRecord::kSize));
    return 0;
}

int readDefaultColumnWidthRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx->input)) return 1;
    ctx->layout.defaultColumnWidth = decodeSizeWord(bodyWord(ctx->input, sizeRecord::kSize));
    return 0;
}

int readRowHeightRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx->input)) return 1;
    uint16_t height = decodeSizeWord(bodyWord(ctx->input, rowHeight::kHeight));
    if (height == ctx->layout.defaultRowHeight) return 1;
    uint32_t row = bodyWord(ctx->input, rowHeight::kRow) + 1u;
    if (row > kLastRow) return 0;
    return prependRowHeight(ctx, static_cast<uint16_t>(row), height);
}

int readRowHeightRangeRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx->input)) return 1;
    uint16_t height = decodeSizeWord(bodyWord(ctx->input, rowHeightRange::kHeight));
    if (height == ctx->layout.defaultRowHeight) return 1;
    uint32_t first = bodyWord(ctx->input, rowHeightRange::kFirstRow) + 1u;
    uint32_t last = bodyWord(ctx->input, rowHeightRange::kLastRow) + 1u;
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
    const uint8_t *wanted = ctx->input.recordBuffer;
    const uint32_t rowLimit = 8u * ctx->input.recordLength;  // rows 1 to rowLimit
    uint8_t held[kRecordBufferSize] = {};  // wanted rows that have a node, until marked

    RowHeightNode *const oldHead = ctx->layout.rowHeights;
    for (const RowHeightNode *node = oldHead; node; node = node->next) {
        const uint32_t bit = node->row - 1u;
        if (bit < rowLimit) held[bit / 8] |= wanted[bit / 8] & (1u << bit % 8);
    }

    uint32_t stopRow = rowLimit + 1;
    for (uint32_t i = 0; i < ctx->input.recordLength && stopRow > rowLimit; ++i) {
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
    if (!readBodyOrPassOver(ctx->input)) return 1;
    // The row index finds each row; a list that starts empty needs none, and
    // without one the list is walked twice for the whole record.
    if (ctx->layout.rowHeights && ctx->input.recordLength > 0) makeRowHeightIndex(ctx);
    if (!ctx->layout.rowHeightIndex) {
        hideRowsByWalking(ctx);
        return 0;
    }
    for (uint32_t i = 0; i < ctx->input.recordLength; ++i) {
        uint8_t bits = ctx->input.recordBuffer[i];
        for (uint32_t b = 0; b < 8; ++b) {
            if (!(bits & (1u << b))) continue;
            // A body of at most 5120 bytes names rows up to 40960 only.
            if (markRowHidden(ctx, static_cast<uint16_t>(8 * i + b + 1)) != 0) return 0;
        }
    }
    return 0;
}

int readColumnWidthRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx->input)) return 1;
    uint16_t column = bodyWord(ctx->input, columnWidth::kColumn);
    if (column <= kLastColumn)
        ctx->layout.columnWidths[column] =
            decodeSizeWord(bodyWord(ctx->input, columnWidth::kWidth));
    return 0;
}

int readHiddenColumnsRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx->input)) return 1;
    for (uint32_t i = 0; i < ctx->input.recordLength && 8 * i <= kLastColumn; ++i) {
        uint8_t bits = ctx->input.recordBuffer[i];
        for (uint32_t b = 0; b < 8; ++b)
            if (bits & (1u << b)) ctx->layout.columnWidths[8 * i + b] = 0;
    }
    return 0;
}

int readColumnAttributeRecord(SheetContext *ctx) {
    if (!readBodyOrPassOver(ctx->input)) return 1;
    ctx->layout.fillColumn = bodyWord(ctx->input, columnAttribute::kColumn);
    uint16_t id = bodyWord(ctx->input, columnAttribute::kAttributeId);
    ctx->cell.attributeIndex = id ? id : 1;

    // Through the sheet's style index: many such records over a long list
    // cost one pass of the list, not one each.
    const AttributeNode *attribute =
        findAttribute(ctx->styles, ctx->host, ctx->cell.attributeIndex);
    if (!attribute) return 0;

    if (const NamedStyleNode *style = findNamedStyle(ctx->styles, attribute->namedStyleIndex)) {
        ctx->cell.formatStateFrom = nullptr;
        for (char &c : ctx->cell.styleName) c = '\0';
        if (style->name) {
            for (std::size_t i = 0; i + 1 < sizeof ctx->cell.styleName && style->name[i]; ++i)
                ctx->cell.styleName[i] = style->name[i];
        }
    }

    if (ctx->layout.fillColumn <= kLastColumn)
        ctx->layout.columnFills[ctx->layout.fillColumn] = static_cast<int32_t>(
            blendFill(attribute->colorA, attribute->colorB, attribute->pattern));
    return 0;
}

}  // namespace wbr
