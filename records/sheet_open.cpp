#include "records/sheet_open.h"

#include <cstring>

#include "cells/attribute_resolution.h"
#include "host/ole_access.h"
#include "records/record_reader.h"
#include "records/record_types.h"
#include "records/settings_records.h"

namespace wbr {

namespace {

template <typename Node>
void freeList(HostServices *host, Node *head) {
    while (head) {
        Node *next = head->next;
        host->free(&host->pool, head);
        head = next;
    }
}

template <typename Node, typename Text>
void freeListWithTexts(HostServices *host, Node *head, Text Node::*text) {
    while (head) {
        Node *next = head->next;
        if (head->*text) host->free(&host->pool, head->*text);
        host->free(&host->pool, head);
        head = next;
    }
}

void freeText(HostServices *host, char *text) {
    if (text) host->free(&host->pool, text);
}

// Closes the record stream and gives back the helper library's resources,
// for a closed sheet and for a failed open alike.
void releaseStreams(SheetContext *ctx) {
    if (ctx->oleStreamKind != kNoOleStream) {
        OleWorkbook workbook{ctx->oleLibrary, ctx->ole, ctx->oleStorage, ctx->oleStreamKind,
                             ctx->stream};
        releaseOleWorkbook(ctx->host, &workbook, true);
        ctx->stream = workbook.stream;
        ctx->oleLibrary = nullptr;
        ctx->oleStorage = nullptr;
        ctx->oleStreamKind = kNoOleStream;
    } else if (ctx->stream) {
        ctx->stream->close(ctx->stream);
    }
    ctx->stream = nullptr;
}

// The row index serves the open alone: the element iterator takes nodes off
// the list afterwards, which would leave it pointing at released nodes.
void releaseRowHeightIndex(SheetContext *ctx) {
    if (!ctx->rowHeightIndex) return;
    ctx->host->free(&ctx->host->pool, ctx->rowHeightIndex);
    ctx->rowHeightIndex = nullptr;
}

void releaseSheet(SheetContext *ctx) {
    HostServices *host = ctx->host;
    releaseStreams(ctx);
    releaseRowHeightIndex(ctx);
    releaseStyleIndex(ctx);
    freeList(host, ctx->fonts);
    freeListWithTexts(host, ctx->namedStyles, &NamedStyleNode::name);
    freeList(host, ctx->attributes);
    freeList(host, ctx->rowHeights);
    freeListWithTexts(host, ctx->formats, &FormatNode::text);
    freeText(host, ctx->headerText);
    freeText(host, ctx->footerText);
    freeText(host, ctx->customFormat);
    host->free(&host->pool, ctx);
}

SheetContext *failOpen(SheetContext *ctx) {
    releaseSheet(ctx);
    return nullptr;
}

void setFirstValues(SheetContext *ctx, ReaderContext *reader, uint32_t payloadHandle,
                    uint32_t sheetOffset, PayloadAllocFn payloadAlloc, uint32_t openValue) {
    ctx->openValue = openValue;
    ctx->reader = reader;
    ctx->payloadHandle = payloadHandle;
    ctx->host = reader->host;
    ctx->payloadAlloc = payloadAlloc;
    ctx->stream = reader->stream;
    ctx->sheetOffset = sheetOffset;
    ctx->rowCount = 254;
    ctx->columnCount = 254;
    static const uint32_t pageValues[5] = {576, 576, 480, 480, 0};
    std::memcpy(ctx->pageValues, pageValues, sizeof pageValues);
    ctx->defaultColumnWidth = 964;
    ctx->defaultRowHeight = 244;
    for (int column = 0; column < kColumnLimit; ++column) {
        ctx->columnWidths[column] = -1;
        ctx->columnFills[column] = -1;
    }
    ctx->fileVersion = 0x1002;
}

// The records before the workbook's first sheet: styles, formats, print
// settings. Ends positioned at the requested sheet; 0, or 1 on failure.
int readWorkbookRecords(SheetContext *ctx) {
    bool beginningOfFileSeen = false;
    for (;;) {
        if (readRecordHeader(ctx) != 0 || ctx->recordType == record::kEndOfFile) return 1;
        int failed = 0;
        switch (ctx->recordType) {
            case record::kBeginningOfFile:
                if (beginningOfFileSeen) return 1;
                beginningOfFileSeen = true;
                // A short body shows up at the next header.
                if (readBeginningOfFileRecord(ctx) != 0) failed = passOverlongBody(ctx);
                break;
            case record::kDimensions: failed = readDimensionsRecord(ctx); break;
            case record::kPageFooter: failed = readPageFooterRecord(ctx); break;
            case record::kPageHeader: failed = readPageHeaderRecord(ctx); break;
            case record::kRefusalFlag: failed = readRefusalFlagRecord(ctx); break;
            case record::kBeginningOfSheet:
            case record::kSheetsStart:
                return ctx->stream->seek(ctx->stream, static_cast<int32_t>(ctx->sheetOffset), 0)
                           ? 0
                           : 1;
            case record::kAttribute: failed = readAttributeRecord(ctx); break;
            case record::kFont: failed = readFontRecord(ctx); break;
            case record::kNamedStyle: failed = readNamedStyleRecord(ctx); break;
            case record::kFormat: failed = readFormatRecord(ctx); break;
            case record::kWorkbookUnused: failed = readUnusedRecord(ctx); break;
            case record::kPrintFlag1:
            case record::kPrintFlag2: failed = readPrintFlagRecord(ctx); break;
            case record::kPrintSettingsBegin:
                ctx->inPrintSettings = 1;
                failed = readRecordBody(ctx) < 0;
                break;
            case record::kPrintSettingsEnd:
                ctx->inPrintSettings = 0;
                failed = skipRecordBody(ctx);
                break;
            default: failed = skipRecordBody(ctx); break;
        }
        if (failed) return 1;
    }
}

// The sheet's own records from its beginning-of-sheet record up to its first
// cell or its end. 0, or 1 on failure.
int readSheetRecords(SheetContext *ctx) {
    for (;;) {
        if (readRecordHeader(ctx) != 0 || ctx->recordType == record::kEndOfFile) return 1;
        int failed = 0;
        switch (ctx->recordType) {
            case record::kBlankCell:
            case record::kIntegerCell:
            case record::kNumberCell:
            case record::kLabelCell:
            case record::kFormulaCell:
            case record::kStringCell:
            case record::kEndOfSheet: return 0;
            case record::kSheetExtent: failed = readSheetExtentRecord(ctx); break;
            case record::kDefaultRowHeight: failed = readDefaultRowHeightRecord(ctx); break;
            case record::kDefaultColumnWidth: failed = readDefaultColumnWidthRecord(ctx); break;
            // A row that could not be taken costs that row only.
            case record::kRowHeight: readRowHeightRecord(ctx); break;
            case record::kColumnWidth: failed = readColumnWidthRecord(ctx); break;
            case record::kHiddenRows: readHiddenRowsRecord(ctx); break;
            case record::kHiddenColumns: failed = readHiddenColumnsRecord(ctx); break;
            case record::kSheetUnused: failed = readUnusedRecord(ctx); break;
            case record::kColumnAttribute: failed = readColumnAttributeRecord(ctx); break;
            case record::kRowHeightRange: readRowHeightRangeRecord(ctx); break;
            default: failed = skipRecordBody(ctx); break;
        }
        if (failed) return 1;
    }
}

}  // namespace

SheetContext *openSheet(ReaderContext *reader, uint32_t payloadHandle, uint32_t sheetOffset,
                        PayloadAllocFn payloadAlloc, uint32_t openValue) {
    if (!reader || !reader->host) return nullptr;
    HostServices *host = reader->host;
    auto *ctx = static_cast<SheetContext *>(host->alloc(&host->pool, sizeof(SheetContext)));
    if (!ctx) return nullptr;
    ByteStream *file = reader->stream;
    if (!file || !file->open(file)) {
        host->free(&host->pool, ctx);
        return nullptr;
    }

    std::memset(ctx, 0, sizeof *ctx);
    setFirstValues(ctx, reader, payloadHandle, sheetOffset, payloadAlloc, openValue);
    int byteOrder = probeByteOrder();
    if (byteOrder < 0) return failOpen(ctx);
    ctx->swapBytes = static_cast<uint32_t>(byteOrder);

    uint8_t magic[8];
    if (file->read(file, magic, sizeof magic) < sizeof magic) return failOpen(ctx);
    if (!file->seek(file, -static_cast<int32_t>(sizeof magic), 1)) return failOpen(ctx);

    if (std::memcmp(magic, kCompoundFileSignature, sizeof kCompoundFileSignature) == 0) {
        // The helper library reopens the file itself.
        file->close(file);
        ctx->stream = nullptr;
        OleWorkbook workbook;
        if (openOleWorkbook(host, file, OleEntryLookup::ByOrdinal, &workbook) != 0)
            return failOpen(ctx);
        ctx->oleLibrary = workbook.library;
        ctx->ole = workbook.api;
        ctx->oleStorage = workbook.storage;
        ctx->oleStreamKind = workbook.streamKind;
        ctx->stream = workbook.stream;
    }

    const bool failed = readWorkbookRecords(ctx) != 0 || readSheetRecords(ctx) != 0;
    releaseRowHeightIndex(ctx);
    if (failed) return failOpen(ctx);
    return ctx;
}

int32_t closeSheet(SheetContext *ctx) {
    if (!ctx) return -1;
    releaseSheet(ctx);
    return 0;
}

}  // namespace wbr
